// Rings, channels and proxy ends within one process.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "hostlink/transport/ClientProxy.h"
#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/InterProcessException.h"
#include "hostlink/transport/MessageQueue.h"
#include "hostlink_transport/LinkTestSupport.h"
#include "hostlink_transport/ShmNames.h"

namespace {

// Runs both ends of a link inside the test process, joined by shared-memory names that carry its
// process id. The ring tests pair a writer with a reader and map the same block a third time to
// inspect or damage its header. The proxy tests send a request through a ProxyChannel, let
// ClientProxy dispatch it and read the reply from the same channel. Sends and receives use a
// timeout of 0, so a full or empty ring reports failure instead of stalling the test.
std::string Logical(const char* what) {
    return "r" + std::to_string(getpid()) + what;
}

class Ring : public ::testing::Test {
protected:
    // Runs after the test body's queues and channels are destroyed, so a name still present here
    // was left behind by one of them.
    void TearDown() override { EXPECT_EQ(ShmNamesStartingWith(Logical("")), ""); }
};

// Returns -1 when nothing arrives, so the tests send only values from 0 up.
std::int32_t Read(MessageQueue& queue, int milliseconds = 0) {
    std::int32_t value = -1;
    return queue.Receive(&value, sizeof value, milliseconds) ? value : -1;
}

TEST_F(Ring, LayoutSlotsAndOrderAcrossTheWrap) {
    MessageQueue writer;
    writer.Create(Logical("q"), 10, 768);
    MessageQueue reader;
    reader.Open(Logical("q"));
    IPCMemoryBuffer raw(false);
    raw.Attach(Logical("q"));
    // 12 header bytes, 10 flags of 4 bytes and 10 slots of 768: 12 + 40 + 7680 = 7732.
    ASSERT_EQ(raw.Size(), 7732);
    const auto* header = reinterpret_cast<const std::int32_t*>(raw.Data());
    EXPECT_EQ(header[0], 10);
    EXPECT_EQ(header[1], 768);
    EXPECT_EQ(header[2], 0);
    const std::int32_t* flags = header + 3;

    EXPECT_EQ(Read(reader), -1);  // empty, 0 ms: at once
    std::int32_t next = 0;
    for (; next < 3; ++next) {
        ASSERT_TRUE(writer.Send(&next, sizeof next, 0));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Read(reader), i);
    }
    // After three taken, the next write goes to slot 3.
    ASSERT_TRUE(writer.Send(&next, sizeof next, 0));
    ++next;
    EXPECT_EQ(flags[3], 1);
    EXPECT_EQ(flags[0] + flags[1] + flags[2], 0);

    // Fill to full: slots 3..9 and 0..2; one more does not fit.
    for (int i = 0; i < 9; ++i, ++next) {
        ASSERT_TRUE(writer.Send(&next, sizeof next, 0)) << next;
    }
    // The refused value, 13, must not be stored: the loop below ends at 12 and the ring is then
    // empty.
    EXPECT_FALSE(writer.Send(&next, sizeof next, 0));
    for (std::int32_t expected = 3; expected < next; ++expected) {
        EXPECT_EQ(Read(reader), expected);
    }
    // 13 messages have passed through 10 slots, and 13 - 10 = 3.
    EXPECT_EQ(header[2], 3);  // wrapped once around
    EXPECT_EQ(Read(reader), -1);
}

TEST_F(Ring, OpenerRefusesARingHeaderThatDoesNotFitItsBlock) {
    MessageQueue creator;
    creator.Create(Logical("h"), 10, 768);
    IPCMemoryBuffer raw(false);
    raw.Attach(Logical("h"));
    auto* header = reinterpret_cast<std::int32_t*>(raw.Data());
    // 11 slots would need 12 + 44 + 8448 = 8504 bytes, and slots of 769 need 7742; both exceed the
    // block's 7732. A zero count or negative size is refused as well.
    for (const auto& [count, size] : {std::pair{11, 768}, {10, 769}, {0, 768}, {10, -4}}) {
        header[0] = count;
        header[1] = size;
        MessageQueue opener;
        EXPECT_THROW(opener.Open(Logical("h")), InterProcessException) << count << " " << size;
    }
    EXPECT_THROW(MessageQueue().Open(Logical("none")), std::runtime_error);
}

