// Gaussian blur: the sigma dispatch, edge handling, conservation, the alpha rule of the small
// kernel, stopping, and that every line of the recursive filter starts from rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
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

// Keeps the blur on the SSE2 baseline while it lives.
struct BaselinePinned {
    BaselinePinned() { PinGaussianBlurBaseline(true); }
    ~BaselinePinned() { PinGaussianBlurBaseline(false); }
};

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

// The recursive path written out plainly: one line at a time, every channel's rows and then its
// columns, the forward pass in place and the backward pass from rest, exactly as the formulas
// read (divisions by b0 included).
template <typename T>
void ReferenceRecursiveBlur(Image<T>& image, double sigma, bool edge) {
    const PixelRect r = image.Bounds();
    const YoungVanVlietCoefficients c(sigma);
    const int32_t p = GaussianBorderWidth(sigma, edge);
    const auto filter = [&](std::vector<double>& line) {
        const size_t n = line.size();
        std::vector<double> in(n + 2 * p), out(n + 2 * p, 0.0);
        const double a = edge ? line.front() : 0.0;
        const double z = edge ? line.back() : 0.0;
        for (size_t i = 0; i < in.size(); ++i) {
            in[i] = i < size_t(p) ? a : (i < p + n ? line[i - p] : z);
        }
        for (size_t i = p; i < in.size(); ++i) {
            in[i] = c.B * in[i] + (c.b1 * in[i - 1] + c.b2 * in[i - 2] + c.b3 * in[i - 3]) / c.b0;
        }
        for (size_t i = in.size() - 4; i + 1 > size_t(p); --i) {
            out[i] =
                c.B * in[i] + (c.b1 * out[i + 1] + c.b2 * out[i + 2] + c.b3 * out[i + 3]) / c.b0;
        }
        for (size_t i = 0; i < n; ++i) {
            line[i] = out[p + i];
        }
    };
    const auto store = [](double v) {
        if constexpr (std::is_same_v<T, unsigned char>) {
            return static_cast<T>(std::clamp(v + 0.5, 0.0, 255.0));
        } else {
            return static_cast<T>(v);
        }
    };
    for (int32_t ch = 0; ch < image.layout.totalChannels; ++ch) {
        std::vector<double> line;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            line.clear();
            for (int32_t x = r.left; x < r.right; ++x)
                line.push_back(image.PixelAt(x, y)[ch]);
            filter(line);
            for (int32_t x = r.left; x < r.right; ++x)
                image.PixelAt(x, y)[ch] = store(line[x - r.left]);
        }
        for (int32_t x = r.left; x < r.right; ++x) {
            line.clear();
            for (int32_t y = r.top; y < r.bottom; ++y)
                line.push_back(image.PixelAt(x, y)[ch]);
            filter(line);
            for (int32_t y = r.top; y < r.bottom; ++y)
                image.PixelAt(x, y)[ch] = store(line[y - r.top]);
        }
    }
}

template <typename T>
T Noise(int32_t x, int32_t y, int32_t c) {
    const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^
                       (static_cast<uint32_t>(y) * 19349663u) ^
                       (static_cast<uint32_t>(c) * 83492791u);
    if constexpr (std::is_same_v<T, unsigned char>) {
        return static_cast<T>(h % 256);
    } else {
        return static_cast<float>(h % 10007) / 10007.0f;
    }
}

