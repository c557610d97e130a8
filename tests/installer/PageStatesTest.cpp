// The page-state machine: every row of the Next and Back tables, and the change policy with its
// notifications.
#include <gtest/gtest.h>

#include <filesystem>

#include "WizardTestSupport.h"
#include "installer/PageStates.h"
#include "setup/SetupHelpers.h"

namespace installer {
namespace {

using namespace setup::PageState;
namespace fs = std::filesystem;

// The facts a transition reads, set on a model of its own.
struct Facts {
    bool hosts = false;
    bool offered = false;
    bool custom = false;
    bool failed = false;
    bool running = false;
    // Accepted unless a row says otherwise, so that rows about other facts are not refused for
    // want of the licence.
    bool accepted = true;
};

// Builds a fresh model for each row from a handful of facts, so that no row inherits the state of
// another. The transition tables are checked first, as plain lookups from a state to its
// neighbours; the change policy is checked after them, with a controller and listeners, because it
// may refuse a target that the tables offer.
class PageStates : public ::testing::Test {
protected:
    // A model with the facts; `running` starts a program at the installed server path.
    std::unique_ptr<setup::InstallModel> Model(const Facts& facts) {
        // The list stays empty without the fact. With it there is one host, whose executable name
        // matches no program these tests start.
        setup::HostList hosts;
        if (facts.hosts) {
            hosts.push_back(std::make_unique<FakeHost>("Host A", "wz-never-running",
                                                       roots_.Root() / "plugins"));
        }
        auto model = std::make_unique<setup::InstallModel>(std::move(hosts));
        model->customInstallOffered = facts.offered;
        model->SetCustomInstall(facts.custom);
        model->installFailed = facts.failed;
        model->SetAgreementAccepted(facts.accepted);
        // The running program is started by the test itself; this only decides whether the stored
        // path points at it or at a name that nothing runs under.
        const std::string server =
            facts.running ? roots_.Root() / program_ : roots_.Root() / "not-running";
        // Written on every call, so a row that needs no running server also replaces the path left
        // by the row before it.
        setup::WriteMachineString("Software\\Velmora\\Emulsor 5", "ServerPath", server);
        return model;
    }

