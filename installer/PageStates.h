#pragma once
// The wizard's page-state machine: one integer, moved by Next and Back through the transition
// tables and the change policy, with every change told to the listeners before and after, in
// their order of registration. One thread (the installer's GUI thread).

#include <functional>
#include <vector>

#include "setup/InstallModel.h"

namespace installer {

// The two facts the first transition reads. The version test stands for "a system that
// elevates the installer when it starts"; nothing elevates it here, so the start checks the
// rights itself. Both are injectable so either branch can be taken.
struct StartChecks {
    std::function<bool()> isElevatingSystem = [] { return false; };
    std::function<bool()> isUserAdmin = [] { return setup::IsUserAdmin(); };
};

int NextPageState(int state, const setup::InstallModel& model, const StartChecks& checks = {});
int PreviousPageState(int state, const setup::InstallModel& model);

class InstallStateControllerImpl;
// Performs `target` when the policy allows it; the current state afterwards.
int ChangePageState(const setup::InstallModel& model, InstallStateControllerImpl& controller,
                    int target);

class InstallStateControllerImpl : public setup::IInstallStateController {
public:
    explicit InstallStateControllerImpl(StartChecks checks = {}) : checks_(std::move(checks)) {}

    int Next(setup::InstallModel& model) override;
    int Back(setup::InstallModel& model) override;
    int State() const override { return state_; }
    void AddListener(setup::IStateChangeNotify* listener) override;

private:
    friend int ChangePageState(const setup::InstallModel&, InstallStateControllerImpl&, int);

    std::vector<setup::IStateChangeNotify*> listeners_;
    int state_ = setup::PageState::Start;
    StartChecks checks_;
};

}  // namespace installer
