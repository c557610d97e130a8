// The tool bar: its items and help menu, the preview tools, the compare key and button, the
// stored split mode and the hidden matte box.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "WindowTestSupport.h"
#include "preview/Preview.h"
#include "system/Preferences.h"
#include "window/CustomButton.h"

namespace {

// These tests build a window, look at its tool bar and buttons as a user would see them, and drive
// them by clicks, key events and direct index changes. Most start with MakeWindow, and whatever
// must be in place when the window is built, such as a stored preference, the host kind or open
// files, is set before that call. Two tests check storage: one drops the window and makes another,
// the other reads back the preference. Bar and Items look the widgets up afresh on each call, so
// they follow the current window_.
class ToolBarTest : public WindowTest {
protected:
    // The search has two steps, the named row and then a QToolBar below it, and gives null if
    // either is missing. Items uses the result unchecked, so assert that it isn't null first.
    QToolBar* Bar() {
        auto* row = window_->findChild<QWidget*>(QStringLiteral("mainToolBar"));
        return row != nullptr ? row->findChild<QToolBar*>() : nullptr;
    }
    // The bar's widgets, left to right (separators as null).
    QList<QWidget*> Items() {
        QList<QWidget*> items;
        for (QAction* action : Bar()->actions()) {
            // Separators keep their place as null, so an index in this list equals the action's
            // position in the bar.
            items.append(action->isSeparator() ? nullptr : Bar()->widgetForAction(action));
        }
        return items;
    }
};

TEST_F(ToolBarTest, HoldsTheToolsSplitModeBeforeNewsAndHelpInOrder) {
    MakeWindow();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->iconSize(), QSize(24, 24));
    // Taken once, as the positions below all refer to this one list. The size is asserted, not
    // just expected, because a shorter list would make the indexing run past its end.
    const QList<QWidget*> items = Items();
    // hand, zoom, |, split, spacer, Before, |, sharing (the generic window has it), news, help
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[0], window_->handButton);
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("LeftTabTool"));
    EXPECT_EQ(items[1], window_->zoomToolButton);
    // Without an in-preview tool the zoom tool is the right-hand one.
    EXPECT_EQ(items[1]->objectName(), QStringLiteral("RightTabTool"));
    EXPECT_EQ(window_->inPreviewToolButton, nullptr);
    EXPECT_EQ(items[2], nullptr);
    EXPECT_EQ(items[3], window_->splitModeBox);
    EXPECT_EQ(window_->splitModeBox->count(), 5);
    EXPECT_EQ(items[5], window_->compareButton);
    EXPECT_EQ(items[5]->objectName(), QStringLiteral("OriginalButton"));
    EXPECT_EQ(items[6], nullptr);
    EXPECT_EQ(items[8], window_->newsButton);
    EXPECT_NE(qobject_cast<NotifierButton*>(window_->newsButton), nullptr);
    EXPECT_EQ(items[9]->objectName(), QStringLiteral("toolbarHelpButton"));
    // Every drawn icon the bar names is in the resources.
    for (QWidget* item : {items[0], items[1], items[7], items[8], items[9]}) {
        // The cast is unchecked, so the list above may hold tool button positions only: 2 and 6
        // are null separators and 3 is the combo box.
        EXPECT_FALSE(static_cast<QToolButton*>(item)->icon().isNull())
            << item->objectName().toStdString();
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(window_->splitModeBox->itemIcon(i).isNull()) << i;
    }
    // Tools and the split box never take the keyboard focus from the pane.
    EXPECT_EQ(window_->handButton->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window_->splitModeBox->focusPolicy(), Qt::NoFocus);
}

