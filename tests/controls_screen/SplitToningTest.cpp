// The split-toning control: pushed values, cartridge presses and drags, the ramp per mode.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "controls/SplitToning.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/VLColor.h"
#include "support/ControlsTestSupport.h"

namespace {

// Drives a split-toning control with direct calls and hand-built mouse events and checks which
// signals come out. The fixture creates a general filter on a fake host and shows the control at a
// fixed size before each test. Values pushed in by key must stay silent, while a press or a drag
// on a cartridge must lead to an undo step or a changed value. The ramp also depends on the shared
// filter's parameters, so a test that edits those asks for the rebuild itself.
class SplitToningTest : public testing::Test {
protected:
    void SetUp() override {
        context = CreateGeneralFilter(&host, 0);
        ASSERT_NE(context, nullptr);
        control.resize(240, 200);
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    }
    // The context goes first: the control is a member and is destroyed only after TearDown.
    void TearDown() override { DestroyGeneralFilter(context); }

    // Sends the event straight to the target and returns once it is handled, so checks may follow
    // at once. The buttons argument is what is still held after the event: the left button for a
    // press or a drag, none for a release.
    void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    FakeHostAdapter host;
    IGeneralFilter* context = nullptr;
    SplitToning control;
};

TEST_F(SplitToningTest, PushedPositionMovesTheCartridgeSilently) {
    QSignalSpy values(&control, &ParameterControl::ValueChanged);
    QSignalSpy undo(&control, &SplitToning::AddUndoStep);
    control.SetValueWithKey(Key::BW2p, 80);
    const int w = control.Bar()->width();
    Handles* cartridge = control.Cartridge(2);
    // The handle is centred on the position, hence half its width to the left, and its lower edge
    // stands at y 30.
    EXPECT_EQ(cartridge->x(), SplitToningBar::PositionX(80, w) - cartridge->width() / 2);
    EXPECT_EQ(cartridge->y(), 30 - cartridge->height());
    control.SetValueWithKey(Key::BW1c, QStringLiteral("RGB: 200 40 10 "));
    VLColor ink;
    ink.FromString(QStringLiteral("RGB: 200 40 10 "));
    EXPECT_EQ(control.Cartridge(1)->Color(), ink.ToQColor<QColor>());  // as the screen shows it
    EXPECT_TRUE(control.Cartridge(1)->IsSelected());  // pushes keep the selected ink
    EXPECT_EQ(values.count(), 0);
    EXPECT_EQ(undo.count(), 0);
}

TEST_F(SplitToningTest, PressAndReleaseSelectsTheInkWithOneUndoStep) {
    QSignalSpy values(&control, &ParameterControl::ValueChanged);
    QSignalSpy undo(&control, &SplitToning::AddUndoStep);
    Handles* cartridge = control.Cartridge(2);
    Mouse(cartridge, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    Mouse(cartridge, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_TRUE(control.ColorControl(2)->isVisible());
    EXPECT_TRUE(control.StrengthControl(2)->isVisible());
    EXPECT_FALSE(control.ColorControl(1)->isVisible());
    EXPECT_FALSE(control.StrengthControl(1)->isVisible());
    EXPECT_TRUE(cartridge->IsSelected());
    EXPECT_FALSE(control.Cartridge(1)->IsSelected());
    // The undo step may come late, so the first one is waited for; the exact count after it
    // catches a second that came along.
    EXPECT_TRUE(QTest::qWaitFor([&] { return undo.count() >= 1; }, 5000));
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(values.count(), 0);
}

TEST_F(SplitToningTest, DragToTheFarRightSendsOneHundredAfterAMoment) {
    QSignalSpy values(&control, &ParameterControl::ValueChanged);
    Handles* cartridge = control.Cartridge(1);
    Mouse(cartridge, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // The point is in the cartridge's own coordinates: 490 pixels right of the press, more than
    // the whole 240-pixel control, so the position has to stop at 100.
    Mouse(cartridge, QEvent::MouseMove, {500, 10}, Qt::LeftButton);
    EXPECT_EQ(control.Position(1), 100);
    EXPECT_EQ(values.count(), 0);  // deferred by a millisecond
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.count() == 1; }, 1000));
    EXPECT_EQ(values[0][0].toInt(), Key::BW1p);
    EXPECT_EQ(values[0][1].toInt(), 100);
    Mouse(cartridge, QEvent::MouseButtonRelease, {500, 10}, Qt::NoButton);
}

TEST_F(SplitToningTest, ModeChangesOnlyTheRamp) {
    control.SetValueWithKey(Key::BW1s, 70);
    control.SetValueWithKey(Key::BW1c, QStringLiteral("RGB: 30 60 200 "));
    // Watches only from here, after the two pushes, so the count below covers just the mode
    // changes.
    QSignalSpy values(&control, &ParameterControl::ValueChanged);
    GeneralFilter::Instance()->CurrentParameters().insert(Key::FiMO, Code::m7cf);
    control.RebuildImages();
    // A deep copy, so the second rebuild cannot change the picture kept for the comparison.
    const QImage colour = control.Bar()->Image().copy();
    GeneralFilter::Instance()->CurrentParameters().insert(Key::FiMO, Code::m7bw);
    control.RebuildImages();
    const QImage blackAndWhite = control.Bar()->Image().copy();
    ASSERT_FALSE(colour.isNull());
    EXPECT_EQ(colour.width(), control.Bar()->width() - 20);
    EXPECT_NE(colour, blackAndWhite);
    EXPECT_EQ(values.count(), 0);
    // No position was pushed in this test, so 50 is the starting one, untouched by the mode.
    EXPECT_EQ(control.Position(1), 50);

    // Too narrow for a ramp: none is shown, nothing is allocated for it.
    control.Bar()->setFixedWidth(15);
    // The ramp is 20 pixels narrower than the bar, so a bar of 15 would leave it a width of -5.
    control.RebuildImages();
    EXPECT_TRUE(control.Bar()->Image().isNull());
}

}  // namespace