    PrivateRoots roots_;
    // Must be the same name that the tests give to RunningProgram, or the `running` fact would
    // point at nothing. The process id keeps test processes that run side by side apart.
    std::string program_ = "wzserver" + std::to_string(getpid());
};

TEST_F(PageStates, NextAndBackFollowTheirTables) {
    // Runs for the whole test. Rows without the `running` fact are not affected, since their model
    // stores a different server path.
    RunningProgram server(roots_.Root().Path(), "wzserver" + std::to_string(getpid()));
    ASSERT_TRUE(server.Started());
    // The first check tells whether the installer gets elevated, the second whether the user has
    // administrator rights. Either one is enough to go from Start to the licence; with neither,
    // Next leads to NotAdmin.
    const StartChecks elevating{[] { return true; }, [] { return false; }};
    const StartChecks admin{[] { return false; }, [] { return true; }};
    const StartChecks neither{[] { return false; }, [] { return false; }};
    // Nothing elevates the installer: by default the rights alone decide.
    const StartChecks noRights{.isUserAdmin = [] { return false; }};
    struct Row {
        int from;
        Facts facts;
        int next;
        int back;
        // Passed to NextPageState alone; PreviousPageState takes no checks.
        StartChecks checks = {};
    };
    // States 1 and 3 have no page to go to and lead to themselves both ways. The last row still
    // expects Progress while the server runs: the table only names the target, and it is
    // ChangePageState that refuses it, as the policy test below shows.
    const Row rows[] = {
        {Start, {}, Agreement, Start, elevating},
        {Start, {}, Agreement, Start, admin},
        {Start, {}, NotAdmin, Start, neither},
        {Start, {}, NotAdmin, Start, noRights},
        {1, {}, 1, 1},
        {Agreement, {.hosts = true}, ChooseHost, End},
        {Agreement, {.offered = true}, CustomInstall, End},
        {Agreement, {}, ChooseShortcuts, End},
        {3, {}, 3, 3},
        {CustomInstall, {.hosts = true}, ChooseShortcuts, ChooseHost},
        {CustomInstall, {}, ChooseShortcuts, Agreement},
        {Progress, {.failed = true}, Error, Progress},
        {Progress, {}, Complete, Progress},
        {Complete, {.hosts = true}, End, ChooseHost},
        {Complete, {}, End, CustomInstall},
        {ChooseHost, {.hosts = true, .custom = true}, CustomInstall, Agreement},
        {ChooseHost, {.hosts = true}, ChooseShortcuts, Agreement},
        {End, {}, End, End},
        {Error, {.hosts = true}, End, ChooseHost},
        {Error, {}, End, CustomInstall},
        {NotAdmin, {}, End, End},
        {ChooseShortcuts, {.running = true}, HostIsRunning, Agreement},
        {ChooseShortcuts, {.hosts = true, .custom = true}, Progress, CustomInstall},
        {ChooseShortcuts, {.hosts = true}, Progress, ChooseHost},
        {HostIsRunning, {.running = true}, Progress, ChooseHost},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "from " << row.from);
        const auto model = Model(row.facts);
        EXPECT_EQ(NextPageState(row.from, *model, row.checks), row.next);
        EXPECT_EQ(PreviousPageState(row.from, *model), row.back);
    }
}

// Records every notification with the listener's name.
class Recorder : public setup::IStateChangeNotify {
public:
    // Keeps a reference to the log, so that several recorders can write to one list and their
    // order can be compared. The log must outlive the recorder.
    Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void OnStateChanging(int from, int to) override {
        log_.push_back(name_ + " changing " + std::to_string(from) + ">" + std::to_string(to));
        // Called after the entry is written, so whatever the callback sets off is logged behind
        // this listener's own line.
        if (onChanging) {
            onChanging();
        }
    }
    void OnStateChanged(int from, int to) override {
        log_.push_back(name_ + " changed " + std::to_string(from) + ">" + std::to_string(to));
    }
    std::function<void()> onChanging;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// A controller moved to `state` through the policy.
void MoveTo(InstallStateControllerImpl& controller, setup::InstallModel& model,
            const std::vector<int>& path) {
    // A refused step is not reported here; the controller just stays where it was and the next
    // target is tried from there.
    for (int target : path) {
        ChangePageState(model, controller, target);
    }
}

// Each row walks to a starting state, then asks for one target and checks both the resulting state
// and the full list of notifications.
TEST_F(PageStates, ChangePolicyAllowsRefusesAndNotifiesInOrder) {
    RunningProgram server(roots_.Root().Path(), "wzserver" + std::to_string(getpid()));
    struct Row {
        const char* what;
        Facts facts;
        std::vector<int> path;  // reached with the agreement accepted
        int target;
        bool allowed;
    };
    const Row rows[] = {
        {"licence, 2 before acceptance", {.accepted = false}, {}, Agreement, true},
        {"end before acceptance", {.accepted = false}, {Agreement}, End, true},
        {"not-admin before acceptance", {.accepted = false}, {}, NotAdmin, true},
        {"hosts before acceptance",
         {.hosts = true, .accepted = false},
         {Agreement},
         ChooseHost,
         false},
        {"hosts after acceptance", {.hosts = true}, {Agreement}, ChooseHost, true},
        {"custom page with hosts, not chosen", {.hosts = true}, {Agreement}, CustomInstall, false},
        {"custom page with hosts, chosen",
         {.hosts = true, .custom = true},
         {Agreement},
         CustomInstall,
         true},
        {"custom page without hosts", {}, {Agreement}, CustomInstall, true},
        {"start never", {}, {Agreement}, Start, false},
        {"copy while the server runs", {.running = true}, {HostIsRunning}, Progress, false},
        {"copy once nothing runs", {}, {HostIsRunning}, Progress, true},
        {"copy before acceptance once nothing runs", {.accepted = false}, {}, Progress, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto model = Model(row.facts);
        const bool accepted = model->AgreementAccepted();
        InstallStateControllerImpl controller;
        // The walk is made with the licence accepted, as the policy could otherwise refuse a step
        // of it. The row's own value is put back before the change under test.
        model->SetAgreementAccepted(true);
        MoveTo(controller, *model, row.path);
        model->SetAgreementAccepted(accepted);
        // Read after the walk, because a refused change must leave exactly this state.
        const int before = controller.State();
        std::vector<std::string> log;
        Recorder first("first", log);
        Recorder second("second", log);
        controller.AddListener(&first);
        // A null listener and a second registration of `first` must both be ignored: the expected
        // log has one line per listener in each round.
        controller.AddListener(nullptr);
        controller.AddListener(&second);
        controller.AddListener(&first);
        const int after = ChangePageState(*model, controller, row.target);
        if (row.allowed) {
            const std::string step = std::to_string(before) + ">" + std::to_string(row.target);
            EXPECT_EQ(after, row.target);
            // Every listener hears "changing" before any hears "changed", in the order they were
            // added. For the first row the step reads "0>2".
            EXPECT_EQ(
                log, (std::vector<std::string>{"first changing " + step, "second changing " + step,
                                               "first changed " + step, "second changed " + step}));
        } else {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST_F(PageStates, AnUnchangedStateSendsNothingAndAListenerAddedWhileToldIsToldToo) {
    auto model = Model({});
    InstallStateControllerImpl controller;
    std::vector<std::string> log;
    Recorder first("first", log);
    Recorder late("late", log);
    // Adds a listener in the middle of the "changing" round. It is still told in that same round,
    // after `first`, and takes part in the "changed" round too. The callback stays set, so later
    // changes add `late` again, which has no effect.
    first.onChanging = [&] { controller.AddListener(&late); };
    controller.AddListener(&first);
    EXPECT_EQ(controller.Next(*model), Agreement);
    EXPECT_EQ(log, (std::vector<std::string>{"first changing 0>2", "late changing 0>2",
                                             "first changed 0>2", "late changed 0>2"}));
    log.clear();
    // The target is the current state: the call returns it as usual, but no listener is told.
    EXPECT_EQ(ChangePageState(*model, controller, Agreement), Agreement);
    EXPECT_TRUE(log.empty());
    // Back from the progress page and Next from the end change nothing.
    MoveTo(controller, *model, {ChooseShortcuts, Progress});
    log.clear();
    EXPECT_EQ(controller.Back(*model), Progress);
    MoveTo(controller, *model, {Complete, End});
    // The two moves above were real changes and filled the log; it is emptied so that the check
    // below sees Next alone.
    log.clear();
    EXPECT_EQ(controller.Next(*model), End);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace installer
