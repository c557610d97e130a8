// The tile renderer over the film filter's real pipeline: the reduced pass before the
// full-resolution one, no reduced pass from zoom 2 on or with the preference off, the preview's
// pixels against the final render's, the geometry of a set-up, and the retries and polls while a
// tile is busy (with the control stages).
#include <QImage>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"
#include "test_preview_support.h"

namespace {

const char kGeneralText[] =
    "A general error occurred during previewing.  Restarting the application may fix the "
    "problem.";

using TileRendererTest = PreviewTest;

// Mean absolute difference of two pixmaps of the same size, over the colour samples.
double MeanDifference(const QPixmap& a, const QPixmap& b) {
    const QImage x = a.toImage().convertToFormat(QImage::Format_RGB888);
    const QImage y = b.toImage().convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size()) {
        return 1e9;
    }
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            sum += std::abs(int{p[i]} - int{q[i]});
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

TEST_F(TileRendererTest, ReducedTileArrivesBeforeTheFullResolutionTile) {
    GeneralFilter::ResetForeignThreadCalls();
    TileRenderer renderer;
    log.Watch(renderer);
    std::vector<QPixmap*> drawn;
    QObject::connect(&renderer, &TileRenderer::newPixmapAvailable,
                     [&] { drawn.push_back(renderer.CurrentPixmap(QPoint())); });

    // 480 x 360 at zoom 0.5 in a 400 x 300 view: the image is centred.
    const QPoint offset =
        renderer.Setup(QRectF(0, 0, 480, 360), QRectF(0, 0, 480, 360), QRectF(0, 0, 400, 300), 0.5);
    EXPECT_EQ(offset, QPoint(80, 60));
    EXPECT_TRUE(renderer.progressive);
    renderer.Step1();
    ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 1; })) << log.Joined();

    EXPECT_LT(log.IndexOf("low:done"), log.IndexOf("full:done")) << log.Joined();
    // (FullResCompleted() is emitted from inside the full tile's processDone().)
    EXPECT_EQ(log.Count("completed"), 1);
    EXPECT_EQ(log.Count("low:done"), 1);
    EXPECT_EQ(log.Count("full:done"), 1);
    // While the reduced tile renders the scene draws its unfiltered pixmap, then its result, then
    // the full-resolution result.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], &renderer.lowResTile.sourcePixmap);
    EXPECT_EQ(drawn[1], &renderer.lowResTile.resultPixmap);
    EXPECT_EQ(drawn[2], &renderer.fullResTile.resultPixmap);
    EXPECT_EQ(renderer.lowResTile.resultPixmap.size(), QSize(240, 180));
    EXPECT_EQ(renderer.fullResTile.resultPixmap.size(), QSize(240, 180));
    // The reduced pass shows the same picture, only softer.
    EXPECT_LT(MeanDifference(renderer.lowResTile.resultPixmap, renderer.fullResTile.resultPixmap),
              6.0);
    EXPECT_FALSE(renderer.IsFullResSlow());
    EXPECT_EQ(renderer.FullResProgress(), 0.0);
    // Both passes read the filter context on this thread only.
    EXPECT_EQ(GeneralFilter::ForeignThreadCalls(), 0);
}

TEST_F(TileRendererTest, OnlyTheFullResolutionTileRendersFromZoomTwoOrWithoutThePreference) {
    const struct {
        double zoom;
        bool preference;
    } cases[] = {{2.0, true}, {4.0, true}, {0.5, false}, {1.5, false}};
    for (const auto& c : cases) {
        SetProgressivePreference(c.preference);
        TileRenderer renderer;
        log.events.clear();
        log.Watch(renderer);
        renderer.Setup(QRectF(0, 0, 200, 150), QRectF(0, 0, 480, 360), QRectF(0, 0, 400, 300),
                       c.zoom);
        EXPECT_FALSE(renderer.progressive) << c.zoom;
        renderer.Step1();
        ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 1; })) << log.Joined();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(log.Count("low:done"), 0) << c.zoom << " " << log.Joined();
        EXPECT_EQ(log.Count("full:done"), 1) << c.zoom;
        EXPECT_EQ(renderer.lowResTile.startedGeneration, 0);  // never started
        EXPECT_EQ(renderer.CurrentPixmap(QPoint()), &renderer.fullResTile.resultPixmap);
    }
}

