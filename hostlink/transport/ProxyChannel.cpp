/*
 * Joins two message queues into one channel and forwards each call to the right one. The side that
 * created the channel sends requests and receives responses on it; the peer, having opened it by
 * the same names, does the reverse. Time-outs and results pass through unchanged.
 */
#include "hostlink/transport/ProxyChannel.h"

ProxyQueue::ProxyQueue(const std::string& name, bool create)
    : queue_(std::make_shared<MessageQueue>()) {
    if (create) {
        queue_->Create(name, kSlotCount, kSlotSize);
    } else {
        // The slot count and size are given only at creation; an opener passes just the name.
        queue_->Open(name);
    }
}

// Both ends must build the same text: link "ab" and process 12 give "vlipcreqab12".
std::string MakeRequestQueueName(const std::string& linkName, int processId) {
    return "vlipcreq" + linkName + std::to_string(processId);
}

std::string MakeResponseQueueName(const std::string& linkName, int processId) {
    return "vlipcrsp" + linkName + std::to_string(processId);
}

ProxyChannel::ProxyChannel(const std::string& requestName, const std::string& responseName,
                           bool create)
    : create_(create),
      requestName_(requestName),
      responseName_(responseName),
      request_(std::make_shared<ProxyQueue>(requestName, create)),
      response_(std::make_shared<ProxyQueue>(responseName, create)) {}

bool ProxyChannel::SendRequest(const void* message, std::size_t length, int milliseconds) {
    return request_->Queue().Send(message, length, milliseconds);
}

bool ProxyChannel::ReceiveRequest(void* buffer, std::size_t length, int milliseconds) {
    return request_->Queue().Receive(buffer, length, milliseconds);
}

bool ProxyChannel::TryReceiveRequest(void* buffer, std::size_t length) {
    return request_->Queue().TryReceive(buffer, length);
}

// Lets a reply wait notice the peer's quit without taking it from the handler.
bool ProxyChannel::RequestWaiting(std::int32_t selector) {
    return request_->Queue().Holds(selector);
}

bool ProxyChannel::SendResponse(const void* message, std::size_t length, int milliseconds) {
    return response_->Queue().Send(message, length, milliseconds);
}

bool ProxyChannel::ReceiveResponse(void* buffer, std::size_t length, int milliseconds) {
    return response_->Queue().Receive(buffer, length, milliseconds);
}

// Both queues change hands together, so one side unlinks the whole pair.
void ProxyChannel::SetOwner(bool owner) {
    create_ = owner;
    request_->Queue().SetOwner(owner);
    response_->Queue().SetOwner(owner);
}
