// Gaussian blur: the sigma dispatch, edge handling, conservation, the alpha rule of the small
// kernel, stopping, and that every line of the recursive filter starts from rest.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <type_traits>
#include <vector>

#include "imaging/GaussianBlur.h"

namespace {

const PixelLayout kGray(PixelLayout::kModeGray, 1, false);
const PixelLayout kRGBA(PixelLayout::kModeRGB, 3, true);

template <typename T>
std::unique_ptr<Image<T>> MakeImage(const PixelLayout& layout, const PixelRect& rect,
                                    const std::function<T(int32_t, int32_t, int32_t)>& value) {
    auto image = std::make_unique<Image<T>>(layout, rect);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            for (int32_t c = 0; c < image->layout.totalChannels; ++c)
                image->PixelAt(x, y)[c] = value(x, y, c);
    return image;
}

template <typename T>
bool SameSamples(const Image<T>& a, const Image<T>& b) {
    const PixelRect r = a.Bounds();
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            for (int32_t c = 0; c < a.layout.totalChannels; ++c)
                if (a.PixelAt(x, y)[c] != b.PixelAt(x, y)[c])
                    return false;
    return true;
}

template <typename T>
VLResult Blur(Image<T>& image, double sigma, bool edge, const AbortTester* tester = nullptr) {
    const DummyAbortTester never;
    VLResult result(VLResult::kError);
    GaussianBlur(result, image, sigma, tester != nullptr ? tester : &never, edge, nullptr, 0.0,
                 1.0);
    return result;
}

float Impulse(int32_t x, int32_t y, int32_t) {
    return x == 20 && y == 15 ? 1000.0f : 0.0f;
}

class StopAfter : public AbortTester {
public:
    explicit StopAfter(int calls) : left_(calls) {}
    bool IsAborted() const override { return --left_ < 0; }

private:
    mutable int left_;
};

TEST(GaussianBlur, SigmaChoosesThePath) {
    // A tester that stops at once tells the paths apart: below 0.01 nothing asks it, the small
    // kernel returns 1, the recursive filter throws (on images of at least 4 x 4).
    const StopAfter now(0);
    struct Case {
        double sigma;
        int result;
        bool throws;
    };
    for (const Case c : {Case{0.009, 0, false}, Case{0.01, 1, false}, Case{0.49, 1, false},
                         Case{0.5, 0, true}, Case{2.5, 0, true}}) {
        auto image = MakeImage<float>(kGray, {0, 0, 8, 8}, Impulse);
        if (c.throws) {
            EXPECT_THROW(Blur(*image, c.sigma, false, &now), RenderAbortException) << c.sigma;
        } else {
            EXPECT_EQ(Blur(*image, c.sigma, false, &now), c.result) << c.sigma;
        }
    }
    // A 3-pixel-wide image: the recursive filter leaves it alone, the small kernel blurs it.
    for (const double sigma : {0.49, 0.5}) {
        auto image = MakeImage<float>(kGray, {0, 0, 3, 100}, Impulse);
        image->PixelAt(1, 50)[0] = 100.0f;
        EXPECT_EQ(Blur(*image, sigma, false), 0);
        EXPECT_EQ(image->PixelAt(1, 50)[0] < 100.0f, sigma < 0.5) << sigma;
    }
}

TEST(GaussianBlur, CoefficientsAndBorders) {
    // q jumps at 2.5 between the two published formulas.
    EXPECT_NEAR(YoungVanVlietCoefficients(2.4999).q, 1.60, 0.01);
    EXPECT_NEAR(YoungVanVlietCoefficients(2.5).q, 0.98711 * 2.5 - 0.96330, 1e-12);
    EXPECT_NEAR(YoungVanVlietCoefficients(0.5).q, 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * 0.5),
                1e-12);
    for (double sigma : {0.5, 1.0, 3.0, 20.0}) {
        const YoungVanVlietCoefficients c(sigma);
        EXPECT_NEAR(c.B + (c.b1 + c.b2 + c.b3) / c.b0, 1.0, 1e-12);  // unit gain
    }
    EXPECT_EQ(GaussianBorderWidth(0.5, true), 10);
    EXPECT_EQ(GaussianBorderWidth(0.5, false), 3);
    EXPECT_EQ(GaussianBorderWidth(4.0, true), 24);
    EXPECT_EQ(GaussianBorderWidth(4.0, false), 12);
}

