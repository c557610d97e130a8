/*
 * Builds the wizard in-process on private folders and scripted services, so that a test drives it
 * by clicks and keys and reads back what it asked for. A WizardRun first redirects the
 * environment, then replaces the process-wide Services() with lambdas that read and fill its own
 * public fields, and last assembles model, controllers and window. Click and Key pump the message
 * lists before returning, so a test sees the result of its input at once. Since Services() is
 * shared, runs must not overlap unless they nest.
 */
#include "WizardTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "installer/SubView.h"
#include "setup/StringTable.h"

extern char** environ;

namespace installer {

namespace fs = std::filesystem;

namespace {

// One application for the whole test program, made before the first test.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so they are static like the application,
        // which is never deleted.
        static int argc = 1;
        static char name[] = "emulsor_installer_tests";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
};

// Registered during static initialization, hence before RUN_ALL_TESTS; googletest takes ownership
// of the environment.
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

RunningProgram::RunningProgram(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    // A real copy, not a link: /proc/<pid>/exe gives the resolved file, so a link would show the
    // name of sleep itself.
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0) {
        pid_ = pid;
        // Seen by the process list once its executable is mapped.
        for (int i = 0;
             i < 200 &&
             fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename() != name;
             ++i) {
            // At most 200 waits of 5 ms, about one second; after that the constructor returns with
            // pid_ set all the same.
            usleep(5000);
        }
    }
}

RunningProgram::~RunningProgram() {
    Stop();
}

void RunningProgram::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        // Reaps the child so no zombie stays in the process list; pid_ = -1 then makes a second
        // Stop, or the destructor's, do nothing.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

PrivateRoots::PrivateRoots() {
    for (const auto& [name, folder] :
         std::vector<std::pair<const char*, std::string>>{{"EMULSOR_PROGRAMS_DIR", "programs"},
                                                          {"EMULSOR_DATA_DIR", "data"},
                                                          {"EMULSOR_MACHINE_CONFIG", "machine"},
                                                          {"XDG_CONFIG_HOME", "config"},
                                                          {"XDG_DATA_HOME", "userdata"},
                                                          {"HOME", "home"}}) {
        fs::create_directories(root_ / folder);
        environment_.push_back(std::make_unique<setup::ScopedEnvironment>(name, root_ / folder));
    }
}

WizardRun::WizardRun(int hostCount, StartChecks checks)
    : savedServices_(Services()), tag_("wz" + std::to_string(getpid()) + "x") {
    static int runs = 0;
    // Must be complete before Executable is called below: in process 4711 the second run has the
    // tag "wz4711x2" and its first host "wz4711x2h0".
    tag_ += std::to_string(++runs);
    WizardServices& services = Services();
    services.messageBox = [this](QWidget*, const QString& caption, const QString& text,
                                 QMessageBox::Icon, QMessageBox::StandardButtons) {
        boxes.push_back({caption, text});
        if (answers.empty()) {
            return QMessageBox::No;
        }
        const QMessageBox::StandardButton answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    services.chooseFolder = [this](QWidget*, const QString&) { return chosenFolder; };
    services.openUrl = [this](const std::string& address) { opened.push_back(address); };
    services.runInstall = [this](setup::InstallContext& context,
                                 setup::IInstallProgressEventSink& sink) {
        // Looked up when the run starts, so a test may set `install` after construction; left
        // empty, the run sends no events.
        if (install) {
            install(context, sink);
        }
    };
    services.runUninstall = [this](setup::InstallContext&, const std::string& product) {
        uninstalled.push_back(product);
    };
    setup::HostList hosts;
    for (int i = 0; i < hostCount; ++i) {
        const std::string folder = roots_.Root() / ("plugins" + std::to_string(i));
        fs::create_directories(folder);
        hosts.push_back(std::make_unique<FakeHost>(std::string("Host ") + char('A' + i),
                                                   Executable(i), folder));
    }
    model_ = std::make_unique<setup::InstallModel>(std::move(hosts));
    states_ = std::make_unique<InstallStateControllerImpl>(std::move(checks));
    controller_ = std::make_unique<setup::InstallModelController>(*model_, *states_);
    model_->AddListener(controller_.get());
    states_->AddListener(controller_.get());
    window_ = std::make_unique<CMainWnd>(*states_, lists_, *model_);
    lists_.AddAccelerators(&InstallerAccelerators(setup::UserResourceLanguage()));
    lists_.AddWindow(window_->Window(), window_.get());
    PumpPendingMessages(lists_);
}

WizardRun::~WizardRun() {
    // The window goes while the scripted services are still in place; the restore then drops the
    // lambdas that hold `this`.
    window_.reset();
    Services() = savedServices_;
}

std::string WizardRun::Executable(int host) const {
    return tag_ + "h" + std::to_string(host);
}

// Null when no direct child of the window has that object name; a button nested deeper isn't
// matched.
QPushButton* WizardRun::Button(const char* code) const {
    return window_->Window()->findChild<QPushButton*>(QString::fromLatin1(code),
                                                      Qt::FindDirectChildrenOnly);
}

QString WizardRun::Title() const {
    return window_->Window()->findChild<QLabel*>(QStringLiteral("title"))->text();
}

void WizardRun::Click(const char* code) {
    QPushButton* button = Button(code);
    // A missing, disabled or hidden button is passed over silently, as a user couldn't press it,
    // so a test has to check the outcome itself.
    if (button != nullptr && button->isEnabled() && button->isVisible()) {
        button->click();
    }
    PumpPendingMessages(lists_);
}

void WizardRun::Key(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    // Focus in another window, or none, sends the key to the main window instead.
    if (target == nullptr || target->window() != window_->Window()) {
        target = window_->Window();
    }
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    PumpPendingMessages(lists_);
}

void WizardRun::AcceptLicence() {
    // Comes before Next because Click ignores a disabled button.
    PageControl<QAbstractButton>(setup::PageState::Agreement, 1002)->click();
    Click("next");
}

void ScriptedRun(setup::InstallContext& context, setup::IInstallProgressEventSink& sink,
                 const std::vector<int>& codes, const std::string& item) {
    context.currentItem = item;
    for (int code : codes) {
        // Checked before each code, so a sink that raises the flag while handling one event stops
        // the run before the next.
        if (context.stopFlag) {
            return;
        }
        if (code == setup::kEventEntryHandled) {
            // Counted before the event is sent: starting from 0, two such codes reach the sink
            // with positions 1 and 2.
            ++context.progressPosition;
        }
        sink.ProgressEvent(code);
    }
}

}  // namespace installer
