/*
 * Checks the halation glow and the alpha premultiply helpers. The glow runs in two stages:
 * PrepareHalation turns opacity, spread, image rectangle and scale into a parameter struct, and
 * ApplyHalation then changes a float image in place with it. Because of that, most tests clone the
 * picture first and compare afterwards. The image rectangle handed to the preparation sets the
 * blur size and may be larger than the buffer that is processed, which lets small buffers be
 * tested with the blur of a big picture. Exact comparisons are used wherever two code paths must
 * agree, and a tolerance only where a blur has been cut off.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FilmTestSupport.h"
#include "film/FilmMargin.h"
#include "film/effects/FloatVectors.h"
#include "film/effects/Halation.h"
#include "film/effects/Premultiply.h"
#include "model/ParameterKeys.h"

using namespace filmtest;

namespace {

const DummyAbortTester kNoAbort;

// Sets only the opacity and spread keys. The tile test hands the same set to FilmMargin as well,
// so margin and blur are derived from the same values.
ParameterSet Halation(int opacity, double spread) {
    ParameterSet set;
    set[Key::IRho] = opacity;
    set[Key::IRhg] = spread;
    return set;
}

}  // namespace

// The threshold falls linearly from 0.7 at spread 0 to 0.2 at spread 100, so spread 20 gives 0.7 -
// 0.5 x 0.2 = 0.6. Sigma is spread x 0.02 x D / scale with a floor of one pixel, where D is the
// mean of width and height: (6000 + 4000) / 2 = 5000.
TEST(Halation, PreparedValues) {
    struct Case {
        int opacity;
        double spread;
        PixelRect image;
        double scale;
        bool active;
        float threshold;
        double sigma;
    };
    const Case cases[] = {
        {0, 50.0, {0, 0, 6000, 4000}, 1.0, false, 0.0f, 0.0},
        {-5, 50.0, {0, 0, 6000, 4000}, 1.0, false, 0.0f, 0.0},
        {1, 0.0, {0, 0, 6000, 4000}, 1.0, true, 0.7f, 1.0},        // at least one pixel
        {400, 1e308, {0, 0, 6000, 4000}, 1.0, true, 0.2f, 100.0},  // read as 100 and 100
        {60, 20.0, {0, 0, 100, 100}, 1.0, true, 0.6f, 1.0},        // max(1, 0.2 x 0.02 x 100)
        {60, 20.0, {0, 0, 6000, 4000}, 1.0, true, 0.6f, 20.0},     // 0.2 x 0.02 x 5000
        {100, 100.0, {0, 0, 6000, 4000}, 1.0, true, 0.2f, 100.0},  // 2 % of D
        {100, 100.0, {0, 0, 6000, 4000}, 4.0, true, 0.2f, 25.0},   // divided by the scale
    };
    for (const Case& c : cases) {
        const HalationParams p = PrepareHalation(Halation(c.opacity, c.spread), c.image, c.scale);
        EXPECT_EQ(p.active, c.active) << c.opacity << " " << c.spread;
        // An inactive result is checked for its flag alone, so the zeros in the first two rows are
        // not expected values for threshold and sigma.
        if (!c.active) {
            continue;
        }
        EXPECT_NEAR(p.threshold, c.threshold, 1e-6f);
        EXPECT_FLOAT_EQ(p.span, 1.0f - p.threshold);
        // Opacity is capped at 100 before it becomes a factor: 400 must give 1.0, not 4.0.
        EXPECT_FLOAT_EQ(p.opacity, float(std::min(c.opacity, 100) * 0.01));
        EXPECT_NEAR(p.sigma, c.sigma, 1e-4) << c.spread;
    }
    // The threshold factor is the double nearest 0.2 - 0.7, so spread 100 lands a hair off 0.2.
    EXPECT_EQ(PrepareHalation(Halation(1, 100.0), {0, 0, 10, 10}, 1.0).threshold,
              float(100.0 * 0.01 * (0.2 - 0.7) + 0.7));
}

TEST(Halation, OffDoesNothingAndLowTonesNeverGlow) {
    auto image = MakeImage(kRgb, {0, 0, 30, 30});
    FillRandom(*image, 4);
    auto before = Clone(*image);
    RecordingSink sink;
    // With opacity 0 the call must return without touching a pixel and without reporting progress,
    // hence the sink that has to stay empty.
    ApplyHalation(PrepareHalation(Halation(0, 100.0), {0, 0, 30, 30}, 1.0), *image,
                  {kNoAbort, &sink});
    EXPECT_TRUE(BitwiseEqual(*image, *before));
    EXPECT_TRUE(sink.values.empty());

    // Default spread: nothing at or below 0.6 glows, so such an image stays exactly as it is.
    for (int y = 0; y < 30; ++y) {
        // 90 is 30 pixels of three packed floats. Scaling by 0.6 puts the image at or below the
        // threshold of spread 20, provided the random values do not exceed 1.
        for (int i = 0; i < 90; ++i) {
            image->Row(y)[i] *= 0.6f;
        }
    }
    auto dark = Clone(*image);
    // The 3000-pixel rectangle gives sigma 0.2 x 0.02 x 3000 = 12, so any glow would spread widely
    // and show up in the bitwise comparison.
    ApplyHalation(PrepareHalation(Halation(100, 20.0), {0, 0, 3000, 3000}, 1.0), *image,
                  {kNoAbort, nullptr});
    EXPECT_TRUE(BitwiseEqual(*image, *dark));
}

TEST(Halation, WhiteSquareGetsAHaloThatFades) {
    auto image = MakeImage(kRgb, {0, 0, 61, 61});
    for (int y = 25; y < 36; ++y) {
        for (int x = 25; x < 36; ++x) {
            float* p = image->PixelAt(x, y);
            p[0] = p[1] = p[2] = 1.0f;
        }
    }
    auto before = Clone(*image);
    // D = 61, spread 100: sigma = 0.02 x 61 = 1.22 at full size.
    ApplyHalation(PrepareHalation(Halation(100, 100.0), {0, 0, 61, 61}, 1.0), *image,
                  {kNoAbort, nullptr});
    // The centre is already full white, and the added glow must not lift it past 1.
    EXPECT_FLOAT_EQ(image->PixelAt(30, 30)[0], 1.0f);
    float previous = 1.0f;
    // Column 36 is the first one right of the square (25 to 35). Starting from 1.0, each step
    // outwards must be darker than the last yet still above zero.
    for (int x = 36; x < 42; ++x) {
        const float v = image->PixelAt(x, 30)[1];
        EXPECT_GT(v, 0.0f) << x;
        EXPECT_LT(v, previous) << x;
        previous = v;
    }
    for (int y = 0; y < 61; ++y) {
        for (int x = 0; x < 61; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Halation only adds light, so no channel may end up darker than it was.
                EXPECT_GE(image->PixelAt(x, y)[c], before->PixelAt(x, y)[c]);
            }
        }
    }
}

TEST(Halation, OnlyTheBrightChannelGlows) {
    auto image = MakeImage(kRgba, {0, 0, 40, 40});
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Spread 50 puts the threshold at 0.45, so an alpha of 0.5 would glow if it were
            // treated like a colour channel.
            image->PixelAt(x, y)[3] = 0.5f;
        }
    }
    image->PixelAt(20, 20)[0] = 1.0f;  // pure red highlight
    ApplyHalation(PrepareHalation(Halation(100, 50.0), {0, 0, 200, 200}, 1.0), *image,
                  {kNoAbort, nullptr});
    // Sigma is 0.5 x 0.02 x 200 = 2, so this pixel lies one sigma from the highlight.
    EXPECT_GT(image->PixelAt(22, 20)[0], 0.0f);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(image->PixelAt(x, y)[1], 0.0f);
            EXPECT_EQ(image->PixelAt(x, y)[2], 0.0f);
            EXPECT_EQ(image->PixelAt(x, y)[3], 0.5f);  // alpha is never a halation channel
        }
    }
}

// A tile with the film margin around it glows exactly like the same part of the whole picture,
// up to the blur's far tail.
TEST(Halation, TileWithFilmMarginEqualsUntiled) {
    const PixelRect whole(0, 0, 240, 160);
    const ParameterSet set = Halation(80, 60.0);
    auto full = MakeImage(kRgb, whole);
    FillRandom(*full, 21);
    // Taken before the glow is applied, since the tiles have to start from the unprocessed pixels.
    auto source = Clone(*full);
    const HalationParams p = PrepareHalation(set, whole, 1.0);
    ApplyHalation(p, *full, {kNoAbort, nullptr});

    const int margin = FilmMargin(set, whole);
    for (const PixelRect tile : {PixelRect(0, 0, 80, 80), PixelRect(100, 60, 160, 120)}) {
        // The first tile touches the picture's corner, so clipping leaves it no margin on the left
        // and top, just as the whole picture has no pixels there.
        auto part = CreateFloatBuffer(kRgb, tile.Inflated(margin).Intersected(whole));
        part->CopyFrom(*source);
        ApplyHalation(p, *part, {kNoAbort, nullptr});
        // Only the tile itself is compared; pixels in the margin lack some of their neighbours and
        // may differ.
        EXPECT_LT(MaxDifference(*part, *full, tile), 1e-4f);
    }
}

// The vector path (packed RGB rows), the per-pixel path (RGBA) and the baseline build glow alike.
TEST(Halation, VectorAndPixelPathsAgree) {
    // A row of 37 x 3 = 111 floats is no multiple of four or eight, so vector code has a remainder
    // to deal with.
    const PixelRect r(0, 0, 37, 23);
    auto rgb = MakeImage(kRgb, r);
    FillRandom(*rgb, 13);
    auto rgba = MakeImage(kRgba, r);
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            std::copy_n(rgb->PixelAt(x, y), 3, rgba->PixelAt(x, y));
            rgba->PixelAt(x, y)[3] = 1.0f;
        }
    }
    auto baseline = Clone(*rgb);
    const HalationParams p = PrepareHalation(Halation(70, 30.0), {0, 0, 400, 300}, 1.0);
    ApplyHalation(p, *rgb, {kNoAbort, nullptr});
    ApplyHalation(p, *rgba, {kNoAbort, nullptr});
    filmsimd::UseBaselineForTesting(true);
    ApplyHalation(p, *baseline, {kNoAbort, nullptr});
    // The switch outlives this test, so it must be set back or later tests would run on the
    // baseline code too.
    filmsimd::UseBaselineForTesting(false);
    EXPECT_TRUE(BitwiseEqual(*rgb, *baseline));
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(rgb->PixelAt(x, y)[c], rgba->PixelAt(x, y)[c]) << x << "," << y;
            }
        }
    }
}

TEST(Premultiply, RoundTripAndFlags) {
    auto image = MakeImage(kRgba, {0, 0, 2, 1});
    // Both pointers are read again after each call, which works because the conversions happen in
    // place.
    float* a = image->PixelAt(0, 0);
    a[0] = a[1] = a[2] = 0.8f;
    a[3] = 0.5f;
    float* b = image->PixelAt(1, 0);
    b[0] = b[1] = b[2] = 0.8f;
    b[3] = 0.0f;
    PremultiplyAlpha(*image);
    EXPECT_EQ(image->layout.alphaKind, 0);
    EXPECT_FLOAT_EQ(a[0], 0.4f);
    // Multiplying by alpha 0 wipes the colour, so the 0.8 cannot be recovered later.
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(a[3], 0.5f);
    UnpremultiplyAlpha(*image);
    EXPECT_EQ(image->layout.alphaKind, 1);
    EXPECT_FLOAT_EQ(a[0], 0.8f);
    EXPECT_EQ(b[0], 0.0f);  // alpha 0 keeps what premultiplication left

    auto opaque = MakeImage(kRgb, {0, 0, 3, 3}, 0.3f);
    PremultiplyAlpha(*opaque);
    EXPECT_EQ(opaque->layout.alphaKind, 1);  // no alpha: untouched
    EXPECT_EQ(opaque->PixelAt(1, 1)[0], 0.3f);
}
