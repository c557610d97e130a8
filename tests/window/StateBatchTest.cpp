// What survives a restart (geometry, the last used setting, a screen layout that changed), the
// switches between open images while renders run, and the last-used, neutral and saved settings.
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "WindowTestSupport.h"
#include "app/AppTestSupport.h"
#include "browser/SettingsScene.h"
#include "browser/SettingsWidget.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/PreviewView.h"
#include "system/Preferences.h"
#include "tools/JapaneseTranslation.h"
#include "tools/SampleFiles.h"
#include "window/WindowNeighbours.h"

namespace {

// Checks what a filter window keeps across a restart and across switches between images, from the
// bytes of the saved screen list up to real key presses. The restart tests store preferences or
// drop a window, then make another and read what it took up. The batch tests open files, switch or
// edit through the window and its strip, and compare the adapter, which holds a set for each
// image, with Current(), the set on show. A switch asked for during a render is retried until the
// busy flag falls, so those tests wait for the result.
TEST(ScreensValue, IsAQt48BigEndianStreamOfTheScreenRectangles) {
    const QByteArray bytes = EncodeScreens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    // A count of 4 bytes and four 4-byte edges for each screen: 36 bytes for two.
    ASSERT_EQ(bytes.size(), 4 + 2 * 16);
    // Count 2, then left, top, right, bottom (inclusive) of each, most significant byte first.
    EXPECT_EQ(bytes.left(8).toHex(), QByteArray("0000000200000000"));
    // Offset 12 skips the count and the first screen's left and top. The edges are inclusive, so a
    // width of 1920 from 0 is stored as 1919, or 0x77f.
    EXPECT_EQ(bytes.mid(12, 8).toHex(), QByteArray("0000077f00000437"));  // 1919, 1079
    QList<QRect> screens;
    ASSERT_TRUE(DecodeScreens(bytes, screens));
    EXPECT_EQ(screens, (QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}));
    // A value cut short: the missing screen is a null rectangle, which no screen contains.
    ASSERT_TRUE(DecodeScreens(bytes.left(20), screens));
    // Twenty bytes hold the count and the first rectangle. The list takes its length from the
    // count, which still says 2.
    ASSERT_EQ(screens.size(), 2);
    EXPECT_TRUE(screens.at(1).isNull());
    // Two bytes are too short for the count itself, which is a failure and not an empty list. The
    // length is passed because the literal consists of zero bytes.
    EXPECT_FALSE(DecodeScreens(QByteArray("\0\0", 2), screens));
}

// A saved screen fits when a current one contains it whole. 1280 x 1024 at the origin lies inside
// 1920 x 1080; a screen saved at x = 100 does not lie inside one that starts at 200, although that
// one is larger. One screen without a match is enough to refuse the geometry.
TEST(ScreensValue, TheSavedGeometryIsReusedOnlyWhileEverySavedScreenStillFits) {
    const QRect wide(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        QList<QRect> saved, current;
        bool fits;
    } cases[] = {
        {"same", {wide}, {wide}, true},
        {"grown", {QRect(0, 0, 1280, 1024)}, {wide}, true},
        {"two saved, one now", {wide, QRect(1920, 0, 1280, 1024)}, {wide}, false},
        {"moved", {QRect(100, 0, 1280, 1024)}, {QRect(200, 0, 1920, 1080)}, false},
        {"shrunk", {wide}, {QRect(0, 0, 1280, 1024)}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SavedScreensStillFit(c.saved, c.current), c.fits) << c.what;
    }
}

class StateTest : public WindowTest {};

