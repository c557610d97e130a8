// Colour filter, warming and cooling, brightness preservation and the saturation response.

#include <cmath>

#include "FilmTestSupport.h"
#include "film/effects/ColorFilter.h"

namespace {
// Checks the colour filter step at three levels: the parameters PrepareColorFilter derives from a
// set of settings, the per-pixel functions on worked values, and ApplyColorFilter over whole
// pictures. ColourMode and GrayMode supply the mode and an orange filter colour, so that a test
// names just the settings it is about. The filter works in place, so whole-picture tests copy the
// picture first and compare against the copy, bit for bit where nothing may change.
const DummyAbortTester kNoAbort;
}  // namespace

namespace {

using filmtest::Params;

// Expected pixels are written to four decimals, so rounding alone can put them 5e-5 off; a much
// tighter bound would fail correct results.
constexpr float kEps = 2e-4f;

// The mode is inserted last and replaces one passed in, while the orange goes in only when CFfc is
// missing, so a test can bring its own filter colour. As transmission the orange is (1, 132/255 =
// 0.5176, 0).
ParameterSet ColourMode(std::initializer_list<std::pair<int, QVariant>> values) {
    ParameterSet set = Params(values);
    set.insert(Key::FiMO, Code::m7cf);
    if (!set.contains(Key::CFfc)) {
        set.insert(Key::CFfc, QStringLiteral("RGB: 255 132 0 "));
    }
    return set;
}

ParameterSet GrayMode(std::initializer_list<std::pair<int, QVariant>> values) {
    ParameterSet set = ColourMode(values);
    set.insert(Key::FiMO, Code::m7bw);
    return set;
}

// Compares three channels and never reads a fourth; tests on RGBA pictures must check alpha
// themselves.
void ExpectPixel(const float* got, float r, float g, float b, const char* what) {
    EXPECT_NEAR(got[0], r, kEps) << what;
    EXPECT_NEAR(got[1], g, kEps) << what;
    EXPECT_NEAR(got[2], b, kEps) << what;
}

TEST(ColorFilter, DefaultsLeaveTheImageUnchangedInBothModes) {
    // The empty set must behave like the two explicit ones: absent keys have to read as values
    // that leave the picture alone.
    for (const ParameterSet& set :
         {ColourMode({{Key::CFpb, true}}), GrayMode({{Key::CFpb, true}}), ParameterSet()}) {
        auto image = filmtest::MakePicture(filmtest::kRgba, PixelRect(0, 0, 40, 30));
        auto before = filmtest::CopyOf(*image);
        const ColorFilterParams params = PrepareColorFilter(set);
        EXPECT_TRUE(params.unchanged);
        ApplyColorFilter(params, *image, {kNoAbort, nullptr});
        EXPECT_TRUE(filmtest::BitIdentical(*image, *before));
    }
}

TEST(ColorFilter, FullDensityWithoutPreservationMultipliesByTheFilterColour) {
    // Without brightness preservation both modes must give the same plain product, so one set of
    // expectations serves both.
    for (const ParameterSet& set : {ColourMode({{Key::CFfd, 100}, {Key::CFpb, false}}),
                                    GrayMode({{Key::CFfd, 100}, {Key::CFpb, false}})}) {
        const ColorFilterParams params = PrepareColorFilter(set);
        EXPECT_FLOAT_EQ(params.transmission[0], 1.0f);
        EXPECT_NEAR(params.transmission[1], 132.0f / 255.0f, 1e-6f);
        EXPECT_FLOAT_EQ(params.transmission[2], 0.0f);
        float white[3] = {1.0f, 1.0f, 1.0f};
        float blue[3] = {0.0f, 0.0f, 1.0f};
        // Green becomes 0.6 x 0.5176 = 0.3106, red passes at 0.2 and blue is stopped completely.
        float mixed[3] = {0.2f, 0.6f, 0.9f};
        ApplyColorFilterRow(params, white, 1, 3);
        ApplyColorFilterRow(params, blue, 1, 3);
        ApplyColorFilterRow(params, mixed, 1, 3);
        ExpectPixel(white, 1.0f, 132.0f / 255.0f, 0.0f, "white");
        ExpectPixel(blue, 0.0f, 0.0f, 0.0f, "blue turns black");
        ExpectPixel(mixed, 0.2f, 0.6f * 132.0f / 255.0f, 0.0f, "mixed");
    }
}

TEST(ColorFilter, PreserveBrightnessInColourModeKeepsTheLuma) {
    const ColorFilterParams params =
        PrepareColorFilter(ColourMode({{Key::CFfd, 100}, {Key::CFpb, true}}));
    struct Case {
        const char* what;
        float in[3];
        float out[3];
    };
    // In the last row the luma falls from 0.1185 to 0.0902 in the filter. The gain 1.314 is below
    // 1.5, so nothing is mixed back and red becomes 0.2 x 1.314 = 0.2628.
    const Case cases[] = {
        // T = (0.5, 0.2588, 0), luma 0.3014; N = 1.659 exceeds the largest gain 1.5, so
        // O = 0.1607 of the unfiltered colour is mixed back before the gain.
        {"mid gray", {0.5f, 0.5f, 0.5f}, {0.75f, 0.4464f, 0.1205f}},
        // Red passes the filter untouched: N = 1 and the pixel stays.
        {"red", {0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}},
        // Blue is blocked (T = 0): two thirds of it come back, then the gain 1.5.
        {"blue", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
        // A filtered pixel with room for its gain is simply scaled back to the luma.
        {"dark orange", {0.2f, 0.1f, 0.0f}, {0.2628f, 0.0680f, 0.0f}},
    };
    for (const Case& c : cases) {
        float p[3] = {c.in[0], c.in[1], c.in[2]};
        // Taken before the call, which overwrites p. The luma check below compares two computed
        // values, so it does not depend on the rounding of the table.
        const float luma = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        FilterPixelColorMode(params.transmission, true, p);
        ExpectPixel(p, c.out[0], c.out[1], c.out[2], c.what);
        EXPECT_NEAR(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2], luma, 1e-4f) << c.what;
    }
}

TEST(ColorFilter, WarmingAndCoolingBlendTheirFixedColours) {
    const float warm[3] = {1.0f, 228.0f / 255.0f, 191.0f / 255.0f};
    const float cool[3] = {191.0f / 255.0f, 243.0f / 255.0f, 1.0f};
    // The weight is the share of white left in the tint: 0 gives the full tint, 1 gives no
    // filtering.
    struct Case {
        int warming;
        const float* tint;
        float weight;
    };
    // At 50 the blue channel of the warm tint is 0.749 + 0.251 x 0.5 = 0.8745. The value 250 must
    // act like 100, and at 0 the choice of tint does not matter because the weight 1 turns either
    // into white.
    const Case cases[] = {{100, warm, 0.0f}, {-100, cool, 0.0f}, {50, warm, 0.5f},
                          {-50, cool, 0.5f}, {0, cool, 1.0f},    {250, warm, 0.0f}};
    for (const Case& c : cases) {
        // CFwc is stored with settings but the step always uses its fixed colours.
        const ColorFilterParams params = PrepareColorFilter(
            ColourMode({{Key::CFwa, c.warming}, {Key::CFwc, QStringLiteral("RGB: 0 0 0")}}));
        // If the black CFwc were used, the transmission at full strength would be 0 instead of the
        // tint.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(params.transmission[i], c.tint[i] + (1.0f - c.tint[i]) * c.weight, 1e-6f)
                << "CFwa " << c.warming << " channel " << i;
        }
        EXPECT_EQ(params.filterActive, c.warming != 0);
    }
}

