// The wizard in the test process: its window and pages driven through their buttons and keys,
// with the install and uninstall runs, message boxes, folder dialog and browser scripted.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>

#include "WizardTestSupport.h"
#include "installer/ChoicePages.h"
#include "installer/InstallerMain.h"
#include "installer/InstallerText.h"
#include "installer/StatusPages.h"
#include "platform/FileLock.h"
#include "setup/InstallSteps.h"
#include "setup/SetupHelpers.h"

namespace installer {
namespace {

using namespace setup::PageState;

// Drives the whole wizard inside the test process. Each test makes a WizardRun with a number of
// detected hosts, presses its buttons or keys, and reads back the state, the page's controls and
// the model. The install run is a function the test supplies; it is called while the copying page
// is up, so it can inspect the wizard in mid-run and send it progress events. Answers to message
// boxes and the chosen folder are set beforehand, and the boxes shown and addresses opened are
// recorded for checking.
constexpr char kInstallerKey[] = "Software\\Velmora\\Installer";

// Gives null when the page has no such control, which the shortcut test uses to show that a box is
// absent.
QAbstractButton* Box(WizardRun& run, int state, int id) {
    return run.PageControl<QAbstractButton>(state, id);
}

QString Path(WizardRun& run, int id) {
    // The cast is not checked at run time, so `id` must belong to a PathLabel on the custom page.
    return static_cast<PathLabel*>(run.PageControl<QLabel>(CustomInstall, id))->Path();
}

QListWidget* HostList(WizardRun& run) {
    return run.PageControl<QListWidget>(ChooseHost, ControlId::HostList);
}

// Waits, handling events, until the condition holds; false after `timeoutMs`.
bool Within(WizardRun& run, int timeoutMs, const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tried before the clock is looked at, so one that already holds succeeds
    // without handling any event.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(10);
        // qWait serves Qt's events; the installer's own message lists are served here, and both
        // are needed for the wizard to move on.
        PumpPendingMessages(run.Lists());
    }
    return true;
}

TEST(Wizard, OpensOnTheLicenceWhoseBoxAloneAllowsNext) {
    // Two detected hosts. The licence still comes first, whatever the number.
    WizardRun run(2);
    QWidget* window = run.Window().Window();
    EXPECT_EQ(window->size(), QSize(600, 450));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Emulsor 5 Installation"));
    ASSERT_EQ(run.State(), Agreement);
    EXPECT_EQ(run.Title(), QStringLiteral("License Agreement"));
    // Back from the licence leads to End, so the button is labelled Quit.
    EXPECT_EQ(run.Button("back")->text(), QStringLiteral("Quit"));
    EXPECT_FALSE(run.Button("next")->isEnabled());
    EXPECT_FALSE(run.Button("cstm")->isVisible());
    EXPECT_FALSE(
        run.PageControl<QTextBrowser>(Agreement, ControlId::LicenseText)->toPlainText().isEmpty());

    run.Key(Qt::Key_Return);  // Enter only when Next is allowed
    EXPECT_EQ(run.State(), Agreement);
    QAbstractButton* agree = Box(run, Agreement, ControlId::AgreeBox);
    EXPECT_EQ(agree->text(), QStringLiteral("I agree to the terms of the License"));
    agree->click();
    EXPECT_TRUE(run.Button("next")->isEnabled());
    // A second click withdraws the agreement, and Next must follow it back to disabled.
    agree->click();
    EXPECT_FALSE(run.Button("next")->isEnabled());
    EXPECT_FALSE(run.Model().AgreementAccepted());

    run.Click("back");
    EXPECT_EQ(run.State(), End);
    EXPECT_TRUE(run.Lists().quitPosted);
    // Quitting from the licence page must not open the help in the browser.
    EXPECT_TRUE(run.opened.empty());
}

TEST(Wizard, BothDetectedHostsStartChosenAndAClickOnANameTogglesIt) {
    WizardRun run(2);
    run.AcceptLicence();
    ASSERT_EQ(run.State(), ChooseHost);
    EXPECT_EQ(run.Title(), QStringLiteral("Host Selection"));
    EXPECT_EQ(run.Button("back")->text(), QStringLiteral("Back"));
    QListWidget* list = HostList(run);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Host A"));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(run.Model().GetChosenHosts().size(), 2u);
    EXPECT_TRUE(run.Button("next")->isEnabled());

    // The rectangle is in the viewport's coordinates, which is why the clicks go to the viewport
    // and not to the list.
    const QRect row = list->visualItemRect(list->item(0));
    // Half-way along the row lies on the name, well clear of the check box at its edge.
    const QPoint onName(row.left() + row.width() / 2, row.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onName);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(run.Model().GetChosenHosts().size(), 1u);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onName);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(run.Model().GetChosenHosts().size(), 2u);
    // A click on the box itself toggles it once.
    QStyleOptionViewItem option;
    // The style only reserves room for a check box if the option says the item has one, so the
    // features must be set before the box's rectangle is asked for.
    option.initFrom(list);
    option.rect = row;
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QPoint onBox = list->style()
                             ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list)
                             .center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onBox);
    // The row was ticked, so one toggle leaves it clear. If both the box and the name handling
    // acted on the click, it would be ticked again.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(run.Model().GetChosenHosts().size(), 1u);
}

