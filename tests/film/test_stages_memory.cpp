// How a main stage cuts a region and how much memory its tasks hold at once: the tiles follow the
// image and the film margin (fewer when the margin is large), and the working images of the tiles
// the running tasks hold (tile plus margin, a few float buffers per pixel) stay within the stage's
// budget. The heaviest setting
// (blur, sharpening and halation at their largest radii) on a 24-megapixel image is worked
// through explicitly, and rendered on a smaller image.

#include "ChainTestSupport.h"
#include "film/FilmMargin.h"
#include "film/FilmRenderPlan.h"

namespace {

using namespace chaintest;

ParameterSet Heaviest(const Filter& filter, int mode) {
    ParameterSet set = EveryEffect(filter, mode);
    set.insert(Key::CFbo, 100);
    set.insert(Key::CFbr, 100.0);
    set.insert(Key::CFsa, 100.0);
    set.insert(Key::CFsr, 100.0);
    set.insert(Key::IRho, 100);
    set.insert(Key::IRhg, 100.0);
    set.insert(Key::BWpu, 3.0);
    return set;
}

FilmRenderPlan PlanFor(const ParameterSet& set, const PixelRect& image) {
    FilmRenderInputs inputs;
    inputs.parameters = &set;
    inputs.imageRect = image;
    inputs.scaledOutputRect = image;
    inputs.fullOutputRect = image;
    inputs.sourceLayout = PixelLayout(PixelLayout::kModeRGB, 3, false);
    return PrepareFilmRenderPlan(inputs);
}

// The tiles follow the region and the margin, never the thread count; the tasks that share them
// follow the threads and the memory budget.
TEST(MainStageMemory, TilesFollowTheImageAndTasksTheThreads) {
    const PixelRect region(0, 0, 2000, 2000);
    const PixelRect source(0, 0, 6000, 4000);
    // Small margins: tiles of about kMainTileArea pixels.
    EXPECT_EQ(MainStageTileCount(region, 2, source), 2000 * 2000 / kMainTileArea + 1);
    EXPECT_EQ(MainStageTileCount(PixelRect(0, 0, 100, 80), 2, source), 1);  // a thumbnail
    // Larger margins: fewer tiles, their working images covering at most a quarter more than the
    // region, but kParallelTiles while those cover at most twice the region; one when even two
    // tiles would cover more.
    const auto coverage = [&](int count, int margin) {
        double working = 0.0;
        for (const PixelRect& tile : region.SplitIntoTiles(static_cast<unsigned>(count))) {
            const PixelRect w = tile.Inflated(margin).Intersected(source);
            working += double(w.Width()) * w.Height();
        }
        return working / (2000.0 * 2000.0);
    };
    const int fine = MainStageTileCount(region, 20, source);
    EXPECT_GT(fine, kParallelTiles);
    EXPECT_LT(fine, MainStageTileCount(region, 10, source));
    EXPECT_LE(coverage(fine, 20), 1.25);
    EXPECT_GT(coverage(fine + 1, 20), 1.25);
    EXPECT_EQ(MainStageTileCount(region, 100, source), kParallelTiles);
    EXPECT_LE(coverage(kParallelTiles, 100), 2.0);
    const int few = MainStageTileCount(region, 200, source);
    EXPECT_LT(few, kParallelTiles);
    EXPECT_LE(coverage(few, 200), 2.0);
    EXPECT_GT(coverage(few + 1, 200), 2.0);
    EXPECT_EQ(MainStageTileCount(region, 600, source), 1);
    // A region outside the source, or an empty one: one tile.
    EXPECT_EQ(MainStageTileCount(PixelRect(7000, 0, 8000, 100), 2, source), 1);

    // Every tile's working image alone: (tile + 2 x margin)^2 x floats x 4 bytes.
    EXPECT_EQ(MainTaskWorkingBytes(PixelRect(100, 100, 200, 300), 50, source, 3),
              size_t{200} * 300 * 3 * 4);
    EXPECT_EQ(MainTaskWorkingBytes(PixelRect(0, 0, 100, 100), 50, source, 3),
              size_t{150} * 150 * 3 * 4);  // clipped to the source

    // One task per thread, no more than tiles, at least one.
    const std::vector<PixelRect> tiles = region.SplitIntoTiles(60);
    EXPECT_EQ(MainStageTaskCount(tiles, 15, 15, 2, source, 16), 15);
    EXPECT_EQ(MainStageTaskCount(tiles, 4, 15, 2, source, 16), 4);
    EXPECT_EQ(MainStageTaskCount(tiles, 1, 1, 2, source, 16), 1);
    EXPECT_EQ(MainStageTaskCount(tiles, 0, 15, 2, source, 16), 1);
    EXPECT_EQ(MainStageTaskCount(region.SplitIntoTiles(3), 15, 15, 2, source, 16), 3);
    // Each running task holds one tile's working images: fewer tasks when those would exceed the
    // budget, one when a single tile's alone does.
    size_t largest = 0;
    for (const PixelRect& tile : tiles) {
        largest = std::max(largest, MainTaskWorkingBytes(tile, 600, source, 12));
    }
    EXPECT_EQ(ConcurrentWorkingBytes(tiles, 15, 15, 600, source, 12), 15 * largest);
    EXPECT_EQ(ConcurrentWorkingBytes(tiles, 30, 15, 600, source, 12), 15 * largest);
    EXPECT_EQ(ConcurrentWorkingBytes(tiles, 4, 15, 600, source, 12), 4 * largest);
    const size_t budget = 5 * largest + largest / 2;
    EXPECT_EQ(MainStageTaskCount(tiles, 15, 15, 600, source, 12, budget), 5);
    EXPECT_EQ(MainStageTaskCount(tiles, 15, 15, 600, source, 12, largest / 2), 1);
}

TEST(MainStageMemory, HeaviestSettingOnTwentyFourMegapixels) {
    auto filter = NewFilter();
    const PixelRect image(0, 0, 6000, 4000);  // mean side 5000
    for (const int mode : {Code::m7cf, Code::m7bw}) {
        const ParameterSet set = Heaviest(*filter, mode);
        // Blur 5 % of the mean side, sharpening 0.25 %, halation 2 %: 250 + 12.5 + 100 pixels,
        // four times that plus 2 on every side of a tile.
        const FilmRenderPlan plan = PlanFor(set, image);
        EXPECT_EQ(plan.margin, 1452);
        // Colour: tile, output-intensity copy, infrared copy and the infrared gray record with
        // its glow; black and white: gray, its copy, the focus scratch and the textures.
        EXPECT_EQ(plan.peakFloatsPerPixel, mode == Code::m7cf ? 3 + 3 + 3 + 2 : 1 + 1 + 1 + 2);

        // Regions at the default speed factor, each read with its margin, at the smallest and
        // the largest budget.
        const int regions = RegionCountFor(image, 50, mode);
        const std::vector<PixelRect> cut = image.SplitIntoTiles(static_cast<unsigned>(regions));
        for (const size_t budget : {size_t{512} << 20, kMainStageMemoryBudget, size_t{4} << 30}) {
            size_t worst = 0;
            for (const PixelRect& region : cut) {
                const std::vector<PixelRect> tiles = region.SplitIntoTiles(
                    static_cast<unsigned>(MainStageTileCount(region, plan.margin, image)));
                const int tasks = MainStageTaskCount(tiles, 15, 15, plan.margin, image,
                                                     plan.peakFloatsPerPixel, budget);
                const size_t working = ConcurrentWorkingBytes(tiles, tasks, 15, plan.margin, image,
                                                              plan.peakFloatsPerPixel);
                // Over the budget only when one tile alone is: then a single task.
                const size_t single = ConcurrentWorkingBytes(tiles, 1, 15, plan.margin, image,
                                                             plan.peakFloatsPerPixel);
                EXPECT_LE(working, std::max(budget, single)) << mode;
                if (working > budget) {
                    EXPECT_EQ(tasks, 1) << mode;
                }
                // The renderer's input (region plus margin) and region images at 16 bits.
                const PixelRect input = region.Inflated(plan.margin).Intersected(image);
                const size_t regionBytes = size_t(input.Width()) * size_t(input.Height()) * 6 +
                                           size_t(region.Width()) * size_t(region.Height()) * 6;
                worst = std::max(worst, working + regionBytes);
            }
            // Besides the source and the result (2 x 144 MB at 16 bits): about 1.4 GiB at the
            // smallest budget (one task per region), the budget and 0.2 GiB at the largest.
            EXPECT_LT(worst, std::max(budget, size_t{1229} << 20) + (size_t{230} << 20))
                << mode << ": " << (worst >> 20) << " MiB";
        }
    }
}

TEST(MainStageMemory, HeaviestSettingRenders) {
    WriteTextures();
    auto filter = NewFilter();
    for (const int mode : {Code::m7cf, Code::m7bw}) {
        auto source = MakePhoto(600, 400, 2);
        VLResult result = VLResult::kError;
        const auto output = Render(filter, Heaviest(*filter, mode), source, Threads(15), &result);
        EXPECT_EQ(result, VLResult::kSuccess);
        EXPECT_GT(Compare(*output, *source).samples, 100000);
    }
}

}  // namespace