// Sizes that fill whole blocks of lines and sizes that do not, bounds away from the origin, a
// tile view of a larger image (row stride wider than the tile), both edge rules, sigmas across
// the jump of q and beyond the image.
void CheckAgainstReference() {
    struct Case {
        PixelRect bounds;
        PixelLayout layout;
        bool view;
    };
    const Case cases[] = {
        {{0, 0, 37, 23}, kGray, false},
        {{0, 0, 32, 16}, kGray, false},
        {{5, 9, 4 + 5, 61 + 9}, kRGBA, false},
        {{-3, 2, 70, 19}, PixelLayout(PixelLayout::kModeRGB, 3, false), true},
    };
    for (const Case& c : cases) {
        for (const double sigma : {0.5, 1.3, 2.4999, 2.5, 7.0, 40.0}) {
            for (const bool edge : {false, true}) {
                // Floats: agree to float rounding.
                {
                    const PixelRect outer = c.view ? c.bounds.Inflated(6) : c.bounds;
                    auto parent = MakeImage<float>(c.layout, outer, Noise<float>);
                    auto expected = MakeImage<float>(c.layout, c.bounds, Noise<float>);
                    Image<float> actual(*parent, c.bounds);
                    Blur(actual, sigma, edge);
                    ReferenceRecursiveBlur(*expected, sigma, edge);
                    for (int32_t y = c.bounds.top; y < c.bounds.bottom; ++y)
                        for (int32_t x = c.bounds.left; x < c.bounds.right; ++x)
                            for (int32_t ch = 0; ch < expected->layout.totalChannels; ++ch)
                                ASSERT_NEAR(actual.PixelAt(x, y)[ch], expected->PixelAt(x, y)[ch],
                                            2e-6)
                                    << sigma << " " << edge << " " << x << "," << y << "," << ch;
                    // The frame around a view is not touched.
                    if (c.view) {
                        EXPECT_EQ(parent->PixelAt(outer.left, outer.top)[0],
                                  Noise<float>(outer.left, outer.top, 0));
                        EXPECT_EQ(parent->PixelAt(outer.right - 1, outer.bottom - 1)[0],
                                  Noise<float>(outer.right - 1, outer.bottom - 1, 0));
                    }
                }
                // 8 bits: each pass rounds, so a value that lands on one half may round the
                // other way; nothing may be further off than that.
                {
                    auto actual =
                        MakeImage<unsigned char>(c.layout, c.bounds, Noise<unsigned char>);
                    auto expected =
                        MakeImage<unsigned char>(c.layout, c.bounds, Noise<unsigned char>);
                    Blur(*actual, sigma, edge);
                    ReferenceRecursiveBlur(*expected, sigma, edge);
                    int exact = 0;
                    int total = 0;
                    for (int32_t y = c.bounds.top; y < c.bounds.bottom; ++y)
                        for (int32_t x = c.bounds.left; x < c.bounds.right; ++x)
                            for (int32_t ch = 0; ch < expected->layout.totalChannels; ++ch) {
                                const int a = actual->PixelAt(x, y)[ch];
                                const int e = expected->PixelAt(x, y)[ch];
                                ASSERT_LE(std::abs(a - e), 1) << sigma << " " << x << "," << y;
                                exact += a == e;
                                ++total;
                            }
                    EXPECT_GE(exact, total * 99 / 100) << sigma << " " << edge;
                }
            }
        }
    }
}

TEST(GaussianBlur, RecursivePathAgreesWithAPlainReference) {
    CheckAgainstReference();
}

TEST(GaussianBlur, BaselineVectorsAgreeWithAPlainReference) {
    const BaselinePinned pinned;
    CheckAgainstReference();
}

TEST(GaussianBlur, VectorWidthsGiveIdenticalResults) {
    const PixelRect bounds(0, 0, 45, 29);
    const PixelLayout rgb(PixelLayout::kModeRGB, 3, false);
    for (const bool edge : {false, true}) {
        auto wide = MakeImage<float>(rgb, bounds, Noise<float>);
        auto narrow = MakeImage<float>(rgb, bounds, Noise<float>);
        auto wide8 = MakeImage<unsigned char>(rgb, bounds, Noise<unsigned char>);
        auto narrow8 = MakeImage<unsigned char>(rgb, bounds, Noise<unsigned char>);
        Blur(*wide, 3.2, edge);
        Blur(*wide8, 3.2, edge);
        {
            const BaselinePinned pinned;
            Blur(*narrow, 3.2, edge);
            Blur(*narrow8, 3.2, edge);
        }
        EXPECT_TRUE(SameSamples(*wide, *narrow)) << edge;
        EXPECT_TRUE(SameSamples(*wide8, *narrow8)) << edge;
    }
}

// The small kernel written out plainly: the image extended by 2 on every side (mirrored or
// zero), every pixel and channel the weighted sum of its 5 x 5 neighbourhood in that copy,
// fully transparent pixels and alpha left alone.
template <typename T>
void ReferenceSmallKernel(Image<T>& image, double sigma, bool edge) {
    const GaussianSmallKernelParams params(1.0 / (2.0 * sigma * sigma));
    const PixelRect r = image.Bounds();
    const int32_t channels = image.layout.totalChannels;
    const auto at = [&](int32_t x, int32_t y, int32_t c) -> double {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            return image.PixelAt(x, y)[c];
        }
        if (!edge) {
            return 0.0;
        }
        return image.PixelAt(MirrorInto(x, r.left, r.right), MirrorInto(y, r.top, r.bottom))[c];
    };
    std::vector<double> copy;
    for (int32_t y = r.top - 2; y < r.bottom + 2; ++y)
        for (int32_t x = r.left - 2; x < r.right + 2; ++x)
            for (int32_t c = 0; c < channels; ++c)
                copy.push_back(at(x, y, c));
    const int32_t stride = r.Width() + 4;
    const auto copied = [&](int32_t x, int32_t y, int32_t c) {
        return copy[(static_cast<size_t>(y - r.top + 2) * stride + (x - r.left + 2)) * channels +
                    c];
    };
    const int32_t alpha = image.layout.hasAlpha ? image.layout.AlphaPosition() : -1;
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            if (alpha >= 0 && copied(x, y, alpha) == 0.0) {
                continue;
            }
            for (int32_t c = 0; c < channels; ++c) {
                if (c == alpha) {
                    continue;
                }
                double sum = 0.0;
                for (int dy = 0; dy < 5; ++dy)
                    for (int dx = 0; dx < 5; ++dx)
                        sum += params.weights[dy * 5 + dx] * copied(x - 2 + dx, y - 2 + dy, c);
                image.PixelAt(x, y)[c] = static_cast<T>(sum);
            }
        }
}

