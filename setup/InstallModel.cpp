/*
 * Holds the installer's choices, tells listeners when they change, finds the running programs that
 * block an install, and ties the model to the wizard's pages. The flag setters store and notify
 * only on a real change, and listeners are called before the setter returns, so one of them may
 * change the model again meanwhile. InstallModelController listens to both sides: a finished run
 * makes it ask for the next page, and page changes make it reset the model's flags. It does not
 * register itself with either side; its creator has to.
 */
#include "setup/InstallModel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/KeyStore.h"
#include "setup/SetupHelpers.h"
#include "setup/SetupPath.h"

namespace setup {

namespace {

constexpr char kProductKey[] = "Software\\Velmora\\Emulsor 5";
constexpr char kInstallerKey[] = "Software\\Velmora\\Installer";
constexpr char kInstallationKey[] = "Software\\Velmora\\Emulsor 5\\installation";

// The flags come in by reference so that SetInfo can pass the members and the const GetInfo local
// copies. Null marks a key that is no shortcut choice.
bool* ShortcutChoice(InfoKey key, bool& desktop, bool& quickLaunch, bool& startMenu) {
    switch (key) {
        case InfoKey::DesktopShortcut:
            return &desktop;
        case InfoKey::QuickLaunchShortcut:
            return &quickLaunch;
        case InfoKey::StartMenuShortcut:
            return &startMenu;
        default:
            return nullptr;
    }
}

// The nearest existing folder on `path`'s way up may be written by this process.
bool MayWriteBelow(const std::string& path) {
    // The first existing entry decides. For /opt/a/b with only /opt present, /opt is tested. A
    // file or a link found on the way gives false, since lstat does not follow it. Creating
    // entries in a folder needs both write and search permission.
    SetupPath folder(path);
    while (!folder.Empty()) {
        struct stat info {};
        if (lstat(folder.ToString().c_str(), &info) == 0) {
            return S_ISDIR(info.st_mode) && access(folder.ToString().c_str(), W_OK | X_OK) == 0;
        }
        folder.RemoveLast();
    }
    // Reached when nothing on the way up existed, and directly for an empty path.
    return access("/", W_OK | X_OK) == 0;
}

}  // namespace

InstallModel::InstallModel() : InstallModel(DetectHosts()) {}

InstallModel::InstallModel(HostList hosts) : hosts_(std::move(hosts)) {}

std::string InstallModel::GetInfo(InfoKey key) const {
    bool desktop = desktopShortcut_;
    bool quickLaunch = quickLaunchShortcut_;
    bool startMenu = startMenuShortcut_;
    const bool* choice = ShortcutChoice(key, desktop, quickLaunch, startMenu);
    return choice == nullptr ? std::string() : std::string(*choice ? "1" : "0");
}

// Texts other than "1" and "0" leave the choice as it was, and no listener hears of a change.
void InstallModel::SetInfo(InfoKey key, const std::string& text) {
    bool* choice = ShortcutChoice(key, desktopShortcut_, quickLaunchShortcut_, startMenuShortcut_);
    if (choice != nullptr && (text == "1" || text == "0")) {
        *choice = text == "1";
    }
}

// Goes by index, not by iterator, because a listener added during a call may make the vector
// reallocate.
template <typename Call>
void InstallModel::Notify(Call call) {
    // The count is read again before every call: a listener added meanwhile is called too.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        call(*listeners_[i]);
    }
}

