// The eyedroppers and the wheel on a private X server: real pointer moves, presses and releases
// (xdotool) reach the application, and screen grabs see what was painted.
#include <QApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "controls/ColorControl.h"
#include "controls/ColorPickButton.h"
#include "controls/SliderControl.h"
#include "model/ParameterKeys.h"
#include "support/ControlsTestSupport.h"
#include "support/XKeys.h"

namespace {

// Runs xdotool with the arguments; true when it succeeded.
bool XDo(const QStringList& arguments) {
    // execute() waits for the tool to end and returns its exit code. It returns a negative number
    // if the tool cannot be started or crashes, so that counts as a failure too.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A real press and release of the left button where the pointer is.
bool PressAndRelease() {
    return XDo({"mousedown", "1"}) && XDo({"mouseup", "1"});
}

// The move goes through the X server, so the position is polled for up to two seconds. A click
// sent earlier could land at the old place.
bool MovePointer(const QPoint& global) {
    QCursor::setPos(global);
    return QTest::qWaitFor([&] { return QCursor::pos() == global; }, 2000);
}

// A frameless top-level window at a fixed place holding a graphics view of one colour and a
// push button beside it.
struct Desk {
    QWidget window;
    QGraphicsScene scene;
    // The view and the button are children of the window, which deletes them.
    QGraphicsView* view;
    QPushButton* button;
    int clicks = 0;
    // A constructor cannot use ASSERT_TRUE, so the result is kept here for each test to check
    // first.
    bool exposed = false;

    explicit Desk(const QColor& viewColor) {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(50, 50, 400, 200);
        view = new QGraphicsView(&scene, &window);
        view->setGeometry(0, 0, 200, 200);
        view->setBackgroundBrush(viewColor);
        // Without a frame the viewport fills the whole 200 x 200 view, which makes (100, 100) its
        // centre.
        view->setFrameShape(QFrame::NoFrame);
        button = new QPushButton(QStringLiteral("Other"), &window);
        button->setGeometry(250, 50, 100, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        // The picks read pixels from the screen, so the window has to be painted before a test
        // goes on.
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    QPoint ViewCentre() const { return view->viewport()->mapToGlobal(QPoint(100, 100)); }
    QPoint ButtonCentre() const { return button->mapToGlobal(QPoint(50, 20)); }
};

TEST(ColorPickButton, ReleaseOverTheViewPicksItsPixelAndSwallowsThePress) {
    App();
    Desk desk(QColor(30, 160, 90));
    ASSERT_TRUE(desk.exposed);
    ColorPickButton picker(&desk.window, 0);
    QSignalSpy original(&picker, &ColorPickButton::ChangeShowOriginal);
    QSignalSpy picked(&picker, &ColorPickButton::colorSelected);

    // Picking starts with a click made in code, so the real pointer is free to go straight to the
    // view.
    picker.click();
    ASSERT_TRUE(picker.IsPicking());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(0, 15));
    EXPECT_FALSE(QApplication::overrideCursor()->pixmap().isNull());
    // ChangeShowOriginal is sent with true when a pick starts and with false when it ends, whether
    // or not a colour was taken.
    ASSERT_EQ(original.count(), 1);
    EXPECT_TRUE(original.at(0).at(0).toBool());

    ASSERT_TRUE(MovePointer(desk.ViewCentre()));
    ASSERT_TRUE(PressAndRelease());
    // The press and release come back through the server and the event loop, so the end of the
    // pick has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.IsPicking(); }, 3000));
    ASSERT_EQ(picked.count(), 1);
    // The number given to the constructor comes back with the colour, so one receiver can serve
    // several eyedroppers.
    EXPECT_EQ(picked.at(0).at(0).toInt(), 0);
    EXPECT_EQ(QColor(picked.at(0).at(1).value<QRgb>()), QColor(30, 160, 90));
    EXPECT_EQ(original.count(), 2);
    EXPECT_FALSE(original.at(1).at(0).toBool());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ColorPickButton, ReleaseElsewherePicksNothingAndThePressNeverReachesTheOtherControl) {
    App();
    Desk desk(QColor(200, 40, 40));
    ASSERT_TRUE(desk.exposed);
    ColorPickButton picker(&desk.window, 1);
    QSignalSpy original(&picker, &ColorPickButton::ChangeShowOriginal);
    QSignalSpy picked(&picker, &ColorPickButton::colorSelected);
    picker.click();
    // The pointer is over a real push button, which would count a click if the picker let the
    // press through.
    ASSERT_TRUE(MovePointer(desk.ButtonCentre()));
    ASSERT_TRUE(PressAndRelease());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.IsPicking(); }, 5000));
    // The window has handled every event the server sent it, the release included.
    ASSERT_TRUE(HandledEvents(QString::number(desk.window.winId())));
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(desk.clicks, 0);
    // A press that got through without its release would leave the button held down, which the
    // click count alone would not show.
    EXPECT_FALSE(desk.button->isDown());
    EXPECT_EQ(original.count(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // With the pick over, the button takes clicks again.
    ASSERT_TRUE(XDo({"click", "1"}));
    // The pointer has not moved since the pick, so this click lands on the same button.
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk.clicks == 1; }, 3000));
}

