/*
 * Computes the page that follows or precedes the current one and moves the controller there. Next
 * and Back only look up a target; ChangePageState decides whether the move may happen, tells the
 * listeners, stores the new state and tells them again. A table answers with the state it was
 * given when there is no move, and the policy reads an unchanged target as nothing to do.
 */
#include "installer/PageStates.h"

#include <algorithm>

namespace installer {

using namespace setup::PageState;

namespace {

bool HasHosts(const setup::InstallModel& model) {
    return !model.GetHosts().empty();
}

}  // namespace

int NextPageState(int state, const setup::InstallModel& model, const StartChecks& checks) {
    switch (state) {
        case Start:
            if (checks.isElevatingSystem() || checks.isUserAdmin()) {
                return Agreement;
            }
            return NotAdmin;
        case Agreement:
            if (HasHosts(model)) {
                return ChooseHost;
            }
            return model.customInstallOffered ? CustomInstall : ChooseShortcuts;
        case CustomInstall:
            return ChooseShortcuts;
        case Progress:
            return model.installFailed ? Error : Complete;
        case Complete:
        case Error:
        case NotAdmin:
            return End;
        case ChooseHost:
            return model.CustomInstall() ? CustomInstall : ChooseShortcuts;
        case ChooseShortcuts:
            // Asked at the moment of the move, so the waiting page appears only if a host runs
            // right now.
            return setup::IsAnyHostRunning(model) ? HostIsRunning : Progress;
        case HostIsRunning:
            return Progress;
        default:
            return state;
    }
}

// Progress, Start and End have no case here, so Back leaves them as they are; on the copying page
// it does nothing.
int PreviousPageState(int state, const setup::InstallModel& model) {
    const bool hosts = HasHosts(model);
    switch (state) {
        case Agreement:
        case NotAdmin:
            return End;
        case CustomInstall:
            return hosts ? ChooseHost : Agreement;
        case Complete:
        case Error:
            return hosts ? ChooseHost : CustomInstall;
        case ChooseHost:
            return Agreement;
        case ChooseShortcuts:
            if (!hosts) {
                return Agreement;
            }
            return model.CustomInstall() ? CustomInstall : ChooseHost;
        case HostIsRunning:
            return ChooseHost;
        default:
            return state;
    }
}

int ChangePageState(const setup::InstallModel& model, InstallStateControllerImpl& controller,
                    int target) {
    const int current = controller.state_;
    bool allowed =
        model.AgreementAccepted() || target == Agreement || target == End || target == NotAdmin;
    if (target == CustomInstall) {
        // With hosts found, this page needs the custom option; with none, the accepted agreement
        // is enough.
        allowed = allowed && (model.CustomInstall() || !HasHosts(model));
    }
    if (target == Start) {
        allowed = false;
    }
    if (current == HostIsRunning && target == Progress) {
        // The table names Progress after HostIsRunning without a check; the wait is enforced here,
        // so Next changes nothing while a host still runs.
        allowed = !setup::IsAnyHostRunning(model);
    }
    if (!allowed || target == current) {
        return current;
    }
    // Listeners may register others while being told; every loop re-reads the count.
    for (std::size_t i = 0; i < controller.listeners_.size(); ++i) {
        if (controller.listeners_[i] != nullptr) {
            controller.listeners_[i]->OnStateChanging(current, target);
        }
    }
    // Stored between the two rounds, so State() gives the old page in OnStateChanging and the new
    // one in OnStateChanged.
    controller.state_ = target;
    for (std::size_t i = 0; i < controller.listeners_.size(); ++i) {
        if (controller.listeners_[i] != nullptr) {
            controller.listeners_[i]->OnStateChanged(current, target);
        }
    }
    return controller.state_;
}

int InstallStateControllerImpl::Next(setup::InstallModel& model) {
    return ChangePageState(model, *this, NextPageState(state_, model, checks_));
}

int InstallStateControllerImpl::Back(setup::InstallModel& model) {
    return ChangePageState(model, *this, PreviousPageState(state_, model));
}

void InstallStateControllerImpl::AddListener(setup::IStateChangeNotify* listener) {
    // A listener registered twice is kept once and told once per round.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

}  // namespace installer
