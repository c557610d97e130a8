#pragma once
// What the installer decides before and during a run: the detected and the chosen hosts, the
// choices and outcome flags, the shortcut choices; every change that others must see goes to
// the model's listeners, synchronously and in their order. InstallModelController ties the
// model to the page states. One thread (the installer's GUI thread).

#include <memory>
#include <string>
#include <vector>

#include "setup/Hosts.h"

namespace setup {

// The wizard's page states.
namespace PageState {
inline constexpr int Start = 0;
inline constexpr int Agreement = 2;
inline constexpr int CustomInstall = 4;
inline constexpr int Progress = 5;
inline constexpr int Complete = 6;
inline constexpr int ChooseHost = 7;
inline constexpr int End = 8;
inline constexpr int Error = 9;
inline constexpr int NotAdmin = 10;
inline constexpr int ChooseShortcuts = 11;
inline constexpr int HostIsRunning = 12;
}  // namespace PageState

class IStateChangeNotify {
public:
    virtual ~IStateChangeNotify() = default;
    virtual void OnStateChanging(int oldState, int newState) = 0;
    virtual void OnStateChanged(int oldState, int newState) = 0;
};

class InstallModel;

// The page-state controller as the model's controller and the pages see it.
class IInstallStateController {
public:
    virtual ~IInstallStateController() = default;
    virtual int Next(InstallModel& model) = 0;
    virtual int Back(InstallModel& model) = 0;
    virtual int State() const = 0;
    virtual void AddListener(IStateChangeNotify* listener) = 0;
};

class IInstallModelChangedNotify {
public:
    virtual ~IInstallModelChangedNotify() = default;
    virtual void OnChosenHostsChanged() {}
    virtual void OnAgreementAcceptedChanged() {}
    virtual void OnInstallFinishedChanged() {}
    virtual void OnCustomInstallChanged() {}
    virtual void OnHostPathChanged() {}
    // 1: the host-running page refreshed its list; 2: the hidden custom-install command.
    virtual void OnModelEvent(int) {}
};

class InstallModel : public InfoByKey {
public:
    // Detects the hosts (DetectHosts).
    InstallModel();
    // Takes the given hosts instead of detecting them.
    explicit InstallModel(HostList hosts);

    std::string GetInfo(InfoKey key) const override;
    void SetInfo(InfoKey key, const std::string& text) override;

    void AddListener(IInstallModelChangedNotify* listener);
    std::vector<IVelmoraHost*> GetHosts() const;
    std::vector<IVelmoraHost*> GetChosenHosts() const { return chosenHosts_; }
    void AddChosenHost(IVelmoraHost* host);
    void RemoveChosenHost(IVelmoraHost* host);
    void ClearChosenHosts();

    void SetAgreementAccepted(bool accepted);
    void SetInstallFinished(bool finished);
    void SetCustomInstall(bool custom);
    bool AgreementAccepted() const { return agreementAccepted_; }
    bool InstallFinished() const { return installFinished_; }
    bool CustomInstall() const { return customInstall_; }

    void NotifyHostPathChanged();
    void NotifyEvent(int code);

    // Set directly, without a notification.
    bool installFailed = false;
    bool customInstallOffered = false;

private:
    template <typename Call>
    void Notify(Call call);

    HostList hosts_;
    bool agreementAccepted_ = false;
    bool installFinished_ = false;
    bool customInstall_ = false;
    std::vector<IVelmoraHost*> chosenHosts_;
    std::vector<IInstallModelChangedNotify*> listeners_;
    bool startMenuShortcut_ = true;
    bool quickLaunchShortcut_ = false;
    bool desktopShortcut_ = true;
};

// A running copy of the installed application.
class RunningStandalone : public InfoByKey {
public:
    RunningStandalone(std::string name, std::string executablePath)
        : name_(std::move(name)), executablePath_(std::move(executablePath)) {}
    std::string GetInfo(InfoKey key) const override {
        return key == InfoKey::Family ? name_ : std::string();
    }
    void SetInfo(InfoKey, const std::string&) override {}
    const std::string& ExecutablePath() const { return executablePath_; }

private:
    std::string name_;
    std::string executablePath_;
};

// The running programs that block an install: the chosen hosts whose program runs (owned by
// the model), then the installed application when a process runs its very file, the one
// "ServerPath" names (owned by the list). The setup program itself never counts.
struct RunningHosts {
    std::vector<InfoByKey*> entries;
    std::unique_ptr<RunningStandalone> standalone;
};
RunningHosts ListRunningHosts(const InstallModel& model);
bool IsAnyHostRunning(const InstallModel& model);

// True when this process may write the machine-wide roots: the programs folder, the all-users
// data folder and the machine key store (for each, the nearest existing folder on its path).
bool IsUserAdmin();

// The stored choice of showing the online help: false only for a stored "NO".
bool ReadShowSupportUrl();
void WriteShowSupportUrl(bool show);

// Resets choices as the wizard moves, stores the custom folders, and moves on from the
// progress page when the run has finished.
class InstallModelController : public IInstallModelChangedNotify, public IStateChangeNotify {
public:
    InstallModelController(InstallModel& model, IInstallStateController& states)
        : model_(model), states_(states) {}
    void OnInstallFinishedChanged() override;
    void OnStateChanging(int oldState, int newState) override;
    void OnStateChanged(int oldState, int newState) override;

private:
    InstallModel& model_;
    IInstallStateController& states_;
};

}  // namespace setup
