#include "hostlink/transport/ProxyBase.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/DebugOutput.h"

namespace {

// How often a reply wait that answers crossing requests looks for them.
constexpr int kCrossingLookMs = 10;

// True when /proc shows the process as a zombie (or dead); false when it cannot tell.
bool HasEnded(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* stat = std::fopen(path, "re");
    if (stat == nullptr) {
        return false;
    }
    char text[512];
    const std::size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // "pid (name) S ...": the name may hold anything, so the state follows the last ')'.
    const char* close = std::strrchr(text, ')');
    if (close == nullptr || close[1] != ' ') {
        return false;
    }
    return close[2] == 'Z' || close[2] == 'X';
}

}  // namespace

PeerProcess::PeerProcess(int processId, bool child) : processId_(processId) {
    if (child && processId > 0) {
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
    }
}

PeerProcess::~PeerProcess() {
    if (pidfd_ >= 0) {
        close(pidfd_);
    }
}

bool PeerProcess::IsRunning() const {
    if (pidfd_ >= 0) {
        pollfd watch{pidfd_, POLLIN, 0};
        return poll(&watch, 1, 0) == 0;  // readable once the child has ended
    }
    if (processId_ == 0) {
        return true;
    }
    if (processId_ < 0) {
        return false;  // never a process group
    }
    if (kill(static_cast<pid_t>(processId_), 0) != 0 && errno != EPERM) {
        return false;
    }
    // A process that has ended stays a zombie until its own parent reaps it; it is gone for us.
    return !HasEnded(static_cast<pid_t>(processId_));
}

std::optional<int> PeerProcess::ExitCode() const {
    if (pidfd_ < 0) {
        return std::nullopt;
    }
    siginfo_t info{};
    if (waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid == 0) {
        return std::nullopt;
    }
    return info.si_code == CLD_EXITED ? info.si_status : -1;
}

ProxyBase::ProxyBase() : requestLock_(std::make_shared<Mutex>()) {}

ProxyBase::~ProxyBase() = default;

void ProxyBase::RegisterHandler(std::int32_t selector, Handler handler) {
    handlers_[selector] = std::move(handler);
}

void ProxyBase::handleRequest(const msgBase* message) {
    const auto entry = handlers_.find(message->selector);
    if (entry == handlers_.end()) {
        throw std::runtime_error("Unknown selector in handleRequest.");
    }
    if (message->selector == Selector::Quit) {
        peerQuit_ = true;
    }
    entry->second(message);  // an empty handler throws std::bad_function_call
}

bool ProxyBase::ProcessNextRequest(int milliseconds) {
    alignas(8) unsigned char buffer[kSlotBytes];
    bool taken = incoming_->TryReceiveRequest(buffer, sizeof buffer);
    if (!taken && milliseconds > 0) {
        taken = incoming_->ReceiveRequest(buffer, sizeof buffer, milliseconds);
    }
    if (!taken) {
        return false;
    }
    handleRequest(reinterpret_cast<const msgBase*>(buffer));
    return true;
}

void ProxyBase::sendMessage(const void* message, std::size_t length) {
    if (broken_) {
        throw std::runtime_error("Coms are broken in sendMessage.");
    }
    ScopedLock lock(*requestLock_);
    if (!Post(message, length)) {
        broken_ = true;
        platform::DebugOutput("Unable to send message on outgoing channel.");
        throw std::runtime_error("Unable to send message on outgoing channel.");
    }
}

bool ProxyBase::Post(const void* message, std::size_t length) {
    if (length > kSlotBytes) {
        return false;  // never cut a message short
    }
    // A full ring is waited on in slices too: a peer that died with its ring full never takes
    // another message, and its end is noticed within about a slice.
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeouts_.postMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        const int slice =
            static_cast<int>(std::clamp<long long>(left, 0, std::max(1, timeouts_.livenessMs)));
        if (outgoing_->SendRequest(message, length, slice)) {
            return true;
        }
        if (left <= slice || !IsClientAlive()) {
            return false;
        }
    }
}

void ProxyBase::PostAndAwaitReply(const void* message, std::size_t length, unsigned char* slot) {
    if (broken_) {
        throw std::runtime_error("Coms are broken");
    }
    ScopedLock lock(*requestLock_);
    if (!Post(message, length)) {
        broken_ = true;
        platform::DebugOutput("Unable to post message on outgoing channel.");
        throw std::runtime_error("Unable to post message on outgoing channel.");
    }
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> quitSeen;
    for (;;) {
        // One step of the reply wait, cut into slices so that a dead peer
        // is noticed within about a slice.
        const auto stepEnd = Clock::now() + std::chrono::milliseconds(timeouts_.replyStepMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(stepEnd - Clock::now())
                    .count();
            const int longest = answersCrossingRequests_ ? kCrossingLookMs : timeouts_.livenessMs;
            const int slice =
                static_cast<int>(std::clamp<long long>(left, 0, std::max(1, longest)));
            if (outgoing_->ReceiveResponse(slot, kSlotBytes, slice)) {
                return;
            }
            if (answersCrossingRequests_ && incoming_) {
                // Each answer goes out on the peer's channel; the request lock is re-entrant,
                // so a handler may post.
                alignas(8) unsigned char request[kSlotBytes];
                while (incoming_->TryReceiveRequest(request, sizeof request)) {
                    handleRequest(reinterpret_cast<const msgBase*>(request));
                }
            }
            if (!IsClientAlive()) {
                broken_ = true;
                platform::DebugOutput("The remote process is not running.");
                throw std::runtime_error("The remote process is not running.");
            }
            if (watchesPeerQuit_ && !quitSeen && PeerHasQuit()) {
                quitSeen = Clock::now();
            }
            if (quitSeen &&
                Clock::now() - *quitSeen >= std::chrono::milliseconds(timeouts_.requestIdleMs)) {
                // The peer's answering after its quit has ended: nothing will come any more.
                broken_ = true;
                platform::DebugOutput("The remote process has quit and answers no more requests.");
                throw std::runtime_error("The remote process is not running.");
            }
            if (left <= slice) {
                break;
            }
        }
        platform::DebugOutput("The remote process is running but is not responding.");
    }
}

void ProxyBase::SendResponse(const void* message, std::size_t length) {
    if (!incoming_->SendResponse(message, length, timeouts_.responseMs)) {
        throw std::runtime_error("Unable to send response");
    }
}

bool ProxyBase::PeerHasQuit() {
    return peerQuit_ || (incoming_ && incoming_->RequestWaiting(Selector::Quit));
}

bool ProxyBase::IsClientAlive() {
    if (!peerProcess_) {
        if (peerProcessId_ == 0) {
            return true;
        }
        peerProcess_ = std::make_shared<PeerProcess>(peerProcessId_);
    }
    return peerProcess_->IsRunning();
}
