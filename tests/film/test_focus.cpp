/*
 * Checks the focus step from its settings down to its pixels. PrepareFocus turns a parameter set,
 * the picture's rectangle and the preview scale into sigmas, strengths and switches; ApplyFocus
 * then works on an image in place, with halation and blur in the first half of the progress and
 * sharpening after them. The lens mix and the unsharp mask are also called directly and compared
 * with their formulas, with the baseline build of the vector code and without it. That choice is
 * global state, so the tests that change it set it back to false.
 */
#include <gtest/gtest.h>

#include "FilmTestSupport.h"
#include "film/FilmMargin.h"
#include "film/effects/FloatBlur.h"
#include "film/effects/FloatVectors.h"
#include "film/effects/Focus.h"
#include "film/effects/GrainSize.h"
#include "model/ParameterKeys.h"

using namespace filmtest;

namespace {

const DummyAbortTester kNoAbort;
const PixelRect kFull(0, 0, 6000, 4000);

// The registered defaults of the focus keys (and of the grain size that push softening uses).
ParameterSet Focus() {
    // Blur opacity, sharpening amount, push and halation are 0 here, so nothing is active until a
    // test switches it on.
    ParameterSet set;
    set[Key::CFbo] = 0;
    set[Key::CFbr] = 5.0;
    set[Key::CFlb] = 0;
    set[Key::CFsa] = 0.0;
    set[Key::CFsr] = 25.0;
    set[Key::CFst] = 0.0;
    set[Key::CFsl] = true;
    set[Key::BWpu] = 0.0;
    set[Key::IRho] = 0;
    set[Key::IRhg] = 20.0;
    set[Key::CGau] = true;
    set[Key::CGff] = Code::fiF1;
    set[Key::CGsr] = 1.0;
    set[Key::CGsa] = 1.5;
    return set;
}

// The set is taken by value, so nested calls build on a copy and the caller's set stays as it was.
ParameterSet With(ParameterSet set, int key, QVariant value) {
    set[key] = value;
    return set;
}

}  // namespace

TEST(Focus, SigmaTable) {
    struct Case {
        const char* what;
        ParameterSet set;
        double scale;
        double blurSigma;
        double sharpenSigma;
    };
    // The blur sigmas follow 0.05 * 5000 * t / (4 - 3t), where t is radius / 100 and 5000 the mean
    // of 6000 and 4000. Radius 5 gives 250 * 0.05 / 3.85 = 3.2468 and radius 50 gives 50. The
    // scale divides the result, then the floor applies: 3.2468 / 20 = 0.16 becomes 0.35.
    const ParameterSet blur = With(With(Focus(), Key::CFbo, 100), Key::CFbr, 5.0);
    // The sharpening sigma grows by 0.125 per unit of radius: 25 gives 3.125, and at scale 10 the
    // 0.3125 is raised to 0.4. In the table, the half that is switched off reports its floor,
    // whatever its radius.
    const ParameterSet sharpen = With(Focus(), Key::CFsa, 50.0);
    const Case cases[] = {
        {"blur 100/5, full size", blur, 1.0, 3.2468, 0.4},
        {"blur 100/5, scale 4", blur, 4.0, 0.8117, 0.4},
        {"blur 100/5, scale 20: the floor", blur, 20.0, 0.35, 0.4},
        {"blur radius 50", With(blur, Key::CFbr, 50.0), 1.0, 0.2 * 0.05 * 5000, 0.4},
        {"blur radius 100", With(blur, Key::CFbr, 100.0), 1.0, 0.05 * 5000, 0.4},
        {"sharpen radius 25, full size", sharpen, 1.0, 0.35, 3.125},
        {"sharpen radius 25, scale 10: the floor", sharpen, 10.0, 0.35, 0.4},
        {"sharpen radius 100", With(sharpen, Key::CFsr, 100.0), 1.0, 0.35, 12.5},
    };
    for (const Case& c : cases) {
        const FocusParams p =
            PrepareFocus(c.set, kFull, c.scale, {0, 0, 600, 400}, FocusForm::kColor);
        EXPECT_TRUE(p.active) << c.what;
        EXPECT_NEAR(p.blurSigma, c.blurSigma, 1e-4) << c.what;
        EXPECT_NEAR(p.sharpenSigma, c.sharpenSigma, 1e-4) << c.what;
    }
}

