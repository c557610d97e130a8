#pragma once
// A process's pair of rings: the request ring, into which it writes its
// posts and requests, and the response ring, from which it reads the replies
// to them. Each side creates its own channel and opens the peer's; the
// peer's replies go into the opened channel's response ring.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hostlink/transport/MessageQueue.h"

// One ring of the link: 10 slots of 768 bytes when created.
class ProxyQueue {
public:
    static constexpr std::int32_t kSlotCount = 10;
    static constexpr std::int32_t kSlotSize = 768;

    ProxyQueue(const std::string& name, bool create);
    MessageQueue& Queue() { return *queue_; }

private:
    std::shared_ptr<MessageQueue> queue_;
};

// "vlipcreq" + link name + process id, and "vlipcrsp" + ... for replies.
std::string MakeRequestQueueName(const std::string& linkName, int processId);
std::string MakeResponseQueueName(const std::string& linkName, int processId);

class ProxyChannel {
public:
    ProxyChannel(const std::string& requestName, const std::string& responseName, bool create);

    bool SendRequest(const void* message, std::size_t length, int milliseconds);
    bool ReceiveRequest(void* buffer, std::size_t length, int milliseconds);
    bool TryReceiveRequest(void* buffer, std::size_t length);
    // Whether a request or post with this selector waits in the request ring, left in place.
    bool RequestWaiting(std::int32_t selector);
    bool SendResponse(const void* message, std::size_t length, int milliseconds);
    bool ReceiveResponse(void* buffer, std::size_t length, int milliseconds);

    // Whether this side unlinks the channel's objects when it lets go.
    void SetOwner(bool owner);

private:
    bool create_;
    std::string requestName_;
    std::string responseName_;
    std::shared_ptr<ProxyQueue> request_;
    std::shared_ptr<ProxyQueue> response_;
};
