// Installs of the real payload over what earlier runs and other people left: links planted
// below the roots, a user's own files in the data folder, earlier installations' files, a run
// cut short and the temporaries of a killed run; each followed by the uninstall.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/KeyStore.h"
#include "setup/InstallLogs.h"
#include "setup/InstallSteps.h"
#include "setup/UninstallSteps.h"
#include "setup/ZipPayload.h"
#include "setup_install/InstallRoot.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using platform::KeyRoot;

std::string MachineValue(const std::string& key, const std::string& name) {
    return platform::ReadKeyValue(KeyRoot::kMachine, key, name).value_or("<missing>");
}

// Every path below `folder` with its type and, for a file, its bytes; links as their targets.
std::string TreeState(const std::string& folder) {
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const fs::path& path = it->path();
        std::string line = path.string();
        if (fs::is_symlink(path)) {
            line += " -> " + fs::read_symlink(path).string();
        } else if (fs::is_directory(path)) {
            line += "/";
        } else {
            line += " = " + ReadFileBytes(path);
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::vector<std::string> LogOf(const InstallRoot& root) {
    return ReadLogLines(root.Programs() + "/files.log");
}

TEST(SecondRun, NothingIsWrittenOrRemovedBehindALinkBelowARoot) {
    InstallRoot root;
    const std::string outside = root.Path("outside");
    // Each planted link leads to a folder of someone else's files.
    struct Planted {
        std::string link;
        std::string target;
        std::vector<std::string> sentinels;
    };
    fs::create_directories(root.Programs());
    fs::create_directories(root.Menu());
    const std::vector<Planted> planted = {
        {root.EditorPlugins() + "/Velmora",
         outside + "/plugins",
         {"precious.f1s", "Emulsor 5/hostfilter.so"}},
        {root.Menu() + "/Velmora Software", outside + "/menu", {"Emulsor 5.desktop", "diary.txt"}},
        {root.Programs() + "/Quillary", outside + "/viewer", {"quillary", "holiday.jpg"}},
        {root.Data() + "/Velmora",
         outside + "/data",
         {"entityresolver.guid", "Emulsor 5/qt_ja.qm", "Emulsor 5/diary.txt",
          "Emulsor 5/Emulsor/precious.f1s", "Emulsor 5/Textures/holiday.jpg",
          "Emulsor 5/Grain/My Folder/scan.png"}},
    };
    for (const Planted& p : planted) {
        for (const std::string& name : p.sentinels) {
            fs::create_directories(fs::path(p.target + "/" + name).parent_path());
            WriteFileBytes(p.target + "/" + name, "someone else's " + name);
        }
        fs::create_directory_symlink(p.target, p.link);
    }
    const std::string before = TreeState(outside);

    RecordingSink sink;
    root.Install(&sink);
    EXPECT_EQ(TreeState(outside), before);
    // Each link was reported, by its path.
    for (const Planted& p : planted) {
        EXPECT_TRUE(fs::is_symlink(p.link)) << p.link;
        const bool named = std::any_of(
            sink.failures.begin(), sink.failures.end(), [&](const std::string& failure) {
                return failure.find("A symbolic link stands in the way") != std::string::npos &&
                       failure.ends_with(": " + p.link);
            });
        EXPECT_TRUE(named) << p.link;
    }
    // What lies elsewhere was installed, and only that is logged.
    EXPECT_TRUE(fs::is_regular_file(root.Programs() + "/emulsor"));
    EXPECT_TRUE(fs::is_regular_file(InstallRoot::ProductFolderIn(root.ElementsPlugins()) +
                                    "/layerplug.so"));
    for (const std::string& line : LogOf(root)) {
        EXPECT_EQ(line.find(outside), std::string::npos) << line;
        for (const Planted& p : planted) {
            EXPECT_NE(line.rfind(p.link + "/", 0), 0u) << line;
        }
    }

    UninstallProduct("Emulsor 5", root.Programs() + "/files.log");
    EXPECT_EQ(TreeState(outside), before);
    for (const Planted& p : planted) {
        EXPECT_TRUE(fs::is_symlink(p.link)) << p.link;
    }
    EXPECT_FALSE(Exists(root.Programs() + "/emulsor"));
}

TEST(SecondRun, AReinstallAndTheUninstallKeepTheUsersOwnFilesInTheDataFolder) {
    InstallRoot root;
    root.Install();
    const std::vector<std::string> mine = {
        root.ProductData() + "/Emulsor/My Own Preset.f1s",
        root.ProductData() + "/Grain/Grainy Mine.f1s",
        root.ProductData() + "/My Scans/scan.jpg",
        root.ProductData() + "/My Scans/notes.txt",
    };
    for (const std::string& path : mine) {
        fs::create_directories(fs::path(path).parent_path());
        WriteFileBytes(path, "mine");
    }
    // A factory file an earlier version put there, which the payload no longer holds.
    const std::string retired = root.ProductData() + "/Grain/Retired.f1s";
    WriteFileBytes(retired, "factory");
    {
        std::ofstream log(root.Programs() + "/files.log", std::ios::app | std::ios::binary);
        log << retired << "\r\n";
    }

    RecordingSink sink;
    root.Install(&sink);
    EXPECT_EQ(sink.Count(kEventFailed), 0);
    EXPECT_FALSE(Exists(retired));
    for (const std::string& path : mine) {
        EXPECT_EQ(ReadFileBytes(path), "mine") << path;
    }
    const std::vector<std::string> logged = LogOf(root);
    UninstallProduct("Emulsor 5", root.Programs() + "/files.log");
    for (const std::string& path : mine) {
        EXPECT_EQ(ReadFileBytes(path), "mine") << path;
    }
    for (const std::string& path : logged) {
        EXPECT_FALSE(Exists(path)) << path;
    }
    EXPECT_FALSE(Exists(root.ProductData() + "/Textures"));
}

TEST(SecondRun, TheLogKeepsWhatEveryInstallationWroteSoTheUninstallLeavesNothing) {
    InstallRoot root;
    root.Install();
    const std::vector<std::string> first = LogOf(root);
    // The translation on disk is newer than the payload's: the second run keeps it unwritten.
    const std::string translation = root.ProductData() + "/qt_ja.qm";
    ASSERT_EQ(std::count(first.begin(), first.end(), translation), 1);
    const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
    fs::last_write_time(translation, later);

    // Again, with only the first editor ticked.
    RecordingSink sink;
    const InstallRun second = root.Install(&sink, 1);
    EXPECT_EQ(sink.Count(kEventFailed), 0);
    EXPECT_EQ(std::count(second.context->writtenFiles.begin(), second.context->writtenFiles.end(),
                         translation),
              0);
    const std::vector<std::string> lines = LogOf(root);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size())
        << "each file once";
    const std::string elements = InstallRoot::ProductFolderIn(root.ElementsPlugins());
    for (const std::string& kept :
         {translation, elements + "/hostfilter.so", elements + "/layerplug.so"}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kept), 1) << kept;
    }

    UninstallProduct("Emulsor 5", root.Programs() + "/files.log");
    for (const std::vector<std::string>* log : {&first, &lines}) {
        for (const std::string& path : *log) {
            EXPECT_FALSE(Exists(path)) << path;
        }
    }
    EXPECT_FALSE(Exists(root.ElementsPlugins() + "/Velmora"));
    EXPECT_FALSE(Exists(root.ProductData()));
}

