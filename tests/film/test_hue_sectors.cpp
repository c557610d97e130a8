// The hue-sector split and the library-free HSV split and hue wrap of the per-pixel loops.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "film/effects/HueSectors.h"
#include "imaging/core/PositiveMod.h"
#include "imaging/core/RandomGenerator.h"
#include "model/ColorModels.h"

namespace {

struct Rgb {
    float r, g, b;
};

// The largest channel's primary gets max - middle, and the secondary between the two largest
// channels gets middle - min. For (0.9, 0.5, 0.2) that is red 0.4 and yellow 0.3, and 0.9 - 0.4 -
// 0.3 gives back the minimum 0.2. A gray leaves all six amounts at 0.
TEST(HueSectorSplit, PrimariesAndSecondariesFallIntoTheSectorThatStartsWithThem) {
    struct Case {
        Rgb in;
        HueSectorAmounts out;  // max, red, yellow, green, cyan, blue, magenta
    };
    const Case cases[] = {
        {{1, 0, 0}, {1, 1, 0, 0, 0, 0, 0}},
        {{1, 1, 0}, {1, 0, 1, 0, 0, 0, 0}},  // yellow: A_green 0, A_yellow 1
        {{0, 1, 0}, {1, 0, 0, 1, 0, 0, 0}},
        {{0, 1, 1}, {1, 0, 0, 0, 1, 0, 0}},  // cyan: A_blue 0
        {{0, 0, 1}, {1, 0, 0, 0, 0, 1, 0}},
        {{1, 0, 1}, {1, 0, 0, 0, 0, 0, 1}},  // magenta: A_red 0
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0, 0, 0, 0, 0, 0}},
        {{0.9f, 0.5f, 0.2f}, {0.9f, 0.4f, 0.3f, 0, 0, 0, 0}},
        {{0.2f, 0.3f, 0.9f}, {0.9f, 0, 0, 0, 0.1f, 0.6f, 0}},
        {{0.8f, 0.1f, 0.4f}, {0.8f, 0.4f, 0, 0, 0, 0, 0.3f}},
    };
    for (const Case& c : cases) {
        HueSectorAmounts a;
        a.red = a.cyan = 7.0f;  // every amount is reset first
        HueSectorSplit(c.in.r, c.in.g, c.in.b, a);
        const float got[7] = {a.max, a.red, a.yellow, a.green, a.cyan, a.blue, a.magenta};
        const float want[7] = {c.out.max,  c.out.red,  c.out.yellow, c.out.green,
                               c.out.cyan, c.out.blue, c.out.magenta};
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(got[i], want[i], 1e-6f) << c.in.r << " " << c.in.g << " " << c.in.b;
        }
        // max - primary - secondary is the minimum.
        const float sum = a.red + a.yellow + a.green + a.cyan + a.blue + a.magenta;
        EXPECT_NEAR(a.max - sum, std::min({c.in.r, c.in.g, c.in.b}), 1e-6f);
    }
}

TEST(HueSectors, HsvSplitEqualsTheColourModelsOnes) {
    int32_t state = RandomGenerator::Seed(17);
    // The state is captured by reference, so each random draw advances the one sequence and the
    // fixed seed makes a failure repeatable.
    auto component = [&state](int i) {
        // Mostly random, with ties, zeros, ones and tiny values mixed in.
        switch (i % 7) {
            case 0:
                return 0.0f;
            case 1:
                return 1.0f;
            case 2:
                return 1e-8f;
            default:
                return RandomFloat(state);
        }
    };
    for (int i = 0; i < 20000; ++i) {
        // The different divisors let the special values meet in changing combinations. For i = 1
        // the pixel is (1, 1, 1e-8), a tie for the maximum next to a tiny minimum.
        const float r = component(i), g = component(i / 3 + 1), b = component(i / 5 + 2);
        HsvF want;
        RgbToHsvF(RgbF{r, g, b}, want);
        float h, s, v;
        HueSaturationValue(r, g, b, h, s, v);
        // Comparing bits also tells -0 from +0, which a plain float comparison would accept as
        // equal.
        ASSERT_EQ(std::bit_cast<uint32_t>(h), std::bit_cast<uint32_t>(want.h)) << r << g << b;
        ASSERT_EQ(s, want.s);
        ASSERT_EQ(v, want.v);
        HsvD wantD;
        RgbToHsv(RgbD{r, g, b}, wantD);
        double hd, sd, vd;
        // The same float inputs are widened to double, which is exact, so both double versions
        // start from identical numbers.
        HueSaturationValue<double>(r, g, b, hd, sd, vd);
        ASSERT_EQ(hd, wantD.h);
        ASSERT_EQ(sd, wantD.s);
    }
}

TEST(HueSectors, HueWrapEqualsPositiveFmod) {
    // Negative hues wrap upwards, so -0.25 becomes 0.75 and -7.5 becomes 0.5. The hard case is
    // -1e-9: 1 - 1e-9 rounds to 1.0f in float, yet the result must stay below 1. The large values
    // are whole numbers in float and have no fraction left.
    const float cases[] = {0.0f,        -0.0f, 0.25f, 0.999999f, 1.0f, 1.5f,  -0.25f,      -1e-9f,
                           -0.9999999f, -1.0f, 3.75f, -7.5f,     1e9f, -3e9f, 16777217.0f, 1e-30f};
    for (float h : cases) {
        EXPECT_EQ(WrapHue(h), PositiveFmod(h, 1.0f)) << h;
        EXPECT_GE(WrapHue(h), 0.0f);
        EXPECT_LT(WrapHue(h), 1.0f);
    }
    int32_t state = RandomGenerator::Seed(3);
    for (int i = 0; i < 20000; ++i) {
        // Stretches a draw from 0..1 over -1.5..1.5, so hues both below 0 and above 1 are covered.
        const float h = RandomFloat(state) * 3.0f - 1.5f;
        ASSERT_EQ(WrapHue(h), PositiveFmod(h, 1.0f)) << h;
    }
}

}  // namespace
