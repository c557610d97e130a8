// Pictures of every page of the installer wizard, to look at them:
//   tests/support/with-xvfb.sh build/tests/installer_screenshot <folder> [ja]
// Writes <folder>/<language>-<state>-<page>.png. The wizard runs on private roots with two
// hosts of its own (a copy of sleep runs under the first one's name, so it counts as running),
// a scripted install run and message boxes that answer by themselves.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "installer/FakeHost.h"
#include "installer/InstallerMain.h"
#include "installer/MainWindow.h"
#include "installer/PageStates.h"
#include "installer/WizardServices.h"
#include "setup/SetupHelpers.h"
#include "setup/StringTable.h"

// Walks the installer wizard through its pages without a user and saves a picture of each stop.
// main points the wizard's folders at a temporary root and replaces its message boxes, link
// opening and install run with scripted ones, then builds a fresh Wizard for each scenario: the
// page walk, a run that succeeds, one that fails, and a start without rights. Pages are reached by
// setting the state directly, and `shoot` grabs what the window shows at that moment. The folders
// must be set before the first Wizard is built.
extern char** environ;

namespace {

using namespace setup::PageState;

// A copy of sleep running as `path` for as long as the object lives.
struct RunningEditor {
    // Starts a real process, so that the wizard's search for running programs has something to
    // find. The path should be absolute and free of symbolic links, because it is compared with
    // the resolved target under /proc.
    explicit RunningEditor(const QString& path) {
        QFile::copy(QStringLiteral("/bin/sleep"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray file = path.toLocal8Bit();
        // The 60 seconds limit how long the process can linger if the tool dies before the
        // destructor runs.
        char* argv[] = {const_cast<char*>(file.constData()), const_cast<char*>("60"), nullptr};
        posix_spawn(&pid, file.constData(), nullptr, nullptr, argv, environ);
        // Listed by its name once the exec has happened.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
        // Until the exec the link still names this tool's own file. The loop gives up after 2000
        // waits of a millisecond, about two seconds, and then carries on regardless.
        for (int i = 0; pid > 0 && i < 2000 && QFile::symLinkTarget(exe) != path; ++i) {
            QThread::msleep(1);
        }
    }
    ~RunningEditor() {
        // The check matters: kill with pid 0 would signal the tool's whole process group.
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Collects the killed process, so no zombie is left and it is really gone before the
            // temporary folder is removed.
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = 0;
};

struct Wizard {
    Wizard(installer::StartChecks checks, const std::string& root) {
        setup::HostList hosts;
        // The second text must equal the file name main gives RunningEditor; otherwise the first
        // host would not count as running.
        hosts.push_back(std::make_unique<installer::FakeHost>(
            "Image Editor 2025", "wz-screenshot-editor", root + "/editor"));
        hosts.push_back(std::make_unique<installer::FakeHost>("Image Editor Lite 2025",
                                                              "wz-not-running", root + "/lite"));
        model = std::make_unique<setup::InstallModel>(std::move(hosts));
        states = std::make_unique<installer::InstallStateControllerImpl>(std::move(checks));
        controller = std::make_unique<setup::InstallModelController>(*model, *states);
        // The controller listens to both model and states, and is registered before the window
        // exists, so it hears changes from the start.
        model->AddListener(controller.get());
        states->AddListener(controller.get());
        window = std::make_unique<installer::CMainWnd>(*states, lists, *model);
    }
    // Goes straight to a page without pressing buttons, so the caller must set up beforehand what
    // that page relies on.
    void Go(int state) { installer::ChangePageState(*model, *states, state); }

    // Members are destroyed in reverse order: the window goes first, as it was built on states,
    // lists and model, and the controller goes before the two objects it was built on.
    std::unique_ptr<setup::InstallModel> model;
    std::unique_ptr<installer::InstallStateControllerImpl> states;
    std::unique_ptr<setup::InstallModelController> controller;
    installer::MessageLoopLists lists;
    std::unique_ptr<installer::CMainWnd> window;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: installer_screenshot <folder> [ja]\n");
        return 2;
    }
    const bool japanese = argc > 2 && std::string(argv[2]) == "ja";
    // Set before the application and the wizard are made; the final 1 overwrites a language
    // inherited from the shell.
    setenv("LANGUAGE", japanese ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);
    QTemporaryDir root;
    for (const auto& [name, folder] : {std::pair{"EMULSOR_PROGRAMS_DIR", "programs"},
                                       {"EMULSOR_DATA_DIR", "data"},
                                       {"EMULSOR_MACHINE_CONFIG", "machine"},
                                       {"XDG_CONFIG_HOME", "config"},
                                       {"XDG_DATA_HOME", "userdata"}}) {
        QDir(root.path()).mkpath(QString::fromLatin1(folder));
        // Also overwrites inherited values, so a developer's own folders are not used in place of
        // the private ones.
        setenv(name, (root.path() + "/" + folder).toLocal8Bit().constData(), 1);
    }
    QApplication application(argc, argv);
    installer::UseInterfaceFont();
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString language = QString::fromLatin1(japanese ? "ja" : "en");
    bool ok = true;
    // `state` only goes into the file name; the caller must have brought the window to that page
    // already.
    auto shoot = [&](installer::CMainWnd& window, int state, const char* name) {
        // Handling one event can post another, such as a layout followed by a repaint, so several
        // rounds are run before the grab.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        // The state is padded to two digits, 3 becoming 03, so the files sort in page order.
        const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                 .arg(out, language)
                                 .arg(state, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(name));
        ok = window.Window()->grab().save(file) && ok;
        std::printf("%s\n", file.toLocal8Bit().constData());
    };

    installer::WizardServices& services = installer::Services();
    // A real message box would wait for a click that never comes.
    services.messageBox = [](QWidget*, const QString&, const QString&, QMessageBox::Icon,
                             QMessageBox::StandardButtons) { return QMessageBox::Yes; };
    services.openUrl = [](const std::string&) {};
    {
        Wizard wizard({}, root.path().toStdString());
        shoot(*wizard.window, Agreement, "licence");
        wizard.model->SetAgreementAccepted(true);
        wizard.Go(ChooseHost);
        shoot(*wizard.window, ChooseHost, "hosts");
        // Makes the page offer the custom installation, hence a second picture of the same page.
        wizard.window->OnAcceleratorCommand(installer::AcceleratorCommand::OfferCustom);
        shoot(*wizard.window, ChooseHost, "hosts-custom-offered");
        wizard.window->OnButtonCommand(installer::ButtonId::Custom);
        // Stored before the custom page opens, with a folder below the private root.
        setup::WriteRegistryString(platform::KeyRoot::kUser, "Software\\Velmora\\Installer",
                                   "Plugins64", root.path().toStdString() + "/custom/plug-ins");
        wizard.Go(ChooseHost);
        wizard.model->SetCustomInstall(true);
        wizard.Go(CustomInstall);
        shoot(*wizard.window, CustomInstall, "custom-folder");
        wizard.Go(ChooseShortcuts);
        shoot(*wizard.window, ChooseShortcuts, "shortcuts");
        wizard.model->AddChosenHost(wizard.model->GetHosts().front());
        // Lives to the end of the block, so the process is still running when the page is taken.
        const RunningEditor editor(root.path() + QStringLiteral("/wz-screenshot-editor"));
        wizard.Go(HostIsRunning);
        shoot(*wizard.window, HostIsRunning, "host-running");
    }
    for (const bool fail : {false, true}) {
        Wizard wizard({}, root.path().toStdString());
        wizard.model->SetAgreementAccepted(true);
        wizard.Go(ChooseHost);
        wizard.model->RemoveChosenHost(wizard.model->GetHosts().front());
        // Captures this pass's wizard and `fail` by reference, so it may only be called during the
        // pass; the next pass puts its own in place.
        services.runInstall = [&](setup::InstallContext& context,
                                  setup::IInstallProgressEventSink& sink) {
            context.stepText = "Installing plug-ins";
            sink.ProgressEvent(setup::kEventStepText);
            context.currentItem = "Velmora/Emulsor 5/hostfilter.so";
            // Half of the total, say 100 of 200, so the bar stands in the middle.
            context.progressPosition = context.progressTotal / 2;
            sink.ProgressEvent(setup::kEventEntryStarting);
            if (!fail) {
                // Taken from inside the run, because the page has moved on by the time Go returns.
                shoot(*wizard.window, Progress, "copying");
            }
            if (fail) {
                // Filled in before the event is sent, so whoever handles the failure finds the
                // text in the context.
                context.archiveErrorText = "Couldn't create/open file";
                sink.ProgressEvent(setup::kEventFailed);
            }
            sink.ProgressEvent(setup::kEventRunDone);
        };
        wizard.Go(ChooseShortcuts);
        wizard.Go(Progress);
        // The final page depends on how the run ended, so the state is asked from the controller.
        shoot(*wizard.window, wizard.states->State(), fail ? "error" : "complete");
    }
    {
        // Both start checks answer no, which brings up the refusal page without a call to Go.
        Wizard wizard({[] { return false; }, [] { return false; }}, root.path().toStdString());
        shoot(*wizard.window, NotAdmin, "not-admin");
    }
    return ok ? 0 : 1;
}
