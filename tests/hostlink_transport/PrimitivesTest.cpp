// Named blocks, locks and conditions within one process (and a forked one
// for an abandoned lock).

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/InterProcessException.h"
#include "hostlink/transport/LinkNames.h"
#include "hostlink/transport/Mutex.h"
#include "hostlink/transport/NamedCondition.h"
#include "hostlink/transport/NamedMutex.h"
#include "hostlink_transport/ShmNames.h"
#include "platform/ObjectNames.h"
#include "platform/SharedMemoryBlock.h"

namespace {

// Names of this test process only, so parallel tests do not meet.
std::string Logical(const char* what) {
    return "t" + std::to_string(getpid()) + what;
}

class Primitives : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(ShmNamesStartingWith(Logical("")), ""); }
};

TEST_F(Primitives, BlockNamesFollowPrefixSuffixAndRunningNumber) {
    struct Case {
        bool numbering;
        const char* first;
        const char* afterGrow;
    };
    for (const Case& c : {Case{true, "B0", "B1"}, Case{false, "B", "B"}}) {
        IPCMemoryBuffer block(Logical("A"), "B", 16, c.numbering);
        EXPECT_EQ(block.Name(), Logical("A") + c.first);
        ASSERT_TRUE(block.Grow(32));
        EXPECT_EQ(block.Name(), Logical("A") + c.afterGrow);
        EXPECT_EQ(block.Size(), 32);
    }
}

TEST_F(Primitives, GrowRefusesSameOrSmallerSizeAndOpeners) {
    IPCMemoryBuffer creator(Logical("G"), "x", 64, true);
    creator.Data()[0] = 7;
    const std::string name = creator.Name();
    for (const std::int32_t size : {64, 63, 0, -1}) {
        EXPECT_FALSE(creator.Grow(size)) << size;
        EXPECT_EQ(creator.Name(), name);
        EXPECT_EQ(creator.Size(), 64);
        EXPECT_EQ(creator.Data()[0], 7);
    }
    IPCMemoryBuffer opener(true);
    opener.Attach(name);
    EXPECT_FALSE(opener.Grow(1000));
    EXPECT_EQ(opener.Size(), 64);

    creator.Attach(Logical("elsewhere"));  // a creator ignores Attach
    EXPECT_EQ(creator.Name(), name);
    EXPECT_EQ(creator.Data()[0], 7);
}

TEST_F(Primitives, UnmappedBlockHasNoDataAndNoSize) {
    IPCMemoryBuffer opener(false);
    EXPECT_EQ(opener.Data(), nullptr);
    EXPECT_EQ(opener.Size(), 0);
    EXPECT_THROW(opener.Attach(Logical("missing")), InterProcessException);
    EXPECT_EQ(opener.Data(), nullptr);
    EXPECT_EQ(opener.Size(), 0);
}

TEST_F(Primitives, OpenerSeesTheSizeInTheHeaderNotTheObjectLength) {
    // A real object of 4 + 100 bytes whose header says 4, then one whose
    // header claims more than the object holds.
    platform::SharedMemoryBlock raw;
    ASSERT_EQ(raw.Create(platform::PerUserObjectPrefix() + Logical("H"), 104),
              platform::SharedMemoryBlock::Status::kOk);
    struct Case {
        std::int32_t header;
        bool accepted;
    };
    for (const Case& c : {Case{4, true}, Case{100, true}, Case{101, false}, Case{-1, false}}) {
        std::memcpy(raw.Data(), &c.header, 4);
        IPCMemoryBuffer opener(false);
        if (c.accepted) {
            opener.Attach(Logical("H"));
            EXPECT_EQ(opener.Size(), c.header);
            EXPECT_NE(opener.Data(), nullptr);
        } else {
            EXPECT_THROW(opener.Attach(Logical("H")), InterProcessException) << c.header;
            EXPECT_EQ(opener.Size(), 0);
        }
    }
}

TEST_F(Primitives, CreatorsMakeObjectsExclusivelyForTheUserOnly) {
    IPCMemoryBuffer first(Logical("X"), "", 8, false);
    first.Data()[0] = 42;
    try {
        IPCMemoryBuffer second(Logical("X"), "", 8, false);
        FAIL() << "a taken name was adopted";
    } catch (const InterProcessException& error) {
        EXPECT_STREQ(error.what(), "IPC cannot create file mapping");
    }
    EXPECT_EQ(first.Data()[0], 42);  // and the first one is still there
    struct stat info {};
    const std::string path = "/dev/shm" + platform::PerUserObjectPrefix() + Logical("X");
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto mutex = NamedMutex::Create(Logical("M"));
    try {
        NamedMutex::Create(Logical("M"));
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot create NamedMutex");
    }
    try {
        NamedMutex::Open(Logical("none"));
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot open NamedMutex");
    }
}

TEST_F(Primitives, NamedMutexIsReentrantAndSurvivesADeadHolder) {
    const std::string name = Logical("R");  // the child's pid differs
    auto mutex = NamedMutex::Create(name);
    mutex->Lock();
    mutex->Lock();
    mutex->Unlock();
    mutex->Unlock();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto opened = NamedMutex::Open(name);
        opened->Lock();
        _exit(0);  // dies holding the lock
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    mutex->Lock();  // would hang if the dead holder's lock were not taken over
    mutex->Unlock();
}