TEST(Wizard, AltCClearsEveryMarkAndOffersTheCustomFolder) {
    WizardRun run(2);
    run.AcceptLicence();
    // The shortcut does two things at once: it clears the marks and makes the custom button
    // appear.
    run.Key(Qt::Key_C, Qt::AltModifier);
    QListWidget* list = HostList(run);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(run.Model().GetChosenHosts().empty());
    QPushButton* custom = run.Button("cstm");
    EXPECT_TRUE(custom->isVisible());
    EXPECT_TRUE(custom->isEnabled());
    EXPECT_EQ(custom->text(), QStringLiteral("Custom Install..."));
    EXPECT_FALSE(run.Button("next")->isEnabled());
    // A chosen host disables the button again.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(custom->isEnabled());
    // Cleared again because the button must be enabled for the click that follows.
    list->item(1)->setCheckState(Qt::Unchecked);

    run.Click("cstm");
    ASSERT_EQ(run.State(), CustomInstall);
    EXPECT_EQ(run.Title(), QStringLiteral("Custom Installation"));
    EXPECT_FALSE(custom->isVisible());
    // Only the 64-bit row can be used; the folder comes from the folder dialog.
    EXPECT_FALSE(Box(run, CustomInstall, ControlId::Custom32Box)->isEnabled());
    EXPECT_FALSE(Box(run, CustomInstall, ControlId::Custom32Browse)->isEnabled());
    EXPECT_FALSE(run.Button("next")->isEnabled());
    // Ticking the row is not enough; Next waits for a folder as well.
    Box(run, CustomInstall, ControlId::Custom64Box)->click();
    EXPECT_FALSE(run.Button("next")->isEnabled());  // chosen, but without a folder
    // An empty path stands for a folder dialog that was cancelled, and must leave the row without
    // a folder.
    run.chosenFolder.clear();
    Box(run, CustomInstall, ControlId::Custom64Browse)->click();  // cancelled
    EXPECT_FALSE(run.Button("next")->isEnabled());
    run.chosenFolder = QString::fromStdString(run.Roots().Root() / "custom");
    Box(run, CustomInstall, ControlId::Custom64Browse)->click();
    EXPECT_EQ(Path(run, ControlId::Custom64Path), run.chosenFolder);
    ASSERT_TRUE(run.Button("next")->isEnabled());
    run.Click("next");
    EXPECT_EQ(run.State(), ChooseShortcuts);
    // The folder has been stored for the user by now, under the value that the next test reads
    // back.
    EXPECT_EQ(setup::ReadUserString(kInstallerKey, "Plugins64"), run.chosenFolder.toStdString());
}

// Stored values for both widths are offered to the page, and just the 64-bit one may show up.
TEST(Wizard, TheCustomPageReadsTheStored64BitFolderAndIgnoresThe32BitOne) {
    WizardRun run(0);
    // The wizard already exists when these values are written and still shows one of them, so the
    // page reads the stored folder later than the construction of the window.
    setup::WriteRegistryString(platform::KeyRoot::kUser, kInstallerKey, "Plugins32", "/old/32");
    setup::WriteRegistryString(platform::KeyRoot::kUser, kInstallerKey, "Plugins64", "/old/64");
    // With no host detected, the licence would lead straight to the shortcuts. Offering the custom
    // install first is what puts the custom page next.
    run.Key(Qt::Key_C, Qt::AltModifier);
    run.AcceptLicence();
    ASSERT_EQ(run.State(), CustomInstall);
    EXPECT_FALSE(Box(run, CustomInstall, ControlId::Custom32Box)->isChecked());
    EXPECT_TRUE(Path(run, ControlId::Custom32Path).isEmpty());
    EXPECT_TRUE(Box(run, CustomInstall, ControlId::Custom64Box)->isChecked());
    EXPECT_EQ(Path(run, ControlId::Custom64Path), QStringLiteral("/old/64"));
    // The stored folder counts as a choice without any click, so Next is enabled at once.
    const auto chosen = run.Model().GetChosenHosts();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(chosen[0]->Is64Bit());
    EXPECT_TRUE(run.Button("next")->isEnabled());
}