// Stops the run at the `stopAt`-th handled entry, as closing the window does, and checks at
// every entry that files.log on disk already lists every file written before it.
class StoppingSink : public IInstallProgressEventSink {
public:
    StoppingSink(std::string log, int stopAt) : log_(std::move(log)), stopAt_(stopAt) {}
    void ProgressEvent(int code) override {
        if (code == kEventFailed) {
            ++failures;
        }
        if (code != kEventEntryStarting || context == nullptr) {
            return;
        }
        if (++entries % 100 == 0) {
            const std::vector<std::string> lines = ReadLogLines(log_);
            const std::set<std::string> onDisk(lines.begin(), lines.end());
            for (const std::string& path : context->writtenFiles) {
                missing += onDisk.count(path) == 0 ? 1 : 0;
            }
        }
        if (entries == stopAt_) {
            context->stopFlag = true;
        }
    }
    InstallContext* context = nullptr;
    int entries = 0;
    int missing = 0;
    int failures = 0;

private:
    std::string log_;
    int stopAt_;
};

TEST(SecondRun, ARunCutShortLogsWhatLandedAndCanBeUninstalledOrRunAgain) {
    InstallRoot root;
    InstallModel model;
    InstallContext context(&model);
    context.hosts = model.GetHosts();
    CountInstallUnits(context);
    StoppingSink sink(root.Programs() + "/files.log", 300);
    sink.context = &context;
    PerformInstall(context, &sink);
    ASSERT_GE(sink.entries, 300);
    EXPECT_EQ(sink.missing, 0) << "each file is in the log before the next is written";
    // The run stopped among the factory settings: no uninstaller, so no entry names one.
    EXPECT_FALSE(Exists(root.Programs() + "/emulsor-uninstall"));
    EXPECT_EQ(MachineValue(kUninstallEntryKey, "UninstallString"), "<missing>");
    // Everything that landed is logged.
    const std::vector<std::string> cut = LogOf(root);
    const std::set<std::string> logged(cut.begin(), cut.end());
    for (const auto& entry : fs::recursive_directory_iterator(root.ProductData())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(logged.count(entry.path().string()), 1u) << entry.path();
        }
    }
    EXPECT_EQ(logged.count(root.Programs() + "/emulsor"), 1u);

    // The installer's uninstall removes it from the installation's log.
    UninstallInstalledProduct("Emulsor 5");
    for (const std::string& path : cut) {
        EXPECT_FALSE(Exists(path)) << path;
    }
    EXPECT_FALSE(Exists(root.ProductData()));

    // Run again, cut short again, then a whole run: it ends, and its uninstaller is named.
    {
        InstallContext again(&model);
        again.hosts = model.GetHosts();
        StoppingSink stopping(root.Programs() + "/files.log", 500);
        stopping.context = &again;
        PerformInstall(again, &stopping);
    }
    RecordingSink whole;
    root.Install(&whole);
    EXPECT_EQ(whole.Count(kEventFailed), 0);
    EXPECT_EQ(whole.events.back(), kEventRunDone);
    EXPECT_EQ(MachineValue(kUninstallEntryKey, "UninstallString"),
              "\"" + root.Programs() + "/emulsor-uninstall\" \"Emulsor 5\"");
    const std::vector<std::string> lines = LogOf(root);
    UninstallInstalledProduct("Emulsor 5");
    for (const std::string& path : lines) {
        EXPECT_FALSE(Exists(path)) << path;
    }
    EXPECT_FALSE(Exists(root.ProductData()));
}