TEST(Focus, StrengthAndSwitches) {
    // Push processing alone: strength 0.6 and a radius of 0.4 grain sizes.
    const ParameterSet push = With(Focus(), Key::BWpu, 3.0);
    // Blur opacity is 0 here, so the strength comes from push alone, and the sigma follows the
    // grain size instead of the blur radius.
    const FocusParams p = PrepareFocus(push, kFull, 1.0, kFull, FocusForm::kColor);
    EXPECT_FLOAT_EQ(p.blurStrength, 1.0f * 0.6f);
    float subPixel = 0.0f;
    EXPECT_NEAR(p.blurSigma, 0.4 * ComputeGrainSize(push, 1.0, subPixel, kFull), 1e-5);
    // Blur opacity 50 with push -3: clamp(0.5 - 0.6) = 0, nothing to do.
    EXPECT_FALSE(PrepareFocus(With(With(Focus(), Key::CFbo, 50), Key::BWpu, -3.0), kFull, 1.0,
                              kFull, FocusForm::kColor)
                     .active);
    // Sharpening runs from an amount above 0.001 only.
    EXPECT_FALSE(
        PrepareFocus(With(Focus(), Key::CFsa, 0.001), kFull, 1, kFull, FocusForm::kColor).sharpen);
    EXPECT_TRUE(
        PrepareFocus(With(Focus(), Key::CFsa, 0.002), kFull, 1, kFull, FocusForm::kColor).sharpen);
    EXPECT_FLOAT_EQ(
        PrepareFocus(With(Focus(), Key::CFsa, 100.0), kFull, 1, kFull, FocusForm::kColor)
            .sharpenAmount,
        5.0f);
    // Brightness only is a colour-mode option.
    const ParameterSet sharp = With(Focus(), Key::CFsa, 40.0);
    EXPECT_TRUE(PrepareFocus(sharp, kFull, 1, kFull, FocusForm::kColor).brightnessOnly);
    EXPECT_FALSE(PrepareFocus(sharp, kFull, 1, kFull, FocusForm::kBlackAndWhite).brightnessOnly);
}

TEST(Focus, NothingToDoLeavesTheImageAlone) {
    auto image = MakeImage(kRgba, {0, 0, 20, 20});
    FillRandom(*image, 2);
    auto before = Clone(*image);
    RecordingSink sink;
    // A lens amount only shapes where a blur acts. With blur opacity 0 there is nothing to shape,
    // so the step stays inactive, leaves the pixels alone and reports no progress.
    const FocusParams p = PrepareFocus(With(Focus(), Key::CFlb, 100), {0, 0, 20, 20}, 1.0,
                                       {0, 0, 20, 20}, FocusForm::kColor);
    EXPECT_FALSE(p.active);
    ApplyFocus(p, *image, {kNoAbort, &sink});
    EXPECT_TRUE(BitwiseEqual(*image, *before));
    EXPECT_TRUE(sink.values.empty());
    // An amount of 0.001 starts the step but does not sharpen: an opaque image comes back as is.
    auto opaque = MakeImage(kRgb, {0, 0, 20, 20});
    FillRandom(*opaque, 3);
    auto opaqueBefore = Clone(*opaque);
    ApplyFocus(PrepareFocus(With(Focus(), Key::CFsa, 0.001), {0, 0, 20, 20}, 1, {0, 0, 20, 20},
                            FocusForm::kColor),
               *opaque, {kNoAbort, nullptr});
    EXPECT_TRUE(BitwiseEqual(*opaque, *opaqueBefore));
}

