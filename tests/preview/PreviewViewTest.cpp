// The preview view: zoom steps, the fit, the wheel around the cursor, click and box zoom, and
// the temporary zoom-out tool.
#include <QSignalSpy>
#include <QWheelEvent>

#include "PreviewTestSupport.h"
#include "preview/PreviewView.h"

namespace {

using PreviewViewTest = PreviewFixture;

// The scene gets no parent and the view gets its address. Construction does not return until the
// window is exposed, so the tests can map viewport points and send input right away.
struct View {
    explicit View(IHostAdapter* source, QSize size) : scene(nullptr, source), view(source, &scene) {
        view.resize(size);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Members are built in this order and destroyed in reverse, so the scene outlives the view
    // that points to it.
    Preview scene;
    PreviewView view;
};

// Puts the step into the angle delta and leaves the pixel delta empty; 120 is one notch of an
// ordinary wheel. sendEvent returns after the event was handled, so a caller can check the zoom on
// its next line.
void Wheel(PreviewView& view, QPoint at, int delta) {
    QWheelEvent event(QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

TEST(PreviewZoomSteps, StepToTheNeighbouringEntry) {
    struct Case {
        double from;
        double up;
        double down;
    };
    // The starts cover a value on an entry (1), values between entries (0.66, 20, 0.012) and both
    // ends: 32 has nothing above it and 0.01 nothing below, so those steps return the value they
    // were given.
    for (const Case& c : {Case{1, 2, 0.6667}, Case{0.66, 0.6667, 0.5}, Case{20, 32, 16},
                          Case{32, 32, 16}, Case{0.012, 0.015, 0.01}, Case{0.01, 0.015, 0.01}}) {
        EXPECT_DOUBLE_EQ(NextZoomStepUp(c.from), c.up) << c.from;
        EXPECT_DOUBLE_EQ(NextZoomStepDown(c.from), c.down) << c.from;
    }
}

TEST_F(PreviewViewTest, ZoomInCountsEveryCallButSignalsOnlyChanges) {
    Open(MakePhotoImage(6000, 4000));
    View v(source.get(), QSize(640, 480));
    v.view.setZoomLevel(0.66);
    QSignalSpy steps(&v.view, &PreviewView::StepZoom);
    v.view.ZoomIn();
    EXPECT_DOUBLE_EQ(v.scene.zoom, 0.6667);
    EXPECT_DOUBLE_EQ(v.view.transform().m11(), 0.6667) << "the matrix follows the scene's zoom";
    // 32 is the top entry, so the second ZoomIn has nowhere to go. It still raises the usage
    // counter to 2, while the signal count stays at the one real change, 0.66 to 0.6667.
    v.view.setZoomLevel(32);
    v.view.ZoomIn();
    EXPECT_EQ(steps.count(), 1);
    EXPECT_EQ(UsageCounters().value("ZoomedIn"), 2);
}

TEST_F(PreviewViewTest, FitUsesTheViewsOwnSizeAndNeverEnlarges) {
    Open(MakePhotoImage(6000, 4000));
    {
        // The block ends this view before the next Open replaces the source it was built on.
        View v(source.get(), QSize(640, 480));
        v.scene.labelSize = QSize(50, 16);
        v.view.ZoomFit();
        // The width is the tighter limit: 620 / 6000 is 0.1033 and 439 / 4000 is 0.1098, and the
        // smaller one keeps the whole picture visible.
        EXPECT_NEAR(v.scene.zoom, 620.0 / 6000.0, 1e-12) << "min(620 / 6000, 439 / 4000)";
        EXPECT_NEAR(v.scene.zoom, 0.1033, 1e-4);
        EXPECT_TRUE(v.view.fit);
    }

    Open(MakePhotoImage(100, 100));
    View small(source.get(), QSize(640, 480));
    // A 100 x 100 picture would fit this view at more than four times its size, so 1.0 here is the
    // cap and not the fit.
    small.view.ZoomFit();
    EXPECT_DOUBLE_EQ(small.scene.zoom, 1.0);
}

TEST_F(PreviewViewTest, WheelNotchesZoomAroundTheCursor) {
    Open(MakePhotoImage(3000, 2000));
    View v(source.get(), QSize(640, 480));
    v.view.ZoomOneToOne();
    // From the middle there is room to scroll both ways. Even at 0.729 the picture is 2187 x 1458,
    // larger than the view, so the point under the cursor can be held in place.
    v.view.centerOn(1500, 1000);
    const QPoint cursor(200, 150);
    const QPointF anchor = v.view.mapToScene(cursor);
    // Each notch down multiplies the zoom by 0.9. The comparison is with the anchor taken before
    // the first notch, so drift that adds up over the notches would show.
    for (const double expected : {0.9, 0.81, 0.729}) {
        Wheel(v.view, cursor, -120);
        EXPECT_NEAR(v.scene.zoom, expected, 1e-9);
        const QPointF under = v.view.mapToScene(cursor);
        // The distance is in image pixels; times the zoom it is in screen pixels. One pixel is
        // allowed because scroll positions are whole numbers.
        EXPECT_LE(std::abs(under.x() - anchor.x()) * v.scene.zoom, 1.0) << expected;
        EXPECT_LE(std::abs(under.y() - anchor.y()) * v.scene.zoom, 1.0) << expected;
    }
    EXPECT_EQ(UsageCounters().value("ZoomOutWheel"), 3);
    Wheel(v.view, cursor, 0);
    EXPECT_NEAR(v.scene.zoom, 0.729, 1e-9) << "a wheel event without a step changes nothing";
    EXPECT_FALSE(v.view.fit);
}

TEST_F(PreviewViewTest, AFivePixelBoxIsAClickAndSixPixelsZoomIntoTheBox) {
    Open(MakePhotoImage(3000, 2000));
    View v(source.get(), QSize(640, 480));
    v.view.useZoomTool();
    v.view.setZoomLevel(0.2);
    QWidget* port = v.view.viewport();
    const QPoint start = port->rect().center();

    QSignalSpy box(&v.view, &PreviewView::BoxZoom);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(port, start + QPoint(5, 5));
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, start + QPoint(5, 5));
    EXPECT_DOUBLE_EQ(v.scene.zoom, 0.25) << "a click steps in";
    EXPECT_EQ(box.count(), 0);

    // The corners are mapped before the press, while the zoom is still 0.25; after the release the
    // same viewport points lie elsewhere in the image.
    const QPointF a = v.view.mapToScene(start);
    const QPointF c = v.view.mapToScene(start + QPoint(6, 40));
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(port, start + QPoint(6, 40));
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, start + QPoint(6, 40));
    ASSERT_EQ(box.count(), 1);
    // At 0.25 the 6 x 40 box covers about 24 x 160 image pixels. 640 / 24 is 26.7 and 480 / 160 is
    // 3, so the height decides and the zoom becomes about 3.
    EXPECT_NEAR(v.scene.zoom, std::min(640.0 / (c.x() - a.x()), 480.0 / (c.y() - a.y())), 1e-9);
    EXPECT_EQ(UsageCounters().value("ZoomedInArea"), 1);
}

TEST_F(PreviewViewTest, AltTurnsTheZoomToolIntoZoomOutUntilReleased) {
    Open(MakePhotoImage(3000, 2000));
    View v(source.get(), QSize(640, 480));
    v.view.useZoomTool();
    v.view.setZoomLevel(1.0);
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(&v.view, &altDown);
    EXPECT_EQ(v.view.toolMode, ToolZoomOut);
    QWidget* port = v.view.viewport();
    QTest::mouseClick(port, Qt::LeftButton, Qt::AltModifier, port->rect().center());
    EXPECT_DOUBLE_EQ(v.scene.zoom, 0.6667);
    // The release carries no modifier, as Alt is already up by then; the tool must return on the
    // key itself.
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(&v.view, &altUp);
    EXPECT_EQ(v.view.toolMode, ToolZoomIn);
}

TEST_F(PreviewViewTest, HoldingTheButtonWithTheHandShowsTheUnfilteredImage) {
    Open(MakePhotoImage(3000, 2000));
    View v(source.get(), QSize(640, 480));
    v.view.useHandDrag();
    QWidget* port = v.view.viewport();
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, port->rect().center());
    EXPECT_TRUE(v.scene.isShowOriginal());
    // This state is set by a free function and not through the view, so the test has to clear it
    // again itself.
    SetHandKeyDown(true);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, port->rect().center());
    EXPECT_TRUE(v.scene.isShowOriginal()) << "Space still held";
    SetHandKeyDown(false);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, port->rect().center());
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, port->rect().center());
    EXPECT_FALSE(v.scene.isShowOriginal());
}

}  // namespace
