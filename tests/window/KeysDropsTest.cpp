// The application-wide keys and wheel rule, Enter, tool tips, dropped files and folders, and the
// news button.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <utility>

#include "WindowTestSupport.h"
#include "model/ParameterKeys.h"
#include "system/Preferences.h"
#include "window/CustomButton.h"
#include "window/WindowNeighbours.h"

namespace {

class KeysTest : public WindowTest {};

TEST_F(KeysTest, SpaceComparesInTheWindowAndIsTypedOrPressedEverywhereElse) {
    MakeWindow();
    // A top-level widget of its own, not a child of the window under test, so its focus widgets
    // belong to a different window.
    QWidget dialog;
    auto* field = new QLineEdit(&dialog);
    auto* other = new QCheckBox(QStringLiteral("x"), &dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    field->setFocus();
    // The counter is compared with this starting value, so the checks do not depend on keys
    // consumed earlier.
    const int consumed = window_->consumedKeyPresses;
    QTest::keyClicks(field, QStringLiteral("a b"));
    EXPECT_EQ(field->text(), QStringLiteral("a b"));
    // A check box of another window takes its own Space.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_TRUE(other->isChecked());
    EXPECT_EQ(window_->consumedKeyPresses, consumed);
    // Outside a text field of the window itself Space is the compare key.
    auto* check = new QCheckBox(QStringLiteral("x"), window_.get());
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    // The key is consumed before the box can react, so it stays unchecked, and one key click
    // raises the counter by exactly one.
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(window_->consumedKeyPresses, consumed + 1);
}

TEST_F(KeysTest, SingleKeysWithModifiersAreLeftAlone) {
    MakeWindow();
    QWidget* button = window_->okButton;
    const int consumed = window_->consumedKeyPresses;
    // H, Z and A are window keys when pressed alone. With Ctrl, Shift or both held the counter
    // must not move.
    QTest::keyClick(button, Qt::Key_H, Qt::ControlModifier);
    QTest::keyClick(button, Qt::Key_Z, Qt::ShiftModifier);
    QTest::keyClick(button, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window_->consumedKeyPresses, consumed);
    QTest::keyClick(button, Qt::Key_H);
    QTest::keyClick(button, Qt::Key_A);  // no in-preview tool: consumed, nothing changes
    EXPECT_EQ(window_->consumedKeyPresses, consumed + 2);
    EXPECT_EQ(window_->previewToolMode, 0);
}

TEST_F(KeysTest, CtrlCCopiesTheCurrentParameters) {
    MakeWindow();
    // The value is put straight into the current set, bypassing the controls, and the shortcut
    // must pick it up from there.
    Current().insert(Key::CFfd, 33);
    QTest::keyClick(window_->okButton, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(window_->parameterClipboard.value(Key::CFfd).toInt(), 33);
}

TEST_F(KeysTest, TheWheelOverACheckBoxScrollsThePane) {
    MakeWindow();
    QScrollArea pane;
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    QCheckBox* check = nullptr;
    for (int i = 0; i < 40; ++i) {
        auto* box = new QCheckBox(QStringLiteral("Option %1").arg(i));
        layout->addWidget(box);
        // The third of forty boxes lies near the top, so it is on screen in a pane 150 pixels high
        // while plenty of content remains below to scroll to.
        if (i == 2) {
            check = box;
        }
    }
    // The layout is filled before the content is handed over, so the pane gets a widget with its
    // full size. The pane owns the content from here on.
    pane.setWidget(content);
    pane.resize(200, 150);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // A real wheel turn over the check box: only spontaneous wheel events travel to the parents.
    const QPoint at = check->mapToGlobal(check->rect().center());
    // Mouse button 5 is a wheel step down under X11, and the pointer position is in screen
    // coordinates. The call blocks until the tool exits; a tool that cannot be started returns a
    // nonzero code and fails the assertion.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(at.x()),
                           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("5")}),
        0);
    // The result is not tested here because the expectation after it reports the failure together
    // with the scroll value.
    WaitFor([&] { return pane.verticalScrollBar()->value() > 0; }, 3000);
    EXPECT_GT(pane.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(check->isChecked());
}

TEST_F(KeysTest, ToolTipsAreSwallowedWhileSwitchedOff) {
    MakeWindow();
    QWidget target;
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    window_->tooltipsEnabled = false;
    // The filter is called directly: true means the event stops there, false lets it go on to its
    // target.
    EXPECT_TRUE(window_->eventFilter(&target, &tip));
    window_->tooltipsEnabled = true;
    EXPECT_FALSE(window_->eventFilter(&target, &tip));
}

class DropTest : public WindowTest {};

TEST_F(DropTest, ADroppedFolderOpensItsTiffAndJpegFilesAndSkipsTheRest) {
    MakeWindow();
    const QString folder = dir_.path() + "/drop";
    WriteImages(1, QStringLiteral("TIF"), folder);
    // The copy keeps its TIFF content under a JPEG name. It is still expected in the list, so
    // files are picked by extension, regardless of upper or lower case.
    QFile::copy(folder + "/photo0.TIF", folder + "/a.JPG");
    QFile png(folder + "/c.png");
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.close();
    // An image one level down. The expected total of three leaves no room for it: subfolders are
    // not searched.
    WriteImages(1, QStringLiteral("jpg"), folder + "/sub");
    const QStringList single = WriteImages(1, QStringLiteral("TIFF"), dir_.path() + "/single");

    // The folder is passed first on purpose, to show that the result order does not follow the
    // order of the drop. The PNG is also passed on its own and must be skipped there too.
    const QStringList paths = FilterWindow::DroppedImagePaths(
        {QUrl::fromLocalFile(folder), QUrl::fromLocalFile(single.first()),
         QUrl::fromLocalFile(folder + "/c.png")});
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths.first(), single.first());  // files first, then the folders' images
    QStringList names;
    for (const QString& path : paths.mid(1)) {
        names.append(QFileInfo(path).fileName());
    }
    // Sorted because the order of images within a folder is not part of what is checked.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.JPG"), QStringLiteral("photo0.TIF")}));

