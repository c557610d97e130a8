#include "film/FloatBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/core/PositiveMod.h"

namespace {

// Lines filtered together: four vectors of four doubles. Each lane runs the sequential
// recursion of one line, so the results equal line-by-line filtering bit for bit.
using v4d = double __attribute__((vector_size(32)));
constexpr int kGroups = 4;
constexpr int kLanes = 4 * kGroups;

// Storage of one v4d; a vector of these is 32-byte aligned (a vector of v4d itself is not).
struct alignas(32) LaneQuad {
    double d[4];
};

struct LineFilter {
    double B, b1, b2, b3, b0;
};

// Forward pass in place over n = pad .. L - 1 (the pad values before it act as the steady-state
// history of a constant signal), then the backward pass in place from L - 4 down to pad, seeded
// with the forward values of the last three samples.
__attribute__((always_inline)) inline void FilterLanes(v4d* buf, int length, int pad,
                                                       const LineFilter& k) {
    const double B = k.B, b1 = k.b1, b2 = k.b2, b3 = k.b3, b0 = k.b0;
    v4d h1[kGroups], h2[kGroups], h3[kGroups];
#pragma GCC unroll 4
    for (int g = 0; g < kGroups; ++g) {
        h1[g] = buf[(pad - 1) * kGroups + g];
        h2[g] = buf[(pad - 2) * kGroups + g];
        h3[g] = buf[(pad - 3) * kGroups + g];
    }
    for (int n = pad; n < length; ++n) {
        v4d* row = buf + n * kGroups;
#pragma GCC unroll 4
        for (int g = 0; g < kGroups; ++g) {
            const v4d w = B * row[g] + (b1 * h1[g] + b2 * h2[g] + b3 * h3[g]) / b0;
            row[g] = w;
            h3[g] = h2[g];
            h2[g] = h1[g];
            h1[g] = w;
        }
    }
#pragma GCC unroll 4
    for (int g = 0; g < kGroups; ++g) {
        h1[g] = buf[(length - 3) * kGroups + g];
        h2[g] = buf[(length - 2) * kGroups + g];
        h3[g] = buf[(length - 1) * kGroups + g];
    }
    for (int n = length - 4; n >= pad; --n) {
        v4d* row = buf + n * kGroups;
#pragma GCC unroll 4
        for (int g = 0; g < kGroups; ++g) {
            const v4d o = B * row[g] + (b1 * h1[g] + b2 * h2[g] + b3 * h3[g]) / b0;
            row[g] = o;
            h3[g] = h2[g];
            h2[g] = h1[g];
            h1[g] = o;
        }
    }
}

__attribute__((target("avx2"))) void FilterLanesAvx2(v4d* buf, int length, int pad,
                                                     const LineFilter& k) {
    FilterLanes(buf, length, pad, k);
}

void FilterLanesBaseline(v4d* buf, int length, int pad, const LineFilter& k) {
    FilterLanes(buf, length, pad, k);
}

using FilterLanesFn = void (*)(v4d*, int, int, const LineFilter&);

FilterLanesFn ChooseFilterLanes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &FilterLanesAvx2 : &FilterLanesBaseline;
}

// One direction of one channel: `count` lines of `length` samples; sample n of line i sits at
// base + i * lineStride + n * sampleStride. Progress runs from lo to hi over the lines.
struct Pass {
    float* base;
    std::ptrdiff_t lineStride;
    std::ptrdiff_t sampleStride;
    int count;
    int length;
};

