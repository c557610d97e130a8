#pragma once
// One end of the link between the program in server mode and the plug-in:
// the peer process, the own (created) and the peer's (opened) channel, the
// handlers by selector, the request lock that keeps a post, or a request and
// its reply, whole within this process, and the "broken" state that a failed
// post, a failed request post or a dead peer sets for good.
//
// Failures are std::runtime_error with fixed texts; diagnostic lines go to
// platform::DebugOutput. Replies (SendResponse) never touch the broken state.
// Inside a reply wait the peer's liveness is tested about once a second; an end that answers
// crossing requests looks for them every few milliseconds meanwhile. The program's end also
// looks for the plug-in's quit (taken, or waiting in the plug-in's ring): after its quit the
// plug-in answers only while requests keep coming (requestIdleMs), so a reply still missing
// that long after the quit was seen never comes, and the wait fails as for a dead peer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "hostlink/transport/MessageCatalogue.h"
#include "hostlink/transport/Mutex.h"
#include "hostlink/transport/ProxyChannel.h"

// The peer process: a child of ours is watched through a pidfd, any other
// through kill(pid, 0) and its state in /proc; a zombie is gone either way.
// Id 0 counts as alive.
class PeerProcess {
public:
    explicit PeerProcess(int processId, bool child = false);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int Id() const { return processId_; }
    bool IsRunning() const;
    // A child of ours that has ended: its exit code, or -1 when a signal ended it; std::nullopt
    // while it runs and for a process that is not our child. It stays to be reaped.
    std::optional<int> ExitCode() const;

private:
    int processId_;
    int pidfd_ = -1;
};

// The link's time-outs; tests shorten them.
struct LinkTimeouts {
    int postMs = 10000;        // the one wait of a post or request post on a full ring
    int replyStepMs = 60000;   // a reply wait, repeated while the peer lives
    int livenessMs = 1000;     // how often a reply wait tests the peer
    int responseMs = 10000;    // the one wait of a reply on a full ring
    int requestTakeMs = 250;   // the plug-in's request loop, per take
    int requestIdleMs = 2000;  // the request loop tests the peer after this long idle
};

class ProxyBase {
public:
    static constexpr std::size_t kSlotBytes = ProxyQueue::kSlotSize;
    using Handler = std::function<void(const msgBase*)>;

    ProxyBase();
    virtual ~ProxyBase();
    ProxyBase(const ProxyBase&) = delete;
    ProxyBase& operator=(const ProxyBase&) = delete;

    void RegisterHandler(std::int32_t selector, Handler handler);
    // The handler of the message's selector; "Unknown selector in handleRequest."
    void handleRequest(const msgBase* message);
    // Takes at most one message from the peer's request ring and handles it.
    bool ProcessNextRequest(int milliseconds);

    void sendMessage(const void* message, std::size_t length);
    template <class Message>
    void sendMessage(const Message& message) {
        static_assert(std::is_trivially_copyable_v<Message> && sizeof(Message) <= kSlotBytes);
        sendMessage(&message, sizeof message);
    }

    // Posts `request` and returns the reply, whose selector must be
    // `replySelector` ("Unexpected selector received." otherwise).
    template <class Reply, class Request>
    Reply SendRequestAwaitResponse(const Request& request, std::int32_t replySelector) {
        static_assert(std::is_trivially_copyable_v<Request> && sizeof(Request) <= kSlotBytes);
        static_assert(std::is_trivially_copyable_v<Reply> && sizeof(Reply) <= kSlotBytes &&
                      sizeof(Reply) >= sizeof(msgBase));
        alignas(8) unsigned char slot[kSlotBytes];
        PostAndAwaitReply(&request, sizeof request, slot);
        Reply reply{};
        std::memcpy(&reply, slot, sizeof reply);
        std::int32_t selector = 0;
        std::memcpy(&selector, slot, sizeof selector);
        if (selector != replySelector) {
            throw std::runtime_error("Unexpected selector received.");
        }
        return reply;
    }

    void SendResponse(const void* message, std::size_t length);
    bool IsClientAlive();
    bool IsBroken() const { return broken_; }
    // Whether the peer has posted its quit (25): handled already, or waiting to be taken.
    bool PeerHasQuit();
    void SetTimeouts(const LinkTimeouts& timeouts) { timeouts_ = timeouts; }

protected:
    // Posts and reads a whole reply slot, under the request lock.
    void PostAndAwaitReply(const void* message, std::size_t length, unsigned char* slot);
    // Posts on the outgoing ring, waiting at most postMs for a free slot while the peer lives.
    bool Post(const void* message, std::size_t length);

    int peerProcessId_ = 0;
    std::shared_ptr<PeerProcess> peerProcess_;
    std::string linkName_;
    std::shared_ptr<ProxyChannel> outgoing_;
    std::shared_ptr<ProxyChannel> incoming_;
    std::map<std::int32_t, Handler> handlers_;
    std::shared_ptr<Mutex> requestLock_;
    std::atomic<bool> broken_{false};
    LinkTimeouts timeouts_;
    // While its own request waits for the reply, this end answers the peer's requests that
    // crossed it (the plug-in's end: the program may be waiting for such an answer before it
    // reads the request).
    bool answersCrossingRequests_ = false;
    // A reply wait gives up once the peer has quit and stays silent (the program's end).
    bool watchesPeerQuit_ = false;
    std::atomic<bool> peerQuit_{false};
};
