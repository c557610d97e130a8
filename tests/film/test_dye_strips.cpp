#include <gtest/gtest.h>

#include "FilmTestSupport.h"
#include "film/effects/DyeStrips.h"
#include "film/effects/FloatVectors.h"
#include "model/ParameterKeys.h"

using namespace filmtest;

namespace {

const DummyAbortTester kNoAbort;

// The registered defaults: strips off, red, green and blue dyes, complementary filters, additive.
ParameterSet Strips(bool s1, bool s2, bool s3) {
    ParameterSet set;
    set[Key::CFs1] = s1;
    set[Key::CFs2] = s2;
    set[Key::CFs3] = s3;
    set[Key::CGcs] = Code::CGad;
    set[Key::CFd1] = QString("RGB: 255 0 0 ");
    set[Key::CFd2] = QString("RGB: 0 255 0 ");
    set[Key::CFd3] = QString("RGB: 0 0 255 ");
    const int keys[3][6] = {{Key::CFr1, Key::CFy1, Key::CFg1, Key::CFc1, Key::CFb1, Key::CFm1},
                            {Key::CFr2, Key::CFy2, Key::CFg2, Key::CFc2, Key::CFb2, Key::CFm2},
                            {Key::CFr3, Key::CFy3, Key::CFg3, Key::CFc3, Key::CFb3, Key::CFm3}};
    const int values[3][6] = {
        {100, 100, 0, 0, 0, 100}, {0, 100, 100, 100, 0, 0}, {0, 0, 0, 100, 100, 100}};
    for (int i = 0; i < 3; ++i) {
        for (int s = 0; s < 6; ++s) {
            set[keys[i][s]] = values[i][s];
        }
    }
    return set;
}

// A strip of colours covering every sector, grays, secondaries and out-of-range samples.
std::unique_ptr<Image<float>> Swatches() {
    const float colours[][3] = {
        {1, 0, 0},           {1, 1, 0},           {0, 1, 0},
        {0, 1, 1},           {0, 0, 1},           {1, 0, 1},
        {0.5f, 0.5f, 0.5f},  {0, 0, 0},           {1, 1, 1},
        {0.9f, 0.4f, 0.1f},  {0.2f, 0.7f, 0.3f},  {0.3f, 0.2f, 0.8f},
        {0.6f, 0.1f, 0.5f},  {1.3f, 0.2f, -0.1f}, {0.25f, 0.6f, 0.61f},
        {0.7f, 0.69f, 0.2f},
    };
    const int n = int(sizeof(colours) / sizeof(colours[0]));
    auto image = MakeImage(kRgb, {0, 0, n, 1});
    for (int i = 0; i < n; ++i) {
        std::copy_n(colours[i], 3, image->PixelAt(i, 0));
    }
    return image;
}

void Apply(const ParameterSet& set, Image<float>& image) {
    ApplyDyeStrips(PrepareDyeStrips(set), image, {kNoAbort, nullptr});
}

}  // namespace

TEST(DyeStrips, SwitchesAndDefaults) {
    // All off (the default): bit for bit unchanged.
    auto image = Swatches();
    auto before = Clone(*image);
    Apply(Strips(false, false, false), *image);
    EXPECT_TRUE(BitwiseEqual(*image, *before));
    EXPECT_FALSE(PrepareDyeStrips(ParameterSet()).active);

    // All on with the defaults: the input clamped to 0..1.
    Apply(Strips(true, true, true), *image);
    for (int i = 0; i < image->Bounds().right; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float v = std::clamp(before->PixelAt(i, 0)[c], 0.0f, 1.0f);
            EXPECT_NEAR(image->PixelAt(i, 0)[c], v, 1e-6f) << i << " " << c;
        }
    }

    // Only strip 2: red and blue vanish, green stays.
    auto green = Swatches();
    Apply(Strips(false, true, false), *green);
    for (int i = 0; i < green->Bounds().right; ++i) {
        EXPECT_EQ(green->PixelAt(i, 0)[0], 0.0f);
        EXPECT_EQ(green->PixelAt(i, 0)[2], 0.0f);
        EXPECT_NEAR(green->PixelAt(i, 0)[1], std::clamp(before->PixelAt(i, 0)[1], 0.0f, 1.0f),
                    1e-6f)
            << i;
    }
}

