// The path of an edit into the current set and the image's own set, the usage counts it makes,
// pushed values that come back, and the undo history.
#include <QSignalSpy>

#include "WindowTestSupport.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "system/UsageValues.h"
#include "window/WindowNeighbours.h"

namespace {

// A browser that records what the window asks of it.
class RecordingBrowser : public SettingsBrowserLink {
public:
    // Joins the arguments into one string to compare, with "/user" at the end only when the flag
    // is set. "Neutral/Neutral" is therefore a setting selected with user false.
    void SelectSetting(const QString& category, const QString& name, bool user) override {
        selected.append(category + QLatin1Char('/') + name + (user ? "/user" : ""));
    }
    // A count and not a flag, so that a second, unwanted clearing shows as 2.
    void ClearSelection() override { ++cleared; }
    void SelectNext() override {}
    void SelectPrevious() override {}
    void UpdateThumbnailSize() override {}
    void ShowAll() override {}
    void ExpandSelectedCategory() override {}

    QStringList selected;
    int cleared = 0;
};

class RoutingTest : public WindowTest {
protected:
    // The order matters: the recorder is linked before the window exists, and the counters are
    // emptied only after the image is open, so that nothing done while opening is counted in a
    // test.
    void SetUp() override {
        WindowTest::SetUp();
        Neighbours().browser = &browser_;
        // The history of this window starts empty, so the undo tests record the starting state
        // themselves with a first AddStepToUndoStack.
        window_ = std::make_unique<FilterWindow>(nullptr, Qt::Window);
        ids_ = OpenImages(WriteImages(1, QStringLiteral("jpg")));
        window_->UpdateForNewImageSelected(-1, ids_.first());
        UsageCounters().clear();
        // Arms the count for the first edit of a test; a recorded step arms it again.
        CountNextModification() = true;
    }

    // A counter that was never raised is absent and reads as 0.
    int Counter(const QString& name) { return UsageCounters().value(name); }
    QString DensityCounter() {
        // Builds the counter's name from the registry's name for the key, so the test does not
        // spell it out.
        return QStringLiteral("ParamModified:") + ParameterRegistry::Instance().NameOf(Key::CFfd);
    }
    // With step false the edit stays open, and the edits after it belong to the same undo step
    // until one is recorded.
    void Edit(int value, bool step = true) {
        window_->OnUIParameterChanged(Key::CFfd, value);
        if (step) {
            window_->AddStepToUndoStack();
        }
    }
    int Density() { return Current().value(Key::CFfd).toInt(); }

