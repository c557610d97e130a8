// Preview tiles: the error texts and helpers, the three coordinate spaces, source reads under the
// render guard, the stage chain with cancellation and supersession, errors reported once, masks,
// and display pixmaps.
#include <QImage>
#include <new>

#include "imaging/ImageResize.h"
#include "imaging/ResamplingFilters.h"
#include "imaging/core/PixelConversion.h"
#include "test_preview_support.h"

namespace {

// The log builds its error events as "tile:error:" plus the message, and the chain tests compare
// whole strings, so both texts must match the tile's wording exactly, down to the two spaces
// between the sentences.
const char kGeneralText[] =
    "A general error occurred during previewing.  Restarting the application may fix the "
    "problem.";
const char kMemoryText[] =
    "The filter ran out of available memory while rendering the preview image.";

TEST(PreviewHelpersTest, ErrorTextsFollowTheCode) {
    // Only -1 and -108 carry a text. Success (0), an abort (1) and a code without a text of its
    // own (-2) all give an empty one.
    const struct {
        int code;
        QString text;
    } cases[] = {{0, QString()},
                 {1, QString()},
                 {-1, QString::fromLatin1(kGeneralText)},
                 {-108, QString::fromLatin1(kMemoryText)},
                 {-2, QString()}};
    for (const auto& c : cases) {
        EXPECT_EQ(PreviewErrorException(c.code).Message(), c.text) << c.code;
    }
    const PreviewErrorException copy = PreviewErrorException(-1);
    EXPECT_EQ(copy.Message(), QString::fromLatin1(kGeneralText));
}

TEST(PreviewHelpersTest, ThrowOnFailureMapsEachCode) {
    EXPECT_NO_THROW(ThrowOnFailure(VLResult::kSuccess));
    EXPECT_THROW(ThrowOnFailure(VLResult::kAborted), RenderAbortException);
    try {
        ThrowOnFailure(VLResult::kOutOfMemory);
        ADD_FAILURE() << "no exception";
    } catch (const std::bad_alloc& e) {
        // The text tells a plain std::bad_alloc apart from a type derived from it, since what() is
        // virtual and the wording is the library's own choice. Catching by reference keeps the
        // derived text.
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    // Handlers are tried in order, so the abort handler stands first: if an abort were also a
    // RenderException, the empty handler below would swallow it and the mix-up would pass.
    try {
        ThrowOnFailure(VLResult::kError);
        ADD_FAILURE() << "no exception";
    } catch (const RenderAbortException&) {
        ADD_FAILURE() << "an error is not an abort";
    } catch (const RenderException&) {
    }
}

TEST(PreviewHelpersTest, CopyBufferRegionNarrowsSixteenBitSamplesOverTheOverlap) {
    const PixelLayout grey(PixelLayout::kModeGray, 1, false);
    auto wide = std::make_shared<VLImageBuffer>(PixelRect(0, 0, 4, 2), 2, 1);
    const unsigned short values[] = {0, 64, 65, 16384, 32768, 32767, 128, 200};
    for (int i = 0; i < 8; ++i) {
        // Fills row by row: y 0 gets 0, 64, 65, 16384 and y 1 gets 32768, 32767, 128, 200. The
        // samples 64 and 65 lie on either side of a rounding step: 64 * 255 + 16384 = 32704 shifts
        // down to 0, 65 * 255 + 16384 = 32959 to 1.
        reinterpret_cast<unsigned short*>(wide->PixelAddress(i % 4, i / 4))[0] = values[i];
    }
    // The target starts at x 1 and the source at x 0, so a copy that went by position in memory
    // instead of by coordinates would bring in the source's first column, 0 and 32768.
    VLImageBuffer narrow(PixelRect(1, 0, 6, 2), 1, 1);
    for (int y = 0; y < 2; ++y) {
        std::fill_n(narrow.PixelAddress(1, y), 5, static_cast<unsigned char>(7));
    }
    EXPECT_EQ(CopyBufferRegion(grey, wide, narrow), 0);
    // (v * 255 + 16384) >> 15 over x 1..3; x 4 and 5 lie outside the source and keep 7.
    const unsigned char expected[2][5] = {{0, 1, 128, 7, 7}, {255, 1, 2, 7, 7}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 1; x < 6; ++x) {
            EXPECT_EQ(*narrow.PixelAddress(x, y), expected[y][x - 1]) << x << "," << y;
        }
    }

    // An 8-bit source is copied as it is; pixel sizes that differ copy nothing.
    auto bytes = std::make_shared<VLImageBuffer>(PixelRect(0, 0, 2, 1), 1, 1);
    *bytes->PixelAddress(1, 0) = 99;
    // The source covers x 0..1 of row 0 and the target begins at x 1, so the overlap is the single
    // pixel (1, 0).
    EXPECT_EQ(CopyBufferRegion(grey, bytes, narrow), 0);
    EXPECT_EQ(*narrow.PixelAddress(1, 0), 99);
    VLImageBuffer rgb(PixelRect(0, 0, 2, 1), 1, 3);
    EXPECT_EQ(CopyBufferRegion(grey, bytes, rgb), VLResult::kError);
}

using PreviewTileTest = PreviewTest;

// The display size is the image times the zoom, and the working size is the display divided by the
// divisor, but at most the image itself. At zoom 0.25 the width 1200 shows as 300 and a divisor of
// 3 works on 100. At zoom 1.5 it shows as 1800, which gives 600 for divisor 3, while divisor 1
// stops at 1200.
TEST_F(PreviewTileTest, RequestSizesTheThreeSpacesByZoomAndDivisor) {
    UseImage(1200, 900);
    const struct {
        double divisor;
        double zoom;
        PixelRect work;
        PixelRect display;
    } cases[] = {
        {3.0, 0.25, {0, 0, 100, 75}, {0, 0, 300, 225}},
        {1.0, 0.25, {0, 0, 300, 225}, {0, 0, 300, 225}},
        {1.0, 1.0, {0, 0, 1200, 900}, {0, 0, 1200, 900}},
        // Between 1 and 2 the reduced tile stays reduced; the full tile works at full size.
        {3.0, 1.5, {0, 0, 600, 450}, {0, 0, 1800, 1350}},
        {1.0, 1.5, {0, 0, 1200, 900}, {0, 0, 1800, 1350}},
        // From zoom 2 on the divisor is ignored.
        {3.0, 2.0, {0, 0, 1200, 900}, {0, 0, 2400, 1800}},
    };
    for (const auto& c : cases) {
        PreviewTile tile(c.divisor, FilterDirect);
        // ScaledImageSize is static and gets only the zoom, so the image size comes from the
        // current context; UseImage has to run first.
        const QSize size = PreviewTile::ScaledImageSize(c.zoom);
        tile.SetRequest(QRectF(0, 0, 1200, 900), QRectF(QPointF(0, 0), size), size, c.zoom);
        EXPECT_EQ(tile.workRect, c.work) << c.divisor << " at " << c.zoom;
        EXPECT_EQ(tile.displayRect, c.display) << c.divisor << " at " << c.zoom;
        // The source rectangle is counted in working pixels, not in pixels of the full image, so a
        // request for the whole image makes it equal to the working rectangle.
        EXPECT_EQ(tile.sourceRect, c.work) << c.divisor << " at " << c.zoom;
        // A request only marks work as due: the pixels wait for ReadSource and the result waits
        // for a render.
        EXPECT_TRUE(tile.readPending);
        EXPECT_TRUE(tile.resultStale);
    }
}

TEST_F(PreviewTileTest, RendersTheVisiblePartAndMakesPixmapsOfIt) {
    // Zoom 0.5 of 480 x 360: a 240 x 180 display, of which (100, 50) .. (300, 250) is asked for;
    // the part past the image is clipped.
    PreviewTile tile(1.0, FilterDirect);
    log.Watch(tile, "tile");
    tile.SetRequest(QRectF(200, 100, 400, 400), QRectF(100, 50, 200, 200), QSize(240, 180), 0.5);
    EXPECT_EQ(tile.GetPixmap(QPoint()), nullptr);

    RenderTile(tile);
    // The set-up and the main stage: the last finished() ends the chain before the log sees it.
    EXPECT_EQ(log.Joined(), "tile:finished tile:done tile:finished ");
    // The visible part gets a margin of one pixel and is then clipped to the 240 x 180 working
    // image: 100 - 1 = 99 and 50 - 1 = 49, while 300 and 250 are cut to 240 and 180.
    EXPECT_EQ(tile.visibleSourceRect, PixelRect(99, 49, 240, 180));
    ASSERT_TRUE(tile.resultImage);
    EXPECT_EQ(tile.resultImage->Bounds(), tile.visibleSourceRect);

    // The main stage passes the source through, so the result is the source at working size.
    Image<unsigned char> expected(tile.resultImage->layout, PixelRect(0, 0, 240, 180));
    ASSERT_EQ(
        ImageResize::ResizeImage(expected.buffer, source->image->buffer, 1, source->image->layout,
                                 source->image->Bounds(), expected.Bounds(), 1, 4),
        0);
    // The expected image covers the whole working size but the result only the visible part, so
    // the comparison is limited to that part.
    EXPECT_TRUE(SamePixels(*tile.resultImage, expected, tile.visibleSourceRect));

    QPixmap* pixmap = tile.GetPixmap(QPoint(10, 10));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(140, 130));  // (100, 50) .. (240, 180)
    const QImage shown = pixmap->toImage().convertToFormat(QImage::Format_RGB888);
    // The pixmap leaves out the margin pixel, so its corner (0, 0) is the working pixel (100, 50),
    // not (99, 49).
    const unsigned char* s = expected.PixelAt(100, 50);
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(s[0], s[1], s[2]));
    QPixmap* unfiltered = tile.SourcePixmap(QPoint(10, 10));
    ASSERT_NE(unfiltered, nullptr);
    EXPECT_EQ(unfiltered->size(), QSize(140, 130));
    // Cached until the result or the source changes.
    const int conversions = source->displayConversions;
    // The same pointer alone would not prove caching, as a pixmap could be refilled in place; the
    // unchanged conversion count rules that out.
    EXPECT_EQ(tile.GetPixmap(QPoint(10, 10)), pixmap);
    EXPECT_EQ(source->displayConversions, conversions);

    // A new request hides the old result at once.
    tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
    // The null pointer comes from the request alone: no new render has started, and the old result
    // no longer matches what is asked for.
    EXPECT_EQ(tile.GetPixmap(QPoint()), nullptr);
}