TEST_F(StateTest, GeometryAndTheLastSettingSurviveARestart) {
    // A window that was last a normal window on this screen (without a window manager a
    // maximised window never becomes normal again).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        // A window that is never shown supplies the geometry, since the format of saveGeometry is
        // Qt's own. The block ends its life before the window under test is made.
        FilterWindow probe;
        probe.setGeometry(60, 70, 1100, 700);
        Preferences preferences;
        // The stored screens must match the present ones, or the new window would drop the
        // geometry and open maximised.
        preferences.SetScreens(EncodeScreens({screen}));
        preferences.SetGeometry(probe.saveGeometry());
    }
    FilterWindow* window = MakeWindow();
    ASSERT_FALSE(window->isMaximized());
    OpenImages(WriteImages(1, QStringLiteral("jpg")));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(1200, 720);
    // The window system may apply a resize later, and the geometry read below must be the final
    // one.
    ASSERT_TRUE(WaitFor([&] { return window->geometry().size() == QSize(1200, 720); }));
    window->OnUIParameterChanged(Key::CFfd, 42);
    window->AddStepToUndoStack();
    // Without this the window counts as cancelled, and closing it would leave the setting out of
    // the saved state.
    window->wasCancelled = 0;  // as after OK
    Preferences().SetUnsavedWarningEnabled(false);
    // Copied before DropWindow, after which the window pointer may no longer be used.
    const QRect saved = window->geometry();
    DropWindow();

    FilterWindow* again = MakeWindow();
    EXPECT_FALSE(again->isMaximized());
    // Only the size is compared, as a window manager may place the window elsewhere.
    EXPECT_EQ(again->geometry().size(), saved.size());
    EXPECT_EQ(Current().value(Key::CFfd).toInt(), 42);
    EXPECT_TRUE(Current().value(Key::SEmo).toBool());
}

TEST_F(StateTest, AStateSavedOnTwoScreensOpensMaximisedOnOne) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Preferences preferences;
    // The second rectangle is the real screen moved right by its own width, a neighbour that no
    // present screen contains.
    preferences.SetScreens(EncodeScreens({screen, screen.translated(screen.width(), 0)}));
    FilterWindow probe;
    probe.setGeometry(screen.width() + 100, 100, 1000, 650);  // on the screen that is gone
    preferences.SetGeometry(probe.saveGeometry());
    // The preferences object is still alive here, so its values are written out before the window
    // reads them.
    preferences.Sync();
    FilterWindow* window = MakeWindow();
    // Tests the one flag, as the state may carry others beside it.
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->minimumSize(), QSize(1000, 650));
}

// The cancelled flag is left as it is in a new window. No setting was stored before, so keeping
// the old one means that the entry is still empty, and 42 must not appear there.
TEST_F(StateTest, ACancelledWindowKeepsTheLastUsedSettingOfBefore) {
    FilterWindow* window = MakeWindow();
    window->OnUIParameterChanged(Key::CFfd, 42);
    Preferences().SetUnsavedWarningEnabled(false);
    DropWindow();  // cancelled: the state is saved without the setting
    EXPECT_TRUE(Preferences().LastUsed(QStringLiteral("Emulsor")).isEmpty());
}

class BatchTest : public WindowTest {};

TEST_F(BatchTest, ASwitchWhileRenderingWaitsAndLoadsOnce) {
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(3, QStringLiteral("jpg")));
    ASSERT_EQ(adapter_.CurrentFileIndex(), ids.at(0));
    // Opening the images loads one too, so the loads are counted from here.
    const int loads = window->imageLoads;
    // Set before the pick, so that the switch finds a render running and has to wait.
    Neighbours().thumbnails.busy = true;
    window->UpdateForNewImageSelected(ids.at(0), ids.at(1));
    // Each retry while the render runs asks it to stop again.
    Neighbours().thumbnails.abort = false;
    ASSERT_TRUE(WaitFor([&] { return Neighbours().thumbnails.abort; }));
    EXPECT_EQ(adapter_.CurrentFileIndex(), ids.at(0));
    // Low priority work stays stopped while the switch is pending and is released once the image
    // has loaded, as the last check shows.
    EXPECT_TRUE(window->lowPriorityAbort.aborted);
    Neighbours().thumbnails.busy = false;
    ASSERT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == ids.at(1); }));
    // A retry the load left queued comes to nothing.
    ASSERT_TRUE(RunQueuedTimers(1));
    // Counted only after the leftover retry has run, since a second load by it would otherwise
    // come too late to be seen.
    EXPECT_EQ(window->imageLoads - loads, 1);
    EXPECT_FALSE(window->lowPriorityAbort.aborted);
}

