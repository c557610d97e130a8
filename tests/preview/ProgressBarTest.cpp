// The progress bar of a slow full-resolution pass: a pass held for 1.5 s (by the control stages
// of the render tests) shows the bar from about a second on, and the bar goes about 100 ms after
// the pass has completed.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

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

TEST_F(SlowPassTest, TheBarShowsAfterASecondAndGoesAboutATenthAfterCompletion) {
    Preview scene(nullptr, source.get());
    PreviewView view(source.get(), &scene);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(WaitFor([&] { return scene.rendererReady; }));

    control.hold[StageControl::kGate] = true;
    QSignalSpy done(&scene, &Preview::PreviewProcessingDone);
    QElapsedTimer clock;
    clock.start();
    scene.RunFilterStep1();
    scene.RunFilterStep2();
    QTimer::singleShot(1500, [this] { control.hold[StageControl::kGate] = false; });

    ASSERT_TRUE(WaitFor([&] { return scene.progressShown; }, 5000));
    const qint64 shownAt = clock.elapsed();
    EXPECT_GE(shownAt, 1000);
    EXPECT_LE(shownAt, 1450);
    EXPECT_TRUE(BarOnScreen(view));

    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return !scene.progressShown; }, 2000));
    QElapsedTimer sinceHidden;
    sinceHidden.start();
    QSignalSpy repainted(&scene, &QGraphicsScene::changed);
    ASSERT_TRUE(WaitFor([&] { return repainted.count() > 0; }, 2000));
    EXPECT_GE(sinceHidden.elapsed(), 60);
    EXPECT_LE(sinceHidden.elapsed(), 400);
    EXPECT_FALSE(BarOnScreen(view));
}

}  // namespace
