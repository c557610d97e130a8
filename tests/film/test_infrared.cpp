#include <gtest/gtest.h>

#include "FilmTestSupport.h"
#include "film/effects/FloatVectors.h"
#include "film/effects/Infrared.h"
#include "model/ParameterKeys.h"

using namespace filmtest;

namespace {

const DummyAbortTester kNoAbort;

// The registered strip defaults: strip 2 passes yellow, green and cyan, strip 3 cyan, blue and
// magenta.
ParameterSet Infrared(int contrast) {
    ParameterSet set;
    set[Key::IRco] = contrast;
    const int keys2[6] = {Key::CFr2, Key::CFy2, Key::CFg2, Key::CFc2, Key::CFb2, Key::CFm2};
    const int keys3[6] = {Key::CFr3, Key::CFy3, Key::CFg3, Key::CFc3, Key::CFb3, Key::CFm3};
    const int values2[6] = {0, 100, 100, 100, 0, 0};
    const int values3[6] = {0, 0, 0, 100, 100, 100};
    for (int i = 0; i < 6; ++i) {
        set[keys2[i]] = values2[i];
        set[keys3[i]] = values3[i];
    }
    return set;
}

std::unique_ptr<Image<float>> OnePixel(float r, float g, float b) {
    auto image = MakeImage(kRgb, {0, 0, 1, 1});
    float* p = image->PixelAt(0, 0);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    return image;
}

float Luminance(int contrast, float r, float g, float b) {
    const InfraredParams p = PrepareInfrared(Infrared(contrast), {0, 0, 100, 100}, 1.0);
    auto source = OnePixel(r, g, b);
    auto buffer = MakeImage(kGray, {0, 0, 1, 1});
    ComputeInfraredLuminance(double(0.8f), double(0.1f), double(0.1f), p.strength, *source, *buffer,
                             {kNoAbort, nullptr});
    return buffer->PixelAt(0, 0)[0];
}

}  // namespace

TEST(Infrared, PreparedStrengthAndContrast) {
    EXPECT_FALSE(PrepareInfrared(Infrared(0), {0, 0, 10, 10}, 1.0).active);
    EXPECT_FALSE(PrepareInfrared(Infrared(-20), {0, 0, 10, 10}, 1.0).active);
    EXPECT_FALSE(PrepareInfrared(ParameterSet(), {0, 0, 10, 10}, 1.0).active);

    struct Case {
        int contrast;
        float strength;
        float midGray;  // where the contrast curve puts 0.5
    };
    for (const Case c : {Case{1, 25.75f, 0.502f}, Case{50, 62.5f, 0.6f}, Case{100, 100.0f, 0.7f}}) {
        const InfraredParams p = PrepareInfrared(Infrared(c.contrast), {0, 0, 10, 10}, 1.0);
        EXPECT_TRUE(p.active);
        EXPECT_FLOAT_EQ(p.strength, c.strength);
        EXPECT_TRUE(p.contrast.on);
        EXPECT_NEAR(p.contrast(0.5f), c.midGray, 1e-5f) << c.contrast;
        EXPECT_NEAR(p.contrast(0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(p.contrast(1.0f), 1.0f, 1e-6f);
    }
    EXPECT_NEAR(PrepareInfrared(Infrared(100), {0, 0, 10, 10}, 1.0).contrast.z, 1.75f, 1e-5f);
}

// Worked values of the infrared record before the contrast curve.
TEST(Infrared, LuminanceWorkedValues) {
    struct Case {
        const char* what;
        int contrast;
        float r, g, b;
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        // Grays: no saturation, so the record is the weighted sum itself.
        {"gray", 100, 0.5f, 0.5f, 0.5f, 0.5f, 1e-6f},
        // Hue 0.917 (magenta-red) lies in neither band: the weighted sum alone.
        {"magenta-red", 37, 0.6f, 0.2f, 0.4f, 0.6f * 0.8f + 0.2f * 0.1f + 0.4f * 0.1f, 1e-6f},
        // Pure blue at full strength: L 0.8163 -> 0.8695, N -> 1, J = 0.1305, record 0.1 J.
        {"blue", 100, 0.0f, 0.0f, 1.0f, 0.01305f, 2e-5f},
        // Pure red lies in neither band.
        {"red", 100, 1.0f, 0.0f, 0.0f, 0.8f, 1e-6f},
        // Hue exactly 0.15 (orange-yellow): in the yellow-green band with O = 0, so K = 1.
        {"hue 0.15", 100, 1.0f, 0.9f, 0.0f, 0.8f + 0.09f, 1e-6f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Luminance(c.contrast, c.r, c.g, c.b), c.expected, c.tolerance) << c.what;
    }
    // Green lies in the middle of the yellow-green band: K = 3 at full strength.
    EXPECT_NEAR(Luminance(100, 0.0f, 0.5f, 0.0f), 0.05f * 3.0f, 1e-3f);
    // Cyan (hue 0.5) lies in both bands: J = 1 - bias(0.4901) = 0.4096, and the yellow-green
    // band ends there (O = 0, K = 1).
    EXPECT_NEAR(Luminance(100, 0.0f, 1.0f, 1.0f), 0.2f * 0.409566f, 1e-5f);
}

TEST(Infrared, ComposesRedFromTheRecordAndGreenBlueFromTheStrips) {
    const InfraredParams p = PrepareInfrared(Infrared(100), {0, 0, 100, 100}, 1.0);
    // Gray 0.5 at full contrast: red 0.7; the default strips keep green and blue.
    auto copy = OnePixel(0.5f, 0.5f, 0.5f);
    auto working = OnePixel(0.5f, 0.5f, 0.5f);
    ApplyInfrared(p, *copy, *working, {kNoAbort, nullptr});
    EXPECT_NEAR(working->PixelAt(0, 0)[0], 0.7f, 1e-5f);
    EXPECT_NEAR(working->PixelAt(0, 0)[1], 0.5f, 1e-6f);
    EXPECT_NEAR(working->PixelAt(0, 0)[2], 0.5f, 1e-6f);

    // Pure blue: 0.01305 lifted by the contrast curve (m 0.7, z 1.75) to about 0.0299.
    auto blueCopy = OnePixel(0.0f, 0.0f, 1.0f);
    auto blue = OnePixel(0.2f, 1.3f, 0.9f);  // green and blue come from the processed pixel
    ApplyInfrared(p, *blueCopy, *blue, {kNoAbort, nullptr});
    EXPECT_NEAR(blue->PixelAt(0, 0)[0], 0.0299f, 1e-4f);
    EXPECT_NEAR(blue->PixelAt(0, 0)[1], 1.0f, 1e-6f);  // clamped strip response
    EXPECT_NEAR(blue->PixelAt(0, 0)[2], 0.9f, 1e-6f);
}

TEST(Infrared, OffAndAlpha) {
    auto copy = MakeImage(kRgba, {0, 0, 8, 8});
    FillRandom(*copy, 6);
    auto working = Clone(*copy);
    auto before = Clone(*working);
    ApplyInfrared(PrepareInfrared(Infrared(0), {0, 0, 8, 8}, 1.0), *copy, *working,
                  {kNoAbort, nullptr});
    EXPECT_TRUE(BitwiseEqual(*working, *before));

    ParameterSet set = Infrared(60);
    set[Key::IRho] = 80;
    set[Key::IRhg] = 50.0;
    RecordingSink sink;
    ApplyInfrared(PrepareInfrared(set, {0, 0, 400, 400}, 1.0), *copy, *working, {kNoAbort, &sink});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(working->PixelAt(x, y)[3], before->PixelAt(x, y)[3]);
        }
    }
    EXPECT_FALSE(BitwiseEqual(*working, *before));
    // Luminance 0..0.4, halation 0.4..0.7, composition 0.7..1.
    ASSERT_FALSE(sink.values.empty());
    EXPECT_NEAR(sink.values.front(), 0.05, 1e-9);  // first row of eight
    EXPECT_DOUBLE_EQ(sink.values.back(), 1.0);
    for (size_t i = 1; i < sink.values.size(); ++i) {
        EXPECT_LE(sink.values[i - 1], sink.values[i]);
    }
}

