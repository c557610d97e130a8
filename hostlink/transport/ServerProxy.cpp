#include "hostlink/transport/ServerProxy.h"

#include <chrono>

#include "hostlink/transport/LinkNames.h"
#include "platform/DebugOutput.h"
#include "platform/ProcessInfo.h"

namespace {

// A link name others cannot guess from the clock.
std::string DrawLinkName() {
    return DrawRandomNamePart();
}

constexpr int kLinkNameDraws = 16;
// Servers started in one Connect whose channel names were taken.
constexpr int kServerLaunches = 8;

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
    // A server of ours that ended by itself removed what it made; what is still there under its
    // names is someone else's (a server that found its channel's names taken made nothing).
    const std::optional<int> exitCode = peerProcess_ ? peerProcess_->ExitCode() : std::nullopt;
    if (exitCode && (*exitCode == 0 || *exitCode == kLinkNameTakenExitCode)) {
        return true;
    }
    RemoveChannelObjects(linkName_, peerProcessId_);
    RemoveServerBlocks(linkName_, peerProcessId_);
    return true;
}

void ServerProxy::Connect() {
    for (int launch = 1;; ++launch) {
        if (ConnectOnce()) {
            return;
        }
        if (launch == kServerLaunches) {
            throw std::runtime_error("The remote process is not running.");
        }
        // The server could not make its channel, whose name both ends compute from the link and
        // the server's process id: another server on a new link.
        platform::DebugOutput(
            "The server's channel names are taken; starting another on a new link.");
        outgoing_.reset();
        peerProcess_.reset();
        peerProcessId_ = 0;
        broken_ = false;
        linkName_ = DrawLinkName();
    }
}

bool ServerProxy::ConnectOnce() {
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
    try {
        Ping();
    } catch (const std::runtime_error&) {
        const std::optional<int> exitCode = peerProcess_ ? peerProcess_->ExitCode() : std::nullopt;
        if (exitCode == kLinkNameTakenExitCode) {
            return false;
        }
        throw;
    }
    incoming_ =
        std::make_shared<ProxyChannel>(MakeRequestQueueName(linkName_, peerProcessId_),
                                       MakeResponseQueueName(linkName_, peerProcessId_), false);
    return true;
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