// The second pick replaces the target of the pending switch and does not queue behind it. Both
// name the first image as the old one, because nothing has loaded in between; a single load that
// ends on the third image shows that the second was skipped.
TEST_F(BatchTest, OfTwoQuickPicksOnlyTheSecondLoads) {
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(3, QStringLiteral("jpg")));
    const int loads = window->imageLoads;
    Neighbours().thumbnails.busy = true;
    window->UpdateForNewImageSelected(ids.at(0), ids.at(1));
    window->UpdateForNewImageSelected(ids.at(0), ids.at(2));
    Neighbours().thumbnails.abort = false;
    ASSERT_TRUE(WaitFor([&] { return Neighbours().thumbnails.abort; }));
    Neighbours().thumbnails.busy = false;
    ASSERT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == ids.at(2); }));
    ASSERT_TRUE(RunQueuedTimers(1));
    EXPECT_EQ(window->imageLoads - loads, 1);
    // The item already on show: nothing.
    window->UpdateForNewImageSelected(ids.at(2), ids.at(2));
    EXPECT_EQ(window->imageLoads - loads, 1);
}

TEST_F(BatchTest, EditsReachTheSelectedImagesAndEachKeepsItsOwnSettingAcrossSwitches) {
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(2, QStringLiteral("tif")));
    // Opened together: the first on show, all selected, each with a copy of the current set.
    ASSERT_EQ(adapter_.CurrentFileIndex(), ids.at(0));
    ASSERT_EQ(window->batchStrip->SelectedIndices().size(), 2);
    window->OnUIParameterChanged(Key::CFfd, 20);
    for (const int id : ids) {
        EXPECT_EQ(adapter_.FileParameters(id).value(Key::CFfd).toInt(), 20) << id;
        EXPECT_TRUE(adapter_.FileParameters(id).value(Key::FUsC).toBool()) << id;
    }
    // Narrows the selection to the image on show, so that the next edit no longer reaches the
    // other one.
    window->batchStrip->SelectCurrentOnly();
    window->OnUIParameterChanged(Key::CFfd, 70);
    EXPECT_EQ(adapter_.FileParameters(ids.at(1)).value(Key::CFfd).toInt(), 20);
    // Leaving the first image must not lose its 70, and the second must bring back the 20 from the
    // shared edit.
    window->UpdateForNewImageSelected(ids.at(0), ids.at(1));
    EXPECT_EQ(Current().value(Key::CFfd).toInt(), 20);
    window->UpdateForNewImageSelected(ids.at(1), ids.at(0));
    EXPECT_EQ(Current().value(Key::CFfd).toInt(), 70);
}

// The id of the strip's current item, and the ids of its selected items.
int StripCurrentId(const FilterWindow& window) {
    // An empty strip has no current item; -1 then matches no image.
    const QListWidgetItem* item = window.batchStrip->currentItem();
    return item != nullptr ? item->data(MultipleThumbnailsWidget::kIdRole).toInt() : -1;
}

