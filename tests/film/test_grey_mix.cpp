// Hue-sector split and the gray mix of the black-and-white chain.

#include "FilmTestSupport.h"
#include "film/effects/GreyMix.h"

namespace {
const DummyAbortTester kNoAbort;
}  // namespace

namespace {

using filmtest::Params;

struct Rgb {
    float r, g, b;
};

TEST(GreyMix, DefaultWeightsRenderPrimariesAndSecondaries) {
    const GreyMixParams params =
        PrepareGreyMix(Params({{Key::BWcc, QStringLiteral("0 40 -10 0 -40 10")}}));
    struct Case {
        Rgb in;
        float gray;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0.5f}, {{1, 1, 0}, 0.9f}, {{0, 1, 0}, 0.4f},
        {{0, 1, 1}, 0.5f}, {{0, 0, 1}, 0.1f}, {{1, 0, 1}, 0.6f},
        {{1, 1, 1}, 1.0f}, {{0, 0, 0}, 0.0f}, {{0.37f, 0.37f, 0.37f}, 0.37f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GreyMixPixel(params, c.in.r, c.in.g, c.in.b), c.gray, 1e-6f)
            << c.in.r << " " << c.in.g << " " << c.in.b;
    }
}

TEST(GreyMix, ColourContrastDarkensBlueAndLightensGreen) {
    const GreyMixParams params = PrepareGreyMix(
        Params({{Key::BWcc, QStringLiteral("0 40 -10 0 -40 10")}, {Key::IRco, 100}}));
    EXPECT_TRUE(params.biasOn);
    struct Case {
        Rgb in;
        float gray;
        float eps;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0.01306f, 5e-5f},  // J about 0.1305 on top of 0.1
        {{0, 1, 0}, 1.0f, 0.0f},       // K about 3.0: 0.4 x 3 is clamped
        {{1, 0, 0}, 0.5f, 1e-6f},      // red and magenta lie in neither band
        {{1, 0, 1}, 0.6f, 1e-6f},
        {{0.5f, 0.5f, 0.5f}, 0.5f, 1e-6f},  // grays are never changed by the contrast
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GreyMixPixel(params, c.in.r, c.in.g, c.in.b), c.gray, c.eps)
            << c.in.r << " " << c.in.g << " " << c.in.b;
    }
}

TEST(GreyMix, UniformWeights) {
    const GreyMixParams zero = PrepareGreyMix(Params({{Key::BWcc, QStringLiteral("0 0 0 0 0 0")}}));
    const GreyMixParams fifty =
        PrepareGreyMix(Params({{Key::BWcc, QStringLiteral("50 50 50 50 50 50")}}));
    const Rgb pixels[] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0.9f, 0.3f, 0.5f}, {0.1f, 0.2f, 0.7f}};
    for (const Rgb& p : pixels) {
        const float mx = std::max({p.r, p.g, p.b});
        const float mn = std::min({p.r, p.g, p.b});
        EXPECT_NEAR(GreyMixPixel(zero, p.r, p.g, p.b), (mx + mn) / 2.0f, 1e-6f);
        EXPECT_NEAR(GreyMixPixel(fifty, p.r, p.g, p.b), mx, 1e-6f);
    }
}

TEST(GreyMix, ConverterTextMustSplitIntoSixPartsAtSingleBlanks) {
    struct Case {
        const char* text;
        bool ok;
        ColorConverterWeights weights;
    };
    const ColorConverterWeights untouched = {9, 9, 9, 9, 9, 9};
    const Case cases[] = {
        {"0 40 -10 0 -40 10", true, {0, 40, -10, 0, -40, 10}},
        {"1.5 x 3 4 5 -6", true, {1.5f, 0, 3, 4, 5, -6}},  // a part that is no number gives 0
        // ...and so does one that is no finite number (or none a float can hold).
        {"nan 0 0 0 0 0", true, {0, 0, 0, 0, 0, 0}},
        {"inf -inf 1e39 3 4 5", true, {0, 0, 0, 3, 4, 5}},
        {"1 2 3 4 5", false, untouched},
        {"1 2  3 4 5 6", false, untouched},        // a doubled blank adds an empty part
        {" 1 2 3 4 5", true, {0, 1, 2, 3, 4, 5}},  // a leading blank is an empty first part
        {"1 2 3 4 5 6 ", false, untouched},
        {"", false, untouched},
    };
    for (const Case& c : cases) {
        ColorConverterWeights w = untouched;
        EXPECT_EQ(ParseColorConverterWeights(QString::fromUtf8(c.text), w), c.ok) << c.text;
        EXPECT_EQ(w, c.weights) << c.text;
    }
    // A text that does not split into six renders with the registered default weights.
    const GreyMixParams bad = PrepareGreyMix(Params({{Key::BWcc, QStringLiteral("1 2 3")}}));
    const GreyMixParams missing = PrepareGreyMix(ParameterSet());
    for (const GreyMixParams& p : {bad, missing}) {
        EXPECT_NEAR(GreyMixPixel(p, 1, 1, 0), 0.9f, 1e-6f);
        EXPECT_NEAR(GreyMixPixel(p, 0, 0, 1), 0.1f, 1e-6f);
    }
}

TEST(GreyMix, ConvertsOverTheOverlapAndCopiesAlpha) {
    auto source = filmtest::MakePicture(filmtest::kRgba, PixelRect(0, 0, 30, 20));
    auto gray =
        CreateFloatBuffer(PixelLayout(PixelLayout::kModeGray, 1, true), PixelRect(10, 5, 40, 40));
    for (int y = 5; y < 40; ++y) {
        for (int x = 10; x < 40; ++x) {
            gray->PixelAt(x, y)[0] = -1.0f;
            gray->PixelAt(x, y)[1] = -1.0f;
        }
    }
    const GreyMixParams params = PrepareGreyMix(Params({{Key::IRco, 40}}));
    ConvertToBlackAndWhite(params, *source, *gray, {kNoAbort, nullptr});
    for (int y = 5; y < 40; ++y) {
        for (int x = 10; x < 40; ++x) {
            const float* g = gray->PixelAt(x, y);
            if (x < 30 && y < 20) {
                const float* s = source->PixelAt(x, y);
                EXPECT_EQ(g[0], GreyMixPixel(params, s[0], s[1], s[2]));
                EXPECT_EQ(g[1], s[3]);
            } else {
                EXPECT_EQ(g[0], -1.0f);  // outside the source: untouched
            }
        }
    }
}

}  // namespace