void RunPass(const Pass& pass, std::vector<LaneQuad>& block, int pad, bool edge,
             const LineFilter& k, FilterLanesFn filter, const AbortTester& abort,
             ProgressUpdateSink* progress, double lo, double hi) {
    const int len = pass.length;
    const int total = len + 2 * pad;
    double* d = reinterpret_cast<double*>(block.data());
    const float* lines[kLanes];
    for (int i0 = 0; i0 < pass.count; i0 += kLanes) {
        const int lanes = std::min(kLanes, pass.count - i0);
        int ready = lanes;
        for (int l = 0; l < lanes; ++l) {
            if (progress != nullptr) {
                progress->Update(lo + (double(i0 + l) / double(pass.count)) * (hi - lo));
            }
            if (abort.IsAborted()) {
                ready = l;
                break;
            }
        }
        if (ready > 0) {
            for (int l = 0; l < ready; ++l) {
                lines[l] = pass.base + (i0 + l) * pass.lineStride;
            }
            if (ready < kLanes) {
                for (int n = 0; n < total; ++n) {
                    std::fill(d + n * kLanes + ready, d + (n + 1) * kLanes, 0.0);
                }
            }
            for (int l = 0; l < ready; ++l) {
                const double first = edge ? double(lines[l][0]) : 0.0;
                const double last = edge ? double(lines[l][(len - 1) * pass.sampleStride]) : 0.0;
                for (int n = 0; n < pad; ++n) {
                    d[n * kLanes + l] = first;
                    d[(pad + len + n) * kLanes + l] = last;
                }
            }
            for (int n = 0; n < len; ++n) {
                double* row = d + (pad + n) * kLanes;
                const std::ptrdiff_t offset = n * pass.sampleStride;
                for (int l = 0; l < ready; ++l) {
                    row[l] = double(lines[l][offset]);
                }
            }
            filter(reinterpret_cast<v4d*>(block.data()), total, pad, k);
            for (int n = 0; n < len; ++n) {
                const double* row = d + (pad + n) * kLanes;
                const std::ptrdiff_t offset = n * pass.sampleStride;
                for (int l = 0; l < ready; ++l) {
                    const_cast<float*>(lines[l])[offset] = float(row[l]);
                }
            }
        }
        if (ready < lanes) {
            throw RenderAbortException();
        }
    }
}

// Mirror of the 5 x 5 path: the edge pixel is repeated on the low side, not on the high side.
inline int MirrorIndex(int v, int low, int high) {
    const int size = high - low;
    const int t = low + PositiveMod(v - low, 2 * size - 1);
    return t < high ? t : 2 * high - t - 2;
}

// One output row of one channel over `count` columns of a planar, padded channel: out[i] is the
// 25-tap sum centred on column i + 2 of the padded rows row0 .. row0 + 4.
__attribute__((always_inline)) inline void SmallKernelRow(const float* plane, std::ptrdiff_t pitch,
                                                          const double* weights, int count,
                                                          double* out) {
    for (int i = 0; i < count; ++i) {
        out[i] = 0.0;
    }
    for (int dy = 0; dy < 5; ++dy) {
        const float* src = plane + dy * pitch;
        for (int dx = 0; dx < 5; ++dx) {
            const double w = weights[dy * 5 + dx];
            for (int i = 0; i < count; ++i) {
                out[i] += w * double(src[i + dx]);
            }
        }
    }
}

__attribute__((target("avx2"))) void SmallKernelRowAvx2(const float* plane, std::ptrdiff_t pitch,
                                                        const double* weights, int count,
                                                        double* out) {
    SmallKernelRow(plane, pitch, weights, count, out);
}

void SmallKernelRowBaseline(const float* plane, std::ptrdiff_t pitch, const double* weights,
                            int count, double* out) {
    SmallKernelRow(plane, pitch, weights, count, out);
}

using SmallKernelRowFn = void (*)(const float*, std::ptrdiff_t, const double*, int, double*);

SmallKernelRowFn ChooseSmallKernelRow() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &SmallKernelRowAvx2 : &SmallKernelRowBaseline;
}

}  // namespace

RecursiveGaussianCoefficients ComputeRecursiveGaussian(double sigma) {
    RecursiveGaussianCoefficients c;
    c.q = sigma >= 2.5 ? 0.98711 * sigma - 0.96330
                       : 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * sigma);
    const double q = c.q, q2 = q * q, q3 = q2 * q;
    c.b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
    c.b1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
    c.b2 = -(1.4281 * q2 + 1.26661 * q3);
    c.b3 = 0.422205 * q3;
    c.B = 1.0 - (c.b1 + c.b2 + c.b3) / c.b0;
    return c;
}

int BlurPadLength(double sigma, bool edgeReplication) {
    if (edgeReplication) {
        return std::max(10, static_cast<int>(std::floor(6.0 * sigma + 0.5)));
    }
    return std::max(3, static_cast<int>(std::floor(3.0 * sigma + 0.5)));
}