TEST(ColorFilter, DensityOutsideItsRangeIsClampedButStillActivatesTheFilter) {
    const ColorFilterParams over = PrepareColorFilter(ColourMode({{Key::CFfd, 150}}));
    const ColorFilterParams full = PrepareColorFilter(ColourMode({{Key::CFfd, 100}}));
    const ColorFilterParams under = PrepareColorFilter(ColourMode({{Key::CFfd, -20}}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(over.transmission[i], full.transmission[i]);
        EXPECT_EQ(under.transmission[i], 1.0f);
    }
    // A density of -20 transmits everything, yet the filter counts as active. The flag therefore
    // cannot be worked out from the transmission, and code that tests it must not assume a visible
    // change.
    EXPECT_TRUE(under.filterActive);
    EXPECT_FALSE(under.unchanged);
}

TEST(ColorFilter, UnreadableFilterColourReadsAsGray192) {
    const ColorFilterParams params =
        PrepareColorFilter(ColourMode({{Key::CFfd, 100}, {Key::CFfc, QStringLiteral("purple")}}));
    // At full density the transmission is the filter colour itself, here 0.7529 in all three
    // channels. The orange would give 1, 0.5176 and 0, so no channel can pass by accident.
    for (float t : params.transmission) {
        EXPECT_NEAR(t, 192.0f / 255.0f, 1e-6f);
    }
}

TEST(ColorFilter, BlackAndWhitePreservationLetsTheDensityActPerPixel) {
    // Without density nothing changes, warming or not.
    const ColorFilterParams none =
        PrepareColorFilter(GrayMode({{Key::CFpb, true}, {Key::CFwa, 50}}));
    // Warming alone makes the filter active, but the picture must still come back bit for bit,
    // because in this mode the density decides how far a pixel moves.
    EXPECT_TRUE(none.filterActive);
    auto image = filmtest::MakePicture(filmtest::kRgb, PixelRect(0, 0, 20, 20));
    auto before = filmtest::CopyOf(*image);
    ApplyColorFilter(none, *image, {kNoAbort, nullptr});
    EXPECT_TRUE(filmtest::BitIdentical(*image, *before));

    // Full density: each channel becomes clamp(1 - (1 - P) P mA, 0, 1) x mT, with the filter
    // colour at full strength.
    const ColorFilterParams full =
        PrepareColorFilter(GrayMode({{Key::CFpb, true}, {Key::CFfd, 100}}));
    const float* f = full.transmission;
    EXPECT_NEAR(f[1], 132.0f / 255.0f, 1e-6f);
    const float in[3] = {0.3f, 0.6f, 0.8f};
    float p[3] = {in[0], in[1], in[2]};
    FilterPixelBlackAndWhiteMode(f, true, full.density, p);
    // The largest transmitted part is green, 0.6 x 0.5176 = 0.3106, and the largest absorbed part
    // is blue, 0.8. Red is then (1 - 0.7 x 0.3 x 0.8) x 0.3106 = 0.2584, green 0.2510 and blue
    // 0.2708.
    const float mt = std::max({in[0] * f[0], in[1] * f[1], in[2] * f[2]});
    const float ma = std::max({(1 - f[0]) * in[0], (1 - f[1]) * in[1], (1 - f[2]) * in[2]});
    for (int c = 0; c < 3; ++c) {
        const float target = std::clamp(1.0f - (1.0f - in[c]) * in[c] * ma, 0.0f, 1.0f) * mt;
        EXPECT_NEAR(p[c], target, 1e-6f) << c;
    }
}

TEST(ColorFilter, SaturationToneBandsFollowTheLargestChannel) {
    struct Case {
        int key;
        float max;
        float expected;  // the factor on a gray pixel (no hue term)
    };
    // A setting of 100 doubles the saturation where its band is full and leaves the factor at 1
    // outside it. The half-way levels 0.4 and 0.8 give 1.5. CFsb belongs to no band and is checked
    // at one level.
    const Case cases[] = {
        {Key::CShi, 1.0f, 2.0f}, {Key::CShi, 0.5f, 1.0f}, {Key::CShi, 0.8f, 1.5f},
        {Key::CSmi, 0.6f, 2.0f}, {Key::CSmi, 0.2f, 1.0f}, {Key::CSmi, 1.0f, 1.0f},
        {Key::CSmi, 0.4f, 1.5f}, {Key::CSsh, 0.2f, 2.0f}, {Key::CSsh, 0.0f, 2.0f},
        {Key::CSsh, 0.6f, 1.0f}, {Key::CSsh, 0.4f, 1.5f}, {Key::CFsb, 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        const ColorFilterParams params = PrepareColorFilter(ColourMode({{c.key, 100}}));
        const float gray[3] = {c.max, c.max, c.max};
        EXPECT_NEAR(SaturationFactor(params, gray), c.expected, 1e-5f)
            << ParameterKeyText(c.key).toStdString() << " at " << c.max;
    }
}

TEST(ColorFilter, SectorSaturationFollowsTheHue) {
    struct Case {
        int key;
        float pixel[3];
        float expected;
    };
    const Case cases[] = {
        {Key::CSbr, {1.0f, 0.0f, 0.0f}, 2.0f},  // a primary gets its own multiplier
        {Key::CSby, {1.0f, 1.0f, 0.0f}, 2.0f},  // a secondary its own (R wins the tie)
        {Key::CSbr, {1.0f, 1.0f, 0.0f}, 1.0f},
        {Key::CSbc, {0.0f, 1.0f, 1.0f}, 2.0f},  // G wins the tie, B > R: t = 1
        {Key::CSbm, {1.0f, 0.0f, 1.0f}, 2.0f},  // R wins, B > G
        {Key::CSbb, {0.0f, 0.0f, 1.0f}, 2.0f},
        {Key::CSbg, {0.0f, 1.0f, 0.0f}, 2.0f},
        {Key::CSby, {1.0f, 0.5f, 0.0f}, 1.5f},  // halfway: the smooth step gives one half
        {Key::CSbr, {0.5f, 0.5f, 0.5f}, 1.0f},  // gray: no hue term
    };
    for (const Case& c : cases) {
        // One key is set per row, so the factor shows that sector alone. Yellow with CSbr must
        // give 1: the multiplier of a primary has faded out completely by the time the hue reaches
        // the neighbouring secondary.
        const ColorFilterParams params = PrepareColorFilter(ColourMode({{c.key, 100}}));
        EXPECT_NEAR(SaturationFactor(params, c.pixel), c.expected, 1e-6f)
            << ParameterKeyText(c.key).toStdString();
    }
}

TEST(ColorFilter, ScaleSaturationStaysInTheCubeAndKeepsTheHue) {
    float red[3] = {1.0f, 0.0f, 0.0f};
    ScaleSaturation(2.0f, red);  // CSbr 100 on pure red: limited to 1
    ExpectPixel(red, 1.0f, 0.0f, 0.0f, "pure red");

    float p[3] = {0.6f, 0.4f, 0.2f};
    ScaleSaturation(0.0f, p);
    ExpectPixel(p, 0.4f, 0.4f, 0.4f, "s = 0 gives the mean");

    // The mean is 0.4 and the outer channels lie 0.2 away from it. Blue reaches 0 at a factor of
    // 2, before red would reach 1 at 3, so 10 is cut to 2 and all channels stop together, which
    // keeps the hue.
    float q[3] = {0.6f, 0.4f, 0.2f};
    ScaleSaturation(10.0f, q);  // limited by the first channel to reach 0 or 1
    ExpectPixel(q, 0.8f, 0.4f, 0.0f, "saturated as far as the cube allows");

    const ColorFilterParams desaturate = PrepareColorFilter(ColourMode({{Key::CFsb, -100}}));
    auto image = filmtest::MakePicture(filmtest::kRgba, PixelRect(3, 4, 30, 25));
    auto before = filmtest::CopyOf(*image);
    ApplyColorFilter(desaturate, *image, {kNoAbort, nullptr});
    // The picture does not start at the origin, so the loops run in its own coordinates, with the
    // right and bottom edges excluded.
    for (int y = 4; y < 25; ++y) {
        for (int x = 3; x < 30; ++x) {
            const float* a = before->PixelAt(x, y);
            const float* b = image->PixelAt(x, y);
            // Desaturation goes to the plain mean of the channels, not to the weighted luma used
            // by brightness preservation.
            const float mean = (a[0] + a[1] + a[2]) / 3.0f;
            ExpectPixel(b, mean, mean, mean, "CFsb -100 gives gray");
            EXPECT_EQ(a[3], b[3]);  // alpha untouched
        }
    }
}

}  // namespace
