#include <gtest/gtest.h>

#include "FilmTestSupport.h"
#include "film/effects/FloatVectors.h"
#include "film/effects/SplitToning.h"
#include "model/ParameterKeys.h"

using namespace filmtest;

namespace {

const QString kRed = "RGB: 255 0 0";
const QString kNavy = "RGB: 0 0 60";

// Tones gray values i into an RGB image of one row, black-and-white form.
std::unique_ptr<Image<float>> ToneGrays(const InkToning& inks, std::initializer_list<float> grays) {
    const int n = int(grays.size());
    auto gray = MakeImage(kGray, {0, 0, n, 1});
    int i = 0;
    for (float g : grays) {
        gray->PixelAt(i++, 0)[0] = g;
    }
    auto rgb = MakeImage(kRgb, {0, 0, n, 1}, -1.0f);
    ApplyInkToning(inks, *gray, *rgb);
    return rgb;
}

void ExpectPixel(const Image<float>& image, int x, float r, float g, float b, float tolerance) {
    EXPECT_NEAR(image.PixelAt(x, 0)[0], r, tolerance) << x;
    EXPECT_NEAR(image.PixelAt(x, 0)[1], g, tolerance) << x;
    EXPECT_NEAR(image.PixelAt(x, 0)[2], b, tolerance) << x;
}

}  // namespace

TEST(SplitToning, BlackAndWhiteWorkedValues) {
    // Both strengths 0: the gray in all three channels.
    auto plain = ToneGrays(PrepareInkToning(kRed, kNavy, 0, 0, 1.0f, 0.15f, 0), {0.0f, 0.3f, 1.0f});
    ExpectPixel(*plain, 1, 0.3f, 0.3f, 0.3f, 0.0f);

    // Ink 1 red at 100 %, full strength, ink 2 off.
    auto red =
        ToneGrays(PrepareInkToning(kRed, kNavy, 1.0f, 0.0f, 1.0f, 0.15f, 0), {1.0f, 0.5f, 0.75f});
    ExpectPixel(*red, 0, 1.0f, 0.8f, 0.8f, 1e-6f);        // lifted 80 % towards white
    ExpectPixel(*red, 1, 0.5f, 0.5f, 0.5f, 0.0f);         // w1 = 0: stays gray
    ExpectPixel(*red, 2, 0.875f, 0.675f, 0.675f, 1e-6f);  // w1 = 0.5, toned (1, 0.6, 0.6)

    // Two strong overlapping inks: toning capped at 1, the mixture still by weight.
    const InkToning both = PrepareInkToning(kRed, "RGB: 0 0 255", 1.0f, 1.0f, 0.5f, 0.5f, 0);
    auto capped = ToneGrays(both, {0.5f});
    // Equal weights: the average of the two toned colours (1, 0.4, 0.4) and (0.4, 0.4, 1).
    ExpectPixel(*capped, 0, 0.7f, 0.4f, 0.7f, 1e-6f);
}

TEST(SplitToning, BandsOfBothForms) {
    struct Case {
        float position, value, gray, color;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f},      // position 0: 1 at black ...
        {0.0f, 0.5f, 0.5f, 0.5f},      // ... falling over the whole scale
        {0.0f, 1.0f, 0.0f, 0.0f},      // ... to 0 at white
        {0.7f, 0.2f, 0.0f, 0.1983f},   // gray form rises from 0.2; colour form from black
        {0.7f, 0.45f, 0.5f, 0.7085f},  // S(0.5) and S(0.45 / 0.7)
        {0.7f, 0.7f, 1.0f, 1.0f},
        {0.7f, 1.0f, 0.352f, 0.352f},  // falls until 1.2: still 0.352 at white
        {0.15f, 0.15f, 1.0f, 1.0f},
        {0.15f, 1.0f, 0.0f, 0.0f},  // a low ink fades out exactly at white
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(InkBandGray(c.position, c.value), c.gray, 1e-3f)
            << c.position << " " << c.value;
        EXPECT_NEAR(InkBandColor(c.position, c.value), c.color, 1e-3f)
            << c.position << " " << c.value;
    }
}

TEST(SplitToning, ColorWorkedValues) {
    // Ink 1 pure red at 50 % with full strength: gray 0.5 has band 1 and amplitude 0.75, tint
    // (1, 0.25, 0.25), product (0.5, 0.125, 0.125), lightness put back: (0.8, 0.2, 0.2).
    auto image = MakeImage(kRgb, {0, 0, 1, 1}, 0.5f);
    ApplyColorInkToning(PrepareInkToning(kRed, kNavy, 1.0f, 0.0f, 0.5f, 0.15f, 0), *image);
    ExpectPixel(*image, 0, 0.8f, 0.2f, 0.2f, 1e-5f);

    // Equal band weights from both inks: the tint is the average of the single-ink tints.
    const QString blue = "RGB: 0 0 255";
    auto mixed = MakeImage(kRgb, {0, 0, 1, 1}, 0.5f);
    ApplyColorInkToning(PrepareInkToning(kRed, blue, 1.0f, 1.0f, 0.5f, 0.5f, 0), *mixed);
    // Tints (1, .25, .25) and (.25, .25, 1) average to (.625, .25, .625); the product
    // (.3125, .125, .3125) has saturation 3/7, and with the gray's lightness 0.5 put back the
    // pixel becomes (5/7, 2/7, 5/7).
    ExpectPixel(*mixed, 0, 5.0f / 7.0f, 2.0f / 7.0f, 5.0f / 7.0f, 1e-5f);

    // Both strengths 0: not prepared as active, so the chain leaves the image alone.
    ParameterSet set;
    set[Key::BW1s] = 0;
    set[Key::BW2s] = 0;
    EXPECT_FALSE(PrepareColorSplitToning(set, kRgb).active);
    set[Key::BW2s] = 30;
    set[Key::BW1c] = QString("not a colour");
    const ColorSplitToning prepared = PrepareColorSplitToning(set, kRgb);
    EXPECT_TRUE(prepared.active);
    EXPECT_FLOAT_EQ(prepared.inks.s2, 0.3f);
    EXPECT_NEAR(prepared.inks.ink1[0], 192.0f / 255.0f, 1e-6f);  // unparsable: 192 gray
    EXPECT_FLOAT_EQ(prepared.inks.p1, 0.0f);                     // missing position reads 0
}