VLResult GaussianBlurFloat(Image<float>& image, double sigma, const AbortTester& abort,
                           bool edgeReplication, ProgressUpdateSink* progress, double from,
                           double to) {
    if (sigma < 0.01) {
        return VLResult::kSuccess;
    }
    if (sigma < 0.5) {
        return GaussianBlurSmallKernel(sigma, image, abort, edgeReplication, progress, from, to);
    }
    const RecursiveGaussianCoefficients c = ComputeRecursiveGaussian(sigma);
    const PixelRect& r = image.Bounds();
    const int width = r.Width();
    const int height = r.Height();
    if (width < 4 || height < 4) {
        return VLResult::kSuccess;
    }
    const int pad = BlurPadLength(sigma, edgeReplication);
    const LineFilter k{c.B, c.b1, c.b2, c.b3, c.b0};
    static const FilterLanesFn filter = ChooseFilterLanes();
    std::vector<LaneQuad> block(static_cast<size_t>(std::max(width, height) + 2 * pad) * kGroups);

    const int channels = image.layout.totalChannels;
    for (int ch = 0; ch < channels; ++ch) {
        const double lo = from + (double(ch) / channels) * (to - from);
        const double hi = from + (double(ch + 1) / channels) * (to - from);
        const double mid = (lo + hi) * 0.5;
        float* base = image.Row(r.top) + ch;
        RunPass(Pass{base, image.rowStride, image.pixelStride, height, width}, block, pad,
                edgeReplication, k, filter, abort, progress, lo, mid);
        RunPass(Pass{base, image.pixelStride, image.rowStride, width, height}, block, pad,
                edgeReplication, k, filter, abort, progress, mid, hi);
    }
    return VLResult::kSuccess;
}

VLResult GaussianBlurSmallKernel(double sigma, Image<float>& image, const AbortTester& abort,
                                 bool edgeReplication, ProgressUpdateSink* progress, double from,
                                 double to) {
    const PixelRect& r = image.Bounds();
    if (r.IsEmpty()) {
        return VLResult::kSuccess;
    }
    const int width = r.Width();
    const int height = r.Height();
    const int pitch = width + 4;
    const int channels = image.layout.totalChannels;
    const bool hasAlpha = image.layout.hasAlpha;
    const int alphaIndex = image.layout.AlphaPosition();

    // The padded copy, one plane per channel, so that each output row is a contiguous sum.
    std::vector<float> planes(static_cast<size_t>(pitch) * (height + 4) * channels);
    auto plane = [&](int ch) {
        return planes.data() + static_cast<size_t>(ch) * pitch * (height + 4);
    };
    for (int py = 0; py < height + 4; ++py) {
        const int y = r.top + py - 2;
        const bool insideY = y >= r.top && y < r.bottom;
        const int sy = edgeReplication ? MirrorIndex(y, r.top, r.bottom) : y;
        for (int px = 0; px < pitch; ++px) {
            const int x = r.left + px - 2;
            const bool inside = insideY && x >= r.left && x < r.right;
            const size_t at = static_cast<size_t>(py) * pitch + px;
            if (!edgeReplication && !inside) {
                for (int ch = 0; ch < channels; ++ch) {
                    plane(ch)[at] = 0.0f;
                }
                continue;
            }
            const int sx = edgeReplication ? MirrorIndex(x, r.left, r.right) : x;
            const float* s = image.PixelAt(sx, sy);
            for (int ch = 0; ch < channels; ++ch) {
                plane(ch)[at] = s[ch];
            }
        }
    }

    double weights[25];
    const double k = 1.0 / (2.0 * sigma * sigma);
    double sum = 0.0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const double w = std::exp(-double(dx * dx + dy * dy) * k);
            weights[(dy + 2) * 5 + dx + 2] = w;
            sum += w;
        }
    }
    for (double& w : weights) {
        w /= sum;
    }

    static const SmallKernelRowFn rowSum = ChooseSmallKernelRow();
    constexpr int kStrip = 64;
    double sums[kStrip];
    const double total = double(width) * double(height);
    double visited = 0.0;
    for (int x0 = 0; x0 < width; x0 += kStrip) {
        const int columns = std::min(kStrip, width - x0);
        int ready = columns;
        for (int i = 0; i < columns; ++i) {
            if (abort.IsAborted()) {
                ready = i;
                break;
            }
            visited += height;
            if (progress != nullptr) {
                progress->Update(from + (to - from) * (visited / total));
            }
        }
        for (int y = 0; y < height; ++y) {
            float* out = image.PixelAt(r.left + x0, r.top + y);
            for (int ch = 0; ch < channels; ++ch) {
                if (hasAlpha && ch == alphaIndex) {
                    continue;
                }
                rowSum(plane(ch) + static_cast<size_t>(y) * pitch + x0, pitch, weights, ready,
                       sums);
                const float* alpha =
                    hasAlpha ? plane(alphaIndex) + static_cast<size_t>(y + 2) * pitch + x0 + 2
                             : nullptr;
                for (int i = 0; i < ready; ++i) {
                    if (alpha != nullptr && alpha[i] == 0.0f) {
                        continue;
                    }
                    out[i * image.pixelStride + ch] = float(sums[i]);
                }
            }
        }
        if (ready < columns) {
            return VLResult::kAborted;
        }
    }
    return VLResult::kSuccess;
}
