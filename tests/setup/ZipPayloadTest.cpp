/*
 * Runs the extraction of zip resources against real files in a temporary folder. The fixture
 * supplies a target folder, a fixed locale and an InstallContext; most tests call
 * ExtractZipResource and then compare the files on disk, the context's fields and the events a
 * RecordingSink collected. Further tests check the replace rule on its own, with a bill of
 * materials given as text, and the counting of units. Failures are provoked with altered
 * resources, links and a file size limit, and the expectations show that one failed entry does not
 * make the whole extraction fail.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "setup/InstallLogs.h"
#include "setup/StringTable.h"
#include "setup/TestResources.h"
#include "setup/ZipPayload.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// Records each event with the context's current item and error text at that moment.
class RecordingSink : public IInstallProgressEventSink {
public:
    explicit RecordingSink(InstallContext& context, bool stopOnFailure = false)
        : context_(context), stopOnFailure_(stopOnFailure) {}
    void ProgressEvent(int code) override {
        codes.push_back(code);
        if (code == kEventFailed) {
            // Copied at once, because later entries overwrite the context's current item.
            failures.push_back(context_.currentItem + " | " + context_.archiveErrorText);
            // The flag is only ever raised here, so a stop requested elsewhere is kept.
            context_.stopFlag = context_.stopFlag || stopOnFailure_;
        }
    }
    std::vector<int> codes;
    std::vector<std::string> failures;

private:
    InstallContext& context_;
    bool stopOnFailure_;
};

class ZipPayload : public ::testing::Test {
protected:
    // root_ is declared before the environment members, so its path is ready for programs_, and
    // the variables are restored before the folder goes. The locale is held fixed because tests
    // compare error messages word for word. The programs folder is only named here, not created.
    ZipPayload()
        : language_("LANGUAGE", ""),
          all_("LC_ALL", "C"),
          programs_("EMULSOR_PROGRAMS_DIR", root_ / "programs") {
        fs::create_directories(Target());
    }
    std::string Target() const { return root_ / "target"; }
    std::string TargetFile(const std::string& name) const { return Target() + "/" + name; }
    std::vector<std::string> TemporariesLeft() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(root_.Path())) {
            // rfind with position 0 is a prefix test. A name left with this prefix means that an
            // extraction did not tidy up its temporary file.
            if (entry.path().filename().string().rfind(".emulsor-setup-", 0) == 0) {
                left.push_back(entry.path());
            }
        }
        return left;
    }
    static std::time_t EntryTime(const std::string& path) {
        // Zeroed first, so a file that can't be read gives time 0.
        struct stat info {};
        stat(path.c_str(), &info);
        return info.st_mtime;
    }

    TemporaryFolder root_;
    ScopedEnvironment language_;
    ScopedEnvironment all_;
    ScopedEnvironment programs_;
    InstallContext context_;
};

TEST_F(ZipPayload, UnpacksEveryEntryWithItsModeTimeAndEvents) {
    RecordingSink sink(context_);
    bool written = false;
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_TEST", &sink, context_, Target(), &written), 0);
    EXPECT_TRUE(written);
    // Each entry sends 0 when it begins and 1 when it ends, so two entries give two pairs.
    EXPECT_EQ(sink.codes, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(context_.progressPosition, 2);
    EXPECT_EQ(context_.currentItem, "imageformats/readme.txt");
    EXPECT_EQ(
        context_.writtenFiles,
        (std::vector<std::string>{TargetFile("versioned"), TargetFile("imageformats/readme.txt")}));
    EXPECT_EQ(ReadFileBytes(TargetFile("versioned")), ReadFileBytes(SETUP_VERSIONED_703));
    EXPECT_EQ(ReadFileBytes(TargetFile("imageformats/readme.txt")),
              ReadFileBytes(EMULSOR_TEST_DATA "/setup/readme.txt"));
    struct stat info {};
    ASSERT_EQ(stat(TargetFile("versioned").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    ASSERT_EQ(stat(TargetFile("imageformats/readme.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // The entry keeps the source's time (the archive holds it to two seconds).
    const std::time_t source = EntryTime(EMULSOR_TEST_DATA "/setup/readme.txt");
    EXPECT_LE(std::abs(info.st_mtime - source), 2);
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    ASSERT_EQ(GetFileVersionWords(TargetFile("versioned"), ms, ls), 0);
    // Each word packs two version numbers, 16 bits each: 327680 is 5 * 65536 + 0 and 703 is 0 *
    // 65536 + 703, so the version is 5.0.0.703.
    EXPECT_EQ(ms, 327680u);
    EXPECT_EQ(ls, 703u);
    EXPECT_TRUE(TemporariesLeft().empty());

    // Without a sink the files are still written and progress still counts both entries, but
    // keepOutOfLog leaves writtenFiles empty.
    InstallContext quiet;
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_TEST", nullptr, quiet, Target(), nullptr,
                                 {.alwaysReplace = true, .keepOutOfLog = true}),
              0);
    EXPECT_TRUE(quiet.writtenFiles.empty());
    EXPECT_EQ(quiet.progressPosition, 2);
}

TEST_F(ZipPayload, ToolWritesDeflatedEntriesThatZipinfoReads) {
    // The error output is merged in so that a failed run shows its reason in the assertion
    // message.
    const std::string command = std::string("zipinfo '") + SETUP_TEST_PAYLOAD + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ASSERT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("number of entries: 2"), std::string::npos) << output;
    EXPECT_NE(output.find("defX"), std::string::npos) << output;
    // The output must not hold "stor", the mark of an uncompressed entry, anywhere. zipinfo also
    // prints the archive's path, so that path must not contain those letters either.
    EXPECT_EQ(output.find("stor"), std::string::npos) << output;
    EXPECT_NE(output.find("imageformats/readme.txt"), std::string::npos) << output;
}

TEST_F(ZipPayload, BillOfMaterialsKeepsOnlyNewerFilesOnDisk) {
    // An equal version is written again; a newer one stays, without an error.
    fs::copy_file(SETUP_VERSIONED_703, TargetFile("versioned"));
    // The file on disk and the entry have the same bytes, so only a changed time can show that the
    // file was written again.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, TargetFile("versioned").c_str(), old, 0);
    RecordingSink sink(context_);
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_TEST", &sink, context_, Target()), 0);
    EXPECT_NE(EntryTime(TargetFile("versioned")), 1000000000);

    // copy_file fails on an existing target, so the old file has to go first.
    fs::remove(TargetFile("versioned"));
    fs::copy_file(SETUP_VERSIONED_800, TargetFile("versioned"));
    InstallContext again;
    RecordingSink second(again);
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_TEST", &second, again, Target()), 0);
    EXPECT_EQ(ReadFileBytes(TargetFile("versioned")), ReadFileBytes(SETUP_VERSIONED_800));
    EXPECT_TRUE(second.failures.empty());
    EXPECT_EQ(again.writtenFiles,
              (std::vector<std::string>{TargetFile("imageformats/readme.txt")}));
    // The entry that was kept back still counts towards progress, although it is missing from
    // writtenFiles.
    EXPECT_EQ(again.progressPosition, 2);

    // Always replace writes it whatever its version.
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_TEST", nullptr, again, Target(), nullptr,
                                 {.alwaysReplace = true}),
              0);
    EXPECT_EQ(ReadFileBytes(TargetFile("versioned")), ReadFileBytes(SETUP_VERSIONED_703));
}

TEST_F(ZipPayload, ReplaceRuleReadsTheBillAsPlainText) {
    const std::string unlisted = TargetFile("unlisted.txt");
    WriteFileBytes(unlisted, "on disk");
    // A fixed time on disk lets the cases for the unlisted file sit exactly on either side of the
    // boundary: an entry one second older is refused, one of the same time is accepted.
    const timespec at[2] = {{2000000000, 0}, {2000000000, 0}};
    utimensat(AT_FDCWD, unlisted.c_str(), at, 0);
    fs::copy_file(SETUP_VERSIONED_703, TargetFile("tool"));
    fs::copy_file(SETUP_VERSIONED_703, TargetFile("imageformats.so"));
    const std::string toolLine = "tool:327680 703\n";
    struct Case {
        std::string bill;
        std::string target;
        std::time_t entryTime;
        bool replace;
    };
    // An entry time of 0 is older than the files on disk, so where the file exists and the result
    // is true, the version must have decided and not the time. In the case with 327679 the high
    // word is below 327680 on disk, so the larger low word 99999 does not help.
    const Case cases[] = {
        {toolLine, TargetFile("tool"), 0, true},                // equal version
        {"tool:327680 702\n", TargetFile("tool"), 0, false},    // older listed
        {"tool:327680 704\n", TargetFile("tool"), 0, true},     // newer listed
        {"tool:327679 99999\n", TargetFile("tool"), 0, false},  // high word decides
        {"tool:327680 -1\n", TargetFile("tool"), 0, true},      // -1 is 4294967295
        {"old-tool-backup:1 0\ntool:327680 703\n", TargetFile("tool"), 0, false},  // substring
        {"tool:327680 703", TargetFile("tool"), 0, true},     // no final line feed
        {toolLine, TargetFile("missing-tool"), 0, true},      // no file: no version
        {"unlisted.txt.in:327680 703\n", unlisted, 0, true},  // listed, no version
        {toolLine, unlisted, 1999999999, false},              // unlisted, newer on disk
        {toolLine, unlisted, 2000000000, true},               // same time
        {toolLine, TargetFile("not-there"), 0, true},         // can't be opened
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShouldReplaceFileWithBill(c.bill, c.target, {"entry", c.entryTime}), c.replace)
            << c.bill << " / " << c.target;
    }
}

TEST_F(ZipPayload, EmbeddedBillIsUtf16AndWrapsNegativeWords) {
    std::string bill;
    ASSERT_TRUE(LoadBillOfMaterials(bill));
    // The low word of 10.0.40219.1 is 40219 * 65536 + 1 = 2635792385. As a signed 32-bit number
    // that is 2635792385 - 4294967296 = -1659174911, which is how the bill lists it.
    EXPECT_EQ(bill, "versioned:327680 703\nvcredist_x64.exe:655360 -1659174911\n");
    // 10.0.40219.1: the low word reads as 2,635,792,385, so 10.0.40219.2 on disk stays.
    fs::copy_file(SETUP_VERSIONED_RUNTIME, TargetFile("vcredist_x64.exe"));
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    ASSERT_EQ(GetFileVersionWords(TargetFile("vcredist_x64.exe"), ms, ls), 0);
    ASSERT_EQ(ls, 2635792386u);
    EXPECT_FALSE(ShouldReplaceFile(TargetFile("vcredist_x64.exe"), {"vcredist_x64.exe", 0}));
    // This negative number wraps to 2635792386, the low word on disk, and equal versions are
    // replaced.
    EXPECT_TRUE(ShouldReplaceFileWithBill("vcredist_x64.exe:655360 -1659174910\n",
                                          TargetFile("vcredist_x64.exe"), {"", 0}));
    // An odd byte at the end is no character.
    ScopedResource odd(kBomResourceName, kBomResourceType, kLanguageEnglish, {'a', 0, ':', 0, 'b'});
    ASSERT_TRUE(LoadBillOfMaterials(bill));
    EXPECT_EQ(bill, "a:");
}

TEST_F(ZipPayload, HostileEntryNamesTouchNothingOutsideTheTarget) {
    RecordingSink sink(context_);
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_HOSTILE", &sink, context_, Target()), 0);
    // The target lies directly inside root_, so an entry that climbs one level would land here.
    EXPECT_FALSE(Exists(root_ / "escaped.txt"));
    EXPECT_FALSE(Exists(root_ / "escaped-too.txt"));
    EXPECT_FALSE(Exists(SETUP_HOSTILE_ABSOLUTE));
    // An absolute name is refused outright and not re-created beneath the target.
    EXPECT_FALSE(Exists(TargetFile(SETUP_HOSTILE_ABSOLUTE)));
    EXPECT_TRUE(Exists(TargetFile("good.txt")));
    ASSERT_EQ(sink.failures.size(), 3u);
    EXPECT_EQ(sink.failures[0], "../escaped.txt | Entry name leads outside the target folder");
    EXPECT_EQ(context_.lastArchiveError, kArchiveNameOutside);
    EXPECT_EQ(context_.writtenFiles, (std::vector<std::string>{TargetFile("good.txt")}));
    // The three refused entries count towards progress as well as the good one.
    EXPECT_EQ(context_.progressPosition, 4);
}

TEST_F(ZipPayload, LinkedSubFolderIsNotEntered) {
    TemporaryFolder outside;
    // The link takes the place of the subfolder that the second entry needs, so following it would
    // write into the other temporary folder.
    fs::create_directory_symlink(outside.Path(), TargetFile("imageformats"));
    RecordingSink sink(context_);
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_TEST", &sink, context_, Target()), 0);
    EXPECT_FALSE(Exists(outside / "readme.txt"));
    ASSERT_EQ(sink.failures.size(), 1u);
    // The message names the link.
    EXPECT_EQ(sink.failures[0],
              "imageformats/readme.txt | A symbolic link stands in the way, nothing is written "
              "through it: " +
                  TargetFile("imageformats"));
}

// The test payload's bytes with one byte of the first entry's compressed data changed.
std::vector<unsigned char> CorruptedPayload() {
    const std::string bytes = ReadFileBytes(SETUP_TEST_PAYLOAD);
    std::vector<unsigned char> copy(bytes.begin(), bytes.end());
    // A zip local header has 30 fixed bytes, with the name length at offset 26 and the extra field
    // length at 28, both little-endian. The data follows the name and the extra field: with the
    // nine letters of "versioned" and no extra field it starts at 39, and the changed byte is at
    // 79.
    const std::size_t nameLength = copy[26] | copy[27] << 8;
    const std::size_t extraLength = copy[28] | copy[29] << 8;
    // XOR with a non-zero value is certain to change the byte, and at() throws if the payload is
    // too short to reach it.
    copy.at(30 + nameLength + extraLength + 40) ^= 0x5A;
    return copy;
}

TEST_F(ZipPayload, CorruptEntryIsReportedAndLeavesTheOldFile) {
    ScopedResource corrupt("ZIP_FILE_CORRUPT", kZipResourceType, kLanguageEnglish,
                           CorruptedPayload());
    // The old contents differ from the entry's, so the check below can tell whether a failed
    // extraction touched the file.
    WriteFileBytes(TargetFile("versioned"), "the old file");
    RecordingSink sink(context_);
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_CORRUPT", &sink, context_, Target(), nullptr,
                                 {.alwaysReplace = true}),
              0);
    ASSERT_EQ(sink.failures.size(), 1u);
    EXPECT_EQ(sink.failures[0], "versioned | Zipfile is corrupt or not a zipfile");
    EXPECT_EQ(ReadFileBytes(TargetFile("versioned")), "the old file");
    EXPECT_TRUE(Exists(TargetFile("imageformats/readme.txt")));  // the walk goes on
    // The failed entry sends 3 between its own 0 and 1, and the next entry then sends its usual
    // pair.
    EXPECT_EQ(sink.codes, (std::vector<int>{0, 3, 1, 0, 1}));
    EXPECT_TRUE(TemporariesLeft().empty());
}

TEST_F(ZipPayload, StopFlagEndsTheWalkBeforeTheNextEntry) {
    ScopedResource corrupt("ZIP_FILE_CORRUPT", kZipResourceType, kLanguageEnglish,
                           CorruptedPayload());
    RecordingSink sink(context_, /*stopOnFailure=*/true);
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_CORRUPT", &sink, context_, Target()), 0);
    // The failed entry still sends its closing 1; the flag takes effect before the second entry,
    // which sends nothing and creates no folder.
    EXPECT_EQ(sink.codes, (std::vector<int>{0, 3, 1}));
    EXPECT_FALSE(Exists(TargetFile("imageformats")));
}

