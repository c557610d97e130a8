#include "imaging/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "imaging/BadAllocation.h"

namespace {

template <typename T>
T FromRecursive(double v) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        return static_cast<T>(std::clamp(v + 0.5, 0.0, 255.0));
    } else {
        return static_cast<T>(v);
    }
}

bool Stopped(const AbortTester* tester) {
    return tester != nullptr && tester->IsAborted();
}

// One line of the recursive filter: `in` holds the extended line (p border samples, n samples,
// p border samples); the filtered samples end in out[p .. p + n - 1].
void FilterLine(const YoungVanVlietCoefficients& c, double* in, double* out, int32_t p, int32_t n) {
    const int32_t length = 2 * p + n;
    const double inv = 1.0 / c.b0;
    for (int32_t i = p; i < length; ++i) {
        in[i] = c.B * in[i] + (c.b1 * in[i - 1] + c.b2 * in[i - 2] + c.b3 * in[i - 3]) * inv;
    }
    // Every line starts its backward recursion from rest, whatever an earlier line left there.
    out[length - 1] = 0.0;
    out[length - 2] = 0.0;
    out[length - 3] = 0.0;
    for (int32_t i = length - 4; i >= p; --i) {
        out[i] = c.B * in[i] + (c.b1 * out[i + 1] + c.b2 * out[i + 2] + c.b3 * out[i + 3]) * inv;
    }
}

template <typename T>
void RecursiveBlur(Image<T>& image, double sigma, const AbortTester* tester, bool edge,
                   ProgressUpdateSink* sink, double from, double to) {
    const PixelRect bounds = image.Bounds();
    const int32_t width = bounds.Width();
    const int32_t height = bounds.Height();
    if (width < 4 || height < 4) {
        return;
    }
    const YoungVanVlietCoefficients c(sigma);
    const int32_t p = GaussianBorderWidth(sigma, edge);
    const size_t length = static_cast<size_t>(std::max(width, height)) + 2 * static_cast<size_t>(p);
    std::vector<double> inBuffer(length, 0.0);
    std::vector<double> outBuffer(length, 0.0);
    double* in = inBuffer.data();
    double* out = outBuffer.data();

    const int32_t channels = image.layout.totalChannels;
    const std::ptrdiff_t pixelStride = image.pixelStride;
    const std::ptrdiff_t rowStride = image.rowStride;
    for (int32_t ch = 0; ch < channels; ++ch) {
        const double f0 = from + (to - from) * ch / channels;
        const double f1 = from + (to - from) * (ch + 1) / channels;
        const double mid = (f0 + f1) / 2;

        for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
            if (sink != nullptr) {
                sink->Update(f0 + (static_cast<double>(y - bounds.top) / height) * (mid - f0));
            }
            if (Stopped(tester)) {
                throw RenderAbortException();
            }
            T* line = image.Row(y) + ch;
            const double a = edge ? static_cast<double>(line[0]) : 0.0;
            const double z = edge ? static_cast<double>(line[(width - 1) * pixelStride]) : 0.0;
            std::fill_n(in, p, a);
            for (int32_t i = 0; i < width; ++i) {
                in[p + i] = static_cast<double>(line[i * pixelStride]);
            }
            std::fill_n(in + p + width, p, z);
            FilterLine(c, in, out, p, width);
            for (int32_t i = 0; i < width; ++i) {
                line[i * pixelStride] = FromRecursive<T>(out[p + i]);
            }
        }

        for (int32_t x = bounds.left; x < bounds.right; ++x) {
            if (sink != nullptr) {
                sink->Update(mid + (static_cast<double>(x - bounds.left) / width) * (f1 - mid));
            }
            if (Stopped(tester)) {
                throw RenderAbortException();
            }
            T* line = image.PixelAt(x, bounds.top) + ch;
            const double a = edge ? static_cast<double>(line[0]) : 0.0;
            const double z = edge ? static_cast<double>(line[(height - 1) * rowStride]) : 0.0;
            std::fill_n(in, p, a);
            for (int32_t i = 0; i < height; ++i) {
                in[p + i] = static_cast<double>(line[i * rowStride]);
            }
            std::fill_n(in + p + height, p, z);
            FilterLine(c, in, out, p, height);
            for (int32_t i = 0; i < height; ++i) {
                line[i * rowStride] = FromRecursive<T>(out[p + i]);
            }
        }
    }
}

}  // namespace

GaussianSmallKernelParams::GaussianSmallKernelParams(double k_) : k(k_) {
    double sum = 0.0;
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            const double w = std::exp(-(dx * dx + dy * dy) * k);
            weights[(dy + kRadius) * kSize + (dx + kRadius)] = w;
            sum += w;
        }
    }
    for (double& w : weights) {
        w /= sum;
    }
}

YoungVanVlietCoefficients::YoungVanVlietCoefficients(double sigma) {
    q = sigma >= 2.5 ? 0.98711 * sigma - 0.96330
                     : 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * sigma);
    const double q2 = q * q;
    const double q3 = q2 * q;
    b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
    b1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
    b2 = -(1.4281 * q2 + 1.26661 * q3);
    b3 = 0.422205 * q3;
    B = 1 - (b1 + b2 + b3) / b0;
}