TEST(ColorControl, EyedropperTakesTheScreenPixelIntoTheValueAndTheHistory) {
    App();
    Desk desk(QColor(240, 200, 20));
    ASSERT_TRUE(desk.exposed);
    auto* control = new ColorControl(Key::CFd1, QStringLiteral("Dye 1"), QString(), true);
    control->setParent(&desk.window);
    control->move(210, 150);
    control->show();
    QStringList values;
    QObject::connect(control, &ParameterControl::ValueChanged,
                     [&](int, const QVariant& value) { values << value.toString(); });
    // Built from the same 8-bit colour as the view, so that the texts can be compared without
    // rounding differences.
    const QString yellow = VLColor::FromRgb8(240, 200, 20).ToString();

    for (int round = 0; round < 2; ++round) {
        control->EyedropperSelected();
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(0, 15));
        // The second round aims one pixel further right, so the pointer really moves each time
        // while the colour stays the same.
        ASSERT_TRUE(MovePointer(desk.ViewCentre() + QPoint(round, 0)));
        ASSERT_TRUE(PressAndRelease());
        ASSERT_TRUE(QTest::qWaitFor([&] { return values.size() == round + 1; }, 3000));
        EXPECT_EQ(values.last(), yellow);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // The same colour picked twice fills two entries.
    EXPECT_EQ(ColorControl::SharedHistory()->At(0).ToString(), yellow);
    EXPECT_EQ(ColorControl::SharedHistory()->At(1).ToString(), yellow);
    EXPECT_EQ(control->CurrentColor().ToString(), yellow);
}

TEST(ColorControl, PressOnTheButtonOpensTheMenuWithCurrentIcons) {
    App();
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(60, 60, 240, 60);
    auto* layout = new QVBoxLayout(&window);
    auto* control = new ColorControl(Key::CFd2, QStringLiteral("Dye 2"), QString(), true);
    layout->addWidget(control);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Kept only to compare addresses with the menu seen later.
    QMenu* before = control->Menu();
    auto* button = control->findChild<QToolButton*>(QStringLiteral("colorControlButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(MovePointer(button->mapToGlobal(button->rect().center())));
    // The menu runs its own loop from the press: look at it from a timer inside that loop.
    QStringList texts;
    bool sawMenu = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Fetched again on every tick, because the press replaces the menu and a pointer taken
        // earlier would be the old one.
        QMenu* menu = control->Menu();
        if (menu == nullptr || !menu->isVisible()) {
            return;
        }
        sawMenu = menu != before;  // rebuilt at the press
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
            }
        }
        // Stopping the timer is also the signal that the wait below looks for. Closing the menu
        // then ends its loop.
        poll.stop();
        menu->close();
    });
    // The timer has to run before the click: once the menu is open, only events inside its own
    // loop get a turn.
    poll.start(20);
    ASSERT_TRUE(XDo({"click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poll.isActive(); }, 3000));
    EXPECT_TRUE(sawMenu);
    // Separators are skipped, so the list checks the entries and their order but not the grouping.
    EXPECT_EQ(texts, (QStringList{"Eyedropper", "Foreground Color", "Background Color", "Black",
                                  "White", "History 0", "History 1", "History 2", "History 3",
                                  "History 4", "History 5"}));
}

TEST(SliderControl, WheelOverASliderScrollsThePage) {
    App();
    QScrollArea area;
    area.setWindowFlag(Qt::FramelessWindowHint);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* control =
        new IntSliderControl(ParameterKey("Tsl1"), QStringLiteral("Amount"), QString(), 0, 100, 60);
    layout->addWidget(control);
    // Makes the page far taller than the 200-pixel area; without it there would be nothing to
    // scroll.
    layout->addSpacing(2000);
    area.setWidget(page);
    area.setWidgetResizable(true);
    area.setGeometry(80, 80, 300, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Set before the spy exists, so this change is not counted. The value 50 also leaves room for
    // a wheel step in either direction to show.
    control->SetValueWithKey(ParameterKey("Tsl1"), 50);
    QSignalSpy changes(control, &ParameterControl::ValueChanged);
    auto* slider = control->findChild<CustomSlider*>();
    ASSERT_TRUE(MovePointer(slider->mapToGlobal(slider->rect().center())));
    ASSERT_TRUE(XDo({"click", "5"}));  // wheel down
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.verticalScrollBar()->value() > 0; }, 3000));
    // The scroll alone is not enough: the slider could have taken a step as well. Value and signal
    // count together show that it left the wheel to the page.
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace
