// The install sequence with stand-in archives: failures of single archives are reported and the
// run goes on; only the stop flag (the user's No) ends it early, and then without "done".

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/KeyStore.h"
#include "setup/InstallModel.h"
#include "setup/InstallSteps.h"
#include "setup/SetupHelpers.h"
#include "setup/TestResources.h"
#include "setup/ZipPayload.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ResourceBytes(const char* name) {
    std::vector<unsigned char> bytes;
    CreateResourceStream(name, kZipResourceType, bytes);
    return bytes;
}

// Answers the error question with No at the `stopAt`-th failure (0: never).
class AnsweringSink : public IInstallProgressEventSink {
public:
    AnsweringSink(InstallContext& context, int stopAt) : context_(context), stopAt_(stopAt) {}
    void ProgressEvent(int code) override {
        events.push_back(code);
        if (code == kEventFailed) {
            failed.push_back(context_.currentItem);
            if (static_cast<int>(failed.size()) == stopAt_) {
                context_.stopFlag = true;
            }
        }
    }
    std::vector<int> events;
    std::vector<std::string> failed;

private:
    InstallContext& context_;
    int stopAt_;
};

TEST(InstallRun, FailedArchivesAreReportedAndOnlyTheStopFlagEndsTheRun) {
    for (const int stopAt : {0, 1}) {
        TemporaryFolder root;
        ScopedEnvironment programs("EMULSOR_PROGRAMS_DIR", root / "programs");
        ScopedEnvironment data("EMULSOR_DATA_DIR", root / "share");
        ScopedEnvironment machine("EMULSOR_MACHINE_CONFIG", root / "machine");
        ScopedEnvironment config("XDG_CONFIG_HOME", root / "config");
        ScopedEnvironment userData("XDG_DATA_HOME", root / "home");
        ScopedEnvironment desktop("XDG_DESKTOP_DIR", root / "desktop");
        ScopedEnvironment temporary("TMPDIR", root / "tmp");
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "plugins");
        // A passing check, and the test archive for the application and the plug-ins; the
        // translations, the viewer and the uninstaller are missing.
        ScopedResource check(kRuntimeArchive, kZipResourceType, kLanguageEnglish,
                             ResourceBytes("RUNTIME_PASS"));
        ScopedResource application(kStandaloneArchive, kZipResourceType, kLanguageEnglish,
                                   ResourceBytes("ZIP_FILE_TEST"));
        ScopedResource plugins(kPluginArchive, kZipResourceType, kLanguageEnglish,
                               ResourceBytes("ZIP_FILE_TEST"));
        HostList hosts;
        auto custom = std::make_unique<CustomHost>();
        custom->Set64Bit(true);
        custom->SetPath(HostPathKind::PluginFolder, root / "plugins");
        IVelmoraHost* host = custom.get();
        hosts.push_back(std::move(custom));
        InstallModel model(std::move(hosts));
        InstallContext context(&model);
        context.hosts = {host};
        AnsweringSink sink(context, stopAt);
        PerformInstall(context, &sink);

        const bool stopped = stopAt != 0;
        // Every archive that can't be had is named. After a No, archives unpack no entry, so
        // the application counts as not written and the viewer is not tried.
        const std::vector<std::string> failed =
            stopped
                ? std::vector<std::string>{kTranslationsArchive, kUninstallArchive}
                : std::vector<std::string>{kTranslationsArchive, kViewerArchive, kUninstallArchive};
        EXPECT_EQ(sink.failed, failed) << stopAt;
        EXPECT_EQ(Exists(root / "programs/versioned"), !stopped);
        EXPECT_EQ(!sink.events.empty() && sink.events.back() == kEventRunDone, !stopped);
        EXPECT_EQ(Exists(root / "plugins/Velmora/Emulsor 5/versioned"), !stopped);
        EXPECT_EQ(platform::ReadKeyValue(platform::KeyRoot::kUser,
                                         HostInstallationKey(kProductName, *host), "PluginPath")
                      .has_value(),
                  !stopped);
        // The logs are written either way.
        EXPECT_TRUE(Exists(root / "programs/files.log"));
    }
}

}  // namespace
}  // namespace setup
