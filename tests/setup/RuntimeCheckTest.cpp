// The install run's run-time check: unpacked into a private temporary folder, run there with a
// bound, judged by its exit status; a failure ends the run with the check's own message.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/KeyStore.h"
#include "setup/InstallModel.h"
#include "setup/InstallSteps.h"
#include "setup/StringTable.h"
#include "setup/TestResources.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

class EventLog : public IInstallProgressEventSink {
public:
    explicit EventLog(const InstallContext& context) : context_(context) {}
    void ProgressEvent(int code) override {
        events.push_back(code);
        if (code == kEventFailed) {
            failures.push_back(context_.currentItem + ": " + context_.archiveErrorText);
        }
    }
    int Count(int code) const {
        return static_cast<int>(std::count(events.begin(), events.end(), code));
    }
    std::vector<int> events;
    std::vector<std::string> failures;

private:
    const InstallContext& context_;
};

class RuntimeCheck : public ::testing::Test {
protected:
    RuntimeCheck()
        : programs_("EMULSOR_PROGRAMS_DIR", root_ / "programs"),
          data_("EMULSOR_DATA_DIR", root_ / "share"),
          machine_("EMULSOR_MACHINE_CONFIG", root_ / "machine"),
          config_("XDG_CONFIG_HOME", root_ / "config"),
          userData_("XDG_DATA_HOME", root_ / "home"),
          temporary_("TMPDIR", root_ / "tmp"),
          language_("LANGUAGE", "en") {
        fs::create_directories(root_ / "tmp");
    }
    // The private folders the checks ran in that are still there.
    int FoldersLeft() const {
        int left = 0;
        for (const auto& entry : fs::directory_iterator(root_ / "tmp")) {
            left += entry.path().filename().string().rfind("emulsor-runtime-", 0) == 0;
        }
        return left;
    }

    TemporaryFolder root_;
    ScopedEnvironment programs_, data_, machine_, config_, userData_, temporary_, language_;
};

TEST_F(RuntimeCheck, AFailingCheckEndsTheRunWithItsMessageAndTheLogsAreStillWritten) {
    // An earlier installation's folder, where the logs go.
    fs::create_directories(root_ / "programs");
    InstallModel model(HostList{});
    InstallContext context(&model);
    EventLog sink(context);
    PerformInstall(context, &sink);
    EXPECT_EQ(sink.events, (std::vector<int>{kEventStepText, kEventFailed}));
    EXPECT_EQ(sink.failures, std::vector<std::string>{
                                 "64-bit run-time components: A library this program needs is "
                                 "missing: libmissing.so.1"});
    EXPECT_EQ(context.stepText, "Installing run-time components");
    // Nothing else was installed, but the logs were written.
    EXPECT_FALSE(Exists(root_ / "programs/emulsor"));
    EXPECT_FALSE(Exists(root_ / "share/Velmora"));
    EXPECT_FALSE(platform::ReadKeyValue(platform::KeyRoot::kMachine, "Software\\Velmora\\Emulsor 5",
                                        "ServerPath"));
    const std::string log = ReadFileBytes(root_ / "programs/files.log");
    EXPECT_NE(log.find("/emulsor-runtime-check\r\n"), std::string::npos) << log;
    EXPECT_EQ(FoldersLeft(), 0);
}

bool Ended(pid_t pid) {
    // Gone, or a zombie waiting for whoever inherited it.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST_F(RuntimeCheck, AHangingCheckAndWhatItStartedAreKilledAtTheBound) {
    const std::string pids = root_ / "pids";
    ScopedEnvironment pidFile("EMULSOR_TEST_PID_FILE", pids);
    InstallContext context;
    EventLog sink(context);
    const int result = InstallRuntimePackage(context, "RUNTIME_HANG", kRuntimeCheckFileName, &sink,
                                             std::chrono::milliseconds(800));
    EXPECT_EQ(result, ETIMEDOUT);
    EXPECT_EQ(context.archiveErrorText, StringInLanguage(kTextRuntimeTimedOut, kLanguageEnglish));
    // The page heard from the run while it waited.
    EXPECT_GE(sink.Count(kEventHostDone), 3);
    // One for the unpacked entry, one for every slice.
    EXPECT_EQ(context.progressPosition, 1 + sink.Count(kEventHostDone));
    std::ifstream noted(pids);
    pid_t shell = 0;
    pid_t child = 0;
    ASSERT_TRUE(noted >> shell >> child);
    for (int i = 0; i < 1000 && !(Ended(shell) && Ended(child)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(Ended(shell));
    EXPECT_TRUE(Ended(child)) << "the check's own child goes with it";
    EXPECT_EQ(FoldersLeft(), 0);
}

TEST_F(RuntimeCheck, APassingCheckRunsInItsOwnFolderWhichThenGoes) {
    InstallContext context;
    context.currentItem = "64-bit run-time components";
    EXPECT_EQ(InstallRuntimePackage(context, "RUNTIME_PASS", kRuntimeCheckFileName, nullptr), 0);
    EXPECT_EQ(context.currentItem, "64-bit run-time components");
    EXPECT_EQ(FoldersLeft(), 0);
    // A package that can't be unpacked fails before anything runs.
    EXPECT_NE(InstallRuntimePackage(context, "NO_SUCH_ARCHIVE", kRuntimeCheckFileName, nullptr), 0);
    EXPECT_EQ(FoldersLeft(), 0);
}

}  // namespace
}  // namespace setup