TEST_F(PreviewTileTest, ImageWithAlphaIsShownThroughTheFourByteConversion) {
    auto picture = std::make_shared<Image<unsigned char>>(
        PixelLayout(PixelLayout::kModeRGB, 3, true), PixelRect(0, 0, 64, 48));
    for (int y = 0; y < 48; ++y) {
        unsigned char* p = picture->Row(y);
        for (int x = 0; x < 64; ++x, p += 4) {
            // The factors keep the ramps within a byte (63 * 4 = 252, 47 * 5 = 235) and make red
            // depend on x and green on y, so swapped channels or axes would change the colour
            // checked below.
            p[0] = static_cast<unsigned char>(x * 4);
            p[1] = static_cast<unsigned char>(y * 5);
            p[2] = 77;
            p[3] = 255;
        }
    }
    // The context works on the raw pointer of its source, so it has to be destroyed before the
    // assignment below frees the old source.
    DestroyGeneralFilter(GeneralFilter::Instance());
    source = std::make_unique<MemoryImageSource>(picture);
    ASSERT_NE(CreateGeneralFilter(source.get(), 0), nullptr);
    Context().GetFilter()->FillDefaultParameters(Context().CurrentParameters());

    PreviewTile tile(1.0, FilterDirect);
    tile.SetRequest(QRectF(0, 0, 64, 48), QRectF(0, 0, 64, 48), QSize(64, 48), 1.0);
    RenderTile(tile);
    QPixmap* pixmap = tile.GetPixmap(QPoint());
    ASSERT_NE(pixmap, nullptr);
    const QImage shown = pixmap->toImage();
    EXPECT_EQ(shown.size(), QSize(64, 48));
    // Pixel (10, 20) holds 10 * 4 = 40, 20 * 5 = 100 and the constant 77.
    EXPECT_EQ(shown.pixelColor(10, 20), QColor(40, 100, 77));
}

