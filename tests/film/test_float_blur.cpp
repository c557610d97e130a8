/*
 * Checks the in-place Gaussian blur for float images against two slow, plain reference filters and
 * against properties worked out by hand. Sigma selects the path: below 0.01 nothing happens, from
 * 0.01 up to 0.5 a 5 x 5 kernel runs, and from 0.5 on a recursive filter runs along the rows and
 * then the columns. Because the blur overwrites its input, tests that need the original clone it
 * first. The two paths also differ in how they treat alpha, report progress and stop on an abort,
 * so many tests run one sigma from each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FilmTestSupport.h"
#include "film/effects/FloatBlur.h"
#include "imaging/GaussianBlur.h"
#include "imaging/core/PositiveMod.h"

using namespace filmtest;

namespace {

// The recursive path exactly as written: one line at a time, two buffers.
void ReferenceRecursive(Image<float>& image, double sigma, bool edge) {
    const YoungVanVlietCoefficients k(sigma);
    const PixelRect& r = image.Bounds();
    const int width = r.Width(), height = r.Height();
    // Below four pixels in either direction the image stays as it is. The narrow image in
    // RegimeThresholdsAndNarrowImages relies on this.
    if (width < 4 || height < 4) {
        return;
    }
    // The loops below look three samples back from the first pixel, so the padding must be at
    // least 3 wide.
    const int pad = GaussianBorderWidth(sigma, edge);
    // Filters one line in place. The step makes it serve both directions: the pixel stride walks
    // along a row and the row stride down a column, with first already pointing at the wanted
    // channel.
    auto line = [&](float* first, std::ptrdiff_t step, int len) {
        const int L = len + 2 * pad;
        std::vector<double> x(L), out(L);
        for (int n = 0; n < pad; ++n) {
            x[n] = edge ? first[0] : 0.0;
            x[pad + len + n] = edge ? first[(len - 1) * step] : 0.0;
        }
        for (int n = 0; n < len; ++n) {
            x[pad + n] = first[n * step];
        }
        // Forward pass, in place: x[n] is still the input while the three samples before it are
        // already results. The left padding is left unfiltered as the starting state, and the pass
        // runs on through the right padding so that the tail is there for the way back.
        for (int n = pad; n < L; ++n) {
            x[n] = k.B * x[n] + (k.b1 * x[n - 1] + k.b2 * x[n - 2] + k.b3 * x[n - 3]) / k.b0;
        }
        // The backward pass needs three later results and has none at the end, so the last three
        // forward values stand in for them. It stops at pad because nothing before the first pixel
        // is copied back.
        out[L - 3] = x[L - 3];
        out[L - 2] = x[L - 2];
        out[L - 1] = x[L - 1];
        for (int n = L - 4; n >= pad; --n) {
            out[n] =
                k.B * x[n] + (k.b1 * out[n + 1] + k.b2 * out[n + 2] + k.b3 * out[n + 3]) / k.b0;
        }
        for (int n = 0; n < len; ++n) {
            // Values are doubles within a line and are rounded to float once per pass. The column
            // pass starts from those rounded rows, so swapping the passes or keeping doubles
            // between them would change the last bits.
            first[n * step] = float(out[pad + n]);
        }
    };
    for (int c = 0; c < image.layout.totalChannels; ++c) {
        for (int y = r.top; y < r.bottom; ++y) {
            line(image.PixelAt(r.left, y) + c, image.pixelStride, width);
        }
        for (int x = r.left; x < r.right; ++x) {
            line(image.PixelAt(x, r.top) + c, image.rowStride, height);
        }
    }
}

// The 5 x 5 path exactly as written: mirrored or zero-padded copy, column by column.
void ReferenceSmall(Image<float>& image, double sigma, bool edge) {
    const PixelRect& r = image.Bounds();
    // The kernel reaches two pixels out, hence the border of 2. The copy also keeps the source
    // values, since the image is overwritten while neighbouring pixels still need them.
    const PixelRect big = r.Inflated(2);
    Image<float> pad(image.layout, big);
    // Folds a coordinate back into lo..hi-1, repeating the pixel at the low edge but not at the
    // high one. For 0 to 6 the period is 11: -1 becomes 10 and then 12 - 10 - 2 = 0, -2 gives 1, 6
    // gives 4 and 7 gives 3.
    auto mirror = [](int v, int lo, int hi) {
        const int t = lo + PositiveMod(v - lo, 2 * (hi - lo) - 1);
        return t < hi ? t : 2 * hi - t - 2;
    };
    for (int y = big.top; y < big.bottom; ++y) {
        for (int x = big.left; x < big.right; ++x) {
            for (int c = 0; c < image.layout.totalChannels; ++c) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                pad.PixelAt(x, y)[c] =
                    edge ? image.PixelAt(mirror(x, r.left, r.right), mirror(y, r.top, r.bottom))[c]
                         : (inside ? image.PixelAt(x, y)[c] : 0.0f);
            }
        }
    }
    double w[25], sum = 0.0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            w[(dy + 2) * 5 + dx + 2] = std::exp(-double(dx * dx + dy * dy) / (2.0 * sigma * sigma));
            sum += w[(dy + 2) * 5 + dx + 2];
        }
    }
    // Dividing by the sum makes the weights add up to 1, so flat areas keep their value.
    for (double& v : w) {
        v /= sum;
    }
    const bool alpha = image.layout.hasAlpha;
    const int a = image.layout.AlphaPosition();
    for (int x = r.left; x < r.right; ++x) {
        for (int y = r.top; y < r.bottom; ++y) {
            // A fully transparent pixel keeps all its channels, and alpha itself is not blurred in
            // the others. Transparent neighbours still count with full weight in the sums around
            // them.
            if (alpha && pad.PixelAt(x, y)[a] == 0.0f) {
                continue;
            }
            for (int c = 0; c < image.layout.totalChannels; ++c) {
                if (alpha && c == a) {
                    continue;
                }
                double s = 0.0;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        // The products are added in double, row by row. Floating-point sums depend
                        // on their order, so a bitwise comparison needs exactly this one.
                        s += w[(dy + 2) * 5 + dx + 2] * double(pad.PixelAt(x + dx, y + dy)[c]);
                    }
                }
                image.PixelAt(x, y)[c] = float(s);
            }
        }
    }
}

const DummyAbortTester kNoAbort;

}  // namespace

// The lane-parallel paths against the sequential formulas, bit for bit, across both regimes,
// both q formulas, both edge modes, alpha, and sizes that leave partial blocks of lines.
TEST(FloatBlur, EqualsSequentialReferenceBitForBit) {
    struct Case {
        double sigma;
        bool edge;
        PixelLayout layout;
        PixelRect rect;
    };
    // The sigmas sit on both sides of the thresholds at 0.5 and 2.5, and 0.01 is the smallest that
    // blurs at all. The 4 x 4 image is the smallest the recursive path accepts, and some
    // rectangles start away from the origin to catch wrong offsets.
    const Case cases[] = {
        {0.01, true, kRgb, {0, 0, 7, 5}},       {0.3, true, kRgba, {3, -2, 70, 41}},
        {0.49, false, kRgb, {0, 0, 65, 66}},    {0.5, true, kRgb, {0, 0, 37, 19}},
        {2.0, true, kRgba, {-5, 7, 40, 60}},    {2.4999, false, kGray, {0, 0, 33, 17}},
        {2.5, true, kRgb, {0, 0, 17, 33}},      {10.0, true, kRgb, {0, 0, 90, 31}},
        {50.0, true, kGray, {10, 10, 61, 200}}, {4.0, false, kRgba, {0, 0, 4, 4}},
    };
    std::uint32_t seed = 1;
    for (const bool baseline : {false, true}) {
        // This switch outlasts the call, so the test turns it off again at its end; otherwise
        // later tests would run the baseline code.
        GaussianBlurUseBaselineCode(baseline);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "sigma " << c.sigma << " edge " << c.edge << " baseline " << baseline);
            auto image = CreateFloatBuffer(c.layout, c.rect);
            FillRandom(*image, seed++);
            if (c.layout.hasAlpha) {
                // Random values can hardly be relied on to hit exactly 0, so one transparent pixel
                // is planted to exercise the skip in the small kernel.
                image->PixelAt(c.rect.left + 1, c.rect.top + 1)[3] = 0.0f;  // a transparent pixel
            }
            auto expected = Clone(*image);
            if (c.sigma < 0.5) {
                ReferenceSmall(*expected, c.sigma, c.edge);
            } else {
                ReferenceRecursive(*expected, c.sigma, c.edge);
            }
            EXPECT_EQ(GaussianBlurFloat(*image, c.sigma, kNoAbort, c.edge, nullptr, 0, 1), 0);
            EXPECT_TRUE(BitwiseEqual(*image, *expected));
        }
    }
    GaussianBlurUseBaselineCode(false);
}

TEST(FloatBlur, RegimeThresholdsAndNarrowImages) {
    auto image = MakeImage(kRgb, {0, 0, 9, 9});
    FillRandom(*image, 7);
    auto before = Clone(*image);
    EXPECT_EQ(GaussianBlurFloat(*image, 0.009, kNoAbort, true, nullptr, 0, 1), 0);
    EXPECT_TRUE(BitwiseEqual(*image, *before));
    // 0.01 already takes the 5 x 5 path, which asks the tester; 0.009 asks nothing.
    AbortAfter now(0);
    EXPECT_EQ(GaussianBlurFloat(*image, 0.009, now, true, nullptr, 0, 1), 0);
    EXPECT_EQ(GaussianBlurFloat(*image, 0.01, now, true, nullptr, 0, 1), 1);

    // Three pixels wide: the recursive path leaves it alone, the 5 x 5 path does not.
    auto narrow = MakeImage(kRgb, {0, 0, 3, 20});
    FillRandom(*narrow, 9);
    auto narrowBefore = Clone(*narrow);
    EXPECT_EQ(GaussianBlurFloat(*narrow, 0.5, kNoAbort, true, nullptr, 0, 1), 0);
    EXPECT_TRUE(BitwiseEqual(*narrow, *narrowBefore));
    GaussianBlurFloat(*narrow, 0.4, kNoAbort, true, nullptr, 0, 1);
    EXPECT_FALSE(BitwiseEqual(*narrow, *narrowBefore));

    // The rectangle has left equal to right, so there are rows but no pixels. Both paths have to
    // return 0.
    auto empty = MakeImage(kRgb, {5, 5, 5, 9});
    EXPECT_EQ(GaussianBlurFloat(*empty, 3.0, kNoAbort, true, nullptr, 0, 1), 0);
    EXPECT_EQ(GaussianBlurFloat(*empty, 0.3, kNoAbort, true, nullptr, 0, 1), 0);
}

TEST(FloatBlur, ConstantImageAndEdgeModes) {
    for (double sigma : {0.3, 3.0}) {
        auto image = MakeImage(kRgb, {0, 0, 40, 30}, 0.7f);
        GaussianBlurFloat(*image, sigma, kNoAbort, true, nullptr, 0, 1);
        auto flat = MakeImage(kRgb, {0, 0, 40, 30}, 0.7f);
        EXPECT_LT(MaxDifference(*image, *flat, image->Bounds()), 1e-6f) << sigma;

        auto zero = MakeImage(kRgb, {0, 0, 80, 80}, 0.7f);
        GaussianBlurFloat(*zero, sigma, kNoAbort, false, nullptr, 0, 1);
        // Falls towards the edges, most at the corner.
        EXPECT_LT(zero->PixelAt(0, 0)[0], zero->PixelAt(0, 40)[0]) << sigma;
        // Even at sigma 0.3 the edge loses enough to see: the column outside weighs 0.0039 of a
        // total of 1.0077, so 0.7 falls to about 0.697. The corner loses on two sides. Pixel 40 is
        // more than 13 sigmas from the border at sigma 3 and keeps its value.
        EXPECT_LT(zero->PixelAt(0, 40)[0], 0.699f) << sigma;
        EXPECT_GT(zero->PixelAt(0, 0)[0], 0.0f);
        EXPECT_NEAR(zero->PixelAt(40, 40)[1], 0.7f, 1e-4f);
    }
}

// The impulse sits 50 pixels from each border, over 16 sigmas, so practically nothing leaks out
// and the sum stays 1. Equal values on both sides show that the backward pass cancels the shift of
// the forward pass.
TEST(FloatBlur, ImpulseIsSymmetricAndKeepsItsSum) {
    auto image = MakeImage(kGray, {0, 0, 101, 101});
    image->PixelAt(50, 50)[0] = 1.0f;
    GaussianBlurFloat(*image, 3.0, kNoAbort, true, nullptr, 0, 1);
    double sum = 0.0;
    for (int y = 0; y < 101; ++y) {
        for (int x = 0; x < 101; ++x) {
            sum += image->PixelAt(x, y)[0];
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-3);
    for (int d = 1; d < 12; ++d) {
        EXPECT_NEAR(image->PixelAt(50 - d, 50)[0], image->PixelAt(50 + d, 50)[0], 1e-6f) << d;
        EXPECT_NEAR(image->PixelAt(50, 50 - d)[0], image->PixelAt(50, 50 + d)[0], 1e-6f) << d;
    }
    EXPECT_GT(image->PixelAt(50, 50)[0], image->PixelAt(53, 50)[0]);
}

// Small kernel with replication: one outside the left edge reads the edge pixel, one outside the
// right edge the second-to-last pixel.
TEST(FloatBlur, SmallKernelMirrorsItsEdges) {
    auto image = MakeImage(kGray, {0, 0, 6, 6});
    // Each row holds the same values, so blurring along y changes nothing and the result can be
    // worked out with the five column weights alone.
    const float column[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            image->PixelAt(x, y)[0] = column[x];
        }
    }
    const double sigma = 0.45;
    GaussianBlurFloat(*image, sigma, kNoAbort, true, nullptr, 0, 1);
    // Column weights of the normalised 5 x 5 kernel (constant along y).
    double g[5], sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        g[i] = std::exp(-double((i - 2) * (i - 2)) / (2 * sigma * sigma));
        sum += g[i];
    }
    // Pixel 0 reads columns -2..2 = 1, 0, 0, 1, 2 -> value 1 at offsets -2 and +1.
    EXPECT_NEAR(image->PixelAt(0, 3)[0], (g[0] + g[3]) / sum, 1e-6);
    // Pixel 5 reads 3, 4, 5, 6 -> 4, 7 -> 3: nothing at 1.
    EXPECT_NEAR(image->PixelAt(5, 3)[0], 0.0, 1e-7);

    // Tells the mirrored right edge from a repeated one. Mirroring makes pixel 5 read column 4
    // twice, about 2 x 0.0847 / 1.1694 = 0.145; repeating the last column would read it once and
    // give half of that.
    auto right = MakeImage(kGray, {0, 0, 6, 6});
    for (int y = 0; y < 6; ++y) {
        right->PixelAt(4, y)[0] = 1.0f;  // the second-to-last column
    }
    GaussianBlurFloat(*right, sigma, kNoAbort, true, nullptr, 0, 1);
    // Pixel 5 reads 3, 4, 5, 4 (for 6), 3 (for 7): value 1 at offsets -1 and +1.
    EXPECT_NEAR(right->PixelAt(5, 3)[0], (g[1] + g[3]) / sum, 1e-6);
}

TEST(FloatBlur, AlphaRules) {
    auto image = MakeImage(kRgba, {0, 0, 12, 12});
    FillRandom(*image, 3);
    image->PixelAt(4, 4)[3] = 0.0f;
    auto before = Clone(*image);
    GaussianBlurFloat(*image, 0.3, kNoAbort, true, nullptr, 0, 1);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(image->PixelAt(x, y)[3], before->PixelAt(x, y)[3]);
        }
    }
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(image->PixelAt(4, 4)[c], before->PixelAt(4, 4)[c]);
    }
    EXPECT_NE(image->PixelAt(5, 5)[0], before->PixelAt(5, 5)[0]);

    auto recursive = Clone(*before);
    GaussianBlurFloat(*recursive, 2.0, kNoAbort, true, nullptr, 0, 1);
    // The recursive path has no alpha rule: it filters alpha like a colour channel, so the value
    // changes here where the small kernel kept it.
    EXPECT_NE(recursive->PixelAt(5, 5)[3], before->PixelAt(5, 5)[3]);
}

TEST(FloatBlur, AbortAtOnceLeavesImageUntouched) {
    auto image = MakeImage(kRgb, {0, 0, 30, 30});
    FillRandom(*image, 5);
    auto before = Clone(*image);
    AbortAfter now(0);
    // The two paths report an abort differently: the recursive one throws, the small kernel
    // returns 1. Both ask before the first write, so the image must still match its copy.
    EXPECT_THROW(GaussianBlurFloat(*image, 2.0, now, true, nullptr, 0, 1), RenderAbortException);
    EXPECT_TRUE(BitwiseEqual(*image, *before));
    AbortAfter again(0);
    EXPECT_EQ(GaussianBlurFloat(*image, 0.3, again, true, nullptr, 0, 1), 1);
    EXPECT_TRUE(BitwiseEqual(*image, *before));
}

// An abort in the middle: the lines filtered before it are exactly those of the sequential run.
TEST(FloatBlur, AbortMidwayKeepsFinishedLines) {
    auto image = MakeImage(kGray, {0, 0, 40, 30});
    FillRandom(*image, 8);
    auto reference = Clone(*image);
    // The tester is asked once per row in the first pass, so 20 requests pass and the next one
    // stops the blur. With a single channel no column has been filtered by then.
    AbortAfter later(20);  // rows 0..19 of the first pass get filtered
    EXPECT_THROW(GaussianBlurFloat(*image, 2.0, later, true, nullptr, 0, 1), RenderAbortException);
    // Filter rows 0..19 the sequential way on the reference: one row image each.
    for (int y = 0; y < 30; ++y) {
        const bool filtered = y < 20;
        // A row counts as untouched when all 40 pixels equal the copy taken before the blur; one
        // different pixel marks it as filtered.
        bool same = true;
        for (int x = 0; x < 40; ++x) {
            same = same && image->PixelAt(x, y)[0] == reference->PixelAt(x, y)[0];
        }
        EXPECT_EQ(same, !filtered) << y;
    }

    auto small = MakeImage(kGray, {0, 0, 100, 10});
    FillRandom(*small, 4);
    auto smallBefore = Clone(*small);
    // The small kernel works column by column and asks once for each. After 70 requests, columns 0
    // to 69 are written and column 70 still holds its source value.
    AbortAfter columns(70);
    EXPECT_EQ(GaussianBlurFloat(*small, 0.3, columns, true, nullptr, 0, 1), 1);
    EXPECT_NE(small->PixelAt(69, 5)[0], smallBefore->PixelAt(69, 5)[0]);
    EXPECT_EQ(small->PixelAt(70, 5)[0], smallBefore->PixelAt(70, 5)[0]);
}

TEST(FloatBlur, ProgressWindowsPerChannel) {
    auto image = MakeImage(kRgb, {0, 0, 20, 10});
    RecordingSink sink;
    GaussianBlurFloat(*image, 2.0, kNoAbort, true, &sink, 0.0, 0.9);
    // One value per line: three channels of 10 rows and 20 columns make 90. Each is sent before
    // its line is filtered, so the first is 0.0 and the last stays one step short of 0.9.
    ASSERT_EQ(sink.values.size(), size_t(3 * (10 + 20)));
    EXPECT_DOUBLE_EQ(sink.values.front(), 0.0);
    // Channel 1: 10 rows from 0.3 to 0.45, then its first column at 0.45.
    EXPECT_NEAR(sink.values[30 + 10], 0.45, 1e-12);
    for (size_t i = 1; i < sink.values.size(); ++i) {
        EXPECT_LE(sink.values[i - 1], sink.values[i]);
    }
    EXPECT_LE(sink.values.back(), 0.9);

    RecordingSink small;
    GaussianBlurFloat(*image, 0.3, kNoAbort, true, &small, 0.0, 0.5);
    ASSERT_EQ(small.values.size(), 20u);  // one per column
    // The small kernel reports after each column instead, so its last value is the end of the
    // window.
    EXPECT_DOUBLE_EQ(small.values.back(), 0.5);
}

// A tile blurred with the film margin around it equals the same part of the whole image.
TEST(FloatBlur, TileWithMarginEqualsUntiled) {
    for (double sigma : {0.4, 2.0, 10.0}) {
        const PixelRect whole(0, 0, 160, 120);
        auto full = MakeImage(kRgb, whole);
        FillRandom(*full, 11);
        auto source = Clone(*full);
        GaussianBlurFloat(*full, sigma, kNoAbort, true, nullptr, 0, 1);

        const PixelRect tile(60, 40, 100, 80);
        // Four sigmas rounded up, plus 2: 4, 10 and 42 pixels for the three sigmas. At 42 the
        // tile's surroundings reach past the top and bottom of the image and are clipped there, so
        // both blurs meet the same real edge.
        const int margin = int(std::ceil(sigma * 4.0f)) + 2;
        auto part = CreateFloatBuffer(kRgb, tile.Inflated(margin).Intersected(whole));
        // Copies from the clone, because full has already been blurred in place.
        part->CopyFrom(*source);
        GaussianBlurFloat(*part, sigma, kNoAbort, true, nullptr, 0, 1);
        // Compares just the tile, without its margin. The recursive filter's response never ends
        // completely, so cutting it off at the margin leaves a small difference and the match is
        // not bitwise.
        EXPECT_LT(MaxDifference(*part, *full, tile), 2e-3f) << sigma;
    }
}