TEST_F(Primitives, TimedWaitWithZeroMillisecondsTakesOnlyAPendingSignal) {
    auto condition = NamedCondition::Create(Logical("C"));
    auto lock = NamedMutex::Create(Logical("L"));
    IPCMemoryBuffer counter(false);
    counter.Attach(Logical("C"));
    auto setCount = [&](std::int32_t n) { std::memcpy(counter.Data(), &n, 4); };
    ScopedLock held(*lock);

    // Nobody counted: Notify leaves nothing pending, however often.
    condition->Notify();
    condition->Notify();
    EXPECT_FALSE(condition->timed_wait(0, *lock));

    // A peer counted but not yet waiting: its signal stays pending and the
    // next wait takes it, once.
    setCount(1);
    condition->Notify();
    condition->Notify();
    setCount(0);
    EXPECT_TRUE(condition->timed_wait(0, *lock));
    EXPECT_FALSE(condition->timed_wait(0, *lock));
}

TEST_F(Primitives, NotifyReleasesACountedWaiter) {
    auto condition = NamedCondition::Create(Logical("W"));
    auto opened = NamedCondition::Open(Logical("W"));
    auto lock = NamedMutex::Create(Logical("L"));
    std::atomic<bool> holding{false};
    bool woken = false;
    std::thread waiter([&] {
        ScopedLock inner(*lock);
        holding = true;
        woken = opened->timed_wait(20000, *lock);
    });
    while (!holding) {
        std::this_thread::yield();
    }
    {
        // Taken only once the waiter gave it up, after counting itself.
        ScopedLock notifier(*lock);
        condition->Notify();
    }
    waiter.join();
    EXPECT_TRUE(woken);
}

TEST_F(Primitives, ConditionOpenNeverCreatesAndNonOwnerLeavesNames) {
    EXPECT_THROW(NamedCondition::Open(Logical("N")), InterProcessException);
    EXPECT_EQ(ShmNamesStartingWith(Logical("N")), "");

    auto creator = NamedCondition::Create(Logical("N"));
    creator->SetOwner(false);
    creator.reset();
    // Still there for an opener, which may take the names over.
    auto opened = NamedCondition::Open(Logical("N"));
    EXPECT_NE(ShmNamesStartingWith(Logical("N")), "");
    opened->SetOwner(true);
    opened.reset();
    EXPECT_EQ(ShmNamesStartingWith(Logical("N")), "");
}

// A block of another user under a name the peer sends is never opened, whatever its mode.
TEST_F(Primitives, AnOpenerRefusesABlockOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making another user's object needs root";
    }
    const std::string path = "/dev/shm" + platform::PerUserObjectPrefix() + Logical("U");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const std::int32_t header = 16;
    EXPECT_EQ(ftruncate(fd, 4 + header), 0);
    EXPECT_EQ(write(fd, &header, sizeof header), static_cast<ssize_t>(sizeof header));
    EXPECT_EQ(fchown(fd, 65534, 65534), 0);
    EXPECT_EQ(fchmod(fd, 0666), 0);
    close(fd);
    IPCMemoryBuffer opener(false);
    EXPECT_THROW(opener.Attach(Logical("U")), InterProcessException);
    EXPECT_EQ(opener.Data(), nullptr);
    unlink(path.c_str());
}

// The survivor of a plug-in removes its parameter blocks by the plug-in's process id: the plain
// names and those with a random part, and no other process's.
TEST(PluginBlocks, RemovalTakesThePluginsNamesAndNoOthers) {
    // Ids above the kernel's largest process id, of this test process only.
    const int plugin = (1 << 22) + getpid();
    const std::string id = std::to_string(plugin);
    const std::vector<std::string> gone = {"GetParams" + id + "0", "SetParams" + id + "0",
                                           "GetParams" + id + "_123450", "SetParams" + id + "_70"};
    const std::vector<std::string> kept = {"GetParams" + id + "70", "GetParams" + id + "7_10",
                                           "SetParams" + id + "_1x"};
    std::vector<std::unique_ptr<platform::SharedMemoryBlock>> made;
    for (const auto* names : {&gone, &kept}) {
        for (const std::string& name : *names) {
            made.push_back(std::make_unique<platform::SharedMemoryBlock>());
            ASSERT_EQ(made.back()->Create(platform::PerUserObjectPrefix() + name, 8),
                      platform::SharedMemoryBlock::Status::kOk);
            made.back()->SetUnlinkOnClose(false);
        }
    }
    RemovePluginBlocks(plugin);
    for (const std::string& name : gone) {
        EXPECT_EQ(ShmNamesStartingWith(name), "") << name;
    }
    for (const std::string& name : kept) {
        EXPECT_NE(ShmNamesStartingWith(name), "") << name;
        platform::SharedMemoryBlock::Unlink(platform::PerUserObjectPrefix() + name);
    }
}

// A random part makes a taken parameter block name new; the names fit the requests' 32-byte field.
TEST(PluginBlocks, TheFirstDrawIsTheIdAloneAndLaterOnesAddARandomPart) {
    EXPECT_EQ(PluginParameterBlockSuffix(4194304, 0), "4194304");
    std::string parts;
    for (int draw = 1; draw <= 4; ++draw) {
        const std::string drawn = PluginParameterBlockSuffix(4194304, draw);
        ASSERT_EQ(drawn.rfind("4194304_", 0), 0u) << drawn;
        const std::string part = drawn.substr(8);
        ASSERT_FALSE(part.empty());
        EXPECT_EQ(part.find_first_not_of("0123456789"), std::string::npos) << part;
        EXPECT_LE(std::stoull(part), 0xFFFFFFFFull);
        EXPECT_LE(std::string("SetParams" + drawn + "0").size(), 31u);
        parts += part + " ";
    }
    EXPECT_NE(PluginParameterBlockSuffix(4194304, 1), PluginParameterBlockSuffix(4194304, 1))
        << parts;
}

}  // namespace
