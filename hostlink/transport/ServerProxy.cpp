#include "hostlink/transport/ServerProxy.h"

#include <chrono>

#include "hostlink/transport/LinkNames.h"
#include "platform/ProcessInfo.h"

namespace {

// A link name others cannot guess from the clock.
std::string DrawLinkName() {
    return DrawRandomNamePart();
}

constexpr int kLinkNameDraws = 16;

}  // namespace

ServerProxy::ServerProxy() {
    linkName_ = DrawLinkName();
    // The program serves us from its event loop and may itself be waiting for an answer.
    answersCrossingRequests_ = true;
}

ServerProxy::~ServerProxy() {
    RemoveWhatAnEndedServerLeft();
}

bool ServerProxy::RemoveWhatAnEndedServerLeft() {
    if (peerProcessId_ <= 0 || IsClientAlive()) {
        return false;
    }
    RemoveChannelObjects(linkName_, peerProcessId_);
    RemoveServerBlocks(linkName_, peerProcessId_);
    return true;
}

void ServerProxy::Connect() {
    const int own = platform::CurrentProcessId();
    for (int draw = 1;; ++draw) {
        // Creation is exclusive: a taken name fails, and a new one is drawn.
        try {
            outgoing_ = std::make_shared<ProxyChannel>(MakeRequestQueueName(linkName_, own),
                                                       MakeResponseQueueName(linkName_, own), true);
            break;
        } catch (const std::exception&) {
            if (draw == kLinkNameDraws) {
                throw;
            }
            linkName_ = DrawLinkName();
        }
    }
    if (!launchServer_) {
        throw std::runtime_error("No way to start the server.");
    }
    peerProcess_ = launchServer_(linkName_, own);
    peerProcessId_ = peerProcess_ ? peerProcess_->Id() : 0;
    Ping();
    incoming_ =
        std::make_shared<ProxyChannel>(MakeRequestQueueName(linkName_, peerProcessId_),
                                       MakeResponseQueueName(linkName_, peerProcessId_), false);
}

bool ServerProxy::Reconnect(const std::string& linkName, int serverProcessId) {
    linkName_ = linkName;
    peerProcessId_ = serverProcessId;
    peerProcess_.reset();
    const int own = platform::CurrentProcessId();
    outgoing_ = std::make_shared<ProxyChannel>(MakeRequestQueueName(linkName_, own),
                                               MakeResponseQueueName(linkName_, own), false);
    try {
        Ping();
    } catch (const std::exception&) {
        // The server that owned our channel since the keep-alive has ended: its names and the
        // channel it held for us go.
        if (RemoveWhatAnEndedServerLeft()) {
            outgoing_.reset();
            RemoveChannelObjects(linkName_, own);
        }
        throw;
    }
    incoming_ =
        std::make_shared<ProxyChannel>(MakeRequestQueueName(linkName_, peerProcessId_),
                                       MakeResponseQueueName(linkName_, peerProcessId_), false);
    return true;
}

void ServerProxy::Ping() {
    SendRequestAwaitResponse<msgPingResponse>(msgPing{}, Selector::PingResponse);
}

void ServerProxy::SendQuit() {
    sendMessage(msgQuit{});
}

void ServerProxy::SendKeepAlive() {
    outgoing_->SetOwner(false);
    msgKeepAlive keepAlive;
    keepAlive.value = 600;  // seconds
    sendMessage(keepAlive);
}

void ServerProxy::SendRaiseWindow() {
    // Handing the foreground to another process needs nothing here.
    sendMessage(msgRaiseWindow{});
}

bool ServerProxy::ServeOneRequest() {
    alignas(8) unsigned char buffer[kSlotBytes];
    if (!incoming_->ReceiveRequest(buffer, sizeof buffer, timeouts_.requestTakeMs)) {
        return false;
    }
    handleRequest(reinterpret_cast<const msgBase*>(buffer));
    return true;
}

void ServerProxy::RunRequestLoop() {
    using Clock = std::chrono::steady_clock;
    auto noted = Clock::now();
    running_ = true;
    while (running_) {
        if (ServeOneRequest()) {
            noted = Clock::now();
        } else if (Clock::now() - noted > std::chrono::milliseconds(timeouts_.requestIdleMs)) {
            noted = Clock::now();
            if (!IsClientAlive()) {
                throw std::runtime_error("The remote process is not running.");
            }
        }
    }
}
