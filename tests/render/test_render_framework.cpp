// The render framework's building blocks: the task wrapper's result codes, the job's scaled
// rectangles and transfers, and the base pipeline's regions.
#include <new>
#include <stdexcept>

#include "RenderTestSupport.h"
#include "imaging/ResamplingFilters.h"
#include "imaging/ScaleImageRegion.h"
#include "render/ProcessTask.h"

namespace {

// Runs render building blocks on small hand-made inputs and checks their result codes, rectangles
// and pixels. ThrowingTask carries a callable into Run, so ProcessTask meets a chosen exception
// and must hand back a number instead of letting it escape. The job tests put buffers with known
// samples into a RenderJob, then read or write through it, where 0 means done and -1 refused.
// Pixel coordinates are absolute, so a tile keeps its place in the larger image. Each test builds
// its own objects; inside a test, buffers are dropped last because the earlier calls need them.
template <typename T>
class ThrowingTask : public RenderStageTask<T> {
public:
    explicit ThrowingTask(std::function<void()> throwIt)
        : RenderStageTask<T>(nullptr, nullptr), throwIt_(std::move(throwIt)) {}
    VLResult Run() override {
        // A throw here leaves Run at once, so the success result below is reached only when the
        // callable returns normally.
        throwIt_();
        return VLResult::kSuccess;
    }

private:
    std::function<void()> throwIt_;
};

TEST(ProcessTask, TurnsEveryExceptionIntoACode) {
    struct Case {
        const char* what;
        std::function<void()> throwIt;
        int expected;
    };
    // std::bad_array_new_length derives from std::bad_alloc, so both give -108. The thrown int is
    // no std::exception and still has to become -1, which a handler for standard exceptions alone
    // would miss. Abort has its own positive code, 1, distinct from the failures.
    const Case cases[] = {
        {"abort", [] { throw RenderAbortException(); }, 1},
        {"out of memory", [] { throw std::bad_alloc(); }, -108},
        {"array length", [] { throw std::bad_array_new_length(); }, -108},
        {"an integer", [] { throw 42; }, -1},
        {"a standard error", [] { throw std::runtime_error("x"); }, -1},
        {"nothing", [] {}, 0},
    };
    for (const Case& c : cases) {
        auto task = std::make_shared<ThrowingTask<unsigned short>>(c.throwIt);
        EXPECT_EQ(ProcessTask<unsigned short>()(task), c.expected) << c.what;
    }
    // The base task does nothing and succeeds; the preview's wrapper is the 8-bit one.
    EXPECT_EQ(ProcessTask<>()(std::make_shared<RenderStageTask<unsigned char>>(nullptr, nullptr)),
              0);
}

TEST(ProcessTask, ReleasesTheTask) {
    auto task = std::make_shared<RenderStageTask<unsigned char>>(nullptr, nullptr);
    std::weak_ptr<RenderStageTask<unsigned char>> watch = task;
    // The move matters: a copy would leave this local pointer owning the task, and the weak
    // pointer could not expire whatever the wrapper did.
    ProcessTask<unsigned char>()(std::move(task));
    EXPECT_TRUE(watch.expired());
}

TEST(RenderJob, ScaledRectanglesRoundOrStayExplicit) {
    ParameterSet none;
    RenderJob derived(nullptr, nullptr, nullptr, 0.5, false, none, false, false, PixelLayout(),
                      PixelRect(1, 1, 5, 5), PixelRect(2, 3, 7, 9), PixelRect(0, 0, 8, 10), 0, 0,
                      nullptr, nullptr, nullptr, nullptr);
    // Halves round up: left 1 * 0.5 = 0.5 becomes 1 and right 5 * 0.5 = 2.5 becomes 3. Rounding to
    // even would give 0 and 2.
    EXPECT_EQ(derived.ScaledSourceRect(), PixelRect(1, 1, 3, 3));
    EXPECT_EQ(derived.ScaledRenderRect(), PixelRect(1, 2, 4, 5));

    RenderJob given(nullptr, nullptr, nullptr, 0.5, false, none, false, false, PixelLayout(),
                    PixelRect(1, 1, 5, 5), PixelRect(1, 1, 5, 5), PixelRect(0, 0, 8, 10), 0, 0,
                    nullptr, nullptr, nullptr, nullptr, PixelRect(0, 0, 40, 30),
                    PixelRect(5, 5, 6, 6));
    // Explicit scaled rectangles win over the scale: half of (1, 1, 5, 5) could never be 40 by 30.
    EXPECT_EQ(given.ScaledSourceRect(), PixelRect(0, 0, 40, 30));
    EXPECT_EQ(given.ScaledRenderRect(), PixelRect(5, 5, 6, 6));
}

TEST(RenderJob, OwnBuffersDecideMaskAndDepth) {
    auto filter = std::make_shared<EngineTestFilter>();
    auto job = MakeBufferJob(filter, MakeFilledBuffer<unsigned short>({0, 0, 4, 4}, 3, 5), nullptr);
    EXPECT_FALSE(job->HasMask());
    // The source is the job's only buffer here, so the depth of 2 bytes comes from its 16-bit
    // samples.
    EXPECT_EQ(job->BytesPerSample(), 2);
    // The mask is attached after HasMask has already answered false, so the answer must follow the
    // current buffer and not a remembered one.
    job->scaledMaskBuffer = MakeFilledBuffer<unsigned short>({0, 0, 4, 4}, 1, 1);
    EXPECT_TRUE(job->HasMask());
}

TEST(RenderJob, ReadScaledSourceCopiesNarrowsOrRefuses) {
    auto filter = std::make_shared<EngineTestFilter>();
    const PixelRect whole(0, 0, 6, 4);
    auto job = MakeBufferJob(filter, MakePatternBuffer<unsigned short>(whole, 3), nullptr);

    // 16-bit into 16-bit at the source's own bounds: an exact copy of the asked part.
    VLImageBuffer part(PixelRect(2, 1, 5, 3), 2, 3);
    ASSERT_EQ(job->ReadScaledSource(part, 6, 4), 0);
    for (int y = 1; y < 3; ++y)
        for (int x = 2; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(SampleAt<unsigned short>(part, x, y, c),
                          SampleAt<unsigned short>(*job->sourceBuffer, x, y, c));

    // 16-bit source into an 8-bit destination: narrowed with (v * 255 + 16384) >> 15.
    VLImageBuffer narrow(whole, 1, 3);
    ASSERT_EQ(job->ReadScaledSource(narrow, 6, 4), 0);
    const unsigned short v = SampleAt<unsigned short>(*job->sourceBuffer, 3, 2, 1);
    // 16384 is half of the divisor 32768, so the shift rounds to nearest: a sample of 32768 gives
    // 255, and 16384 gives 4194304 >> 15 = 128.
    EXPECT_EQ(SampleAt<unsigned char>(narrow, 3, 2, 1), (v * 255 + 16384) >> 15);

    // Depths nobody renders with are refused.
    VLImageBuffer wide(whole, 4, 3);
    EXPECT_EQ(job->ReadScaledSource(wide, 6, 4), -1);
    // Conversion goes one way: 16 bits may be narrowed to 8, but 8 bits are not widened to 16.
    auto eight = MakeBufferJob(filter, MakePatternBuffer<unsigned char>(whole, 3), nullptr);
    VLImageBuffer sixteen(whole, 2, 3);
    EXPECT_EQ(eight->ReadScaledSource(sixteen, 6, 4), -1);
    job->sourceBuffer.reset();
    // The same read into this buffer succeeded above, so the missing source is the only reason for
    // the refusal.
    EXPECT_EQ(job->ReadScaledSource(part, 6, 4), -1);
}

TEST(RenderJob, ReadScaledSourceResamplesOtherSizes) {
    auto filter = std::make_shared<EngineTestFilter>();
    auto job = MakeBufferJob(filter, MakeFilledBuffer<unsigned char>({0, 0, 8, 8}, 3, 90), nullptr);
    VLImageBuffer half(PixelRect(0, 0, 4, 4), 1, 3);
    ASSERT_EQ(job->ReadScaledSource(half, 4, 4), 0);
    // A flat source must stay flat: filter weights that did not sum to one, or a rounding bias,
    // would move the value away from 90.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(SampleAt<unsigned char>(half, x, y, 2), 90);
}

template <typename T>
void ExpectTriangleResampling() {
    // A reduction and an enlargement of a patterned source, read whole and as a tile of the
    // scaled size: exactly the triangle filter's pixels over the whole scaled rectangle.
    const PixelLayout rgb(PixelLayout::kModeRGB, 3, false);
    const PixelRect sourceBounds(0, 0, 16, 12);
    auto job = MakeBufferJob(std::make_shared<EngineTestFilter>(),
                             MakePatternBuffer<T>(sourceBounds, 3), nullptr);
    const Image<T> source(rgb, *job->sourceBuffer);
    // Neither size divides evenly: 16 to 7 is a ratio of about 2.29, and 16 to 23 about 0.70, so
    // the filter's sample positions fall between pixels.
    for (const auto& [w, h] : {std::pair{7, 5}, {23, 17}}) {
        const PixelRect whole(0, 0, w, h);
        Image<T> expected(rgb, whole);
        ScaleImageRegion(expected, source, sourceBounds, whole, FilterTriangle);
        // The tile for 7 by 5 is (2, 1, 6, 3). Its pixels are compared with the whole image's, so
        // a tile resampled as if it were an image of its own would show up as shifted or with
        // wrong edges.
        for (const PixelRect& bounds : {whole, PixelRect(2, 1, w - 1, h - 2)}) {
            VLImageBuffer read(bounds, sizeof(T), 3);
            ASSERT_EQ(job->ReadScaledSource(read, w, h), 0);
            for (int32_t y = bounds.top; y < bounds.bottom; ++y)
                for (int32_t x = bounds.left; x < bounds.right; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(SampleAt<T>(read, x, y, c), expected.PixelAt(x, y)[c])
                            << w << "x" << h << " at " << x << "," << y;
        }
    }
}

TEST(RenderJob, ReadScaledSourceUsesTheTriangleFilter) {
    // A failed ASSERT in the helper returns from the helper only, so the 16-bit run below still
    // takes place.
    ExpectTriangleResampling<unsigned char>();
    ExpectTriangleResampling<unsigned short>();
}

TEST(RenderJob, MaskAndResultTransfersCopyTheOverlapOnly) {
    auto filter = std::make_shared<EngineTestFilter>();
    auto output = MakeFilledBuffer<unsigned char>({0, 0, 4, 4}, 3, 0);
    auto job = MakeBufferJob(filter, MakeFilledBuffer<unsigned char>({0, 0, 4, 4}, 3, 1), output);

    // Output and region share only (2, 2) to (4, 4): pixel (3, 3) is overwritten, while (1, 3)
    // lies left of the region and keeps its 0.
    auto region = MakeFilledBuffer<unsigned char>({2, 2, 6, 6}, 3, 200);
    ASSERT_EQ(job->WriteResult(*region), 0);
    EXPECT_EQ(SampleAt<unsigned char>(*output, 3, 3, 0), 200);
    EXPECT_EQ(SampleAt<unsigned char>(*output, 1, 3, 0), 0);
    // A region of another pixel size is refused, not reinterpreted.
    auto deep = MakeFilledBuffer<unsigned short>({0, 0, 2, 2}, 3, 9);
    EXPECT_EQ(job->WriteResult(*deep), -1);

    EXPECT_EQ(job->ReadMask(PixelRect(0, 0, 4, 4), *region), -1);  // no mask buffer
    job->maskBuffer = MakeFilledBuffer<unsigned char>({0, 0, 3, 3}, 1, 77);
    VLImageBuffer mask(PixelRect(1, 1, 4, 4), 1, 1);
    // Clears all three rows first, because the check at (3, 3) needs a known value where the mask
    // has no pixel to copy.
    std::fill_n(mask.data, mask.rowBytes * 3, 0);
    ASSERT_EQ(job->ReadMask(PixelRect(0, 0, 4, 4), mask), 0);
    // The mask ends before column and row 3, so (2, 2) is copied and (3, 3) is left as it was.
    EXPECT_EQ(mask.PixelAddress(2, 2)[0], 77);
    EXPECT_EQ(mask.PixelAddress(3, 3)[0], 0);

    job->outputBuffer.reset();
    EXPECT_EQ(job->WriteResult(*region), -1);
}

TEST(RenderPipeline, BaseCutsSquaresOfSide1000) {
    RenderPipeline<unsigned char> pipeline;
    std::vector<PixelRect> regions;
    pipeline.SplitIntoRegions(regions, PixelRect(0, 0, 2500, 1200), ParameterSet(), {});
    // 2500 needs three columns and 1200 two rows, hence 3 * 2 = 6.
    EXPECT_EQ(regions.size(), 6u);
    // The vector still holds the six regions from the first call, so an empty result shows that
    // the split replaces old contents even when there is nothing to cut.
    pipeline.SplitIntoRegions(regions, PixelRect(), ParameterSet(), {});
    EXPECT_TRUE(regions.empty());
    EXPECT_TRUE(pipeline.Stages().empty());
}

TEST(RenderStage, TileViewsSkipEmptyPieces) {
    Image<unsigned char> image(PixelLayout(PixelLayout::kModeRGB, 3, false),
                               PixelRect(0, 0, 2, 40));
    // Up to 8 views are asked of an image only 2 pixels wide, so a cut across the width would
    // leave pieces without pixels.
    const auto views = SplitIntoTileViews(image, 8);
    ASSERT_FALSE(views.empty());
    EXPECT_LE(views.size(), 8u);
    int64_t area = 0;
    for (const auto& view : views) {
        EXPECT_FALSE(view->Bounds().IsEmpty());
        // Equal addresses show that a view points into the image's own memory, so writing through
        // it changes the image.
        EXPECT_EQ(view->Data(), image.PixelAt(view->Bounds().left, view->Bounds().top));
        area += int64_t{view->Bounds().Width()} * view->Bounds().Height();
    }
    // The views' areas must add up to the image's 2 * 40 = 80 pixels, so skipping empty pieces may
    // not lose any real ones.
    EXPECT_EQ(area, 80);
}

}  // namespace