TEST(SplitToning, PreparedFromTheSet) {
    ParameterSet set;
    set[Key::BW1c] = QString("RGB: 252 202 0 ");
    set[Key::BW1p] = 100;
    set[Key::BW2c] = QString("RGB: 0 0 60");
    set[Key::BW2p] = 15;
    const InkToning inks = PrepareSplitToning(set, 0.5f, 0.25f, kRgb);
    EXPECT_FLOAT_EQ(inks.p1, 1.0f);
    EXPECT_FLOAT_EQ(inks.p2, 0.15f);
    EXPECT_FLOAT_EQ(inks.s1, 0.5f);
    EXPECT_FLOAT_EQ(inks.s2, 0.25f);
    EXPECT_NEAR(inks.ink1[1], 202.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(inks.ink2[2], 60.0f / 255.0f, 1e-6f);
}

// The vector rows, their scalar tails (pixels toned one at a time) and the baseline build agree
// bit for bit, also on out-of-range samples.
TEST(SplitToning, VectorRowsMatchThePixelByPixelForm) {
    const PixelRect row(0, 0, 19, 3);
    auto colour = MakeImage(kRgb, row);
    FillRandom(*colour, 40);
    colour->PixelAt(3, 1)[0] = 1.4f;
    colour->PixelAt(4, 1)[2] = -0.2f;
    colour->PixelAt(5, 1)[0] = colour->PixelAt(5, 1)[1] = colour->PixelAt(5, 1)[2] = 0.5f;
    auto gray = MakeImage(kGray, row);
    FillRandom(*gray, 41);
    gray->PixelAt(6, 2)[0] = 1.3f;
    const InkToning inks =
        PrepareInkToning("RGB: 252 202 0", "RGB: 20 40 160", 0.9f, 0.7f, 0.7f, 0.2f, 0);
    for (bool baseline : {false, true}) {
        filmsimd::UseBaselineForTesting(baseline);
        auto toned = Clone(*colour);
        ApplyColorInkToning(inks, *toned);
        auto grayToned = MakeImage(kRgb, row);
        ApplyInkToning(inks, *gray, *grayToned);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 19; ++x) {
                auto one = MakeImage(kRgb, {x, y, x + 1, y + 1});
                std::copy_n(colour->PixelAt(x, y), 3, one->PixelAt(x, y));
                ApplyColorInkToning(inks, *one);
                auto oneGray = MakeImage(kGray, {x, y, x + 1, y + 1}, gray->PixelAt(x, y)[0]);
                auto oneOut = MakeImage(kRgb, {x, y, x + 1, y + 1});
                ApplyInkToning(inks, *oneGray, *oneOut);
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(toned->PixelAt(x, y)[c], one->PixelAt(x, y)[c]) << x << "," << y;
                    EXPECT_EQ(grayToned->PixelAt(x, y)[c], oneOut->PixelAt(x, y)[c]) << x;
                }
            }
        }
    }
    filmsimd::UseBaselineForTesting(false);
}

TEST(SplitToning, Ramp) {
    unsigned char two[6] = {9, 9, 9, 9, 9, 9};
    RenderSplitToningRamp(SplitToningForm::kBlackAndWhite, 100, 15, 0, 0, kRed, kNavy, 2, two);
    const unsigned char plain[6] = {0, 0, 0, 255, 255, 255};
    EXPECT_TRUE(std::equal(two, two + 6, plain));

    // Toned: white under a full red ink at 100 % becomes (255, 204, 204); black stays black.
    RenderSplitToningRamp(SplitToningForm::kBlackAndWhite, 100, 15, 100, 0, kRed, kNavy, 2, two);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[3], 255);
    EXPECT_EQ(two[4], 204);
    EXPECT_EQ(two[5], 204);

    // Colour form of the same ramp: black and white have no hue to tint and stay as they are.
    RenderSplitToningRamp(SplitToningForm::kColor, 100, 15, 100, 0, kRed, kNavy, 2, two);
    EXPECT_TRUE(std::equal(two, two + 6, plain));

    // A longer ramp runs from black to white through the tones.
    std::vector<unsigned char> ramp(3 * 256);
    RenderSplitToningRamp(SplitToningForm::kColor, 50, 15, 100, 0, kRed, kNavy, 256, ramp.data());
    EXPECT_GT(ramp[3 * 128], ramp[3 * 128 + 1]);  // mid tones reddened
    EXPECT_EQ(ramp[3 * 255], 255);
}
