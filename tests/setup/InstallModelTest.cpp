/*
 * Checks what the install model announces, which values it accepts, when a running program blocks
 * the install and how the controller reacts to page changes. CountingListener tallies the model's
 * calls. In the controller test the controller is itself the listener, and it turns the end of a
 * run into a Next on the StateRecorder. The fixture keeps machine and user keys in a temporary
 * folder, so tests can write them without touching real settings.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "setup/InstallModel.h"
#include "setup/SetupHelpers.h"
#include "setup/TestResources.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// Counts what the model sends.
struct CountingListener : IInstallModelChangedNotify {
    void OnChosenHostsChanged() override { ++chosen; }
    void OnAgreementAcceptedChanged() override { ++agreement; }
    void OnInstallFinishedChanged() override { ++finished; }
    void OnCustomInstallChanged() override { ++custom; }
    void OnHostPathChanged() override { ++path; }
    void OnModelEvent(int code) override { events.push_back(code); }
    int chosen = 0;
    int agreement = 0;
    int finished = 0;
    int custom = 0;
    int path = 0;
    std::vector<int> events;
};

// Records the Next requests.
struct StateRecorder : IInstallStateController {
    int Next(InstallModel&) override { return ++nexts; }
    int Back(InstallModel&) override { return 0; }
    int State() const override { return 0; }
    void AddListener(IStateChangeNotify*) override {}
    int nexts = 0;
};

class InstallModelTest : public ::testing::Test {
protected:
    InstallModelTest()
        : machine_("EMULSOR_MACHINE_CONFIG", root_ / "machine"),
          config_("XDG_CONFIG_HOME", root_ / "config") {}
    // Comes before the overrides because their paths are built from it during construction.
    TemporaryFolder root_;
    ScopedEnvironment machine_;
    ScopedEnvironment config_;
};

TEST_F(InstallModelTest, ChangesAreAnnouncedOnlyWhenSomethingChanged) {
    InstallModel model{HostList{}};
    CountingListener listener;
    model.AddListener(&listener);
    // The second registration has no effect: the counts below hold one call per change, not two.
    model.AddListener(&listener);
    CustomHost first;
    CustomHost second;
    model.AddChosenHost(&first);
    model.AddChosenHost(&first);
    model.RemoveChosenHost(&second);
    EXPECT_EQ(listener.chosen, 1);
    model.AddChosenHost(&second);
    // The hosts come back in the order they were chosen, as the same addresses that were passed
    // in.
    EXPECT_EQ(model.GetChosenHosts(), (std::vector<IVelmoraHost*>{&first, &second}));
    model.ClearChosenHosts();
    model.ClearChosenHosts();
    // Four is the two additions plus both clears. ClearChosenHosts announces even when the list is
    // already empty, unlike adding a chosen host again or removing one that wasn't chosen.
    EXPECT_EQ(listener.chosen, 4);

    model.SetAgreementAccepted(false);
    model.SetAgreementAccepted(true);
    model.SetAgreementAccepted(true);
    model.SetCustomInstall(true);
    model.SetInstallFinished(false);
    model.NotifyHostPathChanged();
    model.NotifyEvent(2);
    // The flag starts as false, so of the three calls just the step from false to true is
    // announced.
    EXPECT_EQ(listener.agreement, 1);
    EXPECT_EQ(listener.custom, 1);
    EXPECT_EQ(listener.finished, 0);
    EXPECT_EQ(listener.path, 1);
    EXPECT_EQ(listener.events, (std::vector<int>{2}));
}

TEST_F(InstallModelTest, ShortcutChoicesStartDesktopAndStartMenuAndTakeOnlyOneOrZero) {
    InstallModel model{HostList{}};
    EXPECT_EQ(model.GetInfo(InfoKey::DesktopShortcut), "1");
    EXPECT_EQ(model.GetInfo(InfoKey::StartMenuShortcut), "1");
    EXPECT_EQ(model.GetInfo(InfoKey::QuickLaunchShortcut), "0");
    EXPECT_EQ(model.GetInfo(InfoKey::Family), "");
    model.SetInfo(InfoKey::DesktopShortcut, "false");
    // A text other than 0 or 1 is dropped and the earlier choice stays, here the initial 1.
    EXPECT_EQ(model.GetInfo(InfoKey::DesktopShortcut), "1");
    model.SetInfo(InfoKey::DesktopShortcut, "0");
    model.SetInfo(InfoKey::QuickLaunchShortcut, "1");
    EXPECT_EQ(model.GetInfo(InfoKey::DesktopShortcut), "0");
    EXPECT_EQ(model.GetInfo(InfoKey::QuickLaunchShortcut), "1");
}

TEST_F(InstallModelTest, RunningApplicationAndCustomHostsBlockTheInstall) {
    InstallModel model{HostList{}};
    EXPECT_FALSE(IsAnyHostRunning(model));
    // A program that runs from the installed path is the installed application.
    const std::string installed = root_ / "emulsor";
    ASSERT_EQ(WriteMachineString("Software\\Velmora\\Emulsor 5", "ServerPath", installed), 0);
    // A recorded path alone doesn't block; a process has to be running from it.
    EXPECT_FALSE(IsAnyHostRunning(model));
    RunningCopy application(installed);
    ASSERT_TRUE(application.Started());
    // No host has been chosen yet, so the single entry is the installed application itself.
    const RunningHosts running = ListRunningHosts(model);
    ASSERT_EQ(running.entries.size(), 1u);
    EXPECT_EQ(running.entries[0]->GetInfo(InfoKey::Family), "Emulsor 5");
    EXPECT_TRUE(IsAnyHostRunning(model));
    application.Stop();
    EXPECT_FALSE(IsAnyHostRunning(model));

    // Takes the application out of the picture, so the checks that follow depend on the custom
    // host alone.
    WriteMachineString("Software\\Velmora\\Emulsor 5", "ServerPath", "/nowhere/not-running");
    CustomHost custom;
    model.AddChosenHost(&custom);
    // A chosen custom folder stands for the image editor's program: it blocks while a program
    // of that name runs, and only then.
    EXPECT_FALSE(IsAnyHostRunning(model));
    TemporaryFolder folder;
    std::string editor = folder / "Photoshop.exe";
    // The name is what counts, so a copy of sleep can play the editor.
    fs::copy_file("/bin/sleep", editor);
    char* argv[] = {editor.data(), const_cast<char*>("600"), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, editor.c_str(), nullptr, nullptr, argv, environ), 0);
    // posix_spawn returns once the program runs in the child.
    EXPECT_TRUE(IsAnyHostRunning(model));
    kill(child, SIGKILL);
    int status = 0;
    // Killing isn't enough: the child stays in the process table until it is waited for, and the
    // last check needs it gone.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(IsAnyHostRunning(model));
}

TEST_F(InstallModelTest, ControllerStoresCustomFoldersOrClearsTheChoice) {
    InstallModel model{HostList{}};
    StateRecorder states;
    InstallModelController controller(model, states);
    // Without this the controller wouldn't hear SetInstallFinished, and the Next count below would
    // stay 0.
    model.AddListener(&controller);
    CustomHost plugins64;
    plugins64.Set64Bit(true);
    plugins64.SetPath(HostPathKind::PluginFolder, "/srv/plugins64");
    model.SetCustomInstall(true);
    model.AddChosenHost(&plugins64);

    // Going forward from the custom page stores the folder, under Plugins64 because the host is
    // 64-bit, and keeps the choice. Going back to the agreement, as below, drops the choice and
    // the custom flag.
    controller.OnStateChanging(PageState::CustomInstall, PageState::ChooseShortcuts);
    EXPECT_EQ(ReadUserString("Software\\Velmora\\Installer", "Plugins64"), "/srv/plugins64");
    EXPECT_EQ(model.GetChosenHosts().size(), 1u);

    controller.OnStateChanging(PageState::CustomInstall, PageState::Agreement);
    EXPECT_TRUE(model.GetChosenHosts().empty());
    EXPECT_FALSE(model.CustomInstall());

    // The end of the run moves the wizard on; reaching the host page starts clean.
    model.SetInstallFinished(true);
    EXPECT_EQ(states.nexts, 1);
    // A plain field, so setting it announces nothing. It is cleared on arrival at the host page
    // and, further down, just before the progress page opens.
    model.installFailed = true;
    controller.OnStateChanged(PageState::Error, PageState::ChooseHost);
    EXPECT_FALSE(model.installFailed);
    EXPECT_FALSE(model.InstallFinished());

    // A run started without passing the host page starts from clean flags too.
    model.SetInstallFinished(true);
    model.installFailed = true;
    controller.OnStateChanging(PageState::CustomInstall, PageState::Progress);
    EXPECT_FALSE(model.InstallFinished());
    EXPECT_FALSE(model.installFailed);
}

TEST_F(InstallModelTest, ShowSupportUrlIsFalseOnlyForNo) {
    EXPECT_TRUE(ReadShowSupportUrl());
    WriteShowSupportUrl(false);
    EXPECT_FALSE(ReadShowSupportUrl());
    // The text "no" still reads as true. What reads as false is the value
    // WriteShowSupportUrl(false) stores; a missing value is true as well.
    WriteRegistryString(platform::KeyRoot::kUser, "Software\\Velmora\\Emulsor 5\\installation",
                        "show_support_url", "no");
    EXPECT_TRUE(ReadShowSupportUrl());
}

TEST_F(InstallModelTest, AdministratorMayWriteEveryMachineRoot) {
    ScopedEnvironment programs("EMULSOR_PROGRAMS_DIR", root_ / "programs/Velmora/Emulsor 5");
    ScopedEnvironment data("EMULSOR_DATA_DIR", root_ / "share");
    // The programs and data folders don't exist yet, so a root that can still be made counts as
    // writable.
    EXPECT_TRUE(IsUserAdmin());
    // A plain file where a root folder should be: refused, also for root.
    WriteFileBytes(root_ / "programs", "not a folder");
    EXPECT_FALSE(IsUserAdmin());
}

}  // namespace
}  // namespace setup
