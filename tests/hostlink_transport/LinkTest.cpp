// The link between two real processes: this test plays the plug-in, linkpeer
// the program in server mode.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "hostlink_transport/LinkTestSupport.h"
#include "tools/LinkPeerProtocol.h"

// Drives the plug-in's end of the link against a linkpeer process and checks message order, error
// texts, time limits and what remains after either end goes. The fixture connects before each test
// and stores the peer's process id and the link's name; afterwards it ends and reaps the peer,
// destroys its own end and looks for leftover channel objects. Tests steer the peer by selector:
// some make it answer, others make it stop reading, stay silent or exit. A separate test checks
// process watching on a zombie, without a link.
extern char** environ;

namespace {

using namespace linkpeer;

// The local copies give argv the writable character pointers it needs and live until posix_spawn
// returns. The caller has to reap the returned process.
pid_t SpawnLinkPeer(const std::string& linkName, int ownId) {
    std::string program = EMULSOR_LINKPEER;
    std::string id = std::to_string(ownId);
    std::string name = linkName;
    char* argv[] = {program.data(), name.data(), id.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        throw std::runtime_error("cannot start linkpeer");
    }
    return pid;
}

// Turns a thrown error into text that a test can compare. "no error" marks a call that returned;
// exceptions not derived from std::exception pass through.
template <class Call>
std::string ErrorOf(Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

class Link : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook has to be in place before Connect, which starts the peer through it and so
        // fills peer_.
        plugin_->SetLaunchHook([this](const std::string& name, int own) {
            peer_ = SpawnLinkPeer(name, own);
            return std::make_shared<PeerProcess>(peer_, true);
        });
        plugin_->Connect();
        linkName_ = plugin_->LinkName();
    }

    void TearDown() override {
        // A broken link cannot carry the quit message, and a failed send means that the peer may
        // never see it. Without the kill, waitpid below could block forever.
        if (plugin_->IsBroken() || ErrorOf([&] { plugin_->SendQuit(); }) != "no error") {
            kill(peer_, SIGKILL);
        }
        int status = 0;
        waitpid(peer_, &status, 0);
        // Whatever the peer could not remove, this end does; nothing else cleans up.
        plugin_.reset();
        EXPECT_EQ(ChannelObjectsLeft(linkName_, getpid()), "");
        EXPECT_EQ(ChannelObjectsLeft(linkName_, peer_), "");
    }

    // Sends a request whose value is 0 and waits for the reply; a reply with another selector
    // throws.
    Value Ask(std::int32_t selector, std::int32_t replySelector) {
        return plugin_->SendRequestAwaitResponse<Value>(Value{selector, 0}, replySelector);
    }

    std::unique_ptr<TestPlugin> plugin_ = std::make_unique<TestPlugin>();
    pid_t peer_ = -1;
    std::string linkName_;
};

TEST_F(Link, PingIsAnsweredAndBothChannelsExist) {
    EXPECT_EQ(plugin_->ServerProcessId(), peer_);
    EXPECT_EQ(plugin_->SendRequestAwaitResponse<msgBase>(msgBase{0}, 1).selector, 1);
    EXPECT_NE(ChannelObjectsLeft(linkName_, getpid()), "");
    EXPECT_NE(ChannelObjectsLeft(linkName_, peer_), "");
    EXPECT_TRUE(plugin_->IsClientAlive());
}

TEST_F(Link, ElevenPostsWithoutReaderBreakTheLink) {
    LinkTimeouts timeouts;
    // Keeps the eleventh post's wait for a free slot down to 200 ms.
    timeouts.postMs = 200;
    plugin_->SetTimeouts(timeouts);
    // The acknowledgement shows that the peer has taken this request, so the ring is empty when
    // the ten posts begin. They fill it, and the eleventh finds no slot.
    EXPECT_EQ(Ask(kGoDeaf, kAck).selector, kAck);
    for (int i = 0; i < 10; ++i) {
        plugin_->sendMessage(Value{kSequence, i});
    }
    EXPECT_FALSE(plugin_->IsBroken());
    EXPECT_EQ(ErrorOf([&] {
                  plugin_->sendMessage(Value{kSequence, 10});
              }),
              "Unable to send message on outgoing channel.");
    EXPECT_TRUE(plugin_->IsBroken());
    EXPECT_EQ(ErrorOf([&] {
                  // Once the link is broken, a post fails with a different text from the one that
                  // broke it, and a request with a third.
                  plugin_->sendMessage(Value{kSequence, 11});
              }),
              "Coms are broken in sendMessage.");
    EXPECT_EQ(ErrorOf([&] { Ask(kReport, kReportReply); }), "Coms are broken");
}

TEST_F(Link, OrderIsKeptAcrossTheRingsWrap) {
    // More posts than the ring's ten slots, so positions are reused. The report request follows on
    // the same channel, so the peer counts all 25 before it answers.
    for (int i = 0; i < 25; ++i) {
        plugin_->sendMessage(Value{kSequence, i});
    }
    const auto report = plugin_->SendRequestAwaitResponse<Report>(Value{kReport, 0}, kReportReply);
    EXPECT_EQ(report.count, 25);
    EXPECT_EQ(report.ordered, 1);
}