TEST(Focus, LensProfile) {
    const PixelRect rect(0, 0, 400, 200);  // R = 150, centre (200, 100)
    const LensProfile full(3, 1.0f, rect);
    // The radius is a quarter of width plus height: (400 + 200) / 4 = 150, less than the 200 to
    // the side edges, so full blur is reached inside the picture.
    EXPECT_FLOAT_EQ(full.radius, 150.0f);
    EXPECT_FLOAT_EQ(full.offset, -0.4f);
    EXPECT_FALSE(full.linear);
    EXPECT_NEAR(full.curveB, -2.0f, 1e-5f);
    EXPECT_NEAR(full.curveA, 6.0f, 1e-5f);
    // The exact 0 and 1 show that the weight is clamped at both ends: it starts to rise between
    // 0.27 and 0.30 of the radius and is complete between 0.98 and 0.993.
    EXPECT_EQ(full.Weight(200, 100), 0.0f);
    EXPECT_EQ(full.Weight(200 + 41, 100), 0.0f);  // 0.27 R
    EXPECT_GT(full.Weight(200 + 45, 100), 0.0f);  // 0.30 R
    EXPECT_LT(full.Weight(200 + 147, 100), 1.0f);
    EXPECT_EQ(full.Weight(200 + 149, 100), 1.0f);  // 0.993 R
    // A small lens amount blurs the centre too, at about 0.64 of the strength.
    EXPECT_NEAR(LensProfile(3, 0.01f, rect).Weight(200, 100), 0.6411f, 1e-3f);
    // y = 0.5 exactly: the straight line.
    const LensProfile straight(3, 0.45f / 0.55f, rect);
    EXPECT_TRUE(straight.linear);
}

// The lens mix's vector weights against the profile's own per-pixel weight, both builds.
TEST(Focus, LensMixMatchesThePixelWeights) {
    // The image starts at x = -3 and is 33 pixels wide, while the lens is centred on (20, 10) of a
    // 40 x 20 picture: the weights must follow picture coordinates, not offsets into the image.
    const PixelRect picture(-3, 2, 30, 13);
    auto image = MakeImage(kRgba, picture);
    FillRandom(*image, 31);
    auto blurred = MakeImage(kRgba, picture);
    FillRandom(*blurred, 32);
    for (float amount : {0.01f, 0.45f / 0.55f, 1.0f}) {
        const LensProfile lens(4, amount, PixelRect(0, 0, 40, 20));
        for (bool baseline : {false, true}) {
            filmsimd::UseBaselineForTesting(baseline);
            auto mixed = Clone(*image);
            MixLensBlur(*blurred, *mixed, lens, 0.8f);
            for (int y = picture.top; y < picture.bottom; ++y) {
                for (int x = picture.left; x < picture.right; ++x) {
                    // Bit equality needs the same grouping of operations: weight times strength
                    // first, then the difference times w, then plus p. Regrouping on either side
                    // can change the last bits. Alpha is mixed like the colours.
                    const float w = lens.Weight(x, y) * 0.8f;
                    for (int k = 0; k < 4; ++k) {
                        const float p = image->PixelAt(x, y)[k];
                        ASSERT_EQ(mixed->PixelAt(x, y)[k], (blurred->PixelAt(x, y)[k] - p) * w + p)
                            << amount << baseline << " " << x << "," << y;
                    }
                }
            }
        }
    }
    filmsimd::UseBaselineForTesting(false);
}