TEST_F(TileRendererTest, FullResolutionPreviewEqualsTheFinalRenderAtZoomOne) {
    for (const int mode : {Code::m7cf, Code::m7bw}) {
        Context().CurrentParameters().insert(Key::FiMO, mode);
        TileRenderer renderer;
        log.events.clear();
        log.Watch(renderer);
        // The view shows (40, 30) .. (440, 330) of the image.
        renderer.Setup(QRectF(40, 30, 400, 300), QRectF(0, 0, 480, 360), QRectF(0, 0, 400, 300),
                       1.0);
        renderer.Step1();
        ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 1; })) << log.Joined();

        source->result.reset();
        const ParameterSet& parameters = Context().CurrentParameters();
        RenderJob job(source.get(), nullptr, Context().GetFilter(), 1.0, true, parameters,
                      source->JobFlag(), source->AutomationFlag(), source->PixelLayout(nullptr),
                      source->DocumentBounds(), source->FilterBounds(), source->ImageBounds(),
                      source->FileRandomValue(source->CurrentFileIndex()), kRenderFinalOutput,
                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(RenderFinalImage(job), 0);
        ASSERT_TRUE(source->result);

        const PreviewTile& full = renderer.fullResTile;
        EXPECT_EQ(full.visibleSourceRect, PixelRect(39, 29, 441, 331));
        EXPECT_TRUE(SamePixels(*full.resultImage, *source->result, full.visibleSourceRect))
            << "mode " << mode;

        // What the scene draws at the set-up's offset is the same area.
        QPixmap* shown = renderer.CurrentPixmap(QPoint());
        ASSERT_EQ(shown, &renderer.fullResTile.resultPixmap);
        const QImage pixels = shown->toImage().convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(pixels.size(), QSize(400, 300));
        Image<unsigned char> drawn(source->image->layout, PixelRect(40, 30, 440, 330));
        for (int y = 0; y < 300; ++y) {
            std::memcpy(drawn.Row(30 + y), pixels.constScanLine(y), 400 * 3);
        }
        EXPECT_TRUE(SamePixels(drawn, *source->result, drawn.Bounds())) << "mode " << mode;
    }
}

TEST_F(TileRendererTest, SetupCentresAnImageSmallerThanTheViewInThatDirectionOnly) {
    UseImage(900, 600);
    const struct {
        QRectF exposed;
        QRectF viewport;
        double zoom;
        QPoint offset;
        QRectF display;
    } cases[] = {
        // Wider view, shorter than the image: centred horizontally, scrolled vertically.
        {{-50, 50, 1000, 500}, {0, 0, 1000, 500}, 1.0, {50, 0}, {0, 50, 900, 500}},
        {{100, -50, 800, 700}, {0, 0, 800, 700}, 1.0, {0, 50}, {100, 0, 800, 600}},
        {{-500, -500, 2000, 1600}, {0, 0, 1000, 800}, 0.5, {275, 250}, {0, 0, 450, 300}},
        // Edges in display pixels: the left edge rounds half up, the width truncates.
        {{100.4, 100.6, 600, 400}, {0, 0, 300, 200}, 0.5, {0, 0}, {50, 50, 300, 200}},
    };
    for (const auto& c : cases) {
        TileRenderer renderer;
        const QPoint offset = renderer.Setup(c.exposed, QRectF(0, 0, 900, 600), c.viewport, c.zoom);
        EXPECT_EQ(offset, c.offset) << c.exposed.x();
        for (const PreviewTile* tile : {&renderer.lowResTile, &renderer.fullResTile}) {
            EXPECT_EQ(tile->visibleDisplayRect, c.display) << c.exposed.x();
            EXPECT_EQ(tile->visibleSceneRect, c.exposed.intersected(QRectF(0, 0, 900, 600)));
        }
    }
}