TEST(Wizard, ShortcutBoxesShowAndSetTheModelsChoices) {
    WizardRun run(1);
    run.AcceptLicence();
    run.Click("next");
    ASSERT_EQ(run.State(), ChooseShortcuts);
    EXPECT_EQ(run.Title(), QStringLiteral("Choose Shortcuts"));
    QAbstractButton* desktop = Box(run, ChooseShortcuts, ControlId::DesktopBox);
    QAbstractButton* menu = Box(run, ChooseShortcuts, ControlId::StartMenuBox);
    // This page has no quick-launch box, though an id for one exists.
    EXPECT_EQ(Box(run, ChooseShortcuts, ControlId::QuickLaunchBox), nullptr);
    EXPECT_EQ(desktop->text(), QStringLiteral("Create Desktop Shortcut"));
    EXPECT_LT(desktop->y(), menu->y());
    // Compared with the model instead of a fixed value, since the starting choice is the model's
    // to make.
    EXPECT_EQ(desktop->isChecked(),
              ReadsAsYes(run.Model().GetInfo(setup::InfoKey::DesktopShortcut)));
    const bool was = desktop->isChecked();
    desktop->click();
    // The model keeps the choice as the text "0" or "1", and each click must reach it immediately.
    EXPECT_EQ(run.Model().GetInfo(setup::InfoKey::DesktopShortcut), was ? "0" : "1");
    desktop->click();
    EXPECT_EQ(run.Model().GetInfo(setup::InfoKey::DesktopShortcut), was ? "1" : "0");
}

// Accepts, keeps the detected hosts and goes on to the copying page, which runs `install`.
void RunToCopy(WizardRun& run) {
    run.AcceptLicence();
    // With no detected host the licence leads past the host page, so the extra Next is pressed
    // only when that page is up.
    if (run.State() == ChooseHost) {
        run.Click("next");
    }
    // An ASSERT in a helper leaves just the helper. The calling test goes on, so it must check the
    // state itself.
    ASSERT_EQ(run.State(), ChooseShortcuts);
    run.Click("next");
}

TEST(Wizard, ACompletedRunShowsTheCompletionPageAndFinishOpensTheHelpOnlyWhenTicked) {
    for (const bool keepHelp : {true, false}) {
        SCOPED_TRACE(keepHelp);
        WizardRun run(2);
        std::vector<int> statesDuringRun;
        // Runs within RunToCopy, in place of the real installation, so the captured locals are
        // still alive and already filled when RunToCopy returns.
        run.install = [&](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
            EXPECT_EQ(context.hosts.size(), 2u);
            statesDuringRun.push_back(run.State());
            // Both buttons are disabled for as long as the copy runs, so neither can change the
            // page under it.
            EXPECT_FALSE(run.Button("next")->isEnabled());
            EXPECT_FALSE(run.Button("back")->isEnabled());
            EXPECT_EQ(run.Title(), QStringLiteral("Installer is Copying Files..."));
            context.stepText = "Installing plug-ins";
            // After the events of this script the status line shows the file name, no longer the
            // step text set above.
            ScriptedRun(context, sink, {setup::kEventStepText, 0, 1, 0, 1});
            EXPECT_EQ(run.PageControl<QLabel>(Progress, ControlId::StatusLine)->text(),
                      QStringLiteral("file.txt"));
            sink.ProgressEvent(setup::kEventRunDone);
            // The done event changes the page before the run returns.
            statesDuringRun.push_back(run.State());
        };
        RunToCopy(run);
        // Progress was seen before the done event and Complete right after it, while the install
        // function was still running.
        EXPECT_EQ(statesDuringRun, (std::vector<int>{Progress, Complete}));
        ASSERT_EQ(run.State(), Complete);
        EXPECT_EQ(run.Title(), QStringLiteral("Install Complete"));
        EXPECT_EQ(run.Button("next")->text(), QStringLiteral("Finish"));
        QAbstractButton* help = Box(run, Complete, ControlId::ShowHelpBox);
        EXPECT_EQ(help->text(), QStringLiteral("Show Online Help"));
        EXPECT_TRUE(help->isChecked());  // never stored before
        if (!keepHelp) {
            help->click();
            // Clearing the box is stored at once, without waiting for Finish.
            EXPECT_EQ(setup::ReadUserString("Software\\Velmora\\Emulsor 5\\installation",
                                            "show_support_url"),
                      "NO");
        }
        run.Click("next");
        EXPECT_EQ(run.State(), End);
        if (keepHelp) {
            std::string expected = Text(275).toStdString();
            // The address is a pattern whose %1 takes the product's short name. If the text had no
            // %1, find would return npos and replace would throw, which fails the test.
            expected.replace(expected.find("%1"), 2, "emulsor5");
            EXPECT_EQ(run.opened, std::vector<std::string>{expected});
        } else {
            EXPECT_TRUE(run.opened.empty());
        }
    }
}

