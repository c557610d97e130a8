// The vignette: its shape terms, the two passes, the edge noise and the point-text parser.

#include <algorithm>
#include <cmath>

#include "FilmTestSupport.h"
#include "film/effects/Vignette.h"

namespace {
// Checks the vignette from its settings to the finished pixels. PrepareVignette turns a parameter
// set, the output rectangle, the full-size rectangle and the scale into a VignetteParams;
// VignetteMask reads its shape and gives 0 inside the outline and 1 outside; ApplyVignette changes
// an image in place with the same parameters. The tests follow that path: prepared numbers first,
// then mask values, then rendered pixels against formulas and a per-pixel reference. Their
// settings come from one base set in which each case overrides a few keys.
const DummyAbortTester kNoAbort;
}  // namespace

namespace {

using filmtest::Params;

const PixelRect kOutput(0, 0, 300, 200);

// Starts from an active vignette without distortion and lets the given values replace the base
// ones, so VGva 0 overrides the 50 and switches it off. VGce is not in the base set; the centre
// then falls in the middle of the output.
ParameterSet Vignette(std::initializer_list<std::pair<int, QVariant>> values) {
    ParameterSet set = Params({{Key::VGva, 50},
                               {Key::VGvs, 0},
                               {Key::VGrn, 0},
                               {Key::VGvf, 0},
                               {Key::VGda, 0},
                               {Key::VGds, 40},
                               {Key::RndS, 1}});
    for (const auto& [key, value] : values) {
        set.insert(key, value);
    }
    return set;
}

TEST(ParsePointText, Cases) {
    struct Case {
        const char* text;
        float x, y;
    };
    // Spaces separate the parts, and a run of them counts as one. Anything but exactly two parts
    // gives 0.5 0.5; a tab does not separate, so "0.2\t0.4" is a single part. With two parts each
    // is read by itself, and one that is no number becomes 0, as both halves of "0,5 0,5" do.
    // Values outside 0 to 1 are kept. 1e39 is beyond the float range and so counts as not finite.
    const Case cases[] = {
        {"0.5 0.5", 0.5f, 0.5f},
        {"0.25 0.75", 0.25f, 0.75f},
        {"  0.1   0.9 ", 0.1f, 0.9f},
        {"", 0.5f, 0.5f},
        {"0.3", 0.5f, 0.5f},
        {"0.1 0.2 0.3", 0.5f, 0.5f},
        {"left top", 0.0f, 0.0f},
        {"1e-1 2", 0.1f, 2.0f},
        {"-0.5 1.5", -0.5f, 1.5f},
        {"0,5 0,5", 0.0f, 0.0f},
        {"0.2\t0.4", 0.5f, 0.5f},
        // Numbers that are not finite read as 0, like texts that are no number.
        {"nan nan", 0.0f, 0.0f},
        {"inf 0.5", 0.0f, 0.5f},
        {"0.5 -inf", 0.5f, 0.0f},
        {"1e39 0.5", 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        const PointText p = ParsePointText(QString::fromUtf8(c.text));
        EXPECT_FLOAT_EQ(p.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.text;
    }
}

TEST(Vignette, ShapeTerms) {
    struct Case {
        const char* what;
        ParameterSet set;
        PixelRect output;
        // Left or top plus the fraction of the extent, rounded: the offset output is 101 wide and
        // 50 high, giving 10 + 50.5 = 60.5, so 61, and 20 + 25 = 45. Far-out centres stop at 2^24
        // in either direction.
        int centerX, centerY;
        // Sizes above 0 give 1 / (1 + 0.8 * size / 100), so 20 gives 1 / 1.16. Sizes below 0 use
        // 0.5 in place of 0.8, so -50 gives 1 / 0.75.
        float sizeFactor;  // U
        // 0.004 + 0.396 * softness / 100: 90 gives 0.3604. The floor of 0.004 keeps the band from
        // having no width.
        float feather;
    };
    const Case cases[] = {
        {"defaults", Vignette({}), PixelRect(0, 0, 3000, 2000), 1500, 1000, 1.0f, 0.004f},
        {"size 20", Vignette({{Key::VGvs, 20}, {Key::VGvf, 100}}), PixelRect(0, 0, 3000, 2000),
         1500, 1000, 1.0f / 1.16f, 0.4f},
        {"size -50", Vignette({{Key::VGvs, -50}, {Key::VGvf, 90}}), PixelRect(0, 0, 3000, 2000),
         1500, 1000, 1.0f / 0.75f, 0.3604f},
        // Beyond the controls' ranges the values are read as their bounds.
        {"size -200 as -100", Vignette({{Key::VGvs, -200}}), PixelRect(0, 0, 3000, 2000), 1500,
         1000, 2.0f, 0.004f},
        {"size 900 as 100, softness 150 as 100", Vignette({{Key::VGvs, 900}, {Key::VGvf, 150}}),
         PixelRect(0, 0, 3000, 2000), 1500, 1000, 1.0f / 1.8f, 0.4f},
        {"moved centre", Vignette({{Key::VGce, QStringLiteral("0.25 0.75")}}),
         PixelRect(0, 0, 3000, 2000), 750, 1500, 1.0f, 0.004f},
        {"offset output", Vignette({{Key::VGce, QStringLiteral("0.5 0.5")}}),
         PixelRect(10, 20, 111, 70), 61, 45, 1.0f, 0.004f},
        // Centres that are no finite number sit at 0; absurd ones stay within the int range.
        {"centre nan", Vignette({{Key::VGce, QStringLiteral("nan nan")}}),
         PixelRect(0, 0, 3000, 2000), 0, 0, 1.0f, 0.004f},
        {"centre inf", Vignette({{Key::VGce, QStringLiteral("inf 0.5")}}),
         PixelRect(0, 0, 3000, 2000), 0, 1000, 1.0f, 0.004f},
        {"centre far out", Vignette({{Key::VGce, QStringLiteral("1e30 -1e30")}}),
         PixelRect(0, 0, 3000, 2000), 16777216, -16777216, 1.0f, 0.004f},
    };
    for (const Case& c : cases) {
        const VignetteParams p = PrepareVignette(c.set, c.output, c.output, 1.0);
        ASSERT_TRUE(p.active) << c.what;
        EXPECT_EQ(p.shape.centerX, c.centerX) << c.what;
        EXPECT_EQ(p.shape.centerY, c.centerY) << c.what;
        // The scales are per pixel, so times half the extent they give U, the scaled distance at
        // the output's edge; this makes the check independent of the rectangle's size.
        const float halfWidth = static_cast<float>(c.output.Width()) * 0.5f;
        const float halfHeight = static_cast<float>(c.output.Height()) * 0.5f;
        EXPECT_NEAR(p.shape.scaleX * halfWidth, c.sizeFactor, c.sizeFactor * 1e-5f) << c.what;
        EXPECT_NEAR(p.shape.scaleY * halfHeight, c.sizeFactor, c.sizeFactor * 1e-5f) << c.what;
        EXPECT_NEAR(p.shape.feather, c.feather, 1e-6f) << c.what;
    }
    EXPECT_FALSE(PrepareVignette(Vignette({{Key::VGva, 0}}), kOutput, kOutput, 1.0).active);
}

TEST(Vignette, DistortionCellAndAmplitudeFollowTheFullSizeOutput) {
    struct Case {
        int size, amount;
        double scale;
        // The cell is 5000 * (0.01 + 0.49 * size / 100), so size 40 gives 5000 * 0.206 = 1030,
        // whatever the scale. The amplitude is 0.3 * cell * amount / 100 / scale: 0.3 * 1030 * 0.2
        // = 61.8, and 15.45 at scale 4.
        float cell, amplitude;
    };
    const PixelRect full(0, 0, 3000, 2000);  // width + height 5000
    const Case cases[] = {
        {40, 20, 1.0, 1030.0f, 61.8f},  {40, 20, 4.0, 1030.0f, 15.45f}, {0, 100, 1.0, 50.0f, 15.0f},
        {100, 10, 2.0, 2500.0f, 37.5f}, {-100, 10, 1.0, 50.0f, 1.5f},  // a size below 0 reads as 0
    };
    for (const Case& c : cases) {
        // The output is only 300 x 200 here, so a cell derived from it instead of the full size
        // would fail.
        const VignetteParams p = PrepareVignette(
            Vignette({{Key::VGds, c.size}, {Key::VGda, c.amount}}), kOutput, full, c.scale);
        EXPECT_NEAR(p.cellSize, c.cell, c.cell * 1e-5f) << c.size;
        EXPECT_NEAR(p.noiseAmplitude, c.amplitude, c.amplitude * 1e-4f) << c.size;
        EXPECT_TRUE(p.distortion);
    }
    EXPECT_FALSE(PrepareVignette(Vignette({{Key::VGda, 0}}), kOutput, full, 1.0).distortion);
    EXPECT_FALSE(PrepareVignette(Vignette({{Key::VGda, -5}}), kOutput, full, 1.0).distortion);
}

TEST(Vignette, OutlineFollowsTheSquareness) {
    // fx and fy count from the centre in half extents: 1 is the right or bottom edge of the
    // output.
    auto mask = [](int squareness, float fx, float fy) {
        const VignetteParams p =
            PrepareVignette(Vignette({{Key::VGrn, squareness}}), kOutput, kOutput, 1.0);
        return VignetteMask(kOutput, p.shape, 150.0f + fx * 150.0f, 100.0f + fy * 100.0f);
    };
    // 0: an ellipse fitted to the output rectangle (the band runs from 0.976 to 1.024).
    EXPECT_EQ(mask(0, 0.9f, 0.0f), 0.0f);
    EXPECT_EQ(mask(0, 0.0f, 0.95f), 0.0f);
    EXPECT_EQ(mask(0, 1.05f, 0.0f), 1.0f);
    EXPECT_EQ(mask(0, 0.0f, 1.05f), 1.0f);
    // In the ellipse's measure this point is at sqrt(2 * 0.85^2), about 1.20, well past the band.
    EXPECT_EQ(mask(0, 0.85f, 0.85f), 1.0f);
    // -100: a rounded square with the same proportions keeps the corner direction inside.
    EXPECT_EQ(mask(-100, 0.85f, 0.85f), 0.0f);
    EXPECT_EQ(mask(-100, 1.05f, 0.0f), 1.0f);
    // 100: a circle, whatever the rectangle's proportions.
    for (float d : {0.3f, 0.6f, 0.9f, 1.2f}) {
        // Both points are d * 100 pixels from the centre, one along each axis, so only a true
        // circle gives equal values. Softness 50 widens the feather to 0.202.
        const VignetteParams p =
            PrepareVignette(Vignette({{Key::VGrn, 100}, {Key::VGvf, 50}}), kOutput, kOutput, 1.0);
        EXPECT_NEAR(VignetteMask(kOutput, p.shape, 150.0f + d * 100.0f, 100.0f),
                    VignetteMask(kOutput, p.shape, 150.0f, 100.0f + d * 100.0f), 1e-5f)
            << d;
    }
    // A size below the control's -100 is read as -100: the picture is not swallowed whole.
    const VignetteParams huge =
        PrepareVignette(Vignette({{Key::VGvs, -250}}), kOutput, kOutput, 1.0);
    const VignetteParams smallest =
        PrepareVignette(Vignette({{Key::VGvs, -100}}), kOutput, kOutput, 1.0);
    for (const float x : {151.0f, 200.0f, 250.0f}) {
        EXPECT_EQ(VignetteMask(kOutput, huge.shape, x, 100.0f),
                  VignetteMask(kOutput, smallest.shape, x, 100.0f))
            << x;
    }
    // Equality alone would also hold if both masks were 1 everywhere; one pixel from the centre
    // the effect must still be below full strength.
    EXPECT_LT(VignetteMask(kOutput, huge.shape, 151.0f, 100.0f), 1.0f);
}

TEST(Vignette, PassesLeaveTheCentreAndReachFullStrengthOutside) {
    struct Case {
        int amount;
        float v;
        float edge;  // the value at a pixel with m = 1
    };
    const float g = 0.45454544f;
    // A negative amount moves the value towards white by |amount| / 100: 0.3 becomes 0.65 at -50.
    // A positive one subtracts (amount / 100)^2.2 in the gamma domain, clamps and converts back:
    // at 50, 0.3 becomes about 0.106. At 100 the subtraction takes away 1, so the clamp leaves 0.
    const Case cases[] = {
        {-50, 0.3f, 0.3f + 0.5f * 0.7f},
        {-100, 0.3f, 1.0f},
        {50, 0.3f,
         std::pow(std::clamp(std::pow(0.3f, g) - std::pow(0.5f, 2.2f), 0.0f, 1.0f), 2.2f)},
        {100, 0.8f, 0.0f},
        {20, 0.9f, std::pow(std::pow(0.9f, g) - std::pow(0.2f, 2.2f), 2.2f)},
    };
    for (const Case& c : cases) {
        for (const PixelLayout& layout : {filmtest::kRgba, filmtest::kGray}) {
            auto image = CreateFloatBuffer(layout, kOutput);
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 300; ++x) {
                    float* p = image->PixelAt(x, y);
                    // Alpha gets the same value as the colours, so the later check can tell
                    // whether the pass touched it.
                    for (int s = 0; s < image->layout.totalChannels; ++s) {
                        p[s] = c.v;
                    }
                }
            }
            const VignetteParams p =
                PrepareVignette(Vignette({{Key::VGva, c.amount}}), kOutput, kOutput, 1.0);
            ApplyVignette(p, *image, {kNoAbort, nullptr});
            const float* centre = image->PixelAt(150, 100);
            // The corner is at about 1.41 in the ellipse's measure, so its mask is exactly 1.
            const float* corner = image->PixelAt(0, 0);
            for (int s = 0; s < image->layout.colorChannels; ++s) {
                EXPECT_EQ(centre[s], c.v) << c.amount;  // exactly unchanged
                EXPECT_NEAR(corner[s], c.edge, 1e-5f) << c.amount;
            }
            if (layout.hasAlpha) {
                EXPECT_EQ(corner[3], c.v);  // alpha untouched
            }
        }
    }
}

// The passes against a per-pixel reference: the fields' SampleClamped at every integer point,
// the outline of VignetteMask and the pass formulas, bit for bit.
TEST(Vignette, PassesMatchThePerPixelReference) {
    // The tile starts away from the origin and covers part of the output, so the outline must
    // follow output coordinates and not the buffer's.
    const PixelRect tile(40, 30, 190, 140);
    for (const int amount : {-60, 45}) {
        for (const int squareness : {0, 70, -50}) {
            // Size 4 gives cells of 500 * 0.0296 = 14.8 pixels and an amplitude of about 3.1, so
            // the noise varies many times across the tile.
            const VignetteParams p = PrepareVignette(Vignette({{Key::VGva, amount},
                                                               {Key::VGda, 70},
                                                               {Key::VGds, 4},
                                                               {Key::VGvf, 30},
                                                               {Key::VGrn, squareness},
                                                               {Key::RndS, 8}}),
                                                     kOutput, kOutput, 1.0);
            // One field shifts x and the other y. The second uses the next seed; with equal seeds
            // both shifts would be the same and points would move only diagonally.
            NoiseField<float> fx(p.seed);
            fx.Initialize(p.cellSize, p.cellSize, p.noiseAmplitude, p.seed, p.scaleFactor, true);
            NoiseField<float> fy(p.seed + 1);
            fy.Initialize(p.cellSize, p.cellSize, p.noiseAmplitude, p.seed + 1, p.scaleFactor,
                          true);
            // Rows of converted 8-bit samples, of converted 16-bit samples and of other values.
            auto image = filmtest::MakePicture(filmtest::kRgba, tile);
            for (int y = tile.top; y < tile.bottom; ++y) {
                // Rows with y % 3 == 2 keep the picture's own values; row type 0 gets multiples of
                // 1/255 and type 1 multiples of 1/32768. The latter can pass 1 slightly: k = 255
                // at x = 189 gives 32829 / 32768.
                for (int x = tile.left; x < tile.right && y % 3 != 2; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        const int k = (x * 7 + y * 5 + c * 31) % 256;
                        image->PixelAt(x, y)[c] =
                            y % 3 == 0 ? static_cast<float>(k) / 255.0f
                                       : static_cast<float>(k * 128 + x) * 3.0517578125e-05f;
                    }
                }
            }
            auto reference = filmtest::CopyOf(*image);
            ApplyVignette(p, *image, {kNoAbort, nullptr});
            // The mask's multiplier: 0.6 for amount -60, and 0.45^2.2, about 0.173, for 45.
            const float s = amount < 0 ? std::fabs(p.shape.amount) : std::pow(p.shape.amount, 2.2f);
            for (int y = tile.top; y < tile.bottom; ++y) {
                for (int x = tile.left; x < tile.right; ++x) {
                    const float px = static_cast<float>(x) + fx.SampleClamped(x, y);
                    const float py = static_cast<float>(y) + fy.SampleClamped(x, y);
                    const float effect = VignetteMask(kOutput, p.shape, px, py) * s;
                    float* r = reference->PixelAt(x, y);
                    // Where the effect is 0 the pixel is skipped, because going through both
                    // powers would not return the same bits.
                    for (int c = 0; c < 3 && effect != 0.0f; ++c) {
                        const float keep = 1.0f - effect;
                        // The order of operations matters, since the comparison is exact: r +
                        // effect * (1 - r) is equal on paper but can round differently.
                        r[c] =
                            amount < 0
                                ? (r[c] - 1.0f) * keep + 1.0f
                                : std::pow(std::clamp(std::pow(std::max(r[c], 0.0f), 0.45454544f) +
                                                          keep - 1.0f,
                                                      0.0f, 1.0f),
                                           2.2f);
                    }
                }
            }
            EXPECT_TRUE(filmtest::BitIdentical(*image, *reference)) << amount << " " << squareness;
        }
    }
}