TEST_F(BatchTest, AnUnreadableFileHandedOverWithAGoodOneKeepsTheImageOnShowAndTheStripOnIt) {
    // Made before the files are opened, so that the load error is recorded here instead of waiting
    // for an answer.
    ScopedRecordingPrompt prompt;
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(3, QStringLiteral("jpg")));
    // Puts the second image on show, so that a fall back to the first or a jump to the newest
    // would be noticed.
    window->batchStrip->SetCurrentIndex(1, QItemSelectionModel::ClearAndSelect, true, false, false);
    ASSERT_EQ(adapter_.CurrentFileIndex(), ids.at(1));
    window->OnUIParameterChanged(Key::CFfd, 30);
    // A later start hands over, long after the window switched on its own.
    window->lastAutoSwitch.invalidate();
    const QString unreadable = dir_.filePath(QStringLiteral("scan.tif"));
    QFile file(unreadable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("II*\0") + QByteArray(64, '\x7f'));
    // Closed now, so that the bytes are on disk before the window reads the file.
    file.close();
    // Written to a folder of its own, apart from the three images that are already open.
    const QString good = WriteImages(1, QStringLiteral("jpg"), dir_.filePath("later")).first();
    const QList<int> added = OpenImages({unreadable, good});
    ASSERT_EQ(added.size(), 1) << "the unreadable file left the list";

    ASSERT_EQ(prompt->entries.size(), 1);
    EXPECT_TRUE(prompt->entries.first().request.text.startsWith(QStringLiteral("Unable to load")));
    EXPECT_EQ(adapter_.CurrentFileIndex(), ids.at(1));
    EXPECT_EQ(StripCurrentId(*window), ids.at(1));
    EXPECT_EQ(window->batchStrip->SelectedIndices(), QList<int>{ids.at(1)});
    // The three from before and the good one.
    EXPECT_EQ(window->batchStrip->count(), 4);
    // The failed load must not have touched the set on show, which still has the edit from before
    // the handover.
    EXPECT_EQ(Current().value(Key::CFfd).toInt(), 30);
    // An edit changes the image on show, and no other.
    window->OnUIParameterChanged(Key::CFfd, 55);
    EXPECT_EQ(adapter_.FileParameters(ids.at(1)).value(Key::CFfd).toInt(), 55);
    EXPECT_NE(adapter_.FileParameters(added.first()).value(Key::CFfd).toInt(), 55);
    EXPECT_NE(adapter_.FileParameters(ids.at(0)).value(Key::CFfd).toInt(), 55);
}

// Removal prefers the image before the removed one: without the third of four, the second is
// shown. The first image has none before it, so the next one moves up.
TEST_F(BatchTest, RemovingTheImageOnShowShowsItsNeighbour) {
    FilterWindow* window = MakeWindow();
    const QList<int> ids = OpenImages(WriteImages(4, QStringLiteral("jpg")));
    MultipleThumbnailsWidget* strip = window->batchStrip;
    strip->SetCurrentIndex(2, QItemSelectionModel::ClearAndSelect, true, false, false);
    ASSERT_EQ(adapter_.CurrentFileIndex(), ids.at(2));
    window->removeSelected();
    EXPECT_EQ(adapter_.FileIds(), (QList<int>{ids.at(0), ids.at(1), ids.at(3)}));
    EXPECT_EQ(adapter_.CurrentFileIndex(), ids.at(1));
    EXPECT_EQ(StripCurrentId(*window), ids.at(1));
    // The selection has to follow as well, because edits go to the selected images.
    EXPECT_EQ(strip->SelectedIndices(), QList<int>{ids.at(1)});
    // The first image removed: the one after it takes its place.
    strip->SetCurrentIndex(0, QItemSelectionModel::ClearAndSelect, true, false, false);
    ASSERT_EQ(adapter_.CurrentFileIndex(), ids.at(0));
    window->removeSelected();
    EXPECT_EQ(adapter_.CurrentFileIndex(), ids.at(1));
    EXPECT_EQ(StripCurrentId(*window), ids.at(1));
}