TEST(Wizard, AFileErrorAsksAndNoStopsTheCopyOnTheErrorPageWhoseQuitOpensNothing) {
    WizardRun run(1);
    // Counts the events sent after the question was answered; it must stay 0.
    int eventsAfterQuestion = 0;
    run.install = [&](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
        context.archiveErrorText = "Couldn't create/open file";
        ScriptedRun(context, sink, {0, setup::kEventFailed}, "plugins/hostfilter.so");
        // The limit of 100 keeps a stop flag that was never set from hanging the test. The loop
        // would then end with a count of 100 and fail the check below.
        while (!context.stopFlag && eventsAfterQuestion < 100) {
            ++eventsAfterQuestion;
            sink.ProgressEvent(1);
        }
    };
    run.answers = {QMessageBox::No};
    RunToCopy(run);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, QStringLiteral("Installation"));
    EXPECT_EQ(run.boxes[0].text,
              QStringLiteral("File  operation error with file: plugins/hostfilter.so\n"
                             "Couldn't create/open file\nDo you want to continue installation?"));
    // The No had set the stop flag before the failed event returned to the script, so the loop
    // body was not entered once.
    EXPECT_EQ(eventsAfterQuestion, 0);
    ASSERT_EQ(run.State(), Error);
    EXPECT_EQ(run.Title(), QStringLiteral("Error"));
    EXPECT_EQ(run.Button("next")->text(), QStringLiteral("Quit"));
    EXPECT_TRUE(run.PageControl<QLabel>(Error, ControlId::SupportLink)->text().contains("href"));
    run.Click("next");
    EXPECT_EQ(run.State(), End);
    // The button on the error page ends the wizard like Finish does, but must not open the help.
    EXPECT_TRUE(run.opened.empty());
}

TEST(Wizard, YesGoesOnAndTheRunStillEndsOnTheErrorPage) {
    WizardRun run(1);
    run.answers = {QMessageBox::Yes};
    run.install = [&](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
        // More file events and a proper done event follow the failure. The wizard remembers the
        // failure and goes to the error page all the same.
        ScriptedRun(context, sink, {0, setup::kEventFailed, 1, 0, 1, setup::kEventRunDone});
    };
    RunToCopy(run);
    EXPECT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.State(), Error);
}

// Covers a run that is stopped early and one that fails near its end. Neither sends the done
// event, so the wizard must leave the copying page when the function returns.
TEST(Wizard, ARunThatEndsWithoutItsDoneEventReachesTheErrorPage) {
    for (const bool stoppedBeforeHosts : {false, true}) {
        SCOPED_TRACE(stoppedBeforeHosts);
        WizardRun run(1);
        run.install = [&](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
            if (stoppedBeforeHosts) {
                ScriptedRun(context, sink, {setup::kEventStepText, 0, 1});
                context.stopFlag = true;
            } else {
                context.archiveErrorText = "the runtime check failed";
                ScriptedRun(context, sink, {setup::kEventHostDone, setup::kEventFailed});
            }
        };
        RunToCopy(run);
        EXPECT_EQ(run.State(), Error);
        // The buttons were disabled for the copy and must come back even though no done event
        // arrived, or the user would be stuck on this page.
        EXPECT_TRUE(run.Button("next")->isEnabled());
        EXPECT_TRUE(run.Button("back")->isEnabled());
    }
}

TEST(Wizard, ASecondRunFromTheCustomPageAfterAnErrorCompletes) {
    WizardRun run(0);
    int runs = 0;
    run.install = [&](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
        ++runs;
        EXPECT_EQ(context.hosts.size(), 1u);
        // Checked in both runs: the second must not start from the position that the first one
        // reached.
        EXPECT_EQ(context.progressPosition, 0);
        if (runs == 1) {
            ScriptedRun(context, sink, {0, 1, setup::kEventFailed, 1, setup::kEventRunDone});
        } else {
            ScriptedRun(context, sink, {0, 1, setup::kEventRunDone});
        }
    };
    run.answers = {QMessageBox::No};  // the first run stops at its file error
    run.Key(Qt::Key_C, Qt::AltModifier);
    run.AcceptLicence();
    ASSERT_EQ(run.State(), CustomInstall);
    Box(run, CustomInstall, ControlId::Custom64Box)->click();
    run.chosenFolder = QString::fromStdString(run.Roots().Root() / "custom");
    Box(run, CustomInstall, ControlId::Custom64Browse)->click();
    run.Click("next");
    run.Click("next");
    ASSERT_EQ(run.State(), Error);
    // Without detected hosts, Back from the error page leads to the custom page instead of the
    // host list.
    run.Click("back");
    ASSERT_EQ(run.State(), CustomInstall);
    // Next works without touching the page, so the ticked row and its folder have survived the
    // failed run.
    run.Click("next");
    ASSERT_EQ(run.State(), ChooseShortcuts);
    run.Click("next");
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(run.State(), Complete);
}

