// The POSIX stand-ins: process facts, per-user names, shared blocks and
// file locks.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileLock.h"
#include "platform/ObjectNames.h"
#include "platform/ProcessInfo.h"
#include "platform/SharedMemoryBlock.h"

namespace {

std::string UniqueName(const char* what) {
    return platform::PerUserObjectPrefix() + "test-" + what + "-" + std::to_string(getpid());
}

// A folder for lock files, removed with its files at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        char pattern[] = "/tmp/emulsor-platform-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TemporaryFolder() {
        const std::string command = "rm -rf '" + path_ + "'";
        (void)std::system(command.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

TEST(ProcessInfo, KnowsThisProcessAndItsParent) {
    const int self = platform::CurrentProcessId();
    EXPECT_EQ(platform::ParentProcessId(self), static_cast<int>(getppid()));
    EXPECT_FALSE(platform::ProcessImagePath(self).empty());
    EXPECT_TRUE(platform::IsProcessAlive(self));
    EXPECT_EQ(platform::ParentProcessId(-5), -1);
    EXPECT_TRUE(platform::ProcessImagePath(0).empty());
}

TEST(ProcessInfo, AnEndedProcessIsNotAlive) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(platform::IsProcessAlive(static_cast<int>(child)));
    EXPECT_EQ(platform::ParentProcessId(static_cast<int>(child)), -1);
}

TEST(ObjectNames, PerUserAndPortable) {
    EXPECT_EQ(platform::PerUserObjectPrefix(), "/emulsor-" + std::to_string(geteuid()) + "-");
    EXPECT_EQ(platform::PortableName("Emulsor 5rt-4x534"), "Emulsor_5rt-4x534");
    EXPECT_EQ(platform::PortableName("a/b\\c:d"), "a_b_c_d");
    EXPECT_EQ(platform::NameHash("x").size(), 8u);
    EXPECT_NE(platform::NameHash("/run/user/1"), platform::NameHash("/run/user/2"));
}

TEST(ObjectNames, RuntimeFolderNeedsAPrivateFolderOfTheUser) {
    TemporaryFolder folder;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved != nullptr ? saved : "";
    setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    EXPECT_EQ(platform::RuntimeFolder(), folder.Path());
    // Otherwise a private folder in /tmp, never /tmp itself, where others
    // could plant the lock files.
    const std::string fallback = platform::PrivateFolderIn("/tmp");
    ASSERT_FALSE(fallback.empty());
    chmod(folder.Path().c_str(), 0777);
    EXPECT_EQ(platform::RuntimeFolder(), fallback);  // others may write there
    setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
    EXPECT_EQ(platform::RuntimeFolder(), fallback);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::RuntimeFolder(), fallback);
    if (saved != nullptr) {
        setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    }
}