TEST_F(BatchTest, OneToOneAfterASwitchShowsTheMiddleOfTheImageAsTheFirstOneToOneDoes) {
    FilterWindow* window = MakeWindow();
    const QString large = dir_.filePath(QStringLiteral("large.jpg"));
    // Both larger than the view at 1:1.
    const QString smaller = dir_.filePath(QStringLiteral("smaller.jpg"));
    QString error;
    ASSERT_TRUE(
        WriteSampleImage(large, *MakeSampleScene(2400, 1600, 1), QByteArray(), 72.0, &error));
    ASSERT_TRUE(
        WriteSampleImage(smaller, *MakeSampleScene(1400, 1000, 1), QByteArray(), 72.0, &error));
    const QList<int> ids = OpenImages({large, smaller});
    window->setGeometry(20, 20, 1300, 860);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    PreviewView* view = window->previewView;
    // Pending events are handled first, so that scroll bars and layout are settled before the
    // centre of the viewport is mapped into the scene.
    const auto middle = [view] {
        QCoreApplication::processEvents();
        return view->mapToScene(view->viewport()->rect().center());
    };
    view->ZoomOneToOne();
    // Centred, up to the scroll bars that 1:1 brings.
    const double slack = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    const QPointF first = middle();
    // Half of 2400 and, below, half of 1600.
    EXPECT_NEAR(first.x(), 1200, slack);
    EXPECT_NEAR(first.y(), 800, slack);
    // Goes to the smaller image and back, so the loop ends on the one measured first. Each switch
    // starts from fit, the state in which the view has no scroll position to carry over.
    for (const int id : {ids.at(1), ids.at(0)}) {
        view->ZoomFit();
        window->UpdateForNewImageSelected(adapter_.CurrentFileIndex(), id);
        ASSERT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == id; }));
        view->ZoomOneToOne();
        // Called only for the events it handles; the point is not used.
        middle();
    }
    // Makes sure that the large image is back, since the centre of the smaller one would be 700,
    // 500.
    ASSERT_EQ(window->previewScene->sceneRect(), QRectF(0, 0, 2400, 1600));
    const QPointF again = middle();
    EXPECT_NEAR(again.x(), first.x(), slack);
    EXPECT_NEAR(again.y(), first.y(), slack);
}

TEST_F(BatchTest, TheLastUsedSettingRestoresItsValuesModifiedFlagAndOneUndoStep) {
    // A catalogued setting, changed by the user before the window closed.
    ASSERT_FALSE(
        WriteFactorySetting(TestDataFolder(), QStringLiteral("Warm"), QStringLiteral("Amber"), 35)
            .isEmpty());
    // The setting was only written to disk; the rescan brings it into the catalogue, where the
    // window can find it by category and name.
    RescanCatalogue();
    ParameterSet set;
    // Fills in the defaults first, so that the stored text is a complete set and the lines below
    // replace single values.
    context_->GetFilter()->FillDefaultParameters(set);
    set.insert(Key::SEca, QStringLiteral("Warm"));
    set.insert(Key::SEna, QStringLiteral("Amber"));
    set.insert(Key::SElc, QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Warm")}});
    set.insert(Key::SEls, QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Amber")}});
    set.insert(Key::SEus, false);
    set.insert(Key::SEmo, true);
    set.insert(Key::CFfd, 61);
    QString text;
    ASSERT_TRUE(SettingToXmlString(set, text));
    // Has to be stored before MakeWindow, because the window takes up the last used setting as it
    // starts.
    Preferences().SetLastUsed(QStringLiteral("Emulsor"), text);

    FilterWindow* window = MakeWindow();
    EXPECT_EQ(Current().value(Key::CFfd).toInt(), 61);
    EXPECT_TRUE(Current().value(Key::SEmo).toBool());
    EXPECT_EQ(Current().value(Key::SEna).toString(), QStringLiteral("Amber"));
    // The restored state is the only step, so Undo cannot go back to anything before it.
    EXPECT_EQ(window->undoHistory.size(), 1);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" (modified)")));
}

TEST_F(BatchTest, NoLastUsedSettingLoadsTheNeutralOneWithOneUndoStep) {
    // Left in the current set on purpose: the 0 below then shows that the neutral setting was
    // really loaded over it.
    Current().insert(Key::CFfd, 80);
    FilterWindow* window = MakeWindow();
    EXPECT_EQ(Current().value(Key::SEna).toString(), QStringLiteral("Neutral"));
    EXPECT_EQ(Current().value(Key::CFfd).toInt(), 0);
    EXPECT_FALSE(Current().value(Key::SEmo).toBool());
    EXPECT_EQ(window->undoHistory.size(), 1);
}