TEST(GaussianBlur, SmallKernelMirrorsItsBorder) {
    // Row 0 1 2 3: left of it 1 0 (far to near), right of it 2 1.
    EXPECT_EQ(MirrorInto(-2, 0, 4), 1);
    EXPECT_EQ(MirrorInto(-1, 0, 4), 0);
    EXPECT_EQ(MirrorInto(4, 0, 4), 2);
    EXPECT_EQ(MirrorInto(5, 0, 4), 1);
    EXPECT_EQ(MirrorInto(9, 7, 10), 9);
    EXPECT_EQ(MirrorInto(6, 7, 8), 7);  // a one-pixel axis
}

TEST(GaussianBlur, UniformImageStaysUniformOnlyWithTheEdgeFlag) {
    for (double sigma : {0.3, 1.5, 6.0}) {
        auto inside = MakeImage<float>(kGray, {0, 0, 40, 30}, [](auto...) { return 0.5f; });
        Blur(*inside, sigma, true);
        auto outside = MakeImage<float>(kGray, {0, 0, 40, 30}, [](auto...) { return 0.5f; });
        Blur(*outside, sigma, false);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                ASSERT_NEAR(inside->PixelAt(x, y)[0], 0.5f, 2e-3) << sigma << " " << x << "," << y;
        // Without it the outside counts as 0: darker towards the border.
        EXPECT_LT(outside->PixelAt(0, 0)[0], outside->PixelAt(1, 1)[0]) << sigma;
        EXPECT_LT(outside->PixelAt(0, 15)[0], sigma < 1.0 ? 0.499f : 0.45f) << sigma;
        if (sigma < 3.0) {  // far enough from every border
            EXPECT_NEAR(outside->PixelAt(20, 15)[0], 0.5f, 2e-3) << sigma;
        }
    }
}

TEST(GaussianBlur, ImpulseKeepsItsSumAndSpreadsWithSigma) {
    double previousPeak = 1e9;
    for (double sigma : {0.3, 0.8, 2.0, 3.0}) {
        auto image = MakeImage<float>(kGray, {0, 0, 41, 31}, Impulse);
        Blur(*image, sigma, false);
        double sum = 0.0;
        for (int32_t y = 0; y < 31; ++y)
            for (int32_t x = 0; x < 41; ++x)
                sum += image->PixelAt(x, y)[0];
        EXPECT_NEAR(sum, 1000.0, 1.0) << sigma;
        const float peak = image->PixelAt(20, 15)[0];
        EXPECT_LT(peak, previousPeak) << sigma;
        previousPeak = peak;
        // Symmetric about the impulse.
        EXPECT_NEAR(image->PixelAt(18, 15)[0], image->PixelAt(22, 15)[0], 0.05 * peak) << sigma;
    }
}

TEST(GaussianBlur, EveryLineStartsFromRest) {
    // A wide image: its rows are longer than its columns, so a row leaves values in the line
    // buffer past where a column's backward recursion starts. With a clean start the separable
    // blur commutes with transposing the image.
    const auto bright = [](int32_t x, int32_t y, int32_t) {
        return 0.2f + 0.01f * ((x + 3 * y) % 50);
    };
    auto wide = MakeImage<float>(kGray, {0, 0, 120, 20}, bright);
    auto tall = MakeImage<float>(kGray, {0, 0, 20, 120},
                                 [&](int32_t x, int32_t y, int32_t c) { return bright(y, x, c); });
    for (bool edge : {false, true}) {
        Blur(*wide, 2.0, edge);
        Blur(*tall, 2.0, edge);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 120; ++x)
                ASSERT_NEAR(wide->PixelAt(x, y)[0], tall->PixelAt(y, x)[0], 1e-4)
                    << edge << " " << x << "," << y;
    }
}

