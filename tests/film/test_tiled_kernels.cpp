// Every kernel run over a region cut into tiles (each tile with its own working buffer grown by
// a margin, as the main tasks do) equals the run over the whole region, bit for bit, whether the
// tiles run one after the other or on many threads at once.

#include <functional>
#include <thread>
#include <vector>

#include "FilmTestSupport.h"
#include "film/effects/ColorFilter.h"
#include "film/effects/Grain.h"
#include "film/effects/GreyMix.h"
#include "film/effects/Vignette.h"

namespace {
const DummyAbortTester kNoAbort;
}  // namespace

namespace {

using filmtest::Params;

const PixelRect kRegion(0, 0, 317, 211);
const PixelRect kFullImage(0, 0, 3170, 2110);  // full-size reference of a render at scale 10

struct Kernel {
    const char* name;
    PixelLayout layout;
    // Runs on a working image in place; gray kernels get a one-channel image.
    std::function<void(Image<float>&)> run;
};

std::vector<Kernel> Kernels() {
    const ParameterSet colour = Params({{Key::FiMO, Code::m7cf},
                                        {Key::CFfc, QStringLiteral("RGB: 255 132 0 ")},
                                        {Key::CFfd, 60},
                                        {Key::CFwa, -30},
                                        {Key::CFpb, true},
                                        {Key::CFsb, 20},
                                        {Key::CSbb, -40},
                                        {Key::CShi, 30}});
    const ParameterSet vignette = Params({{Key::VGva, 70},
                                          {Key::VGvs, 10},
                                          {Key::VGrn, -40},
                                          {Key::VGvf, 60},
                                          {Key::VGda, 80},
                                          {Key::VGds, 10},
                                          {Key::VGce, QStringLiteral("0.4 0.6")},
                                          {Key::RndS, 12}});
    const ParameterSet grain = Params({{Key::CGau, true},
                                       {Key::CGff, Code::fiF1},
                                       {Key::CGsr, 3.0},
                                       {Key::CGst, 100.0},
                                       {Key::CGsh, 30.0},
                                       {Key::CGmi, 40.0},
                                       {Key::CGhi, 20.0},
                                       {Key::CGgo, 80},
                                       {Key::CGgc, 100}});
    const ColorFilterParams filter = PrepareColorFilter(colour);
    const GreyMixParams mix = PrepareGreyMix(Params({{Key::IRco, 60}}));
    const VignetteParams vig = PrepareVignette(vignette, kRegion, kFullImage, 10.0);
    const GrainParams grayGrain = PrepareGrain(grain, kFullImage, 1.0, 321, false);
    const GrainParams colourGrain = PrepareGrain(grain, kFullImage, 1.0, 321, true);
    return {
        {"colour filter", filmtest::kRgba,
         [filter](Image<float>& i) {
             ApplyColorFilter(filter, i, {kNoAbort, nullptr});
         }},
        {"gray mix", filmtest::kRgb,
         [mix](Image<float>& i) {
             auto gray = CreateFloatBuffer(filmtest::kGray, i.Bounds());
             ConvertToBlackAndWhite(mix, i, *gray, {kNoAbort, nullptr});
             i.CopyFrom(*gray);
         }},
        {"vignette", filmtest::kRgb,
         [vig](Image<float>& i) {
             ApplyVignette(vig, i, {kNoAbort, nullptr});
         }},
        {"gray vignette", filmtest::kGray,
         [vig](Image<float>& i) {
             ApplyVignette(vig, i, {kNoAbort, nullptr});
         }},
        {"black-and-white grain", filmtest::kGray,
         [grayGrain](Image<float>& i) {
             ApplyGrain(grayGrain, i, {kNoAbort, nullptr});
         }},
        {"colour grain", filmtest::kRgba,
         [colourGrain](Image<float>& i) {
             ApplyColorGrain(colourGrain, i, {kNoAbort, nullptr});
         }},
    };
}

// One tile as a main task renders it: a working buffer over the tile plus margin, clipped to
// the region, then the tile's part copied into the shared result.
void RenderTile(const Kernel& kernel, const PixelRect& tile, Image<float>& result) {
    const PixelRect work = tile.Inflated(5).Intersected(kRegion);
    auto buffer = filmtest::MakePicture(kernel.layout, work);
    kernel.run(*buffer);
    result.CopyRegionFrom(*buffer, tile);
}

TEST(TiledKernels, TilesEqualTheWholeRegionOnOneThreadAndOnMany) {
    for (const Kernel& kernel : Kernels()) {
        SCOPED_TRACE(kernel.name);
        auto whole = filmtest::MakePicture(kernel.layout, kRegion);
        kernel.run(*whole);
        for (unsigned count : {1u, 2u, 3u, 4u, 7u, 16u}) {
            SCOPED_TRACE(count);
            const std::vector<PixelRect> tiles = kRegion.SplitIntoTiles(count);
            auto sequential = CreateFloatBuffer(kernel.layout, kRegion);
            for (const PixelRect& tile : tiles) {
                if (!tile.IsEmpty()) {
                    RenderTile(kernel, tile, *sequential);
                }
            }
            EXPECT_TRUE(filmtest::BitIdentical(*sequential, *whole));

            auto parallel = CreateFloatBuffer(kernel.layout, kRegion);
            std::vector<std::thread> threads;
            for (const PixelRect& tile : tiles) {
                if (!tile.IsEmpty()) {
                    threads.emplace_back([&, tile] { RenderTile(kernel, tile, *parallel); });
                }
            }
            for (std::thread& t : threads) {
                t.join();
            }
            EXPECT_TRUE(filmtest::BitIdentical(*parallel, *whole));
        }
    }
}

}  // namespace
