// The curve canvas under the mouse (on a private X server: the drag nudges the real cursor).

#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "controls/CurveCanvas.h"
#include "model/ToneCurve.h"
#include "support/ControlsTestSupport.h"

namespace {

// Sends mouse events to a shown canvas and checks how they change the tone curve it edits. The
// fixture owns both the curve and the canvas, which works on the curve through a pointer, so every
// press or move can be checked on the curve directly. Events are delivered synchronously and their
// effect can be read on the next line. Positions are widget pixels: unless the view is flipped,
// input grows to the right and output grows upwards, so (0, 0) of the curve is at the bottom left.
constexpr int kExtent = 230;
// The canvas is four pixels larger than its extent, and inputs are fractions of this full side: a
// press at x = 100 gives 100 / 234, about 0.427.
constexpr int kSide = kExtent + 4;

class CurveCanvasTest : public testing::Test {
protected:
    void SetUp() override {
        App();
        curve.Reset(-1);
        // The orientation is shared beyond one canvas, so a test that stopped while it was flipped
        // would otherwise mirror the tests after it.
        CurveOrientationFlipped() = false;
        canvas.SetCurve(&curve);
        canvas.setFixedSize(kSide, kSide);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }

    // Follows Qt's convention: a move names no button of its own, and buttons is the state after
    // the event. That is why Move passes the left button as held and Release passes none.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const QPoint global = canvas.mapToGlobal(at);
        QMouseEvent event(type, QPointF(at), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    }
    void Press(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void Move(QPoint at) { Send(QEvent::MouseMove, at, Qt::LeftButton); }
    void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    const ToneCurve::PointMap& Points() const { return curve.Points(0); }

    // Declared before the canvas so that it is destroyed after it; the canvas holds a pointer to
    // it.
    ToneCurve curve;
    CurveCanvas canvas{kExtent, false};
};

TEST_F(CurveCanvasTest, PressAddsAPointUnlessTheChannelHoldsTwentyFive) {
    QSignalSpy changed(&canvas, &CurveCanvas::curveChanged);
    Press({100, 80});
    Release({100, 80});
    ASSERT_EQ(Points().size(), 3u);
    EXPECT_FLOAT_EQ(curve.SelectedInput(0), float(100.0 / kSide));
    EXPECT_EQ(changed.count(), 1);  // an added point is reported even without a move

    // Starting from three points, 22 more at 1/30 to 22/30 fill the channel. None of them falls on
    // the point already at 100 / 234.
    for (int i = 1; Points().size() < 25; ++i)
        curve.SetPoint(0, i / 30.0f, 0.9f);
    // Clears the selection, so that -1 after the press proves that it neither added nor grabbed a
    // point.
    curve.SelectPoint(0, -1);
    Press({170, 40});
    Release({170, 40});
    EXPECT_EQ(Points().size(), 25u);
    EXPECT_EQ(curve.SelectedInput(0), -1.0f);
}

TEST_F(CurveCanvasTest, GrabbedPointDoesNotJump) {
    curve.SetPoint(0, 0.5f, 0.5f);
    Press({120, 115});  // within the hit radius of (117, 117)
    EXPECT_EQ(curve.SelectedInput(0), 0.5f);
    // The grab is three pixels right of the point and two above it. Without keeping that offset,
    // this move would shift the input from 0.5 to 120 / 234, about 0.513.
    Move({120, 115});
    ASSERT_EQ(Points().size(), 3u);
    EXPECT_EQ(Points().count(0.5f), 1u);
    EXPECT_FLOAT_EQ(Points().at(0.5f), 0.5f);
    QSignalSpy undo(&canvas, &CurveCanvas::AddUndoStep);
    Release({120, 115});
    EXPECT_EQ(undo.count(), 1);
}

TEST_F(CurveCanvasTest, DraggingOutRemovesAMiddlePointAndBackAddsIt) {
    curve.SetPoint(0, 0.5f, 0.5f);
    Press({117, 117});
    // Leaving the canvas removes the point at once, while the button is still down, and clears the
    // selection.
    Move({-20, 117});
    EXPECT_EQ(Points().size(), 2u);
    EXPECT_EQ(curve.SelectedInput(0), -1.0f);
    // The same drag goes on: coming back in creates the point anew at the pointer, with no second
    // press.
    Move({60, 90});
    ASSERT_EQ(Points().size(), 3u);
    EXPECT_FLOAT_EQ(curve.SelectedInput(0), float(60.0 / kSide));
    Move({-20, 117});
    Release({-20, 117});
    EXPECT_EQ(Points().size(), 2u);
}

TEST_F(CurveCanvasTest, EndPointsStayAtTheClampedEdge) {
    curve.SetPoint(0, 0.5f, 0.5f);
    Press({2, kSide - 2});  // the point (0, 0)
    ASSERT_EQ(curve.SelectedInput(0), 0.0f);
    // Further out than the drag that removes a middle point, but an end point is only held at the
    // edge.
    Move({-30, kSide + 30});
    Release({-30, kSide + 30});
    ASSERT_EQ(Points().size(), 3u);
    EXPECT_EQ(Points().begin()->first, 0.0f);
    EXPECT_EQ(Points().begin()->second, 0.0f);
}

TEST_F(CurveCanvasTest, TwoPointChannelKeepsBothPoints) {
    curve.RemovePoint(0, 1.0f, false);
    curve.SetPoint(0, 0.5f, 0.5f);  // (0, 0) and (0.5, 0.5): the second is an end point
    curve.SetPoint(0, 1.0f, 1.0f);
    // Leaves (0.5, 0.5) and (1, 1), so the point at pixel (117, 117) is an end point although it
    // lies in the middle of the canvas.
    curve.RemovePoint(0, 0.0f, false);
    ASSERT_EQ(Points().size(), 2u);
    Press({117, 117});
    Move({117, -40});
    Release({117, -40});
    EXPECT_EQ(Points().size(), 2u);
}

TEST_F(CurveCanvasTest, SidewaysOntoAnotherPointNudgesTheCursor) {
    Press({100, 50});
    Release({100, 50});
    Press({150, 80});
    Release({150, 80});
    ASSERT_EQ(Points().size(), 4u);
    const float occupied = float(100.0 / kSide);
    const float dragged = float(150.0 / kSide);

    Press({150, 80});
    ASSERT_EQ(curve.SelectedInput(0), dragged);
    Move({120, 80});  // the cursor last went left
    // The events sent here do not move the real cursor, so it is parked at a known place where a
    // nudge of one pixel can be measured.
    QCursor::setPos(canvas.mapToGlobal(QPoint(200, 200)));
    const QPoint before = QCursor::pos();
    // Input 100 / 234 is taken. Two points cannot share an input, so the dragged one is not put
    // there, and the cursor is pushed one pixel on in its last direction.
    Move({100, 80});
    EXPECT_EQ(QCursor::pos(), before + QPoint(-1, 0));
    EXPECT_EQ(Points().count(occupied), 1u);
    EXPECT_EQ(Points().size(), 4u);  // not merged
    Release({100, 80});
}

TEST_F(CurveCanvasTest, BarClicksMirrorAndRestoreTheMouse) {
    CanvasBar bar;
    curve.SetPoint(0, 0.25f, 0.75f);  // drawn near (60, 60), mirrored near (174, 174)
    QSignalSpy clicked(&bar, &CanvasBar::clicked);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &release);
    EXPECT_TRUE(CurveOrientationFlipped());
    // Both axes are mirrored: pixel 58 becomes 234 - 1 - 58 = 175, so the same point is grabbed
    // from the opposite corner.
    Press({kSide - 1 - 58, kSide - 1 - 58});
    EXPECT_EQ(curve.SelectedInput(0), 0.25f);
    Release({kSide - 1 - 58, kSide - 1 - 58});