    RecordingBrowser browser_;
    QList<int> ids_;
};

TEST_F(RoutingTest, AnEditReachesTheCurrentSetAndTheImageAndMarksTheSettingModified) {
    // Starts from an unmodified setting, so that the true below can only come from the edit.
    Current().insert(Key::SEmo, false);
    window_->OnUIParameterChanged(Key::CFfd, 30);
    EXPECT_EQ(Density(), 30);
    EXPECT_EQ(adapter_.FileParameters(ids_.first()).value(Key::CFfd).toInt(), 30);
    EXPECT_TRUE(Current().value(Key::SEmo).toBool());
    EXPECT_TRUE(window_->windowTitle().endsWith(QStringLiteral(" (modified)")));
    EXPECT_EQ(Counter(QStringLiteral("ParamModified")), 1);
    EXPECT_EQ(browser_.cleared, 1);
    // Already modified: neither counted again nor the selection cleared again.
    window_->OnUIParameterChanged(Key::CFfd, 31);
    EXPECT_EQ(Counter(QStringLiteral("ParamModified")), 1);
    EXPECT_EQ(browser_.cleared, 1);
}

// The edits to 10 and 11 share a step and count once. Recording it arms the count again, 12 raises
// it to 2, and 13 adds nothing because its step is recorded only after the edit.
TEST_F(RoutingTest, TheKeysModificationIsCountedOncePerRecordedStep) {
    Edit(10, false);
    Edit(11, false);
    EXPECT_EQ(Counter(DensityCounter()), 1);
    window_->AddStepToUndoStack();
    Edit(12, false);
    Edit(13);
    EXPECT_EQ(Counter(DensityCounter()), 2);
}

TEST_F(RoutingTest, PushedValuesThatComeBackChangeNothing) {
    Current().insert(Key::CFfd, 20);
    Current().insert(Key::SEmo, false);
    // Gives the image the same 20, so both sets can be checked for a value that slipped through.
    adapter_.SetFileParameters(ids_.first(), Current());
    // A control that answers every pushed value as if the user had set it, one off.
    QObject::connect(window_.get(), &FilterWindow::CurrentParametersChanged,
                     [this](int key, const QVariant& value) {
                         if (key == Key::CFfd) {
                             // One off makes an accepted answer visible: 20 is pushed and 21 comes
                             // back, so a window that took it for an edit would end at 21,
                             // modified and counted.
                             window_->OnUIParameterChanged(key, value.toInt() + 1);
                         }
                     });
    window_->CopyCurrentParametersToControls();
    EXPECT_EQ(Density(), 20);
    EXPECT_EQ(adapter_.FileParameters(ids_.first()).value(Key::CFfd).toInt(), 20);
    EXPECT_FALSE(Current().value(Key::SEmo).toBool());
    EXPECT_EQ(Counter(QStringLiteral("ParamModified")), 0);
    EXPECT_EQ(Counter(DensityCounter()), 0);
}

TEST_F(RoutingTest, UndoAndRedoWalkTheRecordedSteps) {
    window_->AddStepToUndoStack();  // the starting state
    ASSERT_EQ(window_->undoHistory.size(), 1);
    QSignalSpy undone(window_.get(), &FilterWindow::UndoOccured);
    QSignalSpy redone(window_.get(), &FilterWindow::RedoOccured);
    // With one entry the cursor is at 0 and at the end at once, so neither direction has a step
    // and no signal is sent.
    window_->Undo();  // nothing older: a beep, nothing changes
    window_->Redo();
    EXPECT_EQ(undone.count(), 0);
    EXPECT_EQ(redone.count(), 0);
    EXPECT_EQ(window_->undoCursor, 0);

    Edit(10);
    Edit(20);
    // The history is start, 10, 20 with the cursor on 20; Undo moves the cursor to 10 and keeps 20
    // for Redo.
    window_->Undo();
    EXPECT_EQ(Density(), 10);
    EXPECT_EQ(undone.count(), 1);
    EXPECT_TRUE(Current().value(Key::SEmo).toBool());  // the step was a modified setting
    window_->Redo();
    EXPECT_EQ(Density(), 20);
    EXPECT_EQ(redone.count(), 1);
    window_->Undo();
    window_->Undo();
    // Two undos from 20 pass 10 and reach the start, where the modified flag is off again and the
    // browser is told to select the setting.
    EXPECT_EQ(Density(), 0);
    EXPECT_FALSE(Current().value(Key::SEmo).toBool());
    ASSERT_FALSE(browser_.selected.isEmpty());
    EXPECT_EQ(browser_.selected.last(), QStringLiteral("Neutral/Neutral"));
}

// Recording compares the current set with the step at the cursor. Equal sets add nothing and leave
// the later steps; a different set cuts off the later steps and is appended.
TEST_F(RoutingTest, AnEditBackToTheStepOnShowKeepsTheRedoTailAndAnotherDropsIt) {
    window_->AddStepToUndoStack();
    Edit(10);
    Edit(20);
    window_->Undo();  // on show: 10
    Edit(10);         // the same values again
    EXPECT_EQ(window_->undoHistory.size(), 3);
    window_->Redo();
    EXPECT_EQ(Density(), 20);

    window_->Undo();
    Edit(15);  // a different edit: the step with 20 goes
    // Start, 10, 20 becomes start, 10, 15. The size is 3 before and after, so only the last
    // entry's value shows that 20 was replaced.
    EXPECT_EQ(window_->undoHistory.size(), 3);
    EXPECT_EQ(window_->undoHistory.last().value(Key::CFfd).toInt(), 15);
    // 15 is the newest step, so this Redo has nowhere to go.
    window_->Redo();
    EXPECT_EQ(Density(), 15);
    window_->Undo();
    EXPECT_EQ(Density(), 10);
}

TEST_F(RoutingTest, RepeatedUndoStepsWithoutAnEditRecordOnce) {
    window_->AddStepToUndoStack();
    Edit(10);
    window_->AddStepToUndoStack();
    window_->AddStepToUndoStack();
    // The start and 10; the two extra calls find the set unchanged.
    EXPECT_EQ(window_->undoHistory.size(), 2);
}

TEST_F(RoutingTest, UndoAppliesTheWindowsHistoryToTheImageNowOnShow) {
    const QList<int> more = OpenImages(WriteImages(1, QStringLiteral("tif"), dir_.path() + "/b"));
    window_->UpdateForNewImageSelected(ids_.first(), ids_.first());
    window_->AddStepToUndoStack();
    Edit(10);
    // The history belongs to the window and not to an image, so it comes along to the second
    // image.
    window_->UpdateForNewImageSelected(ids_.first(), more.first());
    ASSERT_EQ(adapter_.CurrentFileIndex(), more.first());
    window_->Undo();
    EXPECT_EQ(Density(), 0);
    // Undo moves the cursor without removing a step, and the switch recorded none.
    EXPECT_EQ(window_->undoHistory.size(), 2);
}

}  // namespace
