// Film effect kernels on a 1-megapixel float RGB tile (1000 x 1000); each prints ns per pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "film/FloatTile.h"
#include "film/effects/DyeStrips.h"
#include "film/effects/FloatBlur.h"
#include "film/effects/Focus.h"
#include "film/effects/Halation.h"
#include "film/effects/Infrared.h"
#include "film/effects/SplitToning.h"
#include "film/effects/TextureBlend.h"
#include "model/ParameterKeys.h"

namespace {

// Times film effects on a tile of repeatable noise: a benchmark builds its inputs and parameters
// first, repeats the kernel in the timed loop, then calls PerPixel. The tile is filled once and
// not restored between passes, so a kernel working in place takes its last result as its next
// input. Infrared and the grey split toning hand the kernel two separate images. FILM_BENCHMARK
// registers them all, so they share the time unit and the extra minimum statistic.
constexpr int kSide = 1000;
const PixelLayout kRgb(PixelLayout::kModeRGB, 3, false);
const PixelRect kTile(0, 0, kSide, kSide);
const DummyAbortTester kNoAbort;

// The fixed seed gives the same noise in every run and for every benchmark, so results stay
// comparable. Noise also keeps neighbouring pixels different, which a flat tile would not.
std::unique_ptr<Image<float>> MakeTile() {
    auto image = CreateFloatBuffer(kRgb, kTile);
    unsigned seed = 12345;
    for (int y = 0; y < kSide; ++y) {
        float* p = image->Row(y);
        // Walks the row as 3000 plain samples, which relies on three packed floats per pixel.
        for (int i = 0; i < kSide * 3; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, which the generator depends on; a signed type
            // would overflow with undefined behaviour.
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 lie in [0, 1). A float holds 24-bit integers
            // exactly, so the largest value, 16777215 / 16777216, does not round up to 1.
            p[i] = float(seed >> 8) / float(1 << 24);
        }
    }
    return image;
}

// The machine is shared: repeated runs report their minimum beside mean and median.
double Fastest(const std::vector<double>& v) {
    // The vector must not be empty, since the end iterator is dereferenced. The library passes one
    // value per repetition, and computes statistics only when a benchmark is repeated.
    return *std::min_element(v.begin(), v.end());
}
// Ends without a semicolon so that callers can chain their own arguments, as in
// FILM_BENCHMARK(BM_FloatBlur)->Arg(3).
#define FILM_BENCHMARK(name) \
    BENCHMARK(name)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond)

