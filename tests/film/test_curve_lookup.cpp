// The 10000-entry tone-curve lookups with push processing.

#include "FilmTestSupport.h"
#include "film/effects/CurveLookup.h"

namespace {
// Checks the lookups that turn a ramp into a tone curve with push processing, for one gray channel
// and for three colour channels. Each test fills a ramp, lets the step rewrite it in place, and
// compares entries with a formula, with a ToneCurve prepared from the same settings, or with a
// copy of the ramp. Stop and LastValue stand in for the render's abort and progress objects.
const DummyAbortTester kNoAbort;
}  // namespace

namespace {

using filmtest::Params;

// The lookup as the set-up stage starts it: the ramp i / 9999.
std::unique_ptr<Image<float>> Ramp(const PixelLayout& layout) {
    auto lut = CreateFloatBuffer(layout, PixelRect(0, 0, kCurveLookupSize, 1));
    // Colour samples need not come first in a pixel, so the layout is asked where they begin.
    const int start = lut->layout.ColorStart();
    for (int i = 0; i < kCurveLookupSize; ++i) {
        for (int c = 0; c < lut->layout.colorChannels; ++c) {
            // Tests that compare exactly form x with this same expression; another way of
            // computing it could round differently and break their equality.
            lut->PixelAt(i, 0)[start + c] = static_cast<float>(i) / 9999.0f;
        }
    }
    return lut;
}

// Reports an abort from the first query on, so a build that asks at all must throw.
class Stop final : public AbortTester {
public:
    bool IsAborted() const override { return true; }
};

class LastValue final : public ProgressUpdateSink {
public:
    void Update(double x) override { value = x; }
    // Starts outside the progress range, so a sink that was never called cannot look like a
    // finished one.
    double value = -1.0;
};

const QString kNeutralRgb = QStringLiteral("RGBCurve: 2 0 0 0 0 0 0 1 1");

TEST(CurveLookup, NeutralCurveWithoutPushKeepsTheRamp) {
    for (const ParameterSet& set :
         {ParameterSet(), Params({{Key::CErg, kNeutralRgb}, {Key::BWpu, 0.0}})}) {
        auto gray = Ramp(filmtest::kGray);
        auto before = filmtest::CopyOf(*gray);
        Stop stop;  // never consulted: nothing is evaluated
        ApplyToneCurveWithPush(set, *gray, {stop, nullptr});
        EXPECT_TRUE(filmtest::BitIdentical(*gray, *before));
        auto colour = Ramp(filmtest::kRgb);
        auto colourBefore = filmtest::CopyOf(*colour);
        ApplyColorToneCurveWithPush(set, *colour, {stop, nullptr});
        EXPECT_TRUE(filmtest::BitIdentical(*colour, *colourBefore));
    }
}

TEST(CurveLookup, PushAddsContrastToTheRgbChannel) {
    struct Case {
        QString rgb;
        double push;
        float contrast;
    };
    // A third of the push is added to the curve's own contrast and the sum is limited to -1..1:
    // -0.5 + 0.75 / 3 = -0.25, while -0.5 - 6 / 3 = -2.5 becomes -1.
    const Case cases[] = {
        {kNeutralRgb, 3.0, 1.0f},
        {kNeutralRgb, 1.5, 0.5f},
        {QStringLiteral("RGBCurve: 2 0 0.5 0 0 0 0 1 1"), 3.0, 1.0f},  // clamped
        {QStringLiteral("RGBCurve: 2 0 -0.5 0 0 0 0 1 1"), 0.75, -0.25f},
        {QStringLiteral("RGBCurve: 2 0 -0.5 0 0 0 0 1 1"), -6.0, -1.0f},
    };
    for (const Case& c : cases) {
        const ToneCurve curve =
            PrepareToneCurveWithPush(Params({{Key::CErg, c.rgb}, {Key::BWpu, c.push}}));
        EXPECT_FLOAT_EQ(curve.Contrast(0), c.contrast) << c.push;
        EXPECT_TRUE(curve.HasEffect());
    }
    // Push 3 on a neutral curve: full contrast, 2x^2 below the middle, 1 - 2(x-1)^2 above.
    auto lut = Ramp(filmtest::kGray);
    LastValue progress;
    ApplyToneCurveWithPush(Params({{Key::BWpu, 3.0}}), *lut, {kNoAbort, &progress});
    EXPECT_EQ(progress.value, 1.0);
    // Entry 4999 lies just below the middle, where the two halves of the curve meet. Entry 2500
    // gives about 0.125 and 7500 about 0.875.
    for (int i : {0, 1000, 2500, 4999, 7500, 9999}) {
        const float x = static_cast<float>(i) / 9999.0f;
        const float want = x < 0.5f ? 2 * x * x : 1 - 2 * (x - 1) * (x - 1);
        EXPECT_NEAR(lut->PixelAt(i, 0)[0], want, 1e-6f) << i;
    }
}

TEST(CurveLookup, ColourEntriesGoThroughTheirOwnChannelThenRgb) {
    const QString rgb = QStringLiteral("RGBCurve: 3 0 0.3 0 0 0 0 0.5 0.7 1 1");
    const QString red = QStringLiteral("RedCurve: 2 0 0 0 0 0 1 1 0");
    const QString blue = QStringLiteral("BlueCurve: 3 0 0 0 0.2 0 0.1 0.4 0.3 1 0.9");
    // No green curve is given, so green is shaped by the RGB curve alone. The push raises the RGB
    // contrast from 0.3 to 0.5.
    const ParameterSet set =
        Params({{Key::CErg, rgb}, {Key::CEre, red}, {Key::CEbl, blue}, {Key::BWpu, 0.6}});
    auto lut = Ramp(filmtest::kRgb);
    ApplyColorToneCurveWithPush(set, *lut, {kNoAbort, nullptr});

    ToneCurve reference = PrepareToneCurveWithPush(set);
    for (int i = 0; i < kCurveLookupSize; i += 37) {
        const float x = static_cast<float>(i) / 9999.0f;
        const float* e = lut->PixelAt(i, 0);
        EXPECT_EQ(e[0], reference.Evaluate(0, reference.Evaluate(1, x))) << i;
        EXPECT_EQ(e[1], reference.Evaluate(0, reference.Evaluate(2, x))) << i;
        EXPECT_EQ(e[2], reference.Evaluate(0, reference.Evaluate(3, x))) << i;
    }
    // The inverted red channel: black input gives the RGB curve's white.
    EXPECT_NEAR(lut->PixelAt(0, 0)[0], reference.Evaluate(0, 1.0f), 1e-6f);
    // The order of the curves matters: red inverts its input, so inverting before the RGB curve
    // differs from inverting after it. Entry 2000 is close to x = 0.2.
    EXPECT_NE(lut->PixelAt(2000, 0)[0], reference.Evaluate(1, reference.Evaluate(0, 0.2f)));

    auto gray = Ramp(filmtest::kGray);
    ApplyToneCurveWithPush(set, *gray, {kNoAbort, nullptr});
    for (int i = 0; i < kCurveLookupSize; i += 101) {
        // The gray lookup must ignore the red and blue curves in the same settings and use channel
        // 0 only.
        EXPECT_EQ(gray->PixelAt(i, 0)[0], reference.Evaluate(0, static_cast<float>(i) / 9999.0f));
    }
}

TEST(CurveLookup, AbortStopsTheBuild) {
    Stop stop;
    auto lut = Ramp(filmtest::kGray);
    // The push is needed here: with neutral settings nothing is evaluated, the abort is never
    // queried and no exception would come.
    EXPECT_THROW(ApplyToneCurveWithPush(Params({{Key::BWpu, 1.0}}), *lut, {stop, nullptr}),
                 RenderAbortException);
    auto colour = Ramp(filmtest::kRgb);
    EXPECT_THROW(ApplyColorToneCurveWithPush(Params({{Key::BWpu, 1.0}}), *colour, {stop, nullptr}),
                 RenderAbortException);
}

}  // namespace