TEST_F(PreviewTileTest, HeldRenderGuardKeepsTheReadPending) {
    PreviewTile tile(3.0, FilterTriangle);
    tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 480, 360), QSize(480, 360), 1.0);
    RaiseRenderGuard();
    // The return value says that a read was due, not that it took place. Under a held guard it is
    // true with nothing read, so callers have to look at readPending; once the pixels are there, a
    // further call answers false.
    EXPECT_TRUE(tile.ReadSource());
    EXPECT_TRUE(tile.readPending);
    // Before the first read the unfiltered pixmap is an empty object rather than a null pointer,
    // unlike GetPixmap, which returns nullptr while it has no current result.
    EXPECT_TRUE(tile.SourcePixmap(QPoint())->isNull());
    EXPECT_EQ(source->scaledReads, 0);
    ReleaseRenderGuard();

    EXPECT_TRUE(tile.ReadSource());
    EXPECT_FALSE(tile.readPending);
    EXPECT_EQ(source->scaledReads, 1);
    EXPECT_EQ(RenderGuardLevel(), 0);
    EXPECT_FALSE(tile.ReadSource());
    EXPECT_EQ(source->scaledReads, 1);
    // Working pixels (160 x 120) enlarged to the visible display rectangle.
    EXPECT_EQ(tile.SourcePixmap(QPoint())->size(), QSize(480, 360));
}