TEST_F(TileRendererTest, BeforeAnyResultTheUnfilteredPixmapIsDrawn) {
    TileRenderer renderer;
    renderer.Setup(QRectF(0, 0, 480, 360), QRectF(0, 0, 480, 360), QRectF(0, 0, 400, 300), 0.5);
    // Only the reduced tile's source can be read so far.
    EXPECT_EQ(renderer.CurrentPixmap(QPoint()), &renderer.lowResTile.sourcePixmap);
    EXPECT_FALSE(renderer.lowResTile.readPending);
    EXPECT_EQ(renderer.SourcePixmap(QPoint()), &renderer.lowResTile.sourcePixmap);
    // Once the full-resolution tile has read its source, its unfiltered pixmap is preferred.
    renderer.fullResTile.ReadSource();
    EXPECT_EQ(renderer.CurrentPixmap(QPoint()), &renderer.fullResTile.sourcePixmap);
    EXPECT_EQ(renderer.SourcePixmap(QPoint()), &renderer.fullResTile.sourcePixmap);
    EXPECT_EQ(renderer.OriginalPixmap(QPoint()), &renderer.fullResTile.sourcePixmap);
    EXPECT_EQ(renderer.fullResTile.sourcePixmap.size(), QSize(240, 180));
}

// A finished pyramid changes what reads of some sizes give. 480 x 360 at zoom 0.75: only level 0
// serves the full-resolution tile's 360 x 270, so its pixels stay; the reduced tile's read is
// served by a smaller level once there is one. At zoom 0.4 level 1 serves the full-resolution
// tile's 192 x 144.
TEST_F(TileRendererTest, NewPyramidKeepsPassesWhoseSourcePixelsItLeavesAsTheyAre) {
    const QRectF image(0, 0, 480, 360);
    const QRectF view(0, 0, 400, 300);
    TileRenderer renderer;
    log.Watch(renderer);
    renderer.Setup(image, image, view, 0.75);
    EXPECT_TRUE(renderer.KeepPassesForNewSource());  // nothing read yet
    renderer.Step1();
    ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 1; })) << log.Joined();
    ASSERT_FALSE(renderer.lowResTile.readPending);

    ASSERT_TRUE(source->BuildPyramid());
    EXPECT_TRUE(renderer.KeepPassesForNewSource());
    EXPECT_FALSE(renderer.fullResTile.readPending);
    // The finished reduced pass keeps its result on show but reads again at its next start, so
    // that it renders what a new set-up would.
    EXPECT_TRUE(renderer.lowResTile.readPending);
    EXPECT_EQ(renderer.CurrentPixmap(QPoint()), &renderer.fullResTile.resultPixmap);
    renderer.Step1();
    ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 2; })) << log.Joined();
    TileRenderer fresh;
    fresh.Setup(image, image, view, 0.75);
    ASSERT_TRUE(fresh.lowResTile.ReadSource());
    ASSERT_TRUE(fresh.fullResTile.ReadSource());
    const PreviewTile& low = renderer.lowResTile;
    EXPECT_TRUE(SamePixels(*low.sourceImage, *fresh.lowResTile.sourceImage, low.sourceRect));
    EXPECT_TRUE(SamePixels(*renderer.fullResTile.sourceImage, *fresh.fullResTile.sourceImage,
                           renderer.fullResTile.sourceRect));

    // The full-resolution source changes: the passes must start again.
    source->pyramid.reset();
    renderer.Setup(image, image, view, 0.4);
    renderer.Step1();
    ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 3; })) << log.Joined();
    ASSERT_TRUE(source->BuildPyramid());
    EXPECT_FALSE(renderer.KeepPassesForNewSource());
    ASSERT_TRUE(Settle());
}

using TileRendererTimingTest = ControlledPreviewTest;

// Sets the whole 480 x 360 image up in a 400 x 300 view at `zoom` and starts the passes with the
// gate held; true once the reduced pass waits there.
bool StartHeld(TileRenderer& renderer, StageControl& control, double zoom) {
    control.hold[StageControl::kGate] = true;
    renderer.Setup(QRectF(0, 0, 480, 360), QRectF(0, 0, 480, 360), QRectF(0, 0, 400, 300), zoom);
    renderer.Step1();
    return PumpUntil([&] { return control.waiting[StageControl::kGate] > 0; });
}