// Vector rows, scalar tails (one pixel at a time) and the baseline build agree bit for bit.
TEST(Infrared, VectorRowsMatchThePixelByPixelForm) {
    auto copy = MakeImage(kRgb, {0, 0, 21, 3});
    FillRandom(*copy, 23);
    std::fill_n(copy->PixelAt(1, 1), 3, 0.6f);  // gray
    copy->PixelAt(2, 1)[2] = 1.2f;
    auto working = MakeImage(kRgb, {0, 0, 21, 3});
    FillRandom(*working, 24);
    for (int contrast : {1, 55, 100}) {
        const InfraredParams p = PrepareInfrared(Infrared(contrast), {0, 0, 21, 3}, 1.0);
        for (bool baseline : {false, true}) {
            filmsimd::UseBaselineForTesting(baseline);
            auto whole = Clone(*working);
            ApplyInfrared(p, *copy, *whole, {kNoAbort, nullptr});
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 21; ++x) {
                    const PixelRect at(x, y, x + 1, y + 1);
                    auto oneCopy = MakeImage(kRgb, at);
                    std::copy_n(copy->PixelAt(x, y), 3, oneCopy->PixelAt(x, y));
                    auto one = MakeImage(kRgb, at);
                    std::copy_n(working->PixelAt(x, y), 3, one->PixelAt(x, y));
                    ApplyInfrared(p, *oneCopy, *one, {kNoAbort, nullptr});
                    for (int c = 0; c < 3; ++c) {
                        EXPECT_EQ(whole->PixelAt(x, y)[c], one->PixelAt(x, y)[c])
                            << contrast << baseline << " " << x << "," << y;
                    }
                }
            }
        }
    }
    filmsimd::UseBaselineForTesting(false);
}

TEST(Infrared, AbortStopsTheLuminancePass) {
    auto copy = MakeImage(kRgb, {0, 0, 8, 8}, 0.4f);
    auto working = Clone(*copy);
    AbortAfter now(0);
    EXPECT_THROW(ApplyInfrared(PrepareInfrared(Infrared(50), {0, 0, 8, 8}, 1.0), *copy, *working,
                               {now, nullptr}),
                 RenderAbortException);
}