TEST(SecondRun, TheSetupsOwnTemporariesGoWithTheRunAndTheUninstallThatTouchTheirFolders) {
    InstallRoot root;
    root.Install();
    // What a run killed while writing leaves: temporaries of exactly one form.
    const std::vector<std::string> folders = {root.Programs(), root.ProductData() + "/Textures",
                                              InstallRoot::ProductFolderIn(root.EditorPlugins()),
                                              root.Desktop(), root.Menu() + "/Velmora Software"};
    const auto plant = [&] {
        for (const std::string& folder : folders) {
            WriteFileBytes(folder + "/.emulsor-setup-0123456789abcdef.tmp", "half");
        }
    };
    // Names of another form stay.
    const std::vector<std::string> others = {
        root.Programs() + "/.emulsor-setup-0123456789ABCDEF.tmp",
        root.Programs() + "/.emulsor-setup-0123.tmp",
        root.Programs() + "/emulsor-setup-0123456789abcdef.tmp",
        root.Programs() + "/.emulsor-setup-0123456789abcdef.tmp.keep",
    };
    for (const std::string& path : others) {
        WriteFileBytes(path, "not ours");
    }
    plant();
    root.Install();
    for (const std::string& folder : folders) {
        EXPECT_FALSE(Exists(folder + "/.emulsor-setup-0123456789abcdef.tmp")) << folder;
    }
    plant();
    UninstallProduct("Emulsor 5", root.Programs() + "/files.log");
    EXPECT_FALSE(Exists(root.Programs() + "/.emulsor-setup-0123456789abcdef.tmp"));
    EXPECT_FALSE(Exists(root.Desktop() + "/.emulsor-setup-0123456789abcdef.tmp"));
    // The folders the install made went: nothing of the setup's kept them.
    for (const std::string& gone :
         {root.ProductData() + "/Textures", root.EditorPlugins() + "/Velmora",
          root.Menu() + "/Velmora Software"}) {
        EXPECT_FALSE(Exists(gone)) << gone;
    }
    for (const std::string& path : others) {
        EXPECT_EQ(ReadFileBytes(path), "not ours") << path;
    }
}

}  // namespace
}  // namespace setup