// The lane-parallel recursion against one line at a time, as written: every line from rest,
// multiplied by 1 / b0, 8-bit samples rounded after each pass; partial blocks of lines included.
TEST(GaussianBlur, RecursivePathEqualsLineByLineFiltering) {
    auto reference = [](auto& image, double sigma, bool edge) {
        using T = std::remove_reference_t<decltype(image.PixelAt(0, 0)[0])>;
        const YoungVanVlietCoefficients c(sigma);
        const int32_t p = GaussianBorderWidth(sigma, edge);
        const PixelRect r = image.Bounds();
        auto line = [&](T* first, std::ptrdiff_t step, int32_t n) {
            std::vector<double> in(n + 2 * p), out(n + 2 * p, 0.0);
            for (int32_t i = 0; i < p; ++i) {
                in[i] = edge ? double(first[0]) : 0.0;
                in[p + n + i] = edge ? double(first[(n - 1) * step]) : 0.0;
            }
            for (int32_t i = 0; i < n; ++i)
                in[p + i] = double(first[i * step]);
            const double inv = 1.0 / c.b0;
            for (int32_t i = p; i < n + 2 * p; ++i)
                in[i] =
                    c.B * in[i] + (c.b1 * in[i - 1] + c.b2 * in[i - 2] + c.b3 * in[i - 3]) * inv;
            for (int32_t i = n + 2 * p - 4; i >= p; --i)
                out[i] =
                    c.B * in[i] + (c.b1 * out[i + 1] + c.b2 * out[i + 2] + c.b3 * out[i + 3]) * inv;
            for (int32_t i = 0; i < n; ++i) {
                if constexpr (std::is_same_v<T, unsigned char>)
                    first[i * step] = static_cast<T>(std::clamp(out[p + i] + 0.5, 0.0, 255.0));
                else
                    first[i * step] = static_cast<T>(out[p + i]);
            }
        };
        for (int32_t ch = 0; ch < image.layout.totalChannels; ++ch) {
            for (int32_t y = r.top; y < r.bottom; ++y)
                line(image.PixelAt(r.left, y) + ch, image.pixelStride, r.Width());
            for (int32_t x = r.left; x < r.right; ++x)
                line(image.PixelAt(x, r.top) + ch, image.rowStride, r.Height());
        }
    };
    const auto noise = [](int32_t x, int32_t y, int32_t c) {
        return (x * 37 + y * 11 + c * 5) % 97;
    };
    for (bool baseline : {false, true}) {
        GaussianBlurUseBaselineCode(baseline);
        for (double sigma : {0.7, 3.0, 12.0}) {
            auto bytes = MakeImage<unsigned char>(
                kRGBA, {0, 0, 37, 21}, [&](int32_t x, int32_t y, int32_t c) {
                    return static_cast<unsigned char>(noise(x, y, c) * 2);
                });
            auto bytesExpected = MakeImage<unsigned char>(
                kRGBA, {0, 0, 37, 21}, [&](int32_t x, int32_t y, int32_t c) {
                    return static_cast<unsigned char>(noise(x, y, c) * 2);
                });
            auto floats = MakeImage<float>(
                kGray, {3, 4, 22, 51},
                [&](int32_t x, int32_t y, int32_t c) { return noise(x, y, c) / 97.0f; });
            auto floatsExpected = MakeImage<float>(
                kGray, {3, 4, 22, 51},
                [&](int32_t x, int32_t y, int32_t c) { return noise(x, y, c) / 97.0f; });
            for (bool edge : {false, true}) {
                Blur(*bytes, sigma, edge);
                reference(*bytesExpected, sigma, edge);
                Blur(*floats, sigma, edge);
                reference(*floatsExpected, sigma, edge);
                EXPECT_TRUE(SameSamples(*bytes, *bytesExpected)) << sigma << edge << baseline;
                EXPECT_TRUE(SameSamples(*floats, *floatsExpected)) << sigma << edge << baseline;
            }
        }
    }
    GaussianBlurUseBaselineCode(false);
}