// Null and repeated listeners are ignored. The model does not own listeners and has no way to
// remove one, so each must live as long as notifications can come.
void InstallModel::AddListener(IInstallModelChangedNotify* listener) {
    if (listener != nullptr &&
        std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

// The pointers belong to `hosts_` and are valid only while the model lives.
std::vector<IVelmoraHost*> InstallModel::GetHosts() const {
    std::vector<IVelmoraHost*> hosts;
    for (const auto& host : hosts_) {
        hosts.push_back(host.get());
    }
    return hosts;
}

void InstallModel::AddChosenHost(IVelmoraHost* host) {
    if (host == nullptr ||
        std::find(chosenHosts_.begin(), chosenHosts_.end(), host) != chosenHosts_.end()) {
        return;
    }
    chosenHosts_.push_back(host);
    Notify([](IInstallModelChangedNotify& l) { l.OnChosenHostsChanged(); });
}

void InstallModel::RemoveChosenHost(IVelmoraHost* host) {
    if (std::erase(chosenHosts_, host) > 0) {
        Notify([](IInstallModelChangedNotify& l) { l.OnChosenHostsChanged(); });
    }
}

// Notifies even when nothing was chosen, unlike RemoveChosenHost.
void InstallModel::ClearChosenHosts() {
    chosenHosts_.clear();
    Notify([](IInstallModelChangedNotify& l) { l.OnChosenHostsChanged(); });
}

void InstallModel::SetAgreementAccepted(bool accepted) {
    if (agreementAccepted_ != accepted) {
        agreementAccepted_ = accepted;
        Notify([](IInstallModelChangedNotify& l) { l.OnAgreementAcceptedChanged(); });
    }
}

// Once an InstallModelController is registered, passing true moves the wizard on before this
// returns. The comparison also ends the loop when the controller sets the flag back during a page
// change.
void InstallModel::SetInstallFinished(bool finished) {
    if (installFinished_ != finished) {
        installFinished_ = finished;
        Notify([](IInstallModelChangedNotify& l) { l.OnInstallFinishedChanged(); });
    }
}

void InstallModel::SetCustomInstall(bool custom) {
    if (customInstall_ != custom) {
        customInstall_ = custom;
        Notify([](IInstallModelChangedNotify& l) { l.OnCustomInstallChanged(); });
    }
}

void InstallModel::NotifyHostPathChanged() {
    Notify([](IInstallModelChangedNotify& l) { l.OnHostPathChanged(); });
}

void InstallModel::NotifyEvent(int code) {
    Notify([code](IInstallModelChangedNotify& l) { l.OnModelEvent(code); });
}

RunningHosts ListRunningHosts(const InstallModel& model) {
    RunningHosts running;
    for (IVelmoraHost* host : model.GetChosenHosts()) {
        if (IsProcessRunning(host->GetPath(HostPathKind::Executable))) {
            running.entries.push_back(host);
        }
    }
    // InstallApplication stores this path when it has written the application; without the value
    // only hosts can be listed.
    const std::string server = ReadMachineString(kProductKey, "ServerPath");
    if (!server.empty() && IsProgramRunning(server)) {
        running.standalone = std::make_unique<RunningStandalone>("Emulsor 5", server);
        // The raw pointer stays good when the result is moved, because the object itself is on the
        // heap and `standalone` keeps owning it.
        running.entries.push_back(running.standalone.get());
    }
    return running;
}

bool IsAnyHostRunning(const InstallModel& model) {
    return !ListRunningHosts(model).entries.empty();
}

bool IsUserAdmin() {
    return MayWriteBelow(ProductProgramsFolder()) && MayWriteBelow(CommonAppDataFolder()) &&
           MayWriteBelow(platform::KeyStoreRoot(platform::KeyRoot::kMachine));
}

bool ReadShowSupportUrl() {
    return ReadUserString(kInstallationKey, "show_support_url") != "NO";
}

void WriteShowSupportUrl(bool show) {
    WriteRegistryString(platform::KeyRoot::kUser, kInstallationKey, "show_support_url",
                        show ? "YES" : "NO");
}

// Resetting the flag to false also arrives here and must not turn a page.
void InstallModelController::OnInstallFinishedChanged() {
    if (model_.InstallFinished()) {
        states_.Next(model_);
    }
}

void InstallModelController::OnStateChanging(int oldState, int newState) {
    if (oldState == PageState::CustomInstall) {
        // Moving forward keeps the custom choice and stores its folders; leaving for another page,
        // such as back to the host page, drops both the chosen hosts and the custom flag.
        if (newState == PageState::Progress || newState == PageState::ChooseShortcuts ||
            newState == PageState::HostIsRunning) {
            for (IVelmoraHost* host : model_.GetChosenHosts()) {
                WriteRegistryString(platform::KeyRoot::kUser, kInstallerKey,
                                    host->Is64Bit() ? "Plugins64" : "Plugins32",
                                    host->GetPath(HostPathKind::PluginFolder));
            }
        } else {
            model_.ClearChosenHosts();
            model_.SetCustomInstall(false);
        }
    }
    if (oldState == PageState::Complete) {
        // The flag is read before it is reset below; the other way round, the custom hosts would
        // never be cleared.
        if (model_.CustomInstall()) {
            model_.ClearChosenHosts();
        }
        model_.SetInstallFinished(false);
        model_.SetCustomInstall(false);
    }
    if (newState == PageState::Progress) {
        // A run starts from clean outcome flags, also when the wizard reached the progress
        // page without passing the host page (Back from the error page to the custom folders).
        model_.installFailed = false;
        model_.SetInstallFinished(false);
    }
}

void InstallModelController::OnStateChanged(int oldState, int newState) {
    if (newState != PageState::ChooseHost) {
        return;
    }
    // Here too the hosts are cleared while the custom flag still tells that they were custom.
    if (model_.CustomInstall()) {
        model_.ClearChosenHosts();
    }
    model_.installFailed = false;
    model_.SetInstallFinished(false);
    // Only a return from the shortcut page leaves the custom flag standing.
    if (oldState != PageState::ChooseShortcuts) {
        model_.SetCustomInstall(false);
    }
}

}  // namespace setup