TEST_F(Link, WrongSelectorReplyLeavesTheLinkUsable) {
    EXPECT_EQ(ErrorOf([&] {
                  plugin_->SendRequestAwaitResponse<msgBase>(Value{kWrongReply, 0}, 1);
              }),
              "Unexpected selector received.");
    EXPECT_FALSE(plugin_->IsBroken());
    // A new ping must get its own reply, not a remnant of the rejected one.
    EXPECT_EQ(plugin_->SendRequestAwaitResponse<msgBase>(msgBase{0}, 1).selector, 1);
}

TEST_F(Link, KilledPeerEndsAWaitingRequestWithinTheLivenessInterval) {
    std::thread killer([this] {
        // The delay lets the request reach its wait first, so the kill interrupts a wait under
        // way.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(peer_, SIGKILL);
    });
    const auto start = std::chrono::steady_clock::now();
    const std::string error = ErrorOf([&] { Ask(kNeverReply, kAck); });
    const auto waited = std::chrono::steady_clock::now() - start;
    // Joined before the checks; ErrorOf has caught the request's exception, so this line is
    // reached and the thread is not destroyed while joinable.
    killer.join();
    EXPECT_EQ(error, "The remote process is not running.");
    EXPECT_TRUE(plugin_->IsBroken());
    // Noticed by the liveness test, long before the 60 s reply step ends.
    EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(Link, KilledPeerEndsAPostOnAFullRingWithinTheLivenessInterval) {
    LinkTimeouts timeouts;
    // Expiry of the post wait gives the same error text, so only a long limit lets the elapsed
    // time tell the two causes apart.
    timeouts.postMs = 60000;
    plugin_->SetTimeouts(timeouts);
    EXPECT_EQ(Ask(kGoDeaf, kAck).selector, kAck);
    for (int i = 0; i < 10; ++i) {
        plugin_->sendMessage(Value{kSequence, i});
    }
    kill(peer_, SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    const std::string error = ErrorOf([&] { plugin_->sendMessage(Value{kSequence, 10}); });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error, "Unable to send message on outgoing channel.");
    EXPECT_TRUE(plugin_->IsBroken());
    // Noticed by the liveness test, long before the minute's post wait ends.
    EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(Link, RequestLoopServesThePeerAndNoticesItsEnd) {
    std::int32_t answer = 0;
    // The peer's question arrives while the loop runs and is answered from inside the handler. The
    // cast relies on this selector being sent with a Value.
    plugin_->RegisterHandler(kQuestion, [&](const msgBase* m) {
        const Value reply{kQuestionReply, reinterpret_cast<const Value*>(m)->value + 1};
        plugin_->SendResponse(&reply, sizeof reply);
    });
    plugin_->RegisterHandler(kAnswer, [&](const msgBase* m) {
        answer = reinterpret_cast<const Value*>(m)->value;
        // Ends RunRequestLoop, which would otherwise go on waiting for requests.
        plugin_->Stop();
    });
    // Posted without awaiting a reply, because the loop has to be free to serve the question. The
    // 41 comes back as 42 after the handler adds one.
    plugin_->sendMessage(Value{kAskBack, 41});
    plugin_->RunRequestLoop();
    EXPECT_EQ(answer, 42);

    LinkTimeouts timeouts;
    timeouts.requestTakeMs = 20;
    timeouts.requestIdleMs = 100;
    plugin_->SetTimeouts(timeouts);
    EXPECT_EQ(Ask(kExitNow, kAck).selector, kAck);
    // The peer has ended but is not reaped yet: still found gone.
    EXPECT_EQ(ErrorOf([&] { plugin_->RunRequestLoop(); }), "The remote process is not running.");
}

}  // namespace

namespace {

// A process that has ended but was not reaped: a zombie whose parent is another process.
TEST(PeerProcessWatch, AnEndedProcessIsGoneBeforeItsParentReapsIt) {
    // Carries the zombie's process id here, since only its parent learns it from fork.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // The zombie's parent: it never waits for its child.
        const pid_t child = fork();
        if (child == 0) {
            // Leaves at once, without running the exit handlers or flushing the buffers copied
            // from the test process.
            _exit(0);
        }
        (void)!write(channel[1], &child, sizeof child);
        for (;;) {
            pause();
        }
    }
    // With this copy of the write end closed, the read below returns instead of blocking if the
    // parent dies before writing.
    close(channel[1]);
    pid_t zombie = -1;
    ASSERT_EQ(read(channel[0], &zombie, sizeof zombie), static_cast<ssize_t>(sizeof zombie));
    close(channel[0]);
    // Its end is not reported to us: wait until it is a zombie, which kill(pid, 0) alone would
    // still see.
    const auto zombieState = [zombie] {
        std::ifstream stat("/proc/" + std::to_string(zombie) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may itself contain spaces or a ')', so the
        // search runs from the end. The state letter follows the last ')' and one space.
        const auto close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
    };
    for (int i = 0; i < 10000 && zombieState() != 'Z'; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(zombieState(), 'Z');
    // The process id still exists, so the next check cannot pass merely because the id is gone.
    ASSERT_EQ(kill(zombie, 0), 0);
    EXPECT_FALSE(PeerProcess(zombie).IsRunning());
    // The counter-check: a process that only sleeps in pause counts as running.
    EXPECT_TRUE(PeerProcess(parent).IsRunning());
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
}

}  // namespace