TEST(GaussianBlur, SmallKernelAgreesExactlyWithAPlainReference) {
    // The same sums in the same order: identical samples, also for 8 bits, where truncation
    // would show any difference. Widths below, at and beyond any block, alpha with transparent
    // pixels, a view into a larger image.
    const auto transparentSpots = [](int32_t x, int32_t y, int32_t c) {
        if (c == 3) {
            return (x * 7 + y * 3) % 5 == 0 ? 0.0f : Noise<float>(x, y, c);
        }
        return Noise<float>(x, y, c);
    };
    const auto transparentSpots8 = [](int32_t x, int32_t y, int32_t c) {
        if (c == 3) {
            return static_cast<unsigned char>((x * 7 + y * 3) % 5 == 0 ? 0 : 1 + x % 200);
        }
        return Noise<unsigned char>(x, y, c);
    };
    struct Case {
        PixelRect bounds;
        PixelLayout layout;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, kGray},   {{3, -2, 6, 3}, kRGBA},
        {{0, 0, 70, 9}, kRGBA},  {{-5, 4, 200, 13}, PixelLayout(PixelLayout::kModeRGB, 3, false)},
        {{0, 0, 129, 2}, kGray},  // blocks of 128 columns: one column left over
        {{0, 0, 130, 3}, kRGBA},  // two left over
    };
    for (const bool baseline : {false, true}) {
        std::optional<BaselinePinned> pinned;
        if (baseline) {
            pinned.emplace();
        }
        for (const Case& c : cases) {
            for (const double sigma : {0.01, 0.3, 0.49}) {
                for (const bool edge : {false, true}) {
                    const PixelRect outer = c.bounds.Inflated(3);
                    auto parent = MakeImage<float>(c.layout, outer, transparentSpots);
                    Image<float> actual(*parent, c.bounds);
                    auto expected = MakeImage<float>(c.layout, c.bounds, transparentSpots);
                    EXPECT_EQ(Blur(actual, sigma, edge), 0);
                    ReferenceSmallKernel(*expected, sigma, edge);
                    EXPECT_TRUE(SameSamples(actual, *expected)) << sigma << " " << edge;
                    EXPECT_EQ(parent->PixelAt(outer.left, outer.top)[0],
                              transparentSpots(outer.left, outer.top, 0));

                    auto actual8 = MakeImage<unsigned char>(c.layout, c.bounds, transparentSpots8);
                    auto expected8 =
                        MakeImage<unsigned char>(c.layout, c.bounds, transparentSpots8);
                    EXPECT_EQ(Blur(*actual8, sigma, edge), 0);
                    ReferenceSmallKernel(*expected8, sigma, edge);
                    EXPECT_TRUE(SameSamples(*actual8, *expected8)) << sigma << " " << edge;
                }
            }
        }
    }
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
    for (int32_t x = 0; x < 10; ++x) {  // the columns before the stop are done, the rest not
        EXPECT_EQ(small->PixelAt(x, 5)[0] == original->PixelAt(x, 5)[0], x >= 3) << x;
    }

    // The recursive filter stops before the row at which the tester fired: the rows before it
    // are filtered, the others untouched.
    auto large = MakeImage<float>(kGray, {0, 0, 10, 10}, ramp);
    const StopAfter afterThreeRows(3);
    EXPECT_THROW(Blur(*large, 2.0, true, &afterThreeRows), RenderAbortException);
    for (int32_t y = 0; y < 10; ++y) {
        EXPECT_EQ(large->PixelAt(4, y)[0] == original->PixelAt(4, y)[0], y >= 3) << y;
    }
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