// The close arrives from inside the run. The window cannot simply go away; the run has to notice
// the stop flag and return first.
TEST(Wizard, ClosingTheWindowDuringTheCopyStopsTheRunAndEndsTheLoop) {
    WizardRun run(1);
    int events = 0;
    bool stopSeen = false;
    run.install = [&](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
        // The limit ends the test if the flag is never set; `stopSeen` then stays false and the
        // check fails.
        while (events < 1000) {
            if (context.stopFlag) {
                stopSeen = true;
                return;  // the real run writes its logs and returns here
            }
            // At the fifth event the window closes, the event is still sent, and the next pass
            // sees the flag before counting. That is why `events` ends at exactly 5.
            if (++events == 5) {
                run.Window().Window()->close();
            }
            sink.ProgressEvent(setup::kEventHostDone);
        }
    };
    RunToCopy(run);
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(events, 5);
    EXPECT_TRUE(run.Lists().quitPosted);
    // The loop does not start again once the quit is posted.
    EXPECT_EQ(InstallerMessageLoop(run.Lists()), 0);
}

// Closes the main window at the run's first event, then passes every event on.
class ClosingSink : public setup::IInstallProgressEventSink {
public:
    // Holds references only, so the wizard and the page's sink must both outlive this object.
    ClosingSink(WizardRun& run, setup::IInstallProgressEventSink& page) : run_(run), page_(page) {}
    void ProgressEvent(int code) override {
        if (!closed_) {
            // Set before the close, so that an event arriving while the window closes does not
            // close it a second time.
            closed_ = true;
            run_.Window().Window()->close();
        }
        // The page still gets every event, the first one included, so it follows the run as usual.
        page_.ProgressEvent(code);
    }

private:
    WizardRun& run_;
    setup::IInstallProgressEventSink& page_;
    bool closed_ = false;
};

TEST(Wizard, ClosingTheWindowDuringTheRealRunStopsItAfterItsLogsAreWritten) {
    WizardRun run(1);
    bool stopped = false;
    // Enough answers for the run to go on if it asks about a file, so that the close, not a No, is
    // what stops it.
    run.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    run.install = [&](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
        ClosingSink closing(run, sink);
        // The real installation steps, with the closing sink put between them and the page.
        setup::PerformInstall(context, &closing);
        stopped = context.stopFlag;
    };
    RunToCopy(run);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(run.Lists().quitPosted);
    EXPECT_NE(run.State(), Complete);
    // The log exists although the run was cut short, so stopping does not skip the writing of it.
    EXPECT_TRUE(std::filesystem::exists(run.Roots().Root() / "programs/files.log"));
}

TEST(Wizard, ShiftEnterAndEnterDoNothingWhileCopying) {
    WizardRun run(1);
    run.install = [&](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
        ScriptedRun(context, sink, {0, 1});
        // Pressed in the middle of the run, between two batches of events. Neither Back nor Next
        // may take effect here.
        run.Key(Qt::Key_Return, Qt::ShiftModifier);
        run.Key(Qt::Key_Return);
        EXPECT_EQ(run.State(), Progress);
        ScriptedRun(context, sink, {setup::kEventRunDone});
    };
    RunToCopy(run);
    EXPECT_EQ(run.State(), Complete);
    // The same key works again once the copy is over. With a host detected, Back from the
    // completion page leads to the host list.
    run.Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(run.State(), ChooseHost);
}