// Sends input through the X server, as a keyboard or mouse would, and blocks until the tool has
// ended. It is true only for exit code 0; a tool that is not installed gives a negative value and
// so false.
bool XDo(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

TEST_F(BatchTest, UnderAJapaneseInterfaceTheStartF5AndTheHomeButtonLoadTheNeutralSetting) {
    // Comes before the window, whose texts are translated as they are made, and lasts until the
    // end of the test.
    ScopedJapanese japanese;
    ASSERT_TRUE(japanese.Loaded());
    FilterWindow* window = MakeWindow();
    SettingsScene* scene = window->settingsWidget->Scene();
    EXPECT_EQ(Current().value(Key::SEna).toString(), QStringLiteral("Neutral"));
    EXPECT_FALSE(scene->SelectedKey().isEmpty());
    // The category and the name stay untranslated in the title, although the interface is
    // Japanese.
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" | Neutral | Neutral")))
        << window->windowTitle().toStdString();

    window->show();
    window->activateWindow();
    // The key press below names no window and goes to whichever has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->OnUIParameterChanged(Key::CFfd, 40);
    // The edit clears the selection, so a selected key later on shows that the neutral setting was
    // selected again.
    ASSERT_TRUE(scene->SelectedKey().isEmpty());
    ASSERT_TRUE(XDo({QStringLiteral("key"), QStringLiteral("F5")}));
    // The key arrives by way of the X server after the tool has ended, so the result is waited
    // for.
    EXPECT_TRUE(WaitFor([&] { return Current().value(Key::CFfd).toInt() == 0; }, 3000));
    EXPECT_FALSE(scene->SelectedKey().isEmpty());

    window->OnUIParameterChanged(Key::CFfd, 40);
    QToolButton* home = nullptr;
    // The button is found by its tooltip, which is in Japanese here, so the text is translated in
    // the same context before comparing.
    const QString homeTip =
        QCoreApplication::translate("SettingsWidget", "Reset controls to their default values");
    for (QToolButton* button : window->settingsWidget->findChildren<QToolButton*>()) {
        if (button->toolTip() == homeTip && button->isVisible()) {
            home = button;
        }
    }
    ASSERT_NE(home, nullptr);
    // The tool moves the pointer in screen coordinates and not in those of the button.
    const QPoint at = home->mapToGlobal(home->rect().center());
    ASSERT_TRUE(XDo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(WaitFor([&] { return Current().value(Key::CFfd).toInt() == 0; }, 3000));
    EXPECT_FALSE(scene->SelectedKey().isEmpty());
}

// A catalogue whose save dialog the user may cancel.
class ScriptedCatalogue : public CatalogueOfSettings {
public:
    // Only calls with recent false are counted and answer with the scripted result. Calls with
    // recent true report that nothing was written and leave the count alone.
    bool SaveCurrent(bool recent) override {
        if (!recent) {
            ++saves;
        }
        return recent ? false : written;
    }
    bool written = false;
    int saves = 0;
};

TEST_F(BatchTest, SaveClearsModifiedOnlyWhenAFileWasWritten) {
    ScriptedCatalogue catalogue;
    // Linked before the window is made, so that its saves go to the scripted catalogue.
    Neighbours().catalogue = &catalogue;
    FilterWindow* window = MakeWindow();
    window->OnUIParameterChanged(Key::CFfd, 12);
    window->Save();  // cancelled
    // The count proves that the save was attempted, so the flag stayed on because of the answer
    // and not because nobody asked.
    EXPECT_EQ(catalogue.saves, 1);
    EXPECT_TRUE(Current().value(Key::SEmo).toBool());
    catalogue.written = true;
    window->Save();
    // The same call with a file written clears the flag, and the title loses its suffix along with
    // it.
    EXPECT_FALSE(Current().value(Key::SEmo).toBool());
    EXPECT_FALSE(window->windowTitle().endsWith(QStringLiteral(" (modified)")));
}

}  // namespace