// Each attempt reuses the same request: a failure leaves the read pending, so the next call tries
// again without a new SetRequest. Every result code arrives as its own exception type.
TEST_F(PreviewTileTest, FailedReadRestoresTheGuardAndStaysPending) {
    PreviewTile tile(1.0, FilterDirect);
    tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
    source->scaledReadResult = VLResult::kAborted;
    EXPECT_THROW(tile.ReadSource(), RenderAbortException);
    source->scaledReadResult = VLResult::kOutOfMemory;
    // SourcePixmap carries out a pending read itself, so it throws just as ReadSource does.
    EXPECT_THROW(tile.SourcePixmap(QPoint()), std::bad_alloc);
    source->scaledReadResult = VLResult::kError;
    EXPECT_THROW(tile.ReadSource(), RenderException);
    // A level left behind by any of the three failures would show here, and it would make the next
    // ReadSource hold back as if another render were running.
    EXPECT_EQ(RenderGuardLevel(), 0);
    EXPECT_TRUE(tile.readPending);

    source->scaledReadResult = VLResult::kSuccess;
    EXPECT_TRUE(tile.ReadSource());
    EXPECT_FALSE(tile.readPending);
}

using PreviewChainTest = ControlledPreviewTest;

TEST_F(PreviewChainTest, NewRequestCancelsTheRunningRenderWhichEndsSilently) {
    PreviewTile tile(1.0, FilterDirect);
    log.Watch(tile, "tile");
    // The hold has to be set before the chain starts, or the gate's tasks could run through before
    // the test looks at them.
    control.hold[StageControl::kGate] = true;
    tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
    tile.ReadSource();
    ASSERT_TRUE(tile.StartStageTasks());
    ASSERT_TRUE(PumpUntil([&] { return control.waiting[StageControl::kGate] > 0; }));
    // Drops the finished() of the set-up stage, which ran before the gate, so that the log
    // compared below holds the cancellation alone.
    log.events.clear();

    // The newer request aborts the tasks and cancels the job: canceled() comes first, then
    // finished(), and the chain stops without a signal and without starting the main stage.
    tile.SetRequest(QRectF(0, 0, 240, 180), QRectF(0, 0, 120, 90), QSize(240, 180), 0.5);
    // SetRequest asks the job to stop but does not wait for it; the tile stays busy until the
    // job's end has been delivered as an event.
    EXPECT_TRUE(tile.IsRendering());
    ASSERT_TRUE(PumpUntil([&] { return !tile.IsRendering(); }));
    // Delivers whatever is still queued, so that a late signal or a wrongly started main stage
    // would show in the checks that follow.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log.Joined(), "tile:canceled tile:finished ");
    EXPECT_GT(control.aborted[StageControl::kGate], 0);
    EXPECT_EQ(control.created[StageControl::kProbe], 0);
    EXPECT_TRUE(tile.resultStale);
    // With no job left running, Cancel answers true.
    EXPECT_TRUE(tile.Cancel());

    // The newer request renders in full once started.
    control.hold[StageControl::kGate] = false;
    log.events.clear();
    RenderTile(tile);
    EXPECT_EQ(log.Count("tile:done"), 1);
    EXPECT_EQ(log.Count("tile:rerun"), 0);
    // The 120 x 90 request grows by its one-pixel margin to the right and below; on the left and
    // at the top the margin is clipped at 0.
    EXPECT_EQ(tile.resultImage->Bounds(), PixelRect(0, 0, 121, 91));
}