TEST_F(Ring, OverlongMessagesAreNotSent) {
    MessageQueue queue;
    queue.Create(Logical("o"), 2, 8);
    const char message[9] = "12345678";
    // The text and its NUL make 9 bytes, one more than a slot; the message is refused whole, not
    // cut to 8.
    EXPECT_FALSE(queue.Send(message, 9, 0));
    EXPECT_TRUE(queue.Send(message, 8, 0));
}

TEST_F(Ring, ServerEndDispatchesBySelectorAndAnswersThePing) {
    const std::string link = Logical("L");
    ProxyChannel client(MakeRequestQueueName(link, 0), MakeResponseQueueName(link, 0), true);
    ClientProxy server(link, 0);
    EXPECT_TRUE(server.IsClientAlive());  // peer id 0 counts as alive

    const std::int32_t ping = 0;
    ASSERT_TRUE(client.SendRequest(&ping, 4, 0));
    // No handler was registered for selector 0; the server end answers a ping by itself, with
    // selector 1.
    EXPECT_TRUE(server.ProcessNextRequest(0));
    std::int32_t reply[192] = {};
    ASSERT_TRUE(client.ReceiveResponse(reply, sizeof reply, 0));
    EXPECT_EQ(reply[0], 1);

    const std::int32_t unknown = 77;
    ASSERT_TRUE(client.SendRequest(&unknown, 4, 0));
    try {
        server.ProcessNextRequest(0);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unknown selector in handleRequest.");
    }
    EXPECT_FALSE(server.ProcessNextRequest(0));  // the ring moved past it

    // Selector 78 is now known, so dispatch reaches the empty std::function, whose call throws
    // bad_function_call instead of the unknown-selector error.
    server.RegisterHandler(78, nullptr);
    const std::int32_t empty = 78;
    ASSERT_TRUE(client.SendRequest(&empty, 4, 0));
    EXPECT_THROW(server.ProcessNextRequest(0), std::bad_function_call);
}

TEST_F(Ring, EndedPeerIsNotAlive) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(0);
    }
    // Until it is reaped, an exited child keeps its process id as a zombie and could still look
    // alive.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string link = Logical("D");
    ProxyChannel client(MakeRequestQueueName(link, child), MakeResponseQueueName(link, child),
                        true);
    ClientProxy server(link, child);
    EXPECT_FALSE(server.IsClientAlive());
}

TEST_F(Ring, TakenLinkNameIsDrawnAgain) {
    TestPlugin plugin;
    const std::string taken = Logical("T");
    plugin.SetLinkName(taken);
    // Uses this process's id because the plug-in's object names include it; with another id the
    // names would not clash.
    ProxyChannel someoneElses(MakeRequestQueueName(taken, getpid()),
                              MakeResponseQueueName(taken, getpid()), true);
    std::string launchedWith;
    // Records the name Connect settled on, then throws to end the attempt before any server is
    // needed.
    plugin.SetLaunchHook([&](const std::string& name, int) -> std::shared_ptr<PeerProcess> {
        launchedWith = name;
        throw std::runtime_error("no server in this test");
    });
    EXPECT_THROW(plugin.Connect(), std::runtime_error);
    EXPECT_FALSE(launchedWith.empty());
    EXPECT_NE(launchedWith, taken);
    // The other channel is untouched and still works.
    const std::int32_t value = 5;
    EXPECT_TRUE(someoneElses.SendRequest(&value, 4, 0));
    std::int32_t back = 0;
    EXPECT_TRUE(someoneElses.ReceiveRequest(&back, 4, 0));
    EXPECT_EQ(back, 5);
}

}  // namespace