TEST_F(ZipPayload, ArchiveThatCannotBeOpenedNamesTheResource) {
    const struct {
        const char* resource;
        int result;
    } cases[] = {{"NOT_A_ZIP", kArchiveCorrupt}, {"ZIP_FILE_MISSING", ENOENT}};
    for (const auto& c : cases) {
        InstallContext context;
        RecordingSink sink(context);
        // Starts as true to prove that a failed opening sets it to false.
        bool written = true;
        EXPECT_EQ(ExtractZipResource(c.resource, &sink, context, Target(), &written), c.result);
        EXPECT_FALSE(written);
        // No entry was reached, so the failure arrives without a 0 before it or a 1 after it.
        EXPECT_EQ(sink.codes, (std::vector<int>{kEventFailed}));
        EXPECT_EQ(context.currentItem, c.resource);
    }
    InstallContext quiet;
    EXPECT_EQ(ExtractZipResource("NOT_A_ZIP", nullptr, quiet, Target()), kArchiveCorrupt);
    // Without a sink the result code alone reports the failure, and the context does not name the
    // resource.
    EXPECT_EQ(quiet.currentItem, "");
}

// Lets files grow to `bytes` at most while it lives: a disk that fills up.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit fails
        // with an error that the code under test can handle.
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered: an unprivileged process could not raise the hard limit
        // again afterwards.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first, so no write can meet it once the old signal handling is in
        // force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};