TEST_F(PreviewChainTest, StartWhileAJobRunsCancelsItAndAsksToBeCalledAgain) {
    PreviewTile tile(1.0, FilterDirect);
    log.Watch(tile, "tile");
    control.hold[StageControl::kGate] = true;
    tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
    tile.ReadSource();
    ASSERT_TRUE(tile.StartStageTasks());
    ASSERT_TRUE(PumpUntil([&] { return control.waiting[StageControl::kGate] > 0; }));
    // False means that the chain was not started: the call cancels the running job, and the caller
    // has to call again once that job has ended.
    EXPECT_FALSE(tile.StartStageTasks());
    // The gate is still held here, so the job can end only because its waiting tasks see the abort
    // flag.
    ASSERT_TRUE(PumpUntil([&] { return !tile.IsRendering(); }));
    control.hold[StageControl::kGate] = false;
    ASSERT_TRUE(tile.StartStageTasks());
    ASSERT_TRUE(PumpUntil([&] { return log.Count("tile:done") == 1; }));
    // The log was not cleared since the first start, so this covers the cancelled run too: a
    // cancellation must not turn up as an error.
    EXPECT_EQ(log.Count("tile:error:" + std::string(kGeneralText)), 0);
}

// Lets the held stage's job end without processing events, so that a request can arrive between
// the end of the job and the watcher's notification.
void FinishHeldJobQuietly(PreviewTile& tile, StageControl& control, int role) {
    // The release has to come before the wait. This thread is the one that frees the held tasks,
    // and it blocks on the next line.
    control.hold[role] = false;
    // Blocks without running the event loop, so the watcher's finished() stays queued until the
    // test pumps events again.
    tile.future.waitForFinished();
}

TEST_F(PreviewChainTest, ANewRequestStopsTheChainAtItsNextStep) {
    // Between two stages the chain stops with a rerun request; at its end the result is dropped
    // silently.
    const struct {
        int held;
        int reruns;
        int probes;  // probe stages made
    } cases[] = {{StageControl::kGate, 1, 0}, {StageControl::kProbe, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held == StageControl::kGate ? "between stages" : "at the end");
        log.events.clear();
        // The counters are not reset between these cases, so the number of probe stages is taken
        // as a difference.
        const int probesBefore = control.created[StageControl::kProbe];
        PreviewTile tile(1.0, FilterDirect);
        log.Watch(tile, "tile");
        control.hold[c.held] = true;
        tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
        tile.ReadSource();
        ASSERT_TRUE(tile.StartStageTasks());
        ASSERT_TRUE(PumpUntil([&] { return control.waiting[c.held] > 0; }));
        FinishHeldJobQuietly(tile, control, c.held);
        // The job has already ended, so there is nothing left to abort. The chain has to notice
        // the newer request itself when the queued finished() arrives; a display width of 200
        // instead of 240 is enough to make the request a new one.
        tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 200, 180), QSize(240, 180), 0.5);
        ASSERT_TRUE(PumpUntil([&] { return !tile.IsRendering(); }));
        ASSERT_TRUE(Settle());
        // After the gate the main stage is still to come, so the tile asks for a rerun and makes
        // no probe. After the probe no stage is left, so neither a rerun nor a done is signalled.
        EXPECT_EQ(log.Count("tile:rerun"), c.reruns);
        EXPECT_EQ(log.Count("tile:done"), 0);
        EXPECT_EQ(control.created[StageControl::kProbe] - probesBefore, c.probes);
        EXPECT_TRUE(tile.resultStale);
        EXPECT_EQ(tile.GetPixmap(QPoint()), nullptr);
    }
}

TEST_F(PreviewChainTest, FailedStageIsReportedOnceAndStopsTheChain) {
    const struct {
        int role;
        int code;
        const char* text;
    } cases[] = {{StageControl::kGate, -1, kGeneralText},
                 {StageControl::kGate, -108, kMemoryText},
                 {StageControl::kProbe, -1, kGeneralText},
                 {StageControl::kProbe, -108, kMemoryText}};
    for (const auto& c : cases) {
        // Clears the result code and the counters of the case before, which is why the probe count
        // below can be compared with plain 0 and 1.
        control.Reset();
        control.result[c.role] = c.code;
        PreviewTile tile(1.0, FilterDirect);
        log.events.clear();
        log.Watch(tile, "tile");
        tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
        RenderTile(tile);
        ASSERT_TRUE(Settle());
        const std::string error = std::string("tile:error:") + c.text;
        // All tasks of the stage answer the same failing code, yet the listener hears of it once,
        // however many tasks there were.
        EXPECT_EQ(log.Count(error), 1) << c.role << " " << c.code << ": " << log.Joined();
        EXPECT_EQ(log.Count("tile:done"), 0) << log.Joined();
        // A failed gate leaves the stages after it unstarted.
        EXPECT_EQ(control.created[StageControl::kProbe], c.role == StageControl::kGate ? 0 : 1);

        // The next render reports its own failure again.
        RenderTile(tile);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(log.Count(error), 2) << log.Joined();
    }
}