    QApplication::sendEvent(&bar, &release);
    EXPECT_FALSE(CurveOrientationFlipped());
    EXPECT_EQ(clicked.count(), 2);
    // Without this the point would still be selected from the mirrored press, and the last check
    // would pass even if the press missed.
    curve.SelectPoint(0, -1);
    Press({58, 58});
    EXPECT_EQ(curve.SelectedInput(0), 0.25f);
}

TEST_F(CurveCanvasTest, InputBoxSkipsOccupiedPositions) {
    struct Case {
        std::vector<float> others;
        float expected;
    };
    // The box asks for 40 percent. If 0.40 is taken the canvas tries 0.41, then 0.39, and then
    // gives up and leaves the point at 0.6.
    const Case cases[] = {
        {{0.40f}, 0.41f},
        {{0.40f, 0.41f}, 0.39f},
        {{0.40f, 0.41f, 0.39f}, 0.6f},  // refused: the point stays
    };
    for (const Case& c : cases) {
        curve.Reset(0);
        for (const float x : c.others)
            curve.SetPoint(0, x, 0.2f);
        curve.SetPoint(0, 0.6f, 0.7f);
        curve.SelectPoint(0, 0.6f);
        QSignalSpy moved(&canvas, &CurveCanvas::mouseMoved);
        canvas.changeInput(40.0);
        EXPECT_FLOAT_EQ(curve.SelectedInput(0), c.expected);
        EXPECT_EQ(Points().count(curve.SelectedInput(0)), 1u);
        ASSERT_EQ(moved.count(), 1);  // the corrected or the old values go back to the boxes
        EXPECT_FLOAT_EQ(moved.front().at(0).toFloat(), c.expected);
    }
    curve.SelectPoint(0, 0.6f);
    // The box works in percent, so 150 means 1.5, which is limited to 1.
    canvas.changeOutput(150.0);
    EXPECT_EQ(Points().at(0.6f), 1.0f);
}

}  // namespace
