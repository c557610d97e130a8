#pragma once
// What the wizard tests share: private roots for every folder and key store the installer
// touches, hosts of the test's own with executable names no other process has, a stand-in
// program started under such a name, recorded message boxes, addresses and folder choices, and
// the wizard itself built the way its entry builds it.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "installer/MainWindow.h"
#include "installer/PageStates.h"
#include "installer/WizardServices.h"
#include "setup/Hosts.h"
#include "setup/InstallModel.h"
#include "setup/TestResources.h"

namespace installer {

// A program running under `name` (a copy of sleep) until Stop or destruction.
class RunningProgram {
public:
    RunningProgram(const std::string& folder, const std::string& name);
    ~RunningProgram();
    void Stop();
    bool Started() const { return pid_ > 0; }

private:
    int pid_ = -1;
};

// Private roots: programs, shared data, machine and user key stores, XDG folders.
class PrivateRoots {
public:
    PrivateRoots();
    const setup::TemporaryFolder& Root() const { return root_; }

private:
    setup::TemporaryFolder root_;
    std::vector<std::unique_ptr<setup::ScopedEnvironment>> environment_;
};

struct RecordedBox {
    QString caption;
    QString text;
};

// The wizard built as its entry builds it, on scripted services.
class WizardRun {
public:
    // `hostCount` detected hosts "Host A", "Host B", ... with executables unique to the run.
    explicit WizardRun(int hostCount, StartChecks checks = {});
    ~WizardRun();

    setup::InstallModel& Model() { return *model_; }
    InstallStateControllerImpl& States() { return *states_; }
    CMainWnd& Window() { return *window_; }
    MessageLoopLists& Lists() { return lists_; }
    int State() const { return states_->State(); }
    std::string Executable(int host) const;
    const PrivateRoots& Roots() const { return roots_; }

    // The main window's buttons and the current page.
    QPushButton* Button(const char* code) const;
    QString Title() const;
    template <typename T>
    T* PageControl(int state, int id) const {
        auto* page = dynamic_cast<SubViewImpl*>(window_->Page(state));
        return page == nullptr ? nullptr : page->ControlAs<T>(id);
    }
    void Click(const char* code);
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Accepts the licence and goes on to the next page.
    void AcceptLicence();

    // Scripted services.
    std::vector<RecordedBox> boxes;
    std::vector<QMessageBox::StandardButton> answers;  // in order; No when used up
    std::vector<std::string> opened;
    QString chosenFolder;
    std::function<void(setup::InstallContext&, setup::IInstallProgressEventSink&)> install;
    std::vector<std::string> uninstalled;

private:
    PrivateRoots roots_;
    WizardServices savedServices_;
    std::unique_ptr<setup::InstallModel> model_;
    std::unique_ptr<InstallStateControllerImpl> states_;
    std::unique_ptr<setup::InstallModelController> controller_;
    MessageLoopLists lists_;
    std::unique_ptr<CMainWnd> window_;
    std::string tag_;
};

// A scripted run: the steps' events as the real run sends them, each entry a code; the context's
// current item is `item` throughout.
void ScriptedRun(setup::InstallContext& context, setup::IInstallProgressEventSink& sink,
                 const std::vector<int>& codes, const std::string& item = "file.txt");

}  // namespace installer