// The extra input makes the chain read the source a second time, through sizedReadResult. The
// tile's first read answers to scaledReadResult, which stays successful, so the failure happens
// inside the chain.
TEST_F(PreviewChainTest, FailedReadInsideTheChainIsReportedAndReleasesTheGuard) {
    const struct {
        int code;
        // An abort code (1) from this read is reported with the general text, although the code
        // has no text of its own: nobody cancelled the render, so ending silently would leave the
        // listener waiting.
        const char* text;
    } cases[] = {{1, kGeneralText}, {-1, kGeneralText}, {-108, kMemoryText}};
    for (const auto& c : cases) {
        control.Reset();
        control.extraInput = PixelRect(0, 0, 32, 24);
        source->sizedReadResult = VLResult(c.code);
        PreviewTile tile(1.0, FilterDirect);
        log.events.clear();
        log.Watch(tile, "tile");
        tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
        RenderTile(tile);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(log.Count(std::string("tile:error:") + c.text), 1) << c.code << log.Joined();
        EXPECT_EQ(log.Count("tile:done"), 0);
        // A guard still raised after the failed read would keep later source reads pending.
        EXPECT_EQ(RenderGuardLevel(), 0);
        EXPECT_FALSE(tile.IsRendering());
    }
    // The extra input is filled with the source at the buffer's size when the read works.
    control.Reset();
    control.extraInput = PixelRect(0, 0, 32, 24);
    // This setting belongs to the source, not to the stage control, so Reset does not restore it.
    source->sizedReadResult = VLResult::kSuccess;
    PreviewTile tile(1.0, FilterDirect);
    log.events.clear();
    log.Watch(tile, "tile");
    tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
    RenderTile(tile);
    EXPECT_EQ(log.Count("tile:done"), 1);
}

TEST_F(PreviewChainTest, ContextDescribesThePass) {
    PreviewTile low(3.0, FilterTriangle);
    low.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 480, 360), QSize(480, 360), 1.0);
    RenderTile(low);
    EXPECT_EQ(control.seen.purpose, kRenderPreviewLowResolution);
    EXPECT_TRUE(control.seen.notFinalOutput);
    // Three source pixels go into one working pixel: 480 shown at zoom 1 and divided by 3 gives
    // the 160 x 120 output. The control keeps only the last pass, so these checks have to come
    // before the next render.
    EXPECT_DOUBLE_EQ(control.seen.inverseZoom, 3.0);
    EXPECT_EQ(control.seen.outputBounds, PixelRect(0, 0, 160, 120));
    EXPECT_EQ(control.seen.scaledRenderRect, PixelRect(0, 0, 160, 120));
    EXPECT_EQ(control.seen.randomSeed, 1000);  // the current image's seed
    EXPECT_EQ(control.seen.regionCount, 1);
    EXPECT_EQ(control.seenRegion, PixelRect(0, 0, 160, 120));
    EXPECT_FALSE(control.seenMask);

    PreviewTile full(1.0, FilterDirect);
    full.SetRequest(QRectF(100, 100, 100, 100), QRectF(150, 150, 150, 150), QSize(720, 540), 1.5);
    RenderTile(full);
    EXPECT_EQ(control.seen.purpose, kRenderPreviewFullResolution);
    // The full tile works at full size above zoom 1, so the value stays at 1.0 instead of falling
    // to 1 / 1.5.
    EXPECT_DOUBLE_EQ(control.seen.inverseZoom, 1.0);
    // Above zoom 1 the full tile works on full-size pixels of the visible scene rectangle.
    EXPECT_EQ(control.seenRegion, PixelRect(99, 99, 201, 201));
}