int32_t GaussianBorderWidth(double sigma, bool edge) {
    if (edge) {
        return std::max(10, static_cast<int32_t>(std::floor(6 * sigma + 0.5)));
    }
    return std::max(3, static_cast<int32_t>(std::floor(3 * sigma + 0.5)));
}

int32_t MirrorInto(int32_t x, int32_t low, int32_t high) {
    const int32_t w = high - low;
    const int32_t period = 2 * w - 1;
    int32_t m = (x - low) % period;
    if (m < 0) {
        m += period;
    }
    int32_t mirrored = low + m;
    if (mirrored >= high) {
        mirrored = 2 * high - mirrored - 2;
    }
    return mirrored;
}

template <typename T>
void GaussianBlurSmallKernel(const GaussianSmallKernelParams& params, VLResult& result,
                             Image<T>& image, const AbortTester* tester, bool edge,
                             ProgressUpdateSink* sink, double progressFrom, double progressTo) {
    constexpr int r = GaussianSmallKernelParams::kRadius;
    constexpr int size = GaussianSmallKernelParams::kSize;
    result = VLResult::kSuccess;
    const PixelRect bounds = image.Bounds();
    if (bounds.IsEmpty()) {
        return;
    }
    const PixelRect extended = bounds.Inflated(r);
    std::unique_ptr<Image<T>> copy;
    try {
        copy = std::make_unique<Image<T>>(image.layout, extended);
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
    const int32_t channels = image.layout.totalChannels;
    for (int32_t y = extended.top; y < extended.bottom; ++y) {
        T* d = copy->Row(y);
        const bool insideRow = y >= bounds.top && y < bounds.bottom;
        for (int32_t x = extended.left; x < extended.right; ++x, d += copy->pixelStride) {
            const bool inside = insideRow && x >= bounds.left && x < bounds.right;
            if (inside) {
                std::copy_n(image.PixelAt(x, y), channels, d);
            } else if (edge) {
                const T* s = image.PixelAt(MirrorInto(x, bounds.left, bounds.right),
                                           MirrorInto(y, bounds.top, bounds.bottom));
                std::copy_n(s, channels, d);
            } else {
                std::fill_n(d, channels, T{0});
            }
        }
    }

    const bool hasAlpha = image.layout.hasAlpha;
    const int32_t alpha = image.layout.AlphaPosition();
    typename Image<T>::TopToBottomLeftToRightIterator it(image);
    for (it.Reset(bounds, sink, progressFrom, progressTo); it.IsValid(); it.Advance()) {
        if (it.AtLineStart() && Stopped(tester)) {
            result = VLResult::kAborted;
            return;
        }
        const T* centre = copy->PixelAt(it.x, it.y);
        if (hasAlpha && centre[alpha] == T{0}) {
            continue;
        }
        T* target = it.current.samples;
        for (int32_t ch = 0; ch < channels; ++ch) {
            if (hasAlpha && ch == alpha) {
                continue;
            }
            double sum = 0.0;
            for (int dy = 0; dy < size; ++dy) {
                const T* row = copy->PixelAt(it.x - r, it.y - r + dy) + ch;
                const double* w = params.weights + dy * size;
                for (int dx = 0; dx < size; ++dx) {
                    sum += w[dx] * static_cast<double>(row[dx * copy->pixelStride]);
                }
            }
            // Truncated: the weights sum to 1, so an 8-bit sum stays within 0..255.
            target[ch] = static_cast<T>(sum);
        }
    }
}

template <typename T>
void GaussianBlur(VLResult& result, Image<T>& image, double sigma, const AbortTester* tester,
                  bool edge, ProgressUpdateSink* sink, double progressFrom, double progressTo) {
    result = VLResult::kSuccess;
    if (sigma < 0.01) {
        return;
    }
    if (sigma < 0.5) {
        const GaussianSmallKernelParams params(1.0 / (2.0 * sigma * sigma));
        GaussianBlurSmallKernel(params, result, image, tester, edge, sink, progressFrom,
                                progressTo);
        return;
    }
    RecursiveBlur(image, sigma, tester, edge, sink, progressFrom, progressTo);
}

template void GaussianBlur<unsigned char>(VLResult&, Image<unsigned char>&, double,
                                          const AbortTester*, bool, ProgressUpdateSink*, double,
                                          double);
template void GaussianBlur<float>(VLResult&, Image<float>&, double, const AbortTester*, bool,
                                  ProgressUpdateSink*, double, double);
template void GaussianBlurSmallKernel<unsigned char>(const GaussianSmallKernelParams&, VLResult&,
                                                     Image<unsigned char>&, const AbortTester*,
                                                     bool, ProgressUpdateSink*, double, double);
template void GaussianBlurSmallKernel<float>(const GaussianSmallKernelParams&, VLResult&,
                                             Image<float>&, const AbortTester*, bool,
                                             ProgressUpdateSink*, double, double);
