// Grain size and the black-and-white and colour grain passes.

#include <cmath>

#include "FilmTestSupport.h"
#include "film/effects/Grain.h"
#include "film/effects/GrainSize.h"
#include "model/ColorModels.h"

namespace {
const DummyAbortTester kNoAbort;
}  // namespace

namespace {

using filmtest::Params;

// 2000 pixels on 24 mm are 83.3 pixels per mm; the 135 size of 1.6667 pixels in the table below is
// 0.02 mm of that.
const PixelRect kImage(0, 0, 3000, 2000);

// A size below one pixel is split in two: the returned size stays at 1 and subPixel carries the
// fraction. Automatic 135 grain at scale 4 is 1.6667 / 4 = 0.4167, so the answers are 1 and
// 0.4167. The floor of 1.5 comes before the scale, hence 1.5 / 4 = 0.375 for 4x5, and it does not
// hold for absolute sizes: 0.5 stays 0.5.
TEST(GrainSize, AutomaticAndAbsoluteSizesAtScales1And4) {
    struct Case {
        const char* what;
        ParameterSet set;
        double scale;
        float size, subPixel;
    };
    // Push 3 multiplies the size by 1.4. The upper limit is 15 * 1.4 = 21 whether or not push is
    // set, so a huge relative size without push stops at 21 too. Rows without CGau use the
    // absolute size.
    const Case cases[] = {
        {"135, full size", Params({{Key::CGau, true}, {Key::CGff, Code::fiF1}, {Key::CGsr, 1.0}}),
         1.0, 1.6666666f, 1.0f},
        {"135, quarter size",
         Params({{Key::CGau, true}, {Key::CGff, Code::fiF1}, {Key::CGsr, 1.0}}), 4.0, 1.0f,
         0.41666666f},
        {"4x5 falls to the 1.5 floor",
         Params({{Key::CGau, true}, {Key::CGff, Code::fiF3}, {Key::CGsr, 1.0}}), 1.0, 1.5f, 1.0f},
        {"120 falls to the floor",
         Params({{Key::CGau, true}, {Key::CGff, Code::fiF2}, {Key::CGsr, 1.0}}), 1.0, 1.5f, 1.0f},
        {"4x5, quarter size",
         Params({{Key::CGau, true}, {Key::CGff, Code::fiF3}, {Key::CGsr, 1.0}}), 4.0, 1.0f, 0.375f},
        {"unknown format counts as 24 mm",
         Params({{Key::CGau, true}, {Key::CGff, 7}, {Key::CGsr, 1.0}}), 1.0, 1.6666666f, 1.0f},
        {"relative size 3", Params({{Key::CGau, true}, {Key::CGff, Code::fiF1}, {Key::CGsr, 3.0}}),
         1.0, 5.0f, 1.0f},
        {"push 3",
         Params({{Key::CGau, true}, {Key::CGff, Code::fiF1}, {Key::CGsr, 1.0}, {Key::BWpu, 3.0}}),
         1.0, 1.6666666f * 1.39999998f, 1.0f},
        {"absolute 1.5", Params({{Key::CGau, false}, {Key::CGff, Code::fiF3}, {Key::CGsa, 1.5}}),
         1.0, 1.5f, 1.0f},
        {"absolute 0.5", Params({{Key::CGsa, 0.5}}), 1.0, 1.0f, 0.5f},
        {"absolute 6 at half size", Params({{Key::CGsa, 6.0}}), 2.0, 3.0f, 1.0f},
        // Beyond the controls' ranges the size stops at the widest they give: absolute 15 at
        // full push (the automatic size at relative 5 is 8.33 here).
        {"absolute 1e9, push 3", Params({{Key::CGsa, 1e9}, {Key::BWpu, 3.0}}), 1.0,
         15.0f * 1.39999998f, 1.0f},
        {"relative 1e300", Params({{Key::CGau, true}, {Key::CGff, Code::fiF1}, {Key::CGsr, 1e300}}),
         1.0, 15.0f * 1.39999998f, 1.0f},
        {"push 1e300", Params({{Key::CGsa, 15.0}, {Key::BWpu, 1e300}}), 1.0, 15.0f * 1.39999998f,
         1.0f},
        {"absolute NaN reads 0", Params({{Key::CGsa, std::nan("")}}), 1.0, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // A start value that no result can have shows that the out parameter is written.
        float subPixel = -1.0f;
        EXPECT_NEAR(ComputeGrainSize(c.set, c.scale, subPixel, kImage), c.size, 1e-5f) << c.what;
        EXPECT_NEAR(subPixel, c.subPixel, 1e-5f) << c.what;
    }
}

TEST(Grain, ToneAmountsRoughnessAndPush) {
    struct Case {
        ParameterSet set;
        float shadow, midtone, highlight, roughness;
    };
    // A tone amount is the product of the overall strength and the tone, both in percent: 50 and
    // 25 give 0.125. The clamp comes after the push: 0.9 + 0.2 becomes 1. In the last row the
    // strength is missing, so a shadow of 25 still gives 0.
    const Case cases[] = {
        {Params({{Key::CGst, 100.0},
                 {Key::CGsh, 25.0},
                 {Key::CGmi, 35.0},
                 {Key::CGhi, 10.0},
                 {Key::CGgo, 50}}),
         0.25f, 0.35f, 0.10f, 0.5f},
        {Params({{Key::CGst, 50.0},
                 {Key::CGsh, 25.0},
                 {Key::CGmi, 35.0},
                 {Key::CGhi, 10.0},
                 {Key::CGgo, 50}}),
         0.125f, 0.175f, 0.05f, 0.5f},
        // Push 3 adds 0.2 to each tone and 0.3 to the roughness, both clamped.
        {Params({{Key::CGst, 100.0}, {Key::CGsh, 90.0}, {Key::CGgo, 20}, {Key::BWpu, 3.0}}), 1.0f,
         0.2f, 0.2f, 0.5f},
        {Params({{Key::CGst, 100.0}, {Key::CGgo, 90}, {Key::BWpu, 3.0}}), 0.2f, 0.2f, 0.2f, 1.0f},
        {Params({{Key::CGsh, 25.0}, {Key::CGgo, -10}}), 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GrainShadowAmount(c.set), c.shadow, 1e-6f);
        EXPECT_NEAR(GrainMidtoneAmount(c.set), c.midtone, 1e-6f);
        EXPECT_NEAR(GrainHighlightAmount(c.set), c.highlight, 1e-6f);
        EXPECT_NEAR(GrainRoughness(c.set), c.roughness, 1e-6f);
    }
}

TEST(Grain, RoughnessCurve) {
    struct Case {
        float roughness;
        bool identity;
        float at[5];  // f(-0.5), f(0), f(0.25), f(0.5), f(1)
    };
    // The expected values fit x / (x + k * (1 - x)), with k = 1 at roughness 0.5, 0.25 at 1 and 4
    // at 0, mirrored for negative x. For k = 0.25, x = 0.25 gives 0.25 / (0.25 + 0.1875) = 0.5714.
    // The points 0 and 1 stay fixed.
    const Case cases[] = {
        {0.5f, true, {-0.5f, 0.0f, 0.25f, 0.5f, 1.0f}},
        {1.0f, false, {-0.8f, 0.0f, 0.5714286f, 0.8f, 1.0f}},  // lifts small noise values
        {0.0f, false, {-0.2f, 0.0f, 0.0769231f, 0.2f, 1.0f}},  // flattens them
    };
    const float inputs[5] = {-0.5f, 0.0f, 0.25f, 0.5f, 1.0f};
    for (const Case& c : cases) {
        const RoughnessCurve curve = RoughnessCurve::FromRoughness(c.roughness);
        EXPECT_EQ(curve.identity, c.identity);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(curve.Apply(inputs[i]), c.at[i], 1e-5f)
                << c.roughness << " at " << inputs[i];
        }
    }
    const GrainParams p = PrepareGrain(Params({{Key::CGgo, 50}}), kImage, 1.0, 0, false);
    EXPECT_FLOAT_EQ(p.norm, 0.3f);
}

TEST(Grain, ToneWeightsPeakAtBlackMidGrayAndWhite) {
    GrainParams p;
    p.shadow = 0.3f;
    p.midtone = 0.5f;
    p.highlight = 0.7f;
    EXPECT_FLOAT_EQ(GrainToneWeight(p, 0.0f), 0.3f);
    EXPECT_FLOAT_EQ(GrainToneWeight(p, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(GrainToneWeight(p, 1.0f), 0.7f);
    // Halfway between two peaks both bumps give half: 0.5 * 0.3 + 0.5 * 0.5 = 0.4.
    EXPECT_NEAR(GrainToneWeight(p, 0.25f), 0.4f, 1e-6f);  // the bumps add up to 1 between peaks
    EXPECT_NEAR(GrainToneWeight(p, 0.75f), 0.6f, 1e-6f);
    // Half a unit beyond black or white the bumps have run out, so samples that far outside 0..1
    // get no grain.
    EXPECT_NEAR(GrainToneWeight(p, -0.5f), 0.0f, 1e-6f);
    EXPECT_NEAR(GrainToneWeight(p, 1.5f), 0.0f, 1e-6f);
}

TEST(Grain, SubPixelGrainUsesOnePixelCellsAndWeakerAmounts) {
    const ParameterSet set = Params({{Key::CGau, true},
                                     {Key::CGff, Code::fiF1},
                                     {Key::CGsr, 1.0},
                                     {Key::CGst, 100.0},
                                     {Key::CGsh, 60.0},
                                     {Key::CGmi, 30.0}});
    const GrainParams full = PrepareGrain(set, kImage, 1.0, 5, false);
    // At scale 4 the grain is 0.4167 pixel wide. The cells stay one pixel wide and the amounts
    // shrink by that fraction instead: shadow 0.6 becomes 0.25 and midtone 0.3 becomes 0.125.
    const GrainParams quarter = PrepareGrain(set, kImage, 4.0, 5, false);
    EXPECT_FLOAT_EQ(quarter.grainSize, 1.0f);
    EXPECT_NEAR(quarter.shadow, 0.6f * 0.41666666f, 1e-6f);
    EXPECT_NEAR(quarter.midtone, 0.3f * 0.41666666f, 1e-6f);
    EXPECT_FLOAT_EQ(full.shadow, 0.6f);
    EXPECT_EQ(full.seed, 5);
    // The colour form derives its seeds, 5 becoming 36 and, for the hues of gray pixels, 106,
    // while black-and-white uses 5 as given. Other numbers would change the grain of pictures
    // rendered with the same seed.
    const GrainParams colour = PrepareGrain(set, kImage, 1.0, 5, true);
    EXPECT_EQ(colour.seed, 36);
    EXPECT_EQ(colour.grayHueSeed, 106);
}

ParameterSet Grainy(int variation = 20) {
    // Relative size 2 gives 1.6667 * 2 = 3.33 pixels on kImage. The argument sets the colour
    // variation alone; 0 leaves hue and saturation as they were.
    return Params({{Key::CGau, true},
                   {Key::CGff, Code::fiF1},
                   {Key::CGsr, 2.0},
                   {Key::CGst, 100.0},
                   {Key::CGsh, 25.0},
                   {Key::CGmi, 35.0},
                   {Key::CGhi, 10.0},
                   {Key::CGgo, 70},
                   {Key::CGgc, variation}});
}

TEST(Grain, NothingHappensWithoutAmounts) {
    // There are two ways to have no amount: a tone without strength, and strength without a tone.
    // Either makes the product 0, and both passes must then leave the image bit for bit.
    for (const ParameterSet& set :
         {Params({{Key::CGst, 0.0}, {Key::CGsh, 50.0}}), Params({{Key::CGst, 100.0}})}) {
        const GrainParams p = PrepareGrain(set, kImage, 1.0, 1, false);
        EXPECT_FALSE(p.active);
        auto gray = filmtest::MakePicture(filmtest::kGray, PixelRect(0, 0, 50, 40));
        auto before = filmtest::CopyOf(*gray);
        ApplyGrain(p, *gray, {kNoAbort, nullptr});
        EXPECT_TRUE(filmtest::BitIdentical(*gray, *before));
        auto colour = filmtest::MakePicture(filmtest::kRgb, PixelRect(0, 0, 50, 40));
        auto colourBefore = filmtest::CopyOf(*colour);
        ApplyColorGrain(PrepareGrain(set, kImage, 1.0, 1, true), *colour, {kNoAbort, nullptr});
        EXPECT_TRUE(filmtest::BitIdentical(*colour, *colourBefore));
    }
}

TEST(Grain, BlackAndWhiteGrainFollowsTheSeedAndStaysInRange) {
    // Starts from a new picture on each call since ApplyGrain works in place; the comparisons rely
    // on MakePicture giving the same pixels each time.
    auto render = [](int seed, const ParameterSet& set) {
        auto image = filmtest::MakePicture(filmtest::kGray, PixelRect(10, 20, 130, 100));
        ApplyGrain(PrepareGrain(set, kImage, 1.0, seed, false), *image, {kNoAbort, nullptr});
        return image;
    };
    auto a = render(42, Grainy());
    EXPECT_TRUE(filmtest::BitIdentical(*a, *render(42, Grainy())));
    EXPECT_FALSE(filmtest::BitIdentical(*a, *render(43, Grainy())));
    ParameterSet otherRandomSeed = Grainy();
    otherRandomSeed.insert(Key::RndS, 77);  // the vignette's seed: no effect on grain
    EXPECT_TRUE(filmtest::BitIdentical(*a, *render(42, otherRandomSeed)));

    auto before = filmtest::MakePicture(filmtest::kGray, PixelRect(10, 20, 130, 100));
    int changed = 0;
    for (int y = 20; y < 100; ++y) {
        for (int x = 10; x < 130; ++x) {
            const float v = a->PixelAt(x, y)[0];
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
            // Adds 1 for a changed pixel; more than half of the 9600 must differ, so grain that
            // reaches just a corner of the picture fails.
            changed += v != before->PixelAt(x, y)[0];
        }
    }
    EXPECT_GT(changed, 120 * 80 / 2);
}

TEST(Grain, ColourGrainWithoutVariationChangesOnlyTheValue) {
    auto image = filmtest::MakePicture(filmtest::kRgba, PixelRect(0, 0, 120, 90));
    auto before = filmtest::CopyOf(*image);
    ApplyColorGrain(PrepareGrain(Grainy(0), kImage, 1.0, 9, true), *image, {kNoAbort, nullptr});
    int valueChanged = 0;
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) {
            const float* a = before->PixelAt(x, y);
            const float* b = image->PixelAt(x, y);
            HsvF ha, hb;
            RgbToHsvF({a[0], a[1], a[2]}, ha);
            RgbToHsvF({b[0], b[1], b[2]}, hb);
            EXPECT_NEAR(ha.s, hb.s, 1e-4f);
            // In near-gray and near-black pixels a rounding error in one channel can turn the hue
            // far, so it is compared only where it is stable.
            if (ha.s > 0.05f && hb.v > 0.05f) {
                const float dh = std::fabs(ha.h - hb.h);
                // Hue is a circle from 0 to 1: 0.999 and 0.001 lie 0.002 apart, not 0.998, hence
                // the smaller of the two ways round.
                EXPECT_LT(std::min(dh, 1.0f - dh), 1e-3f);
            }
            if (ha.s == 0.0f) {
                EXPECT_TRUE(b[0] == b[1] && b[1] == b[2]);  // grays stay gray
            }
            EXPECT_EQ(a[3], b[3]);
            // The 1e-6 keeps rounding in the HSV conversion from counting as grain.
            valueChanged += std::fabs(ha.v - hb.v) > 1e-6f;
        }
    }
    EXPECT_GT(valueChanged, 120 * 90 / 2);
}

TEST(Grain, ColourVariationTintsSomeGrayPixels) {
    // The picture is one flat gray, so unequal channels after the pass can come only from the
    // colour variation.
    auto image = CreateFloatBuffer(filmtest::kRgb, PixelRect(0, 0, 100, 100));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            float* p = image->PixelAt(x, y);
            p[0] = p[1] = p[2] = 0.5f;
        }
    }
    ApplyColorGrain(PrepareGrain(Grainy(100), kImage, 1.0, 9, true), *image, {kNoAbort, nullptr});
    int tinted = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const float* p = image->PixelAt(x, y);
            tinted += !(p[0] == p[1] && p[1] == p[2]);
        }
    }
    // More than a tenth of the 10000 pixels must be tinted.
    EXPECT_GT(tinted, 1000);
    // The hue a gray pixel receives is a function of the seed and its position.
    EXPECT_EQ(GrayPixelHue(5, 10, 20), GrayPixelHue(5, 10, 20));
    EXPECT_NE(GrayPixelHue(5, 10, 20), GrayPixelHue(5, 11, 20));
    EXPECT_NE(GrayPixelHue(5, 10, 20), GrayPixelHue(6, 10, 20));
    float lo = 1.0f, hi = 0.0f;
    // An even spread of a thousand hues puts about ten below 0.01 and ten above 0.99. A function
    // that mixes seed and position poorly would bunch the hues and miss an end.
    for (int i = 0; i < 1000; ++i) {
        const float h = GrayPixelHue(1, i, 3 * i);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

}  // namespace