TEST(Vignette, AmountZeroLeavesTheBufferUntouched) {
    auto image = filmtest::MakePicture(filmtest::kRgb, kOutput);
    auto before = filmtest::CopyOf(*image);
    ApplyVignette(PrepareVignette(Vignette({{Key::VGva, 0}, {Key::VGda, 50}}), kOutput, kOutput, 1),
                  *image, {kNoAbort, nullptr});
    EXPECT_TRUE(filmtest::BitIdentical(*image, *before));
}

TEST(Vignette, EdgeNoiseDependsOnTheSeedOnly) {
    auto render = [](int seed, int distortion) {
        auto image = filmtest::MakePicture(filmtest::kRgb, kOutput);
        const VignetteParams p = PrepareVignette(
            Vignette({{Key::RndS, seed}, {Key::VGda, distortion}, {Key::VGds, 5}, {Key::VGvf, 20}}),
            kOutput, kOutput, 1.0);
        ApplyVignette(p, *image, {kNoAbort, nullptr});
        return image;
    };
    auto a = render(3, 60);
    EXPECT_TRUE(filmtest::BitIdentical(*a, *render(3, 60)));
    EXPECT_FALSE(filmtest::BitIdentical(*a, *render(4, 60)));
    // Shows that the noise reaches the pixels at all; otherwise the equal renders above would
    // prove little.
    EXPECT_FALSE(filmtest::BitIdentical(*a, *render(3, 0)));
    // Without distortion the seed does not matter.
    EXPECT_TRUE(filmtest::BitIdentical(*render(3, 0), *render(9, 0)));
}

}  // namespace