TEST_F(PreviewChainTest, SixteenBitMaskIsNarrowedOnceAndReadAtTileScale) {
    source->mask = std::make_shared<VLImageBuffer>(source->image->Bounds(), 2, 1);
    source->scaledMaskSource = std::make_shared<Image<unsigned char>>(PixelLayout::SingleChannel(),
                                                                      source->image->Bounds());
    for (int y = 0; y < 360; ++y) {
        auto* wide = reinterpret_cast<unsigned short*>(source->mask->PixelAddress(0, y));
        for (int x = 0; x < 480; ++x) {
            // Keeps the samples within 0..32768, the range that narrowing expects. Column 241
            // holds 241 * 68 = 16388, and (16388 * 255 + 16384) >> 15 = 128.
            wide[x] = static_cast<unsigned short>((x * 68) % 32769);
            source->scaledMaskSource->Row(y)[x] = Narrow16To8(wide[x]);
        }
    }
    PreviewTile tile(3.0, FilterTriangle);
    tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
    RenderTile(tile);
    ASSERT_TRUE(tile.maskBuffer);
    EXPECT_EQ(tile.maskBuffer->bytesPerSample, 1);
    EXPECT_EQ(*tile.maskBuffer->PixelAddress(0, 0), 0);
    EXPECT_EQ(*tile.maskBuffer->PixelAddress(1, 0), 1);      // 68 -> 1
    EXPECT_EQ(*tile.maskBuffer->PixelAddress(241, 0), 128);  // 16388 -> 128
    EXPECT_TRUE(control.seenMask);
    EXPECT_TRUE(control.seenScaledMask);
    ASSERT_TRUE(tile.scaledMask);
    // The 480 x 360 image at zoom 0.5 and divisor 3 comes to 80 x 60 working pixels.
    EXPECT_EQ(tile.scaledMask->Bounds(), PixelRect(0, 0, 80, 60));
    EXPECT_EQ(source->maskReads, 1);

    // The same selection again: nothing is converted or read twice.
    const auto converted = tile.maskBuffer;
    RenderTile(tile);
    // The copy of the pointer keeps the first buffer alive, so a newly converted one could not
    // turn up at the same address and pass as the old one.
    EXPECT_EQ(tile.maskBuffer, converted);
    EXPECT_EQ(source->maskReads, 1);
}

TEST_F(PreviewChainTest, SelectionThatVanishesAtTileScaleStillGetsOnePixelOfMask) {
    UseImage(1200, 900);
    source->mask = std::make_shared<VLImageBuffer>(source->image->Bounds(), 1, 1);
    source->scaledMaskSource = std::make_shared<Image<unsigned char>>(PixelLayout::SingleChannel(),
                                                                      source->image->Bounds());
    source->filterBounds = PixelRect(100, 100, 102, 102);
    PreviewTile tile(3.0, FilterTriangle);
    // Zoom 0.25: 300 x 225 on display, 100 x 75 working pixels, 12 source pixels per pixel.
    tile.SetRequest(QRectF(0, 0, 1200, 900), QRectF(0, 0, 300, 225), QSize(300, 225), 0.25);
    RenderTile(tile);
    ASSERT_TRUE(tile.scaledMask);
    // The selection runs from 100 / 12 = 8.3 to 102 / 12 = 8.5, which is less than one working
    // pixel. It is widened to the whole pixel 8..9 it lies in, as an empty rectangle would leave
    // the render without a scaled mask.
    EXPECT_EQ(tile.scaledMask->Bounds(), PixelRect(8, 8, 9, 9));
    EXPECT_EQ(tile.maskBuffer, source->mask);  // an 8-bit mask is viewed, not copied
}

TEST_F(PreviewChainTest, DestroyingATileWaitsForItsRunningJob) {
    // The gate is never released in this test, so the tile's destructor has to raise the abort
    // flag before it waits, or the closing brace below would block for ever.
    control.hold[StageControl::kGate] = true;
    {
        PreviewTile tile(1.0, FilterDirect);
        tile.SetRequest(QRectF(0, 0, 480, 360), QRectF(0, 0, 240, 180), QSize(240, 180), 0.5);
        tile.ReadSource();
        ASSERT_TRUE(tile.StartStageTasks());
        ASSERT_TRUE(PumpUntil([&] { return control.waiting[StageControl::kGate] > 0; }));
    }
    // No events are pumped after the tile is gone, so a count of 0 shows that the destructor
    // itself waited until the tasks had left the gate.
    EXPECT_EQ(control.waiting[StageControl::kGate], 0);
    EXPECT_GT(control.aborted[StageControl::kGate], 0);
}

}  // namespace
