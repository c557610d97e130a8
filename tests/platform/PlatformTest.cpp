// The POSIX stand-ins: process facts, per-user names, shared blocks and
// file locks.

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileLock.h"
#include "platform/ObjectNames.h"
#include "platform/ProcessInfo.h"
#include "platform/SharedMemoryBlock.h"
#include "platform/TerminationCleanup.h"
#include "platform/VersionNote.h"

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

TEST(SharedMemoryBlock, NumberedNamesGoAndOthersStay) {
    const std::string prefix = UniqueName("numbered") + "_";
    platform::SharedMemoryBlock kept;
    platform::SharedMemoryBlock numbered[2];
    ASSERT_EQ(numbered[0].Create(prefix + "0", 16), platform::SharedMemoryBlock::Status::kOk);
    ASSERT_EQ(numbered[1].Create(prefix + "12", 16), platform::SharedMemoryBlock::Status::kOk);
    ASSERT_EQ(kept.Create(prefix + "1x", 16), platform::SharedMemoryBlock::Status::kOk);
    EXPECT_EQ(platform::SharedMemoryBlock::UnlinkNumbered(prefix), 2);
    platform::SharedMemoryBlock probe;
    EXPECT_EQ(probe.Open(prefix + "12", 1), platform::SharedMemoryBlock::Status::kMissing);
    EXPECT_EQ(probe.Open(prefix + "1x", 1), platform::SharedMemoryBlock::Status::kOk);
}

// A process ended by any signal whose default action ends it removes the names and files it
// owns, leaves a name it handed over, and still ends by that signal.
TEST(TerminationCleanup, EverySignalThatEndsTheProcessRemovesWhatItOwns) {
    TemporaryFolder folder;
    for (const int* signal = platform::TerminationSignals(); *signal != 0; ++signal) {
        SCOPED_TRACE(strsignal(*signal));
        const std::string tag = "signal" + std::to_string(*signal);
        const std::string owned = UniqueName(tag.c_str());
        const std::string taken = owned + "-taken";
        const std::string handed = owned + "-handed";
        const std::string file = folder.Path() + "/" + tag + ".tmp";
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // No core file for the signals whose default action writes one.
            const rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
            platform::InstallTerminationCleanup();
            platform::SharedMemoryBlock ownBlock;
            platform::SharedMemoryBlock handedBlock;
            platform::SharedMemoryBlock made;
            platform::SharedMemoryBlock takenBlock;
            int fd = -1;
            platform::RemovalOnSignal temporary =
                platform::RemovalOnSignal::CreateExclusive(file.c_str(), O_WRONLY, 0600, &fd);
            const bool ok =
                ownBlock.Create(owned, 64) == platform::SharedMemoryBlock::Status::kOk &&
                handedBlock.Create(handed, 64) == platform::SharedMemoryBlock::Status::kOk &&
                made.Create(taken, 64) == platform::SharedMemoryBlock::Status::kOk && fd >= 0 &&
                takenBlock.Open(taken, 1) == platform::SharedMemoryBlock::Status::kOk;
            // The name's duty moves: to the opener of one, away from the creator of another.
            made.SetUnlinkOnClose(false);
            takenBlock.SetUnlinkOnClose(true);
            handedBlock.SetUnlinkOnClose(false);
            const char answer = ok ? '1' : '0';
            (void)!write(ready[1], &answer, 1);
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char answer = 0;
        ASSERT_EQ(read(ready[0], &answer, 1), 1);
        close(ready[0]);
        kill(child, *signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(answer, '1');
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == *signal) << status;
        platform::SharedMemoryBlock probe;
        EXPECT_EQ(probe.Open(owned, 1), platform::SharedMemoryBlock::Status::kMissing);
        EXPECT_EQ(probe.Open(taken, 1), platform::SharedMemoryBlock::Status::kMissing);
        EXPECT_EQ(access(file.c_str(), F_OK), -1);
        EXPECT_EQ(probe.Open(handed, 1), platform::SharedMemoryBlock::Status::kOk)
            << "a name handed over stays for its new holder";
        probe.Close();
        platform::SharedMemoryBlock::Unlink(handed);
    }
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

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <typename T>
void Poke(std::string& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

}  // namespace

TEST(VersionNote, OurExecutablesCarryTheirVersion) {
    platform::FixedVersionBlock block;
    ASSERT_TRUE(platform::ReadVersionNote(EMULSOR_NOTE_HOST, block));
    EXPECT_EQ(block.signature, platform::kFixedVersionSignature);
    EXPECT_EQ(block.fileVersionMS, (7u << 16) | 2u);
    EXPECT_EQ(block.fileVersionLS, (1u << 16) | 9u);
    EXPECT_EQ(block.productVersionMS, block.fileVersionMS);

    ASSERT_TRUE(platform::ReadVersionNote(EMULSOR_PROGRAM, block));
    EXPECT_EQ(block.fileVersionMS, 5u << 16);

    platform::FixedVersionBlock untouched;
    untouched.fileVersionMS = 42;
    EXPECT_FALSE(platform::ReadVersionNote("/proc/self/exe", untouched)) << "no note";
    EXPECT_FALSE(platform::ReadVersionNote("/nonexistent/file", untouched));
    EXPECT_FALSE(platform::ReadVersionNote("/tmp", untouched));
    EXPECT_EQ(untouched.fileVersionMS, 42u);
}

TEST(VersionNote, DamagedFilesAreReadOnlyWithinTheirBounds) {
    const std::string original = FileBytes(EMULSOR_NOTE_HOST);
    ASSERT_GT(original.size(), sizeof(Elf64_Ehdr));
    const std::size_t owner = original.find(std::string("Velmora\0", 8));
    ASSERT_NE(owner, std::string::npos);
    const std::size_t note = owner - 12;

    struct Case {
        const char* what;
        void (*damage)(std::string& bytes, std::size_t note);
        bool found;
    };
    const Case cases[] = {
        {"no section headers: found through the program headers",
         [](std::string& b, std::size_t) {
             Poke<std::uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), 0);
             Poke<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_shnum), 0);
         },
         true},
        {"not ELF", [](std::string& b, std::size_t) { b[1] = 'X'; }, false},
        {"32-bit class", [](std::string& b, std::size_t) { b[EI_CLASS] = ELFCLASS32; }, false},
        {"other byte order", [](std::string& b, std::size_t) { b[EI_DATA] = ELFDATA2MSB; }, false},
        {"truncated header", [](std::string& b, std::size_t) { b.resize(40); }, false},
        {"header tables beyond the file",
         [](std::string& b, std::size_t) {
             Poke<std::uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), ~std::uint64_t{0} - 8);
             Poke<std::uint64_t>(b, offsetof(Elf64_Ehdr, e_phoff), b.size() - 8);
         },
         false},
        {"owner size past the area",
         [](std::string& b, std::size_t at) { Poke<std::uint32_t>(b, at, 0xFFFFFFF0u); }, false},
        {"empty block", [](std::string& b, std::size_t at) { Poke<std::uint32_t>(b, at + 4, 0); },
         false},
        {"wrong signature", [](std::string& b, std::size_t at) { b[at + 20] ^= 1; }, false},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        std::string bytes = original;
        c.damage(bytes, note);
        const std::string path = folder.Path() + "/damaged";
        WriteFile(path, bytes);
        platform::FixedVersionBlock block;
        EXPECT_EQ(platform::ReadVersionNote(path, block), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(block.fileVersionMS, (7u << 16) | 2u) << c.what;
        }
    }
}
