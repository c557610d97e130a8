// Film effect kernels on a one-megapixel float tile; the counter ns_per_pixel is the time per
// pixel of one pass (the tile is restored between passes outside the timing).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "film/FloatTile.h"
#include "film/effects/ColorFilter.h"
#include "film/effects/Grain.h"
#include "film/effects/GreyMix.h"
#include "film/effects/NoiseField.h"
#include "film/effects/Vignette.h"
#include "model/ParameterKeys.h"

namespace {
// Times single film effects on one 1000 x 1000 tile, with parameters prepared once before the
// timed loop so that only the kernels count. Image effects go through RunOnTile, which copies a
// fixed gradient picture into a work tile ahead of each pass, runs the kernel and then calls
// Report. The two noise benchmarks need no picture: they sample their fields pixel by pixel in
// their own loops and call Report themselves. An effect that depends on position also gets kFull,
// the picture that kTile is a part of.
const DummyAbortTester kNoAbort;
}  // namespace

namespace {

constexpr int kSide = 1000;
// The tile is the top-left corner of the 6000 x 4000 picture, so effects that depend on position
// are timed at a corner and not around the centre.
const PixelRect kTile(0, 0, kSide, kSide);
const PixelRect kFull(0, 0, 6000, 4000);

// Red rises with x, green with y, and blue falls with both, so the samples stay between 0 and 1:
// (500, 500) gives 0.5, 0.5, 0.5 and (999, 999) gives 0.999, 0.999, 0.001. With one channel only
// the red ramp is written.
std::unique_ptr<Image<float>> Picture(int channels) {
    auto image = CreateFloatBuffer(
        PixelLayout(channels == 1 ? PixelLayout::kModeGray : PixelLayout::kModeRGB, channels,
                    false),
        kTile);
    for (int y = 0; y < kSide; ++y) {
        float* p = image->Row(y);
        for (int x = 0; x < kSide; ++x, p += channels) {
            const float fx = static_cast<float>(x) / kSide;
            const float fy = static_cast<float>(y) / kSide;
            const float rgb[3] = {fx, fy, 1.0f - 0.5f * (fx + fy)};
            for (int c = 0; c < channels; ++c) {
                p[c] = rgb[c];
            }
        }
    }
    return image;
}

void Report(benchmark::State& state) {
    // kIsRate divides the pixel count by the measured time and kInvert turns that into time per
    // pixel. The raw value is in seconds: a pass of 5 ms over 1,000,000 pixels gives 5e-9, which
    // the console prints as 5n.
    state.counters["ns_per_pixel"] = benchmark::Counter(
        static_cast<double>(kSide) * kSide * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs `kernel` on a fresh copy of the picture in every iteration.
template <typename Kernel>
void RunOnTile(benchmark::State& state, int channels, Kernel kernel) {
    const auto original = Picture(channels);
    auto work = Picture(channels);
    // One memcpy covers the whole tile, which relies on rows without padding and exactly
    // `channels` floats per pixel: 4 * 1000 * 1000 * 3 = 12,000,000 bytes for RGB.
    const size_t bytes = sizeof(float) * static_cast<size_t>(kSide) * kSide * channels;
    for (auto _ : state) {
        state.PauseTiming();
        // The kernels may write into the tile, so without this copy a pass would start from the
        // result of the pass before and its input would change with the iteration count.
        std::memcpy(work->Data(), original->Data(), bytes);
        state.ResumeTiming();
        kernel(*work);
        benchmark::ClobberMemory();
    }
    Report(state);
}

// Holds just the listed keys and fills in no defaults, so a prepare function finds every other
// parameter absent.
ParameterSet Set(std::initializer_list<std::pair<int, QVariant>> values) {
    ParameterSet set;
    for (const auto& [key, value] : values) {
        set.insert(key, value);
    }
    return set;
}

void BM_GreyMix(benchmark::State& state) {
    const GreyMixParams params =
        PrepareGreyMix(Set({{Key::BWcc, QStringLiteral("0 40 -10 0 -40 10")},
                            {Key::IRco, static_cast<int>(state.range(0))}}));
    // Allocated once out here, so the grey buffer's allocation stays out of the timing.
    auto gray = CreateFloatBuffer(PixelLayout(PixelLayout::kModeGray, 1, false), kTile);
    RunOnTile(state, 3, [&](Image<float>& image) {
        ConvertToBlackAndWhite(params, image, *gray, {kNoAbort, nullptr});
    });
}
BENCHMARK(BM_GreyMix)->ArgName("colour_contrast")->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_ColorFilter(benchmark::State& state) {
    const bool colourMode = state.range(0) != 0;
    // The argument changes the film mode alone; the other settings are equal, so the two results
    // can be compared directly.
    const ColorFilterParams params =
        PrepareColorFilter(Set({{Key::FiMO, colourMode ? Code::m7cf : Code::m7bw},
                                {Key::CFfc, QStringLiteral("RGB: 255 132 0 ")},
                                {Key::CFfd, 60},
                                {Key::CFwa, 20},
                                {Key::CFpb, true},
                                {Key::CFsb, 20},
                                {Key::CSbr, 30},
                                {Key::CShi, -20}}));
    RunOnTile(state, 3, [&](Image<float>& image) {
        ApplyColorFilter(params, image, {kNoAbort, nullptr});
    });
}
BENCHMARK(BM_ColorFilter)->ArgName("colour_mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Vignette(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    // The parameters are prepared for this tile and this full size, so a change of kTile or kFull
    // must reach this call as well.
    const VignetteParams params =
        PrepareVignette(Set({{Key::VGva, 60},
                             {Key::VGvs, 20},
                             {Key::VGrn, static_cast<int>(state.range(1))},
                             {Key::VGvf, 90},
                             {Key::VGda, 20},
                             {Key::VGds, 40},
                             {Key::RndS, 1}}),
                        kTile, kFull, 6.0);
    RunOnTile(state, channels, [&](Image<float>& image) {
        ApplyVignette(params, image, {kNoAbort, nullptr});
    });
}
BENCHMARK(BM_Vignette)
    ->ArgNames({"channels", "squareness"})
    ->Args({3, 60})
    ->Args({3, -60})
    ->Args({1, 60})
    ->Unit(benchmark::kMillisecond);

void BM_NoiseFieldSample(benchmark::State& state) {
    NoiseField<float> field(1);
    field.Initialize(40.0f, 40.0f, 3.0f, 1, 1.0f, true);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Every sample goes into the sum and the sum into DoNotOptimize; otherwise the
                // compiler could drop the whole sampling loop.
                sum += field.SampleClamped(x, y);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    Report(state);
}
BENCHMARK(BM_NoiseFieldSample)->Unit(benchmark::kMillisecond);

void BM_GrainNoiseRows(benchmark::State& state) {
    auto noise = std::make_unique<GrainNoise>();
    FillGrainNoiseTables(*noise, 7);
    SetUpGrainNoise(*noise, 1.7f, 1.7f, 1.0f, 7, 0.5f, 1.0f, 0);
    std::vector<float> a(kSide), b(kSide), c(kSide);
    const bool three = state.range(0) == 3;
    for (auto _ : state) {
        // Built inside the timed loop, so its set-up for columns 0 to 999 is part of the figure,
        // spread over the 1000 rows.
        const GrainRowSampler sampler(*noise, 0, kSide);
        for (int y = 0; y < kSide; ++y) {
            if (three) {
                // Report counts pixels, not samples, so the result for three channels covers three
                // noise values per pixel.
                sampler.Sample(y, a.data(), b.data(), c.data());
            } else {
                sampler.Sample(y, a.data());
            }
        }
        benchmark::DoNotOptimize(a.data());
    }
    Report(state);
}
BENCHMARK(BM_GrainNoiseRows)->ArgName("channels")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Shared by both grain benchmarks, which therefore differ only in the last argument of
// PrepareGrain, the kernel and the channel count.
ParameterSet GrainSet() {
    return Set({{Key::CGau, true},
                {Key::CGff, Code::fiF1},
                {Key::CGsr, 1.0},
                {Key::CGst, 60.0},
                {Key::CGsh, 25.0},
                {Key::CGmi, 35.0},
                {Key::CGhi, 10.0},
                {Key::CGgo, 60},
                {Key::CGgc, 20}});
}

void BM_BlackAndWhiteGrain(benchmark::State& state) {
    const GrainParams params = PrepareGrain(GrainSet(), kFull, 1.0, 17, false);
    RunOnTile(state, 1, [&](Image<float>& image) {
        ApplyGrain(params, image, {kNoAbort, nullptr});
    });
}
BENCHMARK(BM_BlackAndWhiteGrain)->Unit(benchmark::kMillisecond);

void BM_ColorGrain(benchmark::State& state) {
    const GrainParams params = PrepareGrain(GrainSet(), kFull, 1.0, 17, true);
    RunOnTile(state, 3, [&](Image<float>& image) {
        ApplyColorGrain(params, image, {kNoAbort, nullptr});
    });
}
BENCHMARK(BM_ColorGrain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