TEST(Wizard, TheNotAdministratorPageOnlyEndsTheWizard) {
    // Neither elevated nor an administrator, which is the one combination that leads to the
    // not-administrator page.
    const StartChecks neither{[] { return false; }, [] { return false; }};
    {
        WizardRun run(1, neither);
        ASSERT_EQ(run.State(), NotAdmin);
        EXPECT_EQ(run.Title(), QStringLiteral("Not an Administrator"));
        EXPECT_EQ(run.Button("next")->text(), QStringLiteral("Quit"));
        EXPECT_EQ(run.Button("back")->text(), QStringLiteral("Quit"));
        EXPECT_FALSE(run.Button("back")->isEnabled());
        // Shift+Enter is the key for Back. As that button is disabled here, the key must do
        // nothing either.
        run.Key(Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(run.State(), NotAdmin);
        // Its link opens the support page.
        auto* link = run.PageControl<QLabel>(NotAdmin, ControlId::SupportLink);
        ASSERT_NE(link, nullptr);
        const QString text = link->text();
        // The 6 skips the characters href=" so that `start` is the first character of the address;
        // the next quote ends it.
        const int start = text.indexOf(QStringLiteral("href=\"")) + 6;
        const QString address = text.mid(start, text.indexOf('"', start) - start);
        // Sends the signal that the label would send on a click, so the test does not depend on
        // where the link is drawn.
        emit link->linkActivated(address);
        EXPECT_EQ(run.opened, std::vector<std::string>{address.toStdString()});
        run.Click("next");
        EXPECT_EQ(run.State(), End);
        EXPECT_TRUE(run.Lists().quitPosted);
    }
    WizardRun run(1, neither);
    // Asks the state controller directly, past the disabled button: by the table, Back from this
    // page leads to End.
    EXPECT_EQ(run.States().Back(run.Model()), End);
    // With rights the licence comes first, as on every system that elevates the installer.
    WizardRun admin(1, {[] { return false; }, [] { return true; }});
    EXPECT_EQ(admin.State(), Agreement);
}

TEST(Wizard, AltBListsOneLinePerFileAndAltUAsksBeforeUninstalling) {
    WizardRun run(1);
    run.Key(Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, QStringLiteral("Bill of Materials"));
    // One line per entry, each ending in a line break, the last one included.
    EXPECT_EQ(
        run.boxes[0].text,
        QStringLiteral("versioned version 5.0.0.703\nvcredist_x64.exe version 10.0.40219.1\n"));

    run.answers = {QMessageBox::No};
    run.Key(Qt::Key_U, Qt::AltModifier);
    // Counts the boxes since the start of the test: the bill of materials, then the question.
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[1].caption, QStringLiteral("Uninstall"));
    EXPECT_EQ(run.boxes[1].text, QStringLiteral("Are you sure you want to uninstall Emulsor 5?"));
    EXPECT_TRUE(run.uninstalled.empty());
    // Two answers, as a confirmed uninstall shows two boxes: the question and the notice of
    // completion. That brings the total from 2 to 4.
    run.answers = {QMessageBox::Yes, QMessageBox::Ok};
    run.Key(Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(run.uninstalled, std::vector<std::string>{"Emulsor 5"});
    ASSERT_EQ(run.boxes.size(), 4u);
    EXPECT_EQ(run.boxes[3].text, QStringLiteral("Uninstall has completed. "));
    // The uninstall leaves the wizard where it was; it does not end it or change the page.
    EXPECT_EQ(run.State(), Agreement);
}

TEST(Wizard, InJapaneseNoneOfTheKeyboardCommandsHasAKey) {
    // Must come before the WizardRun, whose window takes its texts and keys from the language.
    setup::ScopedEnvironment language("LANGUAGE", "ja_JP.UTF-8");
    WizardRun run(2);
    EXPECT_EQ(run.Title(), QStringLiteral("使用許諾契約"));
    // Without the tick, Next would be disabled and Enter would do nothing in any language, so the
    // check of the state below would prove nothing.
    Box(run, Agreement, ControlId::AgreeBox)->click();
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::AltModifier, Qt::Key_U), QKeyCombination(Qt::AltModifier, Qt::Key_B),
          QKeyCombination(Qt::AltModifier, Qt::Key_C), QKeyCombination(Qt::Key_Return),
          QKeyCombination(Qt::ShiftModifier, Qt::Key_Return)}) {
        run.Key(keys.key(), keys.keyboardModifiers());
    }
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_FALSE(run.Model().customInstallOffered);
    EXPECT_EQ(run.State(), Agreement);

    // Without the Enter command, Enter on the focused support link opens it.
    WizardRun notAdmin(0, {[] { return false; }, [] { return false; }});
    auto* link = notAdmin.PageControl<QLabel>(NotAdmin, ControlId::SupportLink);
    notAdmin.Window().Window()->activateWindow();
    // Key events go by focus, and focus needs an active window, so the test waits until the window
    // has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(notAdmin.Window().Window()));
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Tab);  // onto the link inside the text
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(notAdmin.opened, std::vector<std::string>{"https://www.velmora.com/support"});
}

// Makes the wizard's window the active one, so key presses reach its focused control.
void Activate(WizardRun& run) {
    run.Window().Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(run.Window().Window()));
}

