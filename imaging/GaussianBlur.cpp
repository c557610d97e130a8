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

// Lines are filtered kLanes at a time, interleaved in the line buffers (sample i of lane k at
// i * kLanes + k): the lanes are independent, so the recursion's latency overlaps across them
// while every lane sees exactly the arithmetic of a line filtered on its own.
constexpr int32_t kLanes = 8;

// Filters `lines` lines of n samples, line j starting at first + j * lineStep with its samples
// sampleStep apart. progress(j) is told before each block of lines, which is also where a stop
// is honoured.
template <typename T, typename Progress>
void FilterLines(const YoungVanVlietCoefficients& c, int32_t p, bool edge, T* first,
                 std::ptrdiff_t lineStep, std::ptrdiff_t sampleStep, int32_t lines, int32_t n,
                 double* in, double* out, const AbortTester* tester, Progress progress) {
    const int32_t length = 2 * p + n;
    const double inv = 1.0 / c.b0;
    for (int32_t j0 = 0; j0 < lines; j0 += kLanes) {
        progress(j0);
        if (Stopped(tester)) {
            throw RenderAbortException();
        }
        const int32_t count = std::min(kLanes, lines - j0);
        for (int32_t k = 0; k < kLanes; ++k) {
            if (k >= count) {
                for (int32_t i = 0; i < length; ++i) {
                    in[i * kLanes + k] = 0.0;
                }
                continue;
            }
            const T* line = first + (j0 + k) * lineStep;
            const double a = edge ? static_cast<double>(line[0]) : 0.0;
            const double z = edge ? static_cast<double>(line[(n - 1) * sampleStep]) : 0.0;
            for (int32_t i = 0; i < p; ++i) {
                in[i * kLanes + k] = a;
            }
            for (int32_t i = 0; i < n; ++i) {
                in[(p + i) * kLanes + k] = static_cast<double>(line[i * sampleStep]);
            }
            for (int32_t i = p + n; i < length; ++i) {
                in[i * kLanes + k] = z;
            }
        }
        // Forward: the left border's values serve as the first three previous outputs.
        for (int32_t i = p; i < length; ++i) {
            double* x = in + i * kLanes;
            for (int32_t k = 0; k < kLanes; ++k) {
                x[k] = c.B * x[k] + (c.b1 * x[k - kLanes] + c.b2 * x[k - 2 * kLanes] +
                                     c.b3 * x[k - 3 * kLanes]) *
                                        inv;
            }
        }
        // Backward: every line starts from rest, whatever an earlier line left in the buffer.
        std::fill_n(out + (length - 3) * kLanes, 3 * kLanes, 0.0);
        for (int32_t i = length - 4; i >= p; --i) {
            const double* x = in + i * kLanes;
            double* y = out + i * kLanes;
            for (int32_t k = 0; k < kLanes; ++k) {
                y[k] = c.B * x[k] + (c.b1 * y[k + kLanes] + c.b2 * y[k + 2 * kLanes] +
                                     c.b3 * y[k + 3 * kLanes]) *
                                        inv;
            }
        }
        for (int32_t k = 0; k < count; ++k) {
            T* line = first + (j0 + k) * lineStep;
            for (int32_t i = 0; i < n; ++i) {
                line[i * sampleStep] = FromRecursive<T>(out[(p + i) * kLanes + k]);
            }
        }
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
    // Allocated once per call and shared by every line, both directions and every channel.
    const size_t length =
        (static_cast<size_t>(std::max(width, height)) + 2 * static_cast<size_t>(p)) * kLanes;
    std::vector<double> inBuffer(length, 0.0);
    std::vector<double> outBuffer(length, 0.0);

    const int32_t channels = image.layout.totalChannels;
    const std::ptrdiff_t pixelStride = image.pixelStride;
    const std::ptrdiff_t rowStride = image.rowStride;
    T* origin = image.PixelAt(bounds.left, bounds.top);
    for (int32_t ch = 0; ch < channels; ++ch) {
        const double f0 = from + (to - from) * ch / channels;
        const double f1 = from + (to - from) * (ch + 1) / channels;
        const double mid = (f0 + f1) / 2;
        // Rows, top to bottom.
        FilterLines(c, p, edge, origin + ch, rowStride, pixelStride, height, width, inBuffer.data(),
                    outBuffer.data(), tester, [&](int32_t row) {
                        if (sink != nullptr) {
                            sink->Update(f0 + (static_cast<double>(row) / height) * (mid - f0));
                        }
                    });
        // Columns, left to right, over what the rows left.
        FilterLines(c, p, edge, origin + ch, pixelStride, rowStride, width, height, inBuffer.data(),
                    outBuffer.data(), tester, [&](int32_t column) {
                        if (sink != nullptr) {
                            sink->Update(mid + (static_cast<double>(column) / width) * (f1 - mid));
                        }
                    });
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
