// The progress bar of a slow full-resolution pass: a pass held at its gate stage shows the bar
// once the renderer's stopwatch is past a second, and the bar goes after the pass has completed.
// The stopwatch runs on a fake counter, so the second is exact however loaded the machine is.
#include <QSignalSpy>

#include "PreviewTestSupport.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "render/test_preview_support.h"

namespace {

class SlowPassTest : public ControlledPreviewTest {
protected:
    void SetUp() override {
        PreviewApp();
        ControlledPreviewTest::SetUp();
        SetProgressivePreference(false);
    }
};

// Whether the viewport shows the bar's dark frame at its middle.
bool BarOnScreen(PreviewView& view) {
    const QImage shown = view.viewport()->grab().toImage();
    const int y = static_cast<int>(0.9 * view.viewport()->height());
    return qGray(shown.pixel(view.viewport()->width() / 2, y)) < 60;
}

int64_t g_fakeMilliseconds = 0;
int64_t FakeMilliseconds() {
    return g_fakeMilliseconds;
}

TEST_F(SlowPassTest, TheBarShowsAfterASecondAndGoesAfterCompletion) {
    Preview scene(nullptr, source.get());
    PreviewView view(source.get(), &scene);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(WaitFor([&] { return scene.rendererReady; }));

    g_fakeMilliseconds = 0;
    scene.renderer.fullResWatch = Stopwatch(&FakeMilliseconds, 1000);
    control.hold[StageControl::kGate] = true;
    QSignalSpy done(&scene, &Preview::PreviewProcessingDone);
    scene.RunFilterStep1();
    scene.RunFilterStep2();
    ASSERT_TRUE(WaitFor([&] { return control.waiting[StageControl::kGate] > 0; }));

    // A second is not yet slow: a paint pass (the grab) draws no bar.
    g_fakeMilliseconds += TileRenderer::kSlowFullResMs;
    EXPECT_FALSE(BarOnScreen(view));
    EXPECT_FALSE(scene.progressShown);
    // Past it, the scene's own progress ticks bring the bar.
    g_fakeMilliseconds += 1;
    ASSERT_TRUE(WaitFor([&] { return scene.progressShown; }, 5000));
    EXPECT_TRUE(BarOnScreen(view));
    EXPECT_EQ(done.count(), 0);

    // After completion the first paint drops the bar and one more repaint follows, without it.
    int repaintsAfterHiding = 0;
    QObject::connect(&scene, &QGraphicsScene::changed, &scene, [&] {
        if (done.count() == 1 && !scene.progressShown) {
            ++repaintsAfterHiding;
        }
    });
    control.hold[StageControl::kGate] = false;
    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return repaintsAfterHiding > 0; }, 5000));
    EXPECT_FALSE(BarOnScreen(view));
    EXPECT_FALSE(scene.progressShown);
}

}  // namespace