TEST(Focus, LensBlurSparesThePictureCentre) {
    const PixelRect picture(0, 0, 81, 61);
    auto image = MakeImage(kRgb, picture);
    FillRandom(*image, 9);
    auto blurred = Clone(*image);
    ParameterSet set = With(With(Focus(), Key::CFbo, 100), Key::CFlb, 100);
    const FocusParams p = PrepareFocus(set, picture, 1.0, picture, FocusForm::kColor);
    GaussianBlurFloat(*blurred, p.blurSigma, kNoAbort, true, nullptr, 0, 1);
    auto before = Clone(*image);
    ApplyFocus(p, *image, {kNoAbort, nullptr});
    for (int c = 0; c < 3; ++c) {
        // At the centre the weight is 0 and (b - p) * 0 + p returns p exactly. The corner is 50
        // pixels away, past the radius of 35.5, so its weight is 1, but (b - p) + p can round;
        // hence the looser comparison there.
        EXPECT_EQ(image->PixelAt(40, 30)[c], before->PixelAt(40, 30)[c]);
        EXPECT_FLOAT_EQ(image->PixelAt(0, 0)[c], blurred->PixelAt(0, 0)[c]);
    }
}

// The sharpening formulas written out step by step, in their precisions, against the vector
// rows, their scalar tails and the gathered layouts, in both builds: bit for bit.
TEST(Focus, UnsharpMaskFollowsItsFormulas) {
    // A smooth step around the threshold: x is the difference minus the threshold, and the weight
    // is 0 below about -0.196, 1 above 0.196 and 0.5 at x = 0. With a threshold of 0.05 even a
    // difference of 0 has some weight: x = -0.05 gives t = 0.3725 and a weight of 0.31.
    auto weight = [](double x) {
        const double t = (x + 0.19607843137254902) / 0.39215686274509803;
        return x < -0.19607843137254902 ? 0.0
                                        : (x > 0.19607843137254902 ? 1.0 : t * t * (3 - 2 * t));
    };
    for (const PixelLayout layout : {kRgb, kRgba}) {
        auto image = MakeImage(layout, {0, 0, 21, 9});
        FillRandom(*image, 12);
        for (bool luma : {false, true}) {
            for (bool baseline : {false, true}) {
                filmsimd::UseBaselineForTesting(baseline);
                const float amount = 2.5f;
                const float threshold = 0.05f;
                auto copy = Clone(*image);
                auto blurred = Clone(*image);
                // The reference blur has the sigma given to UnsharpMask, and copy must still hold
                // the unsharpened pixels after that call, as the formulas read it.
                GaussianBlurFloat(*blurred, 1.3, kNoAbort, true, nullptr, 0, 1);
                auto sharpened = Clone(*image);
                EXPECT_EQ(UnsharpMask(*copy, *sharpened, sharpened->Bounds(), 1.3, amount,
                                      threshold, luma, kNoAbort, nullptr, 0, 1),
                          0);
                // Widened from the float values: 0.05f as a double is not 0.05, and the double
                // steps must start from the rounded number to match bit for bit.
                const double a = amount, h = threshold;
                for (int y = 0; y < 9; ++y) {
                    for (int x = 0; x < 21; ++x) {
                        const float* f = copy->PixelAt(x, y);
                        const float* b = blurred->PixelAt(x, y);
                        const float* out = sharpened->PixelAt(x, y);
                        float expected[3];
                        if (luma) {
                            const float yo = 0.299f * f[0] + 0.587f * f[1] + 0.114f * f[2];
                            const float yb = 0.299f * b[0] + 0.587f * b[1] + 0.114f * b[2];
                            const float d = yo - yb;
                            const double w = weight(double(std::fabs(d)) - h);
                            // A brightness of 0 or less keeps the factor at 1, which avoids a
                            // division by zero.
                            double k = 1.0;
                            if (yo > 0.0f) {
                                // For yo = 0.5 and d = 0.1 sharp is 0.75, the weight at 0.1 - 0.05
                                // is 0.687, and k = (0.5 + 0.25 * 0.687) / 0.5 = 1.34.
                                const float sharp = float(double(yo) + a * double(d));
                                k = double(yo + float(double(sharp - yo) * w)) / double(yo);
                            }
                            // One factor for the three channels keeps their ratios, so brightness
                            // changes and hue does not. Nothing clamps, here or in the other
                            // branch, so samples may pass 1.
                            for (int c = 0; c < 3; ++c) {
                                expected[c] = float(double(f[c]) * k);
                            }
                        } else {
                            for (int c = 0; c < 3; ++c) {
                                const float d = f[c] - b[c];
                                const double w = weight(double(std::fabs(d)) - h);
                                const float sharp = float(double(f[c]) + a * double(d));
                                expected[c] = f[c] + float(double(sharp - f[c]) * w);
                            }
                        }
                        for (int c = 0; c < 3; ++c) {
                            ASSERT_EQ(out[c], expected[c])
                                << layout.hasAlpha << luma << baseline << " " << x << "," << y;
                        }
                        if (layout.hasAlpha) {
                            ASSERT_EQ(out[3], f[3]);  // alpha comes back from the copy
                        }
                    }
                }
            }
        }
    }
    filmsimd::UseBaselineForTesting(false);

    // A threshold of 1: differences below about 0.80 are left alone.
    auto step = MakeImage(kGray, {0, 0, 20, 20}, 0.3f);
    // The edge is 0.9 - 0.3 = 0.6 high, so no difference from the blur exceeds 0.6, and 0.6 - 1 =
    // -0.4 lies below the smooth step's lower end at -0.196: the weight is 0.
    for (int y = 0; y < 20; ++y) {
        for (int x = 10; x < 20; ++x) {
            step->PixelAt(x, y)[0] = 0.9f;
        }
    }
    auto stepCopy = Clone(*step);
    UnsharpMask(*stepCopy, *step, step->Bounds(), 2.0, 5.0f, 1.0f, false, kNoAbort, nullptr, 0, 1);
    EXPECT_TRUE(BitwiseEqual(*step, *stepCopy));

    // Brightness only keeps a black pixel black, whatever its neighbours do.
    auto dot = MakeImage(kRgb, {0, 0, 9, 9}, 0.8f);
    // Its brighter surroundings make the difference negative; sharpening the channels one by one
    // would push them below 0, whereas the common factor leaves 0 * 1 = 0.
    float* black = dot->PixelAt(4, 4);
    black[0] = black[1] = black[2] = 0.0f;
    auto dotCopy = Clone(*dot);
    UnsharpMask(*dotCopy, *dot, dot->Bounds(), 1.0, 5.0f, 0.0f, true, kNoAbort, nullptr, 0, 1);
    EXPECT_EQ(dot->PixelAt(4, 4)[0], 0.0f);
}