TEST_F(ZipPayload, FullDiskLeavesNoHalfWrittenTargetAndLogsStillGetWritten) {
    fs::create_directories(root_ / "programs");
    WriteFileBytes(TargetFile("versioned"), "the old file");
    RecordingSink sink(context_);
    {
        // The limit holds for the whole process, so the block ends before the checks. The logs are
        // written inside it, to show that small files still succeed after the failure.
        FileSizeLimit limit(4096);  // the readme fits, the program does not
        ASSERT_EQ(ExtractZipResource("ZIP_FILE_TEST", &sink, context_, Target(), nullptr,
                                     {.alwaysReplace = true}),
                  0);
        WriteInstallLogs(context_);
    }
    ASSERT_EQ(sink.failures.size(), 1u);
    EXPECT_EQ(sink.failures[0], "versioned | Error writing to file");
    EXPECT_EQ(context_.lastArchiveError, kArchiveWriteFailed);
    EXPECT_EQ(ReadFileBytes(TargetFile("versioned")), "the old file");
    EXPECT_TRUE(TemporariesLeft().empty());
    // The log lists only the file that reached its place, with a carriage return and line feed
    // after it.
    EXPECT_EQ(ReadFileBytes(root_ / "programs/files.log"),
              TargetFile("imageformats/readme.txt") + "\r\n");
}

TEST_F(ZipPayload, WithoutASinkErrorsLeaveTheContextAlone) {
    ScopedResource corrupt("ZIP_FILE_CORRUPT", kZipResourceType, kLanguageEnglish,
                           CorruptedPayload());
    ASSERT_EQ(ExtractZipResource("ZIP_FILE_CORRUPT", nullptr, context_, Target()), 0);
    // The damaged entry is passed over silently here, yet progress still reaches 2.
    EXPECT_EQ(context_.lastArchiveError, 0);
    EXPECT_EQ(context_.archiveErrorText, "");
    EXPECT_EQ(context_.progressPosition, 2);
}

TEST_F(ZipPayload, CountsUnitsFromHostsAndTheSettingsArchive) {
    InstallContext context;
    context.hosts.resize(2);
    CountInstallUnits(context);
    // Each host counts for 4 units, so two hosts give 8, and 8 + 2 + 80 makes 90.
    EXPECT_EQ(context.progressTotal, 4 * 2 + 2 + 80);
    // An archive that can't be opened gives -1, which keeps it apart from one with no entries.
    EXPECT_EQ(CountArchiveEntries("NOT_A_ZIP"), -1);
}

}  // namespace
}  // namespace setup
