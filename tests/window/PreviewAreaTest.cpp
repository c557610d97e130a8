// The preview area of the window with a photograph on show: its zoom, Escape and Enter keys, the
// background menu and the Z key.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "WindowTestSupport.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "system/Preferences.h"
#include "tools/SampleFiles.h"

namespace {

// Drives a shown filter window with a generated photograph through key events and menu actions,
// then reads the scene's zoom and background colour back. The two key tests call ShowWithPhoto
// first, since shortcuts need an active window and a zoom needs a scene that is not empty; it
// leaves the view at fit. Zoom() is the value compared before and after a key. The menu test needs
// no photograph, but it makes a new window for each stored colour, because the stored background
// takes effect as a window opens.
class PreviewAreaTest : public WindowTest {
protected:
    // A shown, active window with one photograph, at fit.
    void ShowWithPhoto() {
        MakeWindow();
        // Larger than the view, so that fit is not 1:1.
        const QString path = dir_.filePath(QStringLiteral("large.jpg"));
        QString error;
        ASSERT_TRUE(WriteSampleImage(path, *MakeSampleScene(1800, 1200, 1, 0.02), QByteArray(),
                                     72.0, &error))
            << error.toStdString();
        OpenImages({path});
        window_->setGeometry(20, 20, 1200, 800);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // The scene must have an extent before ZoomFit, as an empty scene gives nothing to scale
        // to.
        ASSERT_TRUE(WaitFor([&] { return !window_->previewScene->sceneRect().isEmpty(); }));
        window_->previewView->ZoomFit();
    }
    double Zoom() const { return window_->previewScene->zoom; }
};

TEST_F(PreviewAreaTest, ZoomEscapeAndEnterKeys) {
    int saveAsked = 0;
    // The question is answered with an empty optional, so OK goes no further and the window stays
    // open for the second Enter and for Escape.
    SetSaveToFolderQuestionForTesting([&](QWidget*, const QList<int>&) {
        ++saveAsked;
        return std::optional<SaveToFolderOptions>();
    });
    ShowWithPhoto();
    const double fit = Zoom();
    // If fit were 1.0, the checks below could not tell Ctrl+0 from Ctrl+Alt+0.
    ASSERT_NE(fit, 1.0);

    // Fit and 1:1 work from any window of the program.
    QWidget other;
    // Starts at x = 1300, right of the window, which spans 20 to 1219, so the two do not overlap.
    other.setGeometry(1300, 20, 200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_DOUBLE_EQ(Zoom(), 1.0);
    EXPECT_TRUE(window_->oneToOneAction->isChecked());
    QTest::keyClick(&other, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Zoom(), fit);
    EXPECT_TRUE(window_->fitAction->isChecked());
    // The window's own zoom keys do nothing there.
    QTest::keyClick(&other, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Zoom(), fit);
    other.hide();

    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // Keys go to the OK button and not to the view, so the shortcuts have to work without the view
    // having the focus.
    QWidget* focus = window_->okButton;
    QTest::keyClick(focus, Qt::Key_Equal, Qt::ControlModifier);
    const double in = Zoom();
    EXPECT_GT(in, fit);
    // The platform's zoom keys (Ctrl and + or -).
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::ZoomIn)) {
        // Taken anew for each sequence: a platform may list several, and each must zoom further
        // from where the last one stopped.
        const double before = Zoom();
        QTest::keySequence(focus, keys);
        EXPECT_GT(Zoom(), before) << keys.toString().toStdString();
    }
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::ZoomOut)) {
        const double before = Zoom();
        QTest::keySequence(focus, keys);
        EXPECT_LT(Zoom(), before) << keys.toString().toStdString();
    }

    // Enter and Return are OK wherever the focus is in the window.
    QTest::keyClick(focus, Qt::Key_Return);
    QTest::keyClick(window_->previewView, Qt::Key_Enter);
    // One question from Return on the button and one from Enter on the preview.
    EXPECT_EQ(saveAsked, 2);
    EXPECT_TRUE(window_->isVisible());
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->IsCancelled());
}

// The colour is stored before the window is made, and the ticked entry is the one whose data
// equals it. #646464 is entry 3; #123456 is not in the list, so none of the five is ticked.
TEST_F(PreviewAreaTest, TheBackgroundMenuTicksTheScenesColourAndSetsTheChosenOne) {
    const QStringList colours = {"#ffffff", "#b4b4b4", "#8c8c8c", "#646464", "#000000"};
    const struct {
        const char* stored;  // the preview's background when the window opens
        int ticked;          // -1: none
    } cases[] = {{"#646464", 3}, {"#ffffff", 0}, {"#123456", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Preferences().SetPreviewBackground(QString::fromLatin1(c.stored));
        MakeWindow();
        QMenu* menu = window_->previewMenu;
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> entries = menu->actions();
        // Five colours, a separator and four zoom actions.
        ASSERT_EQ(entries.size(), 10);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(entries[i]->data().toString(), colours[i]) << i;
            EXPECT_TRUE(entries[i]->isCheckable());
            EXPECT_EQ(entries[i]->isChecked(), i == c.ticked) << i;
        }
        EXPECT_EQ(entries[1]->text(), QStringLiteral("Light Gray Background"));
        EXPECT_TRUE(entries[5]->isSeparator());
        EXPECT_EQ(entries[5]->text(), QStringLiteral("Zoom"));
        // Compares pointers: the menu holds the window's own actions, so a tick set by a shortcut
        // shows here too.
        EXPECT_EQ(entries.mid(6), QList<QAction*>({window_->fitAction, window_->oneToOneAction,
                                                   window_->zoomInAction, window_->zoomOutAction}));
        DropWindow();
    }

    MakeWindow();
    QMenu* menu = window_->previewMenu;
    menu->actions()[4]->trigger();
    EXPECT_EQ(window_->previewScene->SplitSettings(), QColor(0, 0, 0));
    EXPECT_TRUE(menu->actions()[4]->isChecked());
    // The colours exclude one another: choosing entry 4 must leave entry 3 without a tick.
    EXPECT_FALSE(menu->actions()[3]->isChecked());
    // A zoom entry leaves the background alone.
    window_->fitAction->trigger();
    EXPECT_EQ(window_->previewScene->SplitSettings(), QColor(0, 0, 0));
}

TEST_F(PreviewAreaTest, ZTakesThePreviewFromFitToTheChosenZoomAndBack) {
    ShowWithPhoto();
    const double fit = Zoom();
    QAction four(QStringLiteral("4:1"));
    four.setData(4.0);
    // Makes 4.0, taken from the action's data, the zoom that Z returns to after the view is back
    // at fit.
    window_->newZoomChosen(&four);
    window_->previewView->ZoomFit();
    // Set by hand, so that the state Z starts from does not depend on ZoomFit having set it.
    window_->fitActive = true;
    QTest::keyClick(window_->okButton, Qt::Key_Z);
    EXPECT_DOUBLE_EQ(Zoom(), 4.0);
    QTest::keyClick(window_->okButton, Qt::Key_Z);
    EXPECT_DOUBLE_EQ(Zoom(), fit);
}

}  // namespace