TEST(ObjectNames, ThePrivateFolderIsMadeForTheUserAndRefusedWhenOthersCouldUseIt) {
    TemporaryFolder base;
    const std::string own = base.Path() + "/emulsor-" + std::to_string(geteuid());

    // Missing: made with no rights for anybody else.
    EXPECT_EQ(platform::PrivateFolderIn(base.Path() + "/"), own);
    struct stat info {};
    ASSERT_EQ(lstat(own.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::PrivateFolderIn(base.Path()), own) << "found again";

    // What another user could have made under the name first.
    struct Case {
        const char* what;
        void (*plant)(const std::string& path, const std::string& elsewhere);
        bool needsRoot;
    };
    const Case cases[] = {
        {"group and other bits",
         [](const std::string& path, const std::string&) {
             mkdir(path.c_str(), 0700);
             chmod(path.c_str(), 0750);
         },
         false},
        {"a symbolic link to a private folder",
         [](const std::string& path, const std::string& elsewhere) {
             mkdir(elsewhere.c_str(), 0700);
             (void)symlink(elsewhere.c_str(), path.c_str());
         },
         false},
        {"a plain file",
         [](const std::string& path, const std::string&) {
             close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
         },
         false},
        {"a folder of another owner",
         [](const std::string& path, const std::string&) {
             mkdir(path.c_str(), 0700);
             (void)chown(path.c_str(), 65534, 65534);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0) {
            continue;
        }
        TemporaryFolder planted;
        c.plant(planted.Path() + "/emulsor-" + std::to_string(geteuid()),
                planted.Path() + "/elsewhere");
        EXPECT_EQ(platform::PrivateFolderIn(planted.Path()), "") << c.what;
    }
    EXPECT_EQ(platform::PrivateFolderIn(""), "");
    EXPECT_EQ(platform::PrivateFolderIn("relative"), "");
}

TEST(SharedMemoryBlock, CreatorOwnsAndUnlinksTheName) {
    const std::string name = UniqueName("block");
    {
        platform::SharedMemoryBlock creator;
        ASSERT_EQ(creator.Create(name, 4096), platform::SharedMemoryBlock::Status::kOk);
        EXPECT_TRUE(creator.IsCreator());
        for (std::size_t i = 0; i < creator.Size(); ++i) {
            ASSERT_EQ(creator.Data()[i], 0) << "a new block reads as zeros";
        }
        creator.Data()[10] = 42;

        platform::SharedMemoryBlock second;
        EXPECT_EQ(second.Create(name, 4096), platform::SharedMemoryBlock::Status::kExists);

        platform::SharedMemoryBlock opener;
        ASSERT_EQ(opener.Open(name, 4096), platform::SharedMemoryBlock::Status::kOk);
        EXPECT_FALSE(opener.IsCreator());
        EXPECT_EQ(opener.Data()[10], 42);
        EXPECT_EQ(opener.Open(name, 8192), platform::SharedMemoryBlock::Status::kRefused);
        opener.Close();
        // The opener closing does not remove the name.
        EXPECT_EQ(opener.Open(name, 1), platform::SharedMemoryBlock::Status::kOk);
    }
    platform::SharedMemoryBlock later;
    EXPECT_EQ(later.Open(name, 1), platform::SharedMemoryBlock::Status::kMissing);
}

TEST(SharedMemoryBlock, CreatedWithModeSixHundred) {
    const std::string name = UniqueName("mode");
    platform::SharedMemoryBlock block;
    ASSERT_EQ(block.Create(name, 128), platform::SharedMemoryBlock::Status::kOk);
    struct stat info {};
    ASSERT_EQ(stat(("/dev/shm" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SharedMemoryBlock, RefusesBadNames) {
    platform::SharedMemoryBlock block;
    EXPECT_EQ(block.Create("no-slash", 16), platform::SharedMemoryBlock::Status::kFailed);
    EXPECT_EQ(block.Create(UniqueName("empty"), 0), platform::SharedMemoryBlock::Status::kFailed);
    EXPECT_FALSE(platform::SharedMemoryBlock::Unlink(UniqueName("never-made")));
}

TEST(FileLock, ExcludesAnotherHolderUntilReleased) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/lock";
    platform::FileLock first;
    platform::FileLock second;
    ASSERT_TRUE(first.Open(path));
    ASSERT_TRUE(second.Open(path));
    EXPECT_TRUE(first.TryLock());
    EXPECT_FALSE(second.TryLock());
    EXPECT_FALSE(second.LockWithin(30));
    first.Unlock();
    EXPECT_TRUE(second.LockWithin(30));
    second.Close();
    EXPECT_TRUE(first.TryLock());
}

TEST(FileLock, ReleasedWhenTheHolderDies) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/lock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::FileLock held;
        const char ok = held.Open(path) && held.TryLock() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();  // killed below, lock still held
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    platform::FileLock mine;
    ASSERT_TRUE(mine.Open(path));
    EXPECT_FALSE(mine.TryLock());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.TryLock());
    close(ready[0]);
    close(ready[1]);
}

TEST(FileLock, RefusesLinksAndFoldersAsLockFiles) {
    TemporaryFolder folder;
    const std::string target = folder.Path() + "/target";
    const std::string link = folder.Path() + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    platform::FileLock lock;
    EXPECT_FALSE(lock.Open(link));
    EXPECT_FALSE(lock.Open(folder.Path()));
    EXPECT_FALSE(lock.TryLock());
}

}  // namespace