    // Dropped on the window or the strip: the image source opens them.
    window_->urlsDropped({QUrl::fromLocalFile(folder)});
    EXPECT_EQ(adapter_.FileCount(), 2);
}

TEST_F(DropTest, PluginModeTakesNoDrop) {
    // The host kind is set before the window is made, so the window is built for it.
    adapter_.SetHostKind(3);
    MakeWindow();
    const QStringList files = WriteImages(1, QStringLiteral("jpg"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(files.first())});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Calls the drop handler without a preceding drag, so refusing the drag alone is not enough:
    // the handler itself must open nothing.
    window_->urlsDropped({QUrl::fromLocalFile(files.first())});
    EXPECT_EQ(adapter_.FileCount(), 0);
}

TEST_F(KeysTest, TheNewsButtonIsCheckedWhenTheFirstNewsArrive) {
    MakeWindow();
    auto* button = new NotifierButton(window_.get());
    window_->newsButton = button;
    int count = 3;
    // The count is captured by reference, so changing the variable and calling RSSStateChanged
    // again is enough to simulate new news.
    Neighbours().newsCount = [&] { return count; };
    window_->RSSStateChanged();
    EXPECT_TRUE(button->isCheckable());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->badgeText, QStringLiteral("3"));
    // Large counts are capped so that the badge stays short.
    const std::pair<int, const char*> capped[] = {{99, "99"}, {100, "99+"}, {100000, "99+"}};
    for (const auto& [shown, text] : capped) {
        count = shown;
        window_->RSSStateChanged();
        EXPECT_EQ(button->badgeText, QString::fromLatin1(text)) << shown;
    }
    // With no news left the button is released and the badge text is empty rather than "0".
    count = 0;
    window_->RSSStateChanged();
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(button->badgeText.isEmpty());
}

}  // namespace

namespace {

// The navigator's zoom menu and the Z key that returns to the last zoom chosen there.
TEST_F(KeysTest, ZTogglesBetweenFitAndTheZoomChosenLast) {
    Preferences().SetZoomChoice(0.7);  // no such level: the quick button has no action
    MakeWindow();
    EXPECT_EQ(window_->quickZoomButton->defaultAction(), nullptr);
    DropWindow();

    // The window takes its quick button from the stored choice when it is made, so the preference
    // is changed between the two windows.
    Preferences().SetZoomChoice(0.5);
    FilterWindow* window = MakeWindow();
    QAction* quick = window->quickZoomButton->defaultAction();
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->text(), QStringLiteral("1:2"));
    // The action carries the zoom factor as its data and the label as its text. The quick button's
    // existing action takes over the label, and the factor is stored as the new choice.
    QAction four(QStringLiteral("4:1"));
    four.setData(4.0);
    window->newZoomChosen(&four);
    EXPECT_EQ(quick->text(), QStringLiteral("4:1"));
    EXPECT_DOUBLE_EQ(Preferences().ZoomChoice(), 4.0);

    // Set directly so that the first Z starts from fit whatever zoom the window opened with.
    window->fitActive = true;
    QTest::keyClick(window->okButton, Qt::Key_Z);  // from fit back to 4:1
    EXPECT_FALSE(window->fitActive);
    EXPECT_TRUE(quick->isChecked());
    // Toggling leaves the stored choice alone; otherwise the next Z from fit would have no 4:1 to
    // return to.
    EXPECT_DOUBLE_EQ(Preferences().ZoomChoice(), 4.0);
    QTest::keyClick(window->okButton, Qt::Key_Z);  // and to fit again
    EXPECT_TRUE(window->fitActive);
    EXPECT_TRUE(window->fitAction->isChecked());
}

}  // namespace