// Enter has two meanings on the error page: it opens the link if the keyboard has marked it, and
// otherwise presses Quit.
TEST(Wizard, EnterOnALinkTheKeyboardMarkedOpensItAndOtherwiseGoesOn) {
    WizardRun run(1);
    run.install = [](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
        ScriptedRun(context, sink, {setup::kEventFailed, setup::kEventRunDone});
    };
    RunToCopy(run);
    ASSERT_EQ(run.State(), Error);
    Activate(run);
    auto* link = run.PageControl<QLabel>(Error, ControlId::SupportLink);
    ASSERT_EQ(QApplication::focusWidget(), link) << "the page's first control";
    QTest::keyClick(link, Qt::Key_Tab);  // onto the link inside the text
    // The marked link shows as a selection in the label, and this is how the test tells the two
    // cases apart.
    ASSERT_TRUE(link->hasSelectedText());
    run.Key(Qt::Key_Return);
    EXPECT_EQ(run.opened, std::vector<std::string>{"https://www.velmora.com/support"});
    EXPECT_EQ(run.State(), Error);
    // With no link marked, Enter is Quit.
    link->setSelection(0, 0);
    // The focus is given back for a reason other than Tab, so that arriving at the label does not
    // mark the link again.
    link->clearFocus();
    link->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(link->hasSelectedText());
    run.Key(Qt::Key_Return);
    EXPECT_EQ(run.State(), End);
    // Still the one address from before: this Enter ended the wizard and did not open the link a
    // second time.
    EXPECT_EQ(run.opened.size(), 1u);
}

// Uses the keyboard alone, so it fails as soon as a page opens with the focus in the wrong place.
TEST(Wizard, EachPageHandsTheFocusToItsFirstControlSoSpaceActsAtOnce) {
    WizardRun run(2);
    Activate(run);
    QAbstractButton* agree = Box(run, Agreement, ControlId::AgreeBox);
    EXPECT_EQ(QApplication::focusWidget(), agree);
    run.Key(Qt::Key_Space);
    EXPECT_TRUE(run.Model().AgreementAccepted());
    run.Key(Qt::Key_Return);
    ASSERT_EQ(run.State(), ChooseHost);
    EXPECT_EQ(QApplication::focusWidget(), HostList(run));
    ASSERT_EQ(run.Model().GetChosenHosts().size(), 2u);
    run.Key(Qt::Key_Space);  // unticks the first host
    ASSERT_EQ(run.Model().GetChosenHosts().size(), 1u);
    // Host B is left, so Space acted on the first row, where the list starts.
    EXPECT_EQ(run.Model().GetChosenHosts()[0]->DisplayName(), "Host B");
    run.Key(Qt::Key_Space);
    EXPECT_EQ(run.Model().GetChosenHosts().size(), 2u);
    run.Key(Qt::Key_Return);
    ASSERT_EQ(run.State(), ChooseShortcuts);
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    // Asks only that the focus is on a direct child of this page, without naming the control.
    EXPECT_EQ(first->parentWidget(), run.Window().Page(ChooseShortcuts)->GetWindow());
    // Back on the licence page: its box has the focus again.
    run.Key(Qt::Key_Return, Qt::ShiftModifier);
    // Two steps back: from the shortcuts to the host list, then to the licence.
    run.Key(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(run.State(), Agreement);
    EXPECT_EQ(QApplication::focusWidget(), agree);
}

TEST(Wizard, InJapaneseTheWindowsDrawInTheProportionalFace) {
    setup::ScopedEnvironment language("LANGUAGE", "ja_JP.UTF-8");
    // The interface font is set for the whole application, so it is saved here and restored after
    // the wizard is gone, or later tests would be drawn in it.
    const QFont saved = QApplication::font();
    UseInterfaceFont();
    {
        WizardRun run(1);
        auto* licence = run.PageControl<QTextBrowser>(Agreement, ControlId::LicenseText);
        // QFontInfo reports the font that was really found, not the one asked for. The test
        // therefore needs IPAPGothic installed on the machine.
        EXPECT_EQ(QFontInfo(licence->font()).family(), QStringLiteral("IPAPGothic"));
        EXPECT_EQ(QFontInfo(GetMessageFont()).family(), QStringLiteral("IPAPGothic"));
        EXPECT_FALSE(QFontInfo(GetMessageFont()).fixedPitch());
    }
    QApplication::setFont(saved);
}

TEST(SetupLock, ASecondSetupOnTheSameRootsIsToldAndAReleasedLockIsFree) {
    PrivateRoots roots;
    platform::FileLock first;
    ASSERT_TRUE(HoldSetupLock(first));
    {
        platform::FileLock second;
        // The second lock is refused even within one process, so the test needs no second
        // installer.
        EXPECT_FALSE(HoldSetupLock(second));
    }
    // Closing the lock is enough to free it; `first` still exists when `again` takes it.
    first.Close();
    platform::FileLock again;
    EXPECT_TRUE(HoldSetupLock(again));

    std::vector<std::string> boxes;
    // The services are shared by the whole process. They are put back below because the
    // replacement refers to `boxes`, which ends with this test.
    const WizardServices saved = Services();
    Services().messageBox = [&](QWidget*, const QString& caption, const QString& text,
                                QMessageBox::Icon, QMessageBox::StandardButtons) {
        boxes.push_back(caption.toStdString() + " | " + text.toStdString());
        return QMessageBox::Ok;
    };
    TellSetupAlreadyRunning();
    {
        setup::ScopedEnvironment language("LANGUAGE", "ja_JP.UTF-8");
        // The same call again, now in Japanese: the language is looked up at the time of the call,
        // not once at the start.
        TellSetupAlreadyRunning();
    }
    Services() = saved;
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Installation | Emulsor 5 Installer is already running. Please finish or "
                         "close that installation and try again.",
                         "インストール | Emulsor 5 インストーラーは既に実行中です。そのインストール"
                         "を完了するか閉じてから、もう一度お試しください。"}));
}