TEST(GaussianBlur, EightBitRoundingByPath) {
    // Recursive path: a uniform 8-bit image with the edge flag rounds back to its value.
    auto uniform = MakeImage<unsigned char>(kGray, {0, 0, 16, 16}, [](auto...) { return 77; });
    Blur(*uniform, 1.0, true);
    EXPECT_EQ(uniform->PixelAt(8, 8)[0], 77);
    // Small kernel: truncates, so a uniform value never rounds up.
    auto small = MakeImage<unsigned char>(kGray, {0, 0, 16, 16}, [](auto...) { return 200; });
    Blur(*small, 0.4, true);
    EXPECT_LE(small->PixelAt(8, 8)[0], 200);
    EXPECT_GE(small->PixelAt(8, 8)[0], 199);
    // Saturated values stay within 0..255.
    auto white = MakeImage<unsigned char>(kGray, {0, 0, 16, 16}, [](auto...) { return 255; });
    Blur(*white, 3.0, true);
    EXPECT_EQ(white->PixelAt(3, 3)[0], 255);
}

TEST(GaussianBlur, SmallKernelKeepsTransparentPixelsAndAlpha) {
    auto image = MakeImage<unsigned char>(kRGBA, {0, 0, 8, 8}, [](int32_t x, int32_t y, int32_t c) {
        if (c == 3) {
            return static_cast<unsigned char>(x == 2 && y == 2 ? 0 : 128);
        }
        return static_cast<unsigned char>((x * 40 + c * 10) % 256);
    });
    const unsigned char clear[4] = {image->PixelAt(2, 2)[0], image->PixelAt(2, 2)[1],
                                    image->PixelAt(2, 2)[2], image->PixelAt(2, 2)[3]};
    const unsigned char before = image->PixelAt(4, 4)[0];
    EXPECT_EQ(Blur(*image, 0.45, false), 0);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(image->PixelAt(2, 2)[c], clear[c]);
    EXPECT_EQ(image->PixelAt(4, 4)[3], 128);
    EXPECT_NE(image->PixelAt(4, 4)[0], before);
}

TEST(GaussianBlur, StoppingDiffersByPath) {
    auto ramp = [](int32_t x, int32_t, int32_t) { return static_cast<float>(x % 2); };
    auto small = MakeImage<float>(kGray, {0, 0, 10, 10}, ramp);
    auto original = MakeImage<float>(kGray, {0, 0, 10, 10}, ramp);
    const StopAfter afterThreeColumns(3);
    EXPECT_EQ(Blur(*small, 0.4, true, &afterThreeColumns), 1);
    EXPECT_NE(small->PixelAt(1, 5)[0], original->PixelAt(1, 5)[0]);  // done before the stop
    EXPECT_EQ(small->PixelAt(6, 5)[0], original->PixelAt(6, 5)[0]);  // never reached

    auto large = MakeImage<float>(kGray, {0, 0, 10, 10}, ramp);
    const StopAfter soon(2);
    EXPECT_THROW(Blur(*large, 2.0, true, &soon), RenderAbortException);
}

TEST(GaussianBlur, ReportsProgressAcrossItsRange) {
    struct Last : ProgressUpdateSink {
        void Update(double x) override {
            if (x < last - 1e-12) {
                backwards = true;
            }
            last = x;
        }
        double last = 0.0;
        bool backwards = false;
    };
    const DummyAbortTester never;
    for (double sigma : {0.3, 2.0}) {
        auto image = MakeImage<float>(PixelLayout(PixelLayout::kModeRGB, 3, false), {0, 0, 12, 9},
                                      [](auto...) { return 0.1f; });
        Last sink;
        VLResult result;
        GaussianBlur(result, *image, sigma, &never, true, &sink, 0.25, 0.75);
        EXPECT_FALSE(sink.backwards) << sigma;
        EXPECT_GE(sink.last, 0.25) << sigma;
        EXPECT_LE(sink.last, 0.75) << sigma;
        EXPECT_GT(sink.last, 0.7) << sigma;
    }
}

}  // namespace