// Counts the single-shot timers that fire on the test's thread while it lives: the renderer's
// retries of a pass that had to wait.
class SingleShotTimerCount : public QObject {
public:
    SingleShotTimerCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~SingleShotTimerCount() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && watched->inherits("QSingleShotTimer")) {
            ++fired;
        }
        return false;
    }

    int fired = 0;
};

TEST_F(TileRendererTimingTest, StepWhileTheReducedTileRendersWaitsAndRetries) {
    TileRenderer renderer;
    log.Watch(renderer);
    ASSERT_TRUE(StartHeld(renderer, control, 0.5));

    // Nothing new starts while the reduced pass runs, and that pass is not cancelled: the retry
    // timer fires twice and leaves it alone.
    SingleShotTimerCount retries;
    renderer.Step1();
    EXPECT_TRUE(renderer.lowResPending);
    ASSERT_TRUE(PumpUntil([&] { return retries.fired >= 2; }));
    EXPECT_EQ(control.created[StageControl::kGate], 1);
    EXPECT_EQ(log.Count("low:canceled"), 0);

    control.hold[StageControl::kGate] = false;
    ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 1; })) << log.Joined();
    EXPECT_EQ(log.Count("low:done"), 2) << log.Joined();
    EXPECT_EQ(log.Count("full:done"), 1);
    // The full-resolution pass follows only the retried reduced pass.
    EXPECT_EQ(control.created[StageControl::kGate], 3);
    const int fullDone = log.IndexOf("full:done");
    int lastLow = -1;
    for (int i = 0; i < static_cast<int>(log.events.size()); ++i) {
        if (log.events[i] == "low:done") {
            lastLow = i;
        }
    }
    EXPECT_LT(lastLow, fullDone);
}

TEST_F(TileRendererTimingTest, StepWithoutReducedPassCancelsTheBusyTileAndPolls) {
    TileRenderer renderer;
    log.Watch(renderer);
    control.hold[StageControl::kGate] = true;
    renderer.Setup(QRectF(0, 0, 100, 100), QRectF(0, 0, 480, 360), QRectF(0, 0, 300, 300), 3.0);
    renderer.Step1();
    ASSERT_TRUE(PumpUntil([&] { return control.waiting[StageControl::kGate] > 0; }));

    renderer.Step1();
    EXPECT_TRUE(renderer.pollTimer.isActive());
    EXPECT_EQ(renderer.pollTimer.interval(), TileRenderer::kFullResPollMs);
    ASSERT_TRUE(PumpUntil([&] { return control.created[StageControl::kGate] == 2; }));
    EXPECT_FALSE(renderer.pollTimer.isActive());
    EXPECT_EQ(log.Count("full:canceled"), 1);

    control.hold[StageControl::kGate] = false;
    ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 1; })) << log.Joined();
    EXPECT_EQ(log.Count("full:done"), 1);
    EXPECT_EQ(log.Count("low:done"), 0);
}

int64_t g_fakeMilliseconds = 0;
int64_t FakeMilliseconds() {
    return g_fakeMilliseconds;
}