// Call it after the timed loop: before the loop starts, state.iterations() is still 0.
void PerPixel(benchmark::State& state) {
    state.counters["ns/pixel"] =
        benchmark::Counter(double(state.iterations()) * kSide * kSide,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FloatBlur(benchmark::State& state) {
    auto image = MakeTile();
    // Benchmark arguments are integers, so sigma is given in tenths: 3 means 0.3 and 500 means 50.
    const double sigma = double(state.range(0)) / 10.0;
    for (auto _ : state) {
        GaussianBlurFloat(*image, sigma, kNoAbort, true, nullptr, 0.0, 1.0);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
FILM_BENCHMARK(BM_FloatBlur)->Arg(3)->Arg(20)->Arg(100)->Arg(500);

void BM_Halation(benchmark::State& state) {
    auto image = MakeTile();
    ParameterSet set;
    set[Key::IRho] = 60;
    set[Key::IRhg] = 20.0;
    const HalationParams params = PrepareHalation(set, PixelRect(0, 0, 6000, 4000), 1.0);
    for (auto _ : state) {
        ApplyHalation(params, *image, {kNoAbort, nullptr});
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
FILM_BENCHMARK(BM_Halation);

void BM_Infrared(benchmark::State& state) {
    auto image = MakeTile();
    // The kernel takes two images, so the second starts as an equal copy, made outside the timing.
    auto copy = CreateFloatBuffer(kRgb, kTile);
    copy->CopyFrom(*image);
    ParameterSet set;
    set[Key::IRco] = 70;
    set[Key::IRho] = int(state.range(0));
    set[Key::IRhg] = 20.0;
    const InfraredParams params = PrepareInfrared(set, PixelRect(0, 0, 6000, 4000), 1.0);
    for (auto _ : state) {
        ApplyInfrared(params, *copy, *image, {kNoAbort, nullptr});
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
FILM_BENCHMARK(BM_Infrared)->ArgName("halation")->Arg(0)->Arg(50);

void BM_DyeStrips(benchmark::State& state) {
    auto image = MakeTile();
    ParameterSet set;
    set[Key::CFs1] = true;
    set[Key::CFs2] = true;
    set[Key::CFs3] = true;
    // Only the combining mode depends on the argument; all three strips stay on in both runs, with
    // pure red, green and blue.
    set[Key::CGcs] = state.range(0) != 0 ? Code::CGad : Code::CGsu;
    set[Key::CFd1] = QString("RGB: 255 0 0");
    set[Key::CFd2] = QString("RGB: 0 255 0");
    set[Key::CFd3] = QString("RGB: 0 0 255");
    const DyeStripParams params = PrepareDyeStrips(set);
    for (auto _ : state) {
        ApplyDyeStrips(params, *image, {kNoAbort, nullptr});
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
FILM_BENCHMARK(BM_DyeStrips)->ArgName("additive")->Arg(1)->Arg(0);

void BM_SplitToningGray(benchmark::State& state) {
    auto rgb = MakeTile();
    auto gray = CreateFloatBuffer(PixelLayout(PixelLayout::kModeGray, 1, false), kTile);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Takes the red sample alone instead of a weighted mix; as the channels are
            // independent noise in [0, 1), this is grey noise of the same range.
            gray->PixelAt(x, y)[0] = rgb->PixelAt(x, y)[0];
        }
    }
    const InkToning inks = PrepareInkToning("RGB: 252 202 0", "RGB: 0 0 60", 0.6f, 0.4f, 1.0f,
                                            0.15f, PixelLayout::kModeRGB);
    for (auto _ : state) {
        ApplyInkToning(inks, *gray, *rgb);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
FILM_BENCHMARK(BM_SplitToningGray);

void BM_SplitToningColor(benchmark::State& state) {
    auto rgb = MakeTile();
    const InkToning inks = PrepareInkToning("RGB: 252 202 0", "RGB: 0 0 60", 0.6f, 0.4f, 1.0f,
                                            0.15f, PixelLayout::kModeRGB);
    for (auto _ : state) {
        ApplyColorInkToning(inks, *rgb);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
FILM_BENCHMARK(BM_SplitToningColor);

// Bytes of repeatable noise. The caller shares ownership, which lets a layer keep the texture in
// its image member.
std::shared_ptr<Image<unsigned char>> MakeTexture(bool alpha, int width, int height) {
    const PixelLayout layout(PixelLayout::kModeRGB, 3, alpha);
    auto texture = std::make_shared<Image<unsigned char>>(layout, PixelRect(0, 0, width, height));
    unsigned seed = 99;
    for (int y = 0; y < height; ++y) {
        unsigned char* p = texture->Row(y);
        // Counts by the pixel stride and not by 3, so with an alpha channel the alpha bytes are
        // noise too and the opacity varies from pixel to pixel.
        for (int i = 0; i < width * texture->pixelStride; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a generator repeat after short
            // periods.
            p[i] = static_cast<unsigned char>(seed >> 24);
        }
    }
    return texture;
}

// One blend kernel over the tile: mode, texture alpha, turned.
void BM_BlendMode(benchmark::State& state) {
    auto image = MakeTile();
    // The texture has the tile's own size, so this times blending without the placement that
    // BM_TextureLayer includes.
    auto texture = MakeTexture(state.range(1) != 0, kSide, kSide);
    const int mode = int(state.range(0));
    const bool turned = state.range(2) != 0;
    for (auto _ : state) {
        BlendTexture(*image, *texture, 3, 0.5f, mode, turned);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
// Thirteen runs: modes 0 to 8 without alpha and unturned, then modes 0 and 5 with alpha, mode 0
// turned, and mode 5 with both.
FILM_BENCHMARK(BM_BlendMode)
    ->ArgNames({"mode", "alpha", "turned"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0}, {0}})
    ->Args({0, 1, 0})
    ->Args({5, 1, 0})
    ->Args({0, 0, 1})
    ->Args({5, 1, 1});

// A whole layer on one 1000 x 1000 tile of a 6000 x 4000 output: placement from a 3000 x 2000
// texture (resampling only the tile's pixels), protection and a soft-light blend.
void BM_TextureLayer(benchmark::State& state) {
    auto image = MakeTile();
    SingleLayer layer;
    layer.enabled = true;
    layer.mode = 5;
    layer.zoom = 1.2f;
    layer.image = MakeTexture(true, 3000, 2000);
    // The argument is a switch, not the amount: 0 passes no protection and 1 passes 0.25.
    const float protect = state.range(0) != 0 ? 0.25f : 0.0f;
    for (auto _ : state) {
        ApplySingleLayer(layer, PixelRect(0, 0, 6000, 4000), *image, 1.0f, protect, {}, nullptr);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
FILM_BENCHMARK(BM_TextureLayer)->ArgName("protect")->Arg(0)->Arg(1);

// Focus on a tile of a 6000 x 4000 picture: 1 blur 100 % at radius 5 (sigma 3.2), 2 the same
// with the lens, 3 sharpening (sigma 3.1) per channel, 4 brightness only, 5 blur, sharpening
// and halation together.
void BM_Focus(benchmark::State& state) {
    auto image = MakeTile();
    ParameterSet set;
    // The radii are set for every case; the switch below adds the amounts that tell the cases
    // apart.
    set[Key::CFbr] = 5.0;
    set[Key::CFsr] = 25.0;
    set[Key::CFsl] = state.range(0) == 4;
    set[Key::CGau] = true;
    set[Key::CGsr] = 1.0;
    set[Key::IRhg] = 20.0;
    switch (state.range(0)) {
        case 1:
            set[Key::CFbo] = 100;
            break;
        case 2:
            set[Key::CFbo] = 100;
            set[Key::CFlb] = 50;
            break;
        // Cases 3 and 4 share their amount because they differ only in Key::CFsl, set above.
        case 3:
        case 4:
            set[Key::CFsa] = 50.0;
            break;
        // Reached by case 5 alone, as the registered range is 1 to 5. A new case number needs its
        // own branch or it repeats this mix.
        default:
            set[Key::CFbo] = 60;
            set[Key::CFsa] = 50.0;
            set[Key::IRho] = 50;
            break;
    }
    const PixelRect full(0, 0, 6000, 4000);
    const FocusParams params = PrepareFocus(set, full, 1.0, full, FocusForm::kColor);
    for (auto _ : state) {
        ApplyFocus(params, *image, {kNoAbort, nullptr});
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
FILM_BENCHMARK(BM_Focus)->ArgName("case")->DenseRange(1, 5);

}  // namespace

BENCHMARK_MAIN();