// Follows the waiting page through a full cycle: a host runs, stops, another starts and stops, and
// then the copy goes ahead.
TEST(Wizard, ARunningHostHoldsTheWizardUntilItEndsAndTheReadyTextShows) {
    WizardRun run(2);
    // Starts a program under the first host's executable name, which is what the wizard looks for.
    RunningProgram host(run.Roots().Root().Path(), run.Executable(0));
    ASSERT_TRUE(host.Started());
    run.AcceptLicence();
    run.Click("next");
    run.Click("next");
    ASSERT_EQ(run.State(), HostIsRunning);
    EXPECT_EQ(run.Title(), QStringLiteral("Installation"));
    auto* text = run.PageControl<QTextBrowser>(HostIsRunning, ControlId::HostRunningText);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Host A is running.")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Shut down Host A")));
    EXPECT_FALSE(run.Button("next")->isEnabled());
    // Sends the command directly, past the disabled button. The change itself must still be
    // refused while the host runs.
    run.Window().OnButtonCommand(ButtonId::Next);
    EXPECT_EQ(run.State(), HostIsRunning);

    // The page looks again at each of its ticks: the first one after the host has stopped shows
    // the ready text.
    struct TickCounter : QObject {
        int ticks = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            ticks += event->type() == QEvent::Timer ? 1 : 0;
            // False lets the event through, so the page still gets the ticks that are counted
            // here.
            return false;
        }
    } counter;
    // `counter` is declared after `run` and so is destroyed first; Qt drops an event filter when
    // its object goes.
    run.Window().Page(HostIsRunning)->GetWindow()->installEventFilter(&counter);
    host.Stop();
    // No events are handled between stopping the host and this line, so no tick can be missed in
    // between.
    const int ticksBefore = counter.ticks;
    ASSERT_TRUE(Within(run, 30000, [&] {
        return text->toPlainText().contains(
            QStringLiteral("Emulsor 5 Installer is ready to proceed."));
    }));
    // Exactly one more tick: the page noticed the change at its first look and did not need a
    // second one.
    EXPECT_EQ(counter.ticks, ticksBefore + 1);
    EXPECT_TRUE(run.Button("next")->isEnabled());

    // A host started again brings the running text back at the next tick.
    RunningProgram again(run.Roots().Root().Path(), run.Executable(1));
    // The text names the host that runs now, so it is rebuilt from the template and not just shown
    // again.
    ASSERT_TRUE(Within(run, 3000, [&] {
        return text->toPlainText().contains(QStringLiteral("Host B is running."));
    }));
    // Next had been enabled in the meantime; the change must be refused again now that a host is
    // running.
    run.Window().OnButtonCommand(ButtonId::Next);
    EXPECT_EQ(run.State(), HostIsRunning);
    again.Stop();
    ASSERT_TRUE(Within(run, 3000, [&] { return run.Button("next")->isEnabled(); }));
    // Set only now, because no copy can start before the last host has stopped.
    run.install = [](setup::InstallContext& context, setup::IInstallProgressEventSink& sink) {
        ScriptedRun(context, sink, {setup::kEventRunDone});
    };
    run.Click("next");
    EXPECT_EQ(run.State(), Complete);
}

}  // namespace
}  // namespace installer