TEST_F(TileRendererTimingTest, FullResolutionPassIsSlowAfterOneSecondAndShowsItsProgress) {
    TileRenderer renderer;
    log.Watch(renderer);
    renderer.fullResWatch = Stopwatch(&FakeMilliseconds, 1000);
    control.hold[StageControl::kProbe] = true;
    renderer.Setup(QRectF(0, 0, 100, 100), QRectF(0, 0, 480, 360), QRectF(0, 0, 300, 300), 3.0);
    EXPECT_EQ(renderer.FullResProgress(), 0.0);
    renderer.Step1();
    ASSERT_TRUE(PumpUntil([&] { return control.waiting[StageControl::kProbe] > 0; }));

    g_fakeMilliseconds += 1000;
    EXPECT_FALSE(renderer.IsFullResSlow());
    g_fakeMilliseconds += 1;
    EXPECT_TRUE(renderer.IsFullResSlow());
    // Set-up (weight 0), gate and main stage (1 each) are done; the probe (1) has not moved.
    EXPECT_NEAR(renderer.FullResProgress(), 2.0 / 3.0, 1e-9);

    control.hold[StageControl::kProbe] = false;
    ASSERT_TRUE(PumpUntil([&] { return log.Count("completed") == 1; }));
    EXPECT_FALSE(renderer.IsFullResSlow());
    EXPECT_EQ(renderer.FullResProgress(), 0.0);
    EXPECT_FALSE(renderer.fullResWatch.running);
    EXPECT_EQ(renderer.fullResWatch.ElapsedMs(), 1001);
}

TEST_F(TileRendererTimingTest, FailedReadIsThrownByStepAndReportedFromTheTimer) {
    TileRenderer renderer;
    log.Watch(renderer);
    source->scaledReadResult = VLResult::kOutOfMemory;
    renderer.Setup(QRectF(0, 0, 100, 100), QRectF(0, 0, 480, 360), QRectF(0, 0, 300, 300), 3.0);
    EXPECT_THROW(renderer.Step1(), std::bad_alloc);

    // A pass that a timer starts reports the failure instead.
    source->scaledReadResult = VLResult::kSuccess;
    control.hold[StageControl::kGate] = true;
    renderer.Step1();
    ASSERT_TRUE(PumpUntil([&] { return control.waiting[StageControl::kGate] > 0; }));
    renderer.Step1();  // polls from now on
    renderer.Setup(QRectF(0, 0, 100, 100), QRectF(0, 0, 480, 360), QRectF(0, 0, 300, 300), 3.0);
    source->scaledReadResult = VLResult::kError;
    const std::string error = "renderer:error:" + std::string(kGeneralText);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(error) == 1; })) << log.Joined();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log.Count(error), 1) << log.Joined();
    EXPECT_FALSE(renderer.pollTimer.isActive());
    EXPECT_EQ(RenderGuardLevel(), 0);
}

TEST_F(TileRendererTimingTest, AbortStopsTheRunningPassWithoutASignal) {
    TileRenderer renderer;
    log.Watch(renderer);
    ASSERT_TRUE(StartHeld(renderer, control, 0.5));
    renderer.Abort();
    ASSERT_TRUE(PumpUntil(
        [&] { return !renderer.lowResTile.IsRendering() && !renderer.fullResTile.IsRendering(); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log.Count("low:canceled"), 1);
    EXPECT_EQ(log.Count("low:done"), 0);
    EXPECT_EQ(log.Count("full:done"), 0);
    EXPECT_FALSE(renderer.lowResWatch.running);
    EXPECT_EQ(renderer.lowResWatch.ElapsedMs(), 0);
}

TEST_F(TileRendererTimingTest, NewSourcePixelsUnderARenderingReducedPassMeanARestart) {
    TileRenderer renderer;
    log.Watch(renderer);
    ASSERT_TRUE(StartHeld(renderer, control, 0.75));
    EXPECT_TRUE(renderer.KeepPassesForNewSource());  // the same pixels
    // The source's pixels change under the reduced pass.
    Image<unsigned char>& picture = *source->image;
    for (int32_t y = 0; y < picture.Bounds().bottom; ++y) {
        unsigned char* row = picture.Row(y);
        for (int32_t i = 0; i < picture.Bounds().Width() * 3; ++i) {
            row[i] = static_cast<unsigned char>(255 - row[i]);
        }
    }
    EXPECT_FALSE(renderer.KeepPassesForNewSource());
    EXPECT_FALSE(renderer.lowResTile.readPending);  // a running pass keeps its read
    renderer.Abort();
    control.hold[StageControl::kGate] = false;
    ASSERT_TRUE(PumpUntil(
        [&] { return !renderer.lowResTile.IsRendering() && !renderer.fullResTile.IsRendering(); }));
    ASSERT_TRUE(Settle());
}

}  // namespace