TEST_F(ToolBarTest, TheHelpMenuHasOneSeparatorBetweenHelpAndPreferences) {
    MakeWindow();
    auto* help = window_->findChild<QToolButton*>(QStringLiteral("toolbarHelpButton"));
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->menu(), nullptr);
    EXPECT_EQ(help->popupMode(), QToolButton::InstantPopup);
    const QList<QAction*> entries = help->menu()->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Online Help..."));
    EXPECT_EQ(entries[0]->shortcut(), QKeySequence(QKeySequence::HelpContents));
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Preferences..."));
    EXPECT_EQ(entries[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    // Only the start of the text is compared, so what follows "About " can change without breaking
    // the test.
    EXPECT_TRUE(entries[3]->text().startsWith(QStringLiteral("About ")));
    EXPECT_TRUE(entries[3]->shortcut().isEmpty());
}

TEST_F(ToolBarTest, ToolButtonsSelectOneToolAtATime) {
    MakeWindow();
    EXPECT_TRUE(window_->handButton->isChecked());
    window_->zoomToolButton->click();
    // The mode number and the checked states are tested together: zoom is 2 and hand is 0, and
    // choosing one has to uncheck the other.
    EXPECT_EQ(window_->previewToolMode, 2);
    EXPECT_TRUE(window_->zoomToolButton->isChecked());
    EXPECT_FALSE(window_->handButton->isChecked());
    window_->handButton->click();
    EXPECT_EQ(window_->previewToolMode, 0);
    EXPECT_TRUE(window_->handButton->isChecked());
    EXPECT_FALSE(window_->zoomToolButton->isChecked());
}

TEST_F(ToolBarTest, SpaceAndTheBeforeButtonShowTheOriginalUntilReleased) {
    MakeWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    Preview* scene = window_->previewScene;
    ASSERT_NE(scene, nullptr);
    QWidget* view = reinterpret_cast<QWidget*>(window_->previewView);
    view->setFocus();
    // keyPress sends the press without a release, so the held state can be tested before
    // keyRelease ends it.
    QTest::keyPress(view, Qt::Key_Space);
    EXPECT_TRUE(scene->isShowOriginal());
    // Held keys repeat: the original stays on show.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(view, &repeat);
    EXPECT_TRUE(scene->isShowOriginal());
    QTest::keyRelease(view, Qt::Key_Space);
    EXPECT_FALSE(scene->isShowOriginal());

    QTest::mousePress(window_->compareButton, Qt::LeftButton);
    EXPECT_TRUE(scene->isShowOriginal());
    QTest::mouseRelease(window_->compareButton, Qt::LeftButton);
    EXPECT_FALSE(scene->isShowOriginal());
}

TEST_F(ToolBarTest, TheSplitModeSurvivesARestart) {
    MakeWindow();
    window_->splitModeBox->setCurrentIndex(3);
    // The first window has to be gone before the next is made, so that index 3 can only come from
    // what was kept outside it.
    DropWindow();
    MakeWindow();
    EXPECT_EQ(window_->splitModeBox->currentIndex(), 3);
    // The preview shows the restored split too.
    EXPECT_EQ(window_->previewScene->splitMode, SPLITMODE(3));
}

TEST_F(ToolBarTest, TheHiddenMatteBoxRelaysTheStoredMatte) {
    // Written before the window exists, so index 2 in the box shows that a new window picks up the
    // stored value.
    Preferences().SetPreviewMatte(2);
    MakeWindow();
    ASSERT_NE(window_->matteBox, nullptr);
    EXPECT_FALSE(window_->matteBox->isVisible());
    EXPECT_EQ(window_->matteBox->currentIndex(), 2);
    EXPECT_EQ(window_->matteBox->itemText(0), QStringLiteral("Grid"));
    // A matte chosen in the preferences reaches the preview as a rerun once the dialog closes.
    window_->step1Done = window_->step2Done = true;
    Preferences().SetPreviewMatte(3);
    // step1Done was set to true above, so finding it false afterwards shows that this call led to
    // the reset. The box moving from 2 to 3 shows that the new preference was read again.
    window_->ShowPreferences();
    EXPECT_EQ(window_->matteBox->currentIndex(), 3);
    EXPECT_FALSE(window_->step1Done);
    // This is the other direction: changing the box writes the preference, which a new Preferences
    // object then reads back as 1.
    window_->matteBox->setCurrentIndex(1);
    EXPECT_EQ(Preferences().PreviewMatte(), 1);
}

TEST_F(ToolBarTest, OkAndCancelTextsFollowTheHostKindAndTheFileCount) {
    const QString lost = QStringLiteral(
        "Cancels the filter and closes the preview window.  All previous work will be lost.");
    // Each row gives the host kind and the number of open files, then the texts expected for them.
    // Kind 2 appears with 1 and 3 files because its OK tip changes for a batch, while kind 1 keeps
    // its texts with 0 or 2.
    const struct {
        int kind;
        int files;
        const char* ok;
        const char* okTip;
        const char* cancel;
        bool cancelTipIsLong;
    } cases[] = {
        {1, 0, "Save", "Save changes", "Exit", true},
        {1, 2, "Save", "Save changes", "Exit", true},
        {2, 1, "Apply", "Apply the filter with the current setting", "Exit", true},
        {2, 3, "Apply",
         "Finish the batch session. The current setting will be applied to any unmodified "
         "images in the batch list.",
         "Exit", true},
        {3, 1, "Apply", "Applies the filter with the current setting", "Cancel", false},
    };
    for (const auto& c : cases) {
        // Adds the kind and file count to any failure inside the loop, as all rows share the same
        // checks.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", files " << c.files);
        adapter_.SetHostKind(c.kind);
        if (c.files > 0) {
            OpenImages(WriteImages(c.files, QStringLiteral("jpg")));
        }
        MakeWindow();
        EXPECT_EQ(window_->okButton->text(), QString::fromLatin1(c.ok));
        EXPECT_EQ(window_->okButton->toolTip(), QString::fromLatin1(c.okTip));
        EXPECT_EQ(window_->cancelButton->text(), QString::fromLatin1(c.cancel));
        EXPECT_EQ(window_->cancelButton->toolTip(),
                  c.cancelTipIsLong
                      ? lost
                      : QStringLiteral("Cancels the filter and closes the preview window"));
        // Standalone OK saves something only when a file is open.
        EXPECT_EQ(window_->okButton->isEnabled(), c.kind != 1 || c.files > 0);
        DropWindow();
        // The adapter is shared by all rows, so its files are removed here. Otherwise the 2 files
        // of the second row would still be open in the third, which would then have 3 instead of
        // 1.
        adapter_.RemoveFiles(adapter_.FileIds());
    }
}

}  // namespace