TEST(Focus, FormsAgreeOnGrayAndAlphaSurvivesSharpening) {
    // The black-and-white form ignores "Sharpen Brightness Only".
    const PixelRect r(0, 0, 30, 20);
    ParameterSet set = With(With(Focus(), Key::CFsa, 60.0), Key::CFbo, 30);
    auto a = MakeImage(kGray, r);
    FillRandom(*a, 5);
    auto b = Clone(*a);
    ApplyFocus(PrepareFocus(With(set, Key::CFsl, true), r, 1, r, FocusForm::kBlackAndWhite), *a,
               {kNoAbort, nullptr});
    ApplyFocus(PrepareFocus(With(set, Key::CFsl, false), r, 1, r, FocusForm::kBlackAndWhite), *b,
               {kNoAbort, nullptr});
    EXPECT_TRUE(BitwiseEqual(*a, *b));

    // With alpha, sharpening never changes the alpha the blur mix left.
    auto withAlpha = MakeImage(kRgba, r);
    FillRandom(*withAlpha, 8);
    auto blurOnly = Clone(*withAlpha);
    // Both runs share the blur settings, so their alpha can differ only through sharpening.
    ApplyFocus(PrepareFocus(set, r, 1, r, FocusForm::kColor), *withAlpha, {kNoAbort, nullptr});
    ApplyFocus(PrepareFocus(With(set, Key::CFsa, 0.0), r, 1, r, FocusForm::kColor), *blurOnly,
               {kNoAbort, nullptr});
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(withAlpha->PixelAt(x, y)[3], blurOnly->PixelAt(x, y)[3]);
        }
    }
}