TEST(DyeStrips, WorkedValues) {
    // A gray of v with strip 1 on and an orange dye: (v, v x 128/255, 0).
    ParameterSet orange = Strips(true, false, false);
    orange[Key::CFd1] = QString("RGB: 255 128 0");
    auto gray = MakeImage(kRgb, {0, 0, 1, 1}, 0.6f);
    Apply(orange, *gray);
    EXPECT_FLOAT_EQ(gray->PixelAt(0, 0)[0], 0.6f);
    EXPECT_NEAR(gray->PixelAt(0, 0)[1], 0.6f * 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(gray->PixelAt(0, 0)[2], 0.0f);

    // Filter values beyond the slider: 200 on red adds the sector again, -200 removes it thrice.
    for (const auto& [value, expected] : {std::pair{200, 1.0f}, std::pair{-200, 0.0f}}) {
        ParameterSet set = Strips(true, false, false);
        set[Key::CFr1] = value;
        auto red = MakeImage(kRgb, {0, 0, 1, 1});
        red->PixelAt(0, 0)[0] = 1.0f;
        Apply(set, *red);
        EXPECT_EQ(red->PixelAt(0, 0)[0], expected) << value;
    }

    // An unparsable dye is RGB 192, 192, 192.
    ParameterSet bad = Strips(true, false, false);
    bad[Key::CFd1] = QString("nonsense");
    auto white = MakeImage(kRgb, {0, 0, 1, 1}, 1.0f);
    Apply(bad, *white);
    EXPECT_NEAR(white->PixelAt(0, 0)[1], 192.0f / 255.0f, 1e-6f);
}

TEST(DyeStrips, SubtractiveSystem) {
    // Cyan, magenta and yellow dyes with all strips on reproduce the input (clamped).
    ParameterSet cmy = Strips(true, true, true);
    cmy[Key::CGcs] = Code::CGsu;
    cmy[Key::CFd1] = QString("RGB: 0 255 255");
    cmy[Key::CFd2] = QString("RGB: 255 0 255");
    cmy[Key::CFd3] = QString("RGB: 255 255 0");
    auto image = Swatches();
    auto before = Clone(*image);
    Apply(cmy, *image);
    for (int i = 0; i < image->Bounds().right; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float v = std::clamp(before->PixelAt(i, 0)[c], 0.0f, 1.0f);
            EXPECT_NEAR(image->PixelAt(i, 0)[c], v, 1e-6f) << i << " " << c;
        }
    }

    // Strip 3 off with a yellow dye: full density of yellow, so blue is gone everywhere.
    ParameterSet noBlue = cmy;
    noBlue[Key::CFs3] = false;
    auto dark = Swatches();
    Apply(noBlue, *dark);
    for (int i = 0; i < dark->Bounds().right; ++i) {
        EXPECT_EQ(dark->PixelAt(i, 0)[2], 0.0f) << i;
    }

    // Any colour system other than additive is subtractive.
    ParameterSet other = cmy;
    other[Key::CGcs] = ParameterKey("XXXX");
    auto again = Swatches();
    Apply(other, *again);
    EXPECT_TRUE(BitwiseEqual(*again, *image));
}

// Vector rows, scalar tails (one pixel at a time) and the baseline build agree bit for bit.
TEST(DyeStrips, VectorRowsMatchThePixelByPixelForm) {
    auto image = MakeImage(kRgb, {0, 0, 21, 4});
    FillRandom(*image, 17);
    image->PixelAt(2, 1)[0] = 1.5f;
    image->PixelAt(3, 1)[1] = -0.3f;
    std::fill_n(image->PixelAt(4, 1), 3, 0.25f);  // gray
    const float secondaries[3][3] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        std::copy_n(secondaries[i], 3, image->PixelAt(5 + i, 2));
    }
    ParameterSet set = Strips(true, false, true);
    set[Key::CFr1] = 140;
    set[Key::CFg3] = -60;
    for (bool additive : {true, false}) {
        set[Key::CGcs] = additive ? Code::CGad : Code::CGsu;
        for (bool baseline : {false, true}) {
            filmsimd::UseBaselineForTesting(baseline);
            auto whole = Clone(*image);
            Apply(set, *whole);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 21; ++x) {
                    auto one = MakeImage(kRgb, {x, y, x + 1, y + 1});
                    std::copy_n(image->PixelAt(x, y), 3, one->PixelAt(x, y));
                    Apply(set, *one);
                    for (int c = 0; c < 3; ++c) {
                        EXPECT_EQ(whole->PixelAt(x, y)[c], one->PixelAt(x, y)[c])
                            << additive << baseline << " " << x << "," << y;
                    }
                }
            }
        }
    }
    filmsimd::UseBaselineForTesting(false);
}

TEST(DyeStrips, RowsReportProgressAndAbort) {
    auto image = MakeImage(kRgba, {0, 0, 4, 5}, 0.5f);
    RecordingSink sink;
    ApplyDyeStrips(PrepareDyeStrips(Strips(true, true, true)), *image, {kNoAbort, &sink});
    ASSERT_EQ(sink.values.size(), 5u);
    EXPECT_DOUBLE_EQ(sink.values[0], 0.2);
    EXPECT_DOUBLE_EQ(sink.values[4], 1.0);
    EXPECT_EQ(image->PixelAt(2, 2)[3], 0.5f);  // alpha untouched
    AbortAfter now(0);
    EXPECT_THROW(ApplyDyeStrips(PrepareDyeStrips(Strips(true, true, true)), *image, {now, nullptr}),
                 RenderAbortException);
}