TEST(Focus, ProgressHalvesAndAbort) {
    const PixelRect r(0, 0, 40, 30);
    ParameterSet set = With(With(With(Focus(), Key::CFbo, 40), Key::CFsa, 50.0), Key::IRho, 60);
    auto image = MakeImage(kRgb, r);
    FillRandom(*image, 1);
    RecordingSink sink;
    ApplyFocus(PrepareFocus(set, r, 1, r, FocusForm::kColor), *image, {kNoAbort, &sink});
    ASSERT_FALSE(sink.values.empty());
    EXPECT_DOUBLE_EQ(sink.values.back(), 1.0);
    double peak = 0.0;
    // The size stands for "not found yet", so that just the first report of 0.5 or more is taken.
    size_t firstSecondHalf = sink.values.size();
    for (size_t i = 0; i < sink.values.size(); ++i) {
        peak = std::max(peak, sink.values[i]);
        if (sink.values[i] >= 0.5 && firstSecondHalf == sink.values.size()) {
            firstSecondHalf = i;
        }
    }
    EXPECT_LE(peak, 1.0);
    // Halation and blur each run through the first half: it restarts from 0 once.
    int restarts = 0;
    for (size_t i = 1; i < firstSecondHalf; ++i) {
        restarts += sink.values[i] < sink.values[i - 1] ? 1 : 0;
    }
    EXPECT_EQ(restarts, 1);

    // An abort must leave ApplyFocus as an exception; a normal return would pass a half-finished
    // image off as done.
    AbortAfter now(0);
    EXPECT_THROW(ApplyFocus(PrepareFocus(set, r, 1, r, FocusForm::kColor), *image, {now, nullptr}),
                 RenderAbortException);
}

// A tile with the film margin around it comes out like the same part of the whole picture:
// halation, lens blur and sharpening together, at full size and in a preview.
TEST(Focus, TileWithFilmMarginEqualsUntiled) {
    const PixelRect picture(0, 0, 240, 180);
    ParameterSet set = Focus();
    set[Key::CFbo] = 70;
    set[Key::CFbr] = 30.0;
    set[Key::CFlb] = 60;
    set[Key::CFsa] = 40.0;
    set[Key::CFsr] = 100.0;
    set[Key::IRho] = 50;
    set[Key::IRhg] = 40.0;
    for (double scale : {1.0, 2.0}) {
        // Prepared once for the picture and used for both images: the lens centre and the sigmas
        // must come from the picture, or a tile would get a lens of its own.
        const FocusParams p = PrepareFocus(set, picture, scale, picture, FocusForm::kColor);
        auto whole = MakeImage(kRgba, picture);
        FillRandom(*whole, 77);
        auto source = Clone(*whole);
        ApplyFocus(p, *whole, {kNoAbort, nullptr});
        // The margin is found without the scale, so the preview at scale 2 gets the same margin as
        // the full size.
        const int margin = FilmMargin(set, picture);
        // The first tile touches the picture's corner, where its margin is cut off just as the
        // whole picture ends; the second starts at the picture's centre.
        for (const PixelRect tile : {PixelRect(0, 0, 60, 60), PixelRect(120, 90, 180, 150)}) {
            auto part = CreateFloatBuffer(kRgba, tile.Inflated(margin).Intersected(picture));
            part->CopyFrom(*source);
            ApplyFocus(p, *part, {kNoAbort, nullptr});
            // Only the tile is compared: pixels in the margin lack neighbours on their outer side
            // and may differ.
            EXPECT_LT(MaxDifference(*part, *whole, tile), 1e-4f) << scale;
        }
    }
}
