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
// The same vector at any double's address, for loads and stores into plain arrays.
using v4du = double __attribute__((vector_size(32), aligned(8), may_alias));
constexpr int kGroups = 8;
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
#pragma GCC unroll 8
    for (int g = 0; g < kGroups; ++g) {
        h1[g] = buf[(pad - 1) * kGroups + g];
        h2[g] = buf[(pad - 2) * kGroups + g];
        h3[g] = buf[(pad - 3) * kGroups + g];
    }
    for (int n = pad; n < length; ++n) {
        v4d* row = buf + n * kGroups;
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g) {
            const v4d w = B * row[g] + (b1 * h1[g] + b2 * h2[g] + b3 * h3[g]) / b0;
            row[g] = w;
            h3[g] = h2[g];
            h2[g] = h1[g];
            h1[g] = w;
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < kGroups; ++g) {
        h1[g] = buf[(length - 3) * kGroups + g];
        h2[g] = buf[(length - 2) * kGroups + g];
        h3[g] = buf[(length - 1) * kGroups + g];
    }
    for (int n = length - 4; n >= pad; --n) {
        v4d* row = buf + n * kGroups;
#pragma GCC unroll 8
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

// Moves the samples of kLanes lines between the image and the block. Lanes past `ready` repeat
// the last ready line when loading and are never stored.
//
// Row pass (lines are rows): each group of four lanes streams along four rows; kStep is the
// pixel stride when known at compile time (0: runtime). Column pass (lines are adjacent
// columns): each block row is one image row's kLanes neighbouring samples, read in one sweep.
template <int kStep>
__attribute__((always_inline)) inline void LoadRows(const Pass& pass, float* const* lines,
                                                    double* d, int pad) {
    const int len = pass.length;
    const std::ptrdiff_t step = kStep != 0 ? kStep : pass.sampleStride;
    for (int q = 0; q < kLanes; q += 4) {
        const float* l0 = lines[q];
        const float* l1 = lines[q + 1];
        const float* l2 = lines[q + 2];
        const float* l3 = lines[q + 3];
        double* row = d + pad * kLanes + q;
        for (int n = 0; n < len; ++n, row += kLanes) {
            const std::ptrdiff_t o = n * step;
            row[0] = double(l0[o]);
            row[1] = double(l1[o]);
            row[2] = double(l2[o]);
            row[3] = double(l3[o]);
        }
    }
}

template <int kStep>
__attribute__((always_inline)) inline void StoreRows(const Pass& pass, float* const* lines,
                                                     const double* d, int pad) {
    const int len = pass.length;
    const std::ptrdiff_t step = kStep != 0 ? kStep : pass.sampleStride;
    for (int q = 0; q < kLanes; q += 4) {
        float* l0 = lines[q];
        float* l1 = lines[q + 1];
        float* l2 = lines[q + 2];
        float* l3 = lines[q + 3];
        const double* row = d + pad * kLanes + q;
        for (int n = 0; n < len; ++n, row += kLanes) {
            const std::ptrdiff_t o = n * step;
            l0[o] = float(row[0]);
            l1[o] = float(row[1]);
            l2[o] = float(row[2]);
            l3[o] = float(row[3]);
        }
    }
}

template <int kStep>
__attribute__((always_inline)) inline void LoadColumns(const Pass& pass, const float* first,
                                                       double* d, int pad) {
    const std::ptrdiff_t step = kStep != 0 ? kStep : pass.lineStride;
    const float* src = first;
    double* row = d + pad * kLanes;
    const std::ptrdiff_t ahead = 8 * pass.sampleStride;
    for (int n = 0; n < pass.length; ++n, src += pass.sampleStride, row += kLanes) {
        // Rows lie far apart: fetch the lines of a row a few rows ahead.
        for (int b = 0; b < kLanes * step; b += 16) {
            __builtin_prefetch(src + ahead + b);
        }
        for (int l = 0; l < kLanes; ++l) {
            row[l] = double(src[l * step]);
        }
    }
}

template <int kStep>
__attribute__((always_inline)) inline void StoreColumns(const Pass& pass, float* first,
                                                        const double* d, int pad) {
    const std::ptrdiff_t step = kStep != 0 ? kStep : pass.lineStride;
    float* dst = first;
    const double* row = d + pad * kLanes;
    const std::ptrdiff_t ahead = 8 * pass.sampleStride;
    for (int n = 0; n < pass.length; ++n, dst += pass.sampleStride, row += kLanes) {
        for (int b = 0; b < kLanes * step; b += 16) {
            __builtin_prefetch(dst + ahead + b, 1);
        }
        for (int l = 0; l < kLanes; ++l) {
            dst[l * step] = float(row[l]);
        }
    }
}

// Generic transfer for partial blocks and unusual strides.
void LoadAny(const Pass& pass, float* const* lines, double* d, int pad) {
    for (int l = 0; l < kLanes; ++l) {
        double* row = d + pad * kLanes + l;
        for (int n = 0; n < pass.length; ++n, row += kLanes) {
            *row = double(lines[l][n * pass.sampleStride]);
        }
    }
}

void StoreAny(const Pass& pass, float* const* lines, int ready, const double* d, int pad) {
    for (int l = 0; l < ready; ++l) {
        const double* row = d + pad * kLanes + l;
        for (int n = 0; n < pass.length; ++n, row += kLanes) {
            lines[l][n * pass.sampleStride] = float(*row);
        }
    }
}

template <int kStep>
void Transfer(bool load, bool columns, const Pass& pass, float* const* lines, double* d, int pad) {
    if (columns) {
        if (load) {
            LoadColumns<kStep>(pass, lines[0], d, pad);
        } else {
            StoreColumns<kStep>(pass, lines[0], d, pad);
        }
    } else if (load) {
        LoadRows<kStep>(pass, lines, d, pad);
    } else {
        StoreRows<kStep>(pass, lines, d, pad);
    }
}

// Fills the block's pads and middle from the lines, or writes the middle back.
void MoveLines(bool load, const Pass& pass, float* const* lines, int ready, int pad, bool edge,
               double* d) {
    if (load) {
        const int len = pass.length;
        for (int l = 0; l < kLanes; ++l) {
            const double first = edge ? double(lines[l][0]) : 0.0;
            const double last = edge ? double(lines[l][(len - 1) * pass.sampleStride]) : 0.0;
            for (int n = 0; n < pad; ++n) {
                d[n * kLanes + l] = first;
                d[(pad + len + n) * kLanes + l] = last;
            }
        }
    }
    if (ready < kLanes) {
        if (load) {
            LoadAny(pass, lines, d, pad);
        } else {
            StoreAny(pass, lines, ready, d, pad);
        }
        return;
    }
    // Adjacent lines one pixel apart: the column pass.
    const bool columns = pass.lineStride < pass.sampleStride;
    const std::ptrdiff_t pixel = columns ? pass.lineStride : pass.sampleStride;
    switch (pixel) {
        case 1:
            return Transfer<1>(load, columns, pass, lines, d, pad);
        case 2:
            return Transfer<2>(load, columns, pass, lines, d, pad);
        case 3:
            return Transfer<3>(load, columns, pass, lines, d, pad);
        case 4:
            return Transfer<4>(load, columns, pass, lines, d, pad);
        default:
            return Transfer<0>(load, columns, pass, lines, d, pad);
    }
}

void RunPass(const Pass& pass, std::vector<LaneQuad>& block, int pad, bool edge,
             const LineFilter& k, FilterLanesFn filter, const AbortTester& abort,
             ProgressUpdateSink* progress, double lo, double hi) {
    const int total = pass.length + 2 * pad;
    double* d = reinterpret_cast<double*>(block.data());
    float* lines[kLanes];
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
            for (int l = 0; l < kLanes; ++l) {
                lines[l] = pass.base + (i0 + std::min(l, ready - 1)) * pass.lineStride;
            }
            MoveLines(true, pass, lines, ready, pad, edge, d);
            filter(reinterpret_cast<v4d*>(block.data()), total, pad, k);
            MoveLines(false, pass, lines, ready, pad, edge, d);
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

// One output row of one channel over `count` columns: out[i] is the 25-tap sum centred on
// column i + 2 of the five padded rows, summed in the fixed order (kernel rows, then columns)
// starting from 0. Eight vectors of four outputs run side by side so that the additions of
// different outputs overlap.
__attribute__((always_inline)) inline void SmallKernelRow(const double* const* rows,
                                                          const double* weights, int count,
                                                          double* out) {
    constexpr int kVectors = 8;
    int i = 0;
    for (; i + 4 * kVectors <= count; i += 4 * kVectors) {
        v4d acc[kVectors];
#pragma GCC unroll 8
        for (int v = 0; v < kVectors; ++v) {
            acc[v] = v4d{0.0, 0.0, 0.0, 0.0};
        }
        for (int dy = 0; dy < 5; ++dy) {
            const double* src = rows[dy] + i;
            for (int dx = 0; dx < 5; ++dx) {
                const double w = weights[dy * 5 + dx];
#pragma GCC unroll 8
                for (int v = 0; v < kVectors; ++v) {
                    acc[v] = acc[v] + w * v4d(*reinterpret_cast<const v4du*>(src + dx + 4 * v));
                }
            }
        }
#pragma GCC unroll 8
        for (int v = 0; v < kVectors; ++v) {
            *reinterpret_cast<v4du*>(out + i + 4 * v) = acc[v];
        }
    }
    for (; i < count; ++i) {
        double acc = 0.0;
        for (int dy = 0; dy < 5; ++dy) {
            for (int dx = 0; dx < 5; ++dx) {
                acc += weights[dy * 5 + dx] * rows[dy][i + dx];
            }
        }
        out[i] = acc;
    }
}

__attribute__((target("avx2"))) void SmallKernelRowAvx2(const double* const* rows,
                                                        const double* weights, int count,
                                                        double* out) {
    SmallKernelRow(rows, weights, count, out);
}

void SmallKernelRowBaseline(const double* const* rows, const double* weights, int count,
                            double* out) {
    SmallKernelRow(rows, weights, count, out);
}

using SmallKernelRowFn = void (*)(const double* const*, const double*, int, double*);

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
    const int channels = image.layout.totalChannels;
    const bool hasAlpha = image.layout.hasAlpha;
    const int alphaIndex = image.layout.AlphaPosition();

    // The padded copy of the whole image (bounds grown by 2), read while the image is written.
    Image<float> padded(image.layout, r.Inflated(2));
    const int paddedWidth = width + 4;
    std::vector<int> columnOf(paddedWidth);  // source column, -1 for a zero
    for (int px = 0; px < paddedWidth; ++px) {
        const int x = r.left + px - 2;
        columnOf[px] = edgeReplication ? MirrorIndex(x, r.left, r.right) - r.left
                                       : (x >= r.left && x < r.right ? x - r.left : -1);
    }
    for (int py = 0; py < height + 4; ++py) {
        const int y = r.top + py - 2;
        const int sy = edgeReplication ? MirrorIndex(y, r.top, r.bottom)
                                       : (y >= r.top && y < r.bottom ? y : r.top - 1);
        float* dst = padded.Row(r.top - 2 + py);
        if (sy < r.top) {
            std::fill(dst, dst + paddedWidth * padded.pixelStride, 0.0f);
            continue;
        }
        const float* src = image.Row(sy);
        for (int px = 0; px < paddedWidth; ++px, dst += padded.pixelStride) {
            const int x = columnOf[px];
            for (int ch = 0; ch < channels; ++ch) {
                dst[ch] = x < 0 ? 0.0f : src[x * image.pixelStride + ch];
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

    // Columns are visited in strips; inside a strip five padded rows per channel, as doubles,
    // live in a ring while the rows of the strip are computed top to bottom.
    static const SmallKernelRowFn rowSum = ChooseSmallKernelRow();
    constexpr int kStrip = 128;
    constexpr int kRingPitch = kStrip + 4;
    std::vector<double> ring(static_cast<size_t>(5) * kRingPitch * channels);
    auto ringRow = [&](int py, int ch) {
        return ring.data() + (static_cast<size_t>(py % 5) * channels + ch) * kRingPitch;
    };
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
        if (ready == 0) {
            return VLResult::kAborted;
        }
        const int rowFloats = (ready + 4) * padded.pixelStride;
        auto load = [&](int py) {
            const float* src = padded.PixelAt(r.left + x0 - 2, r.top - 2 + py);
            // The strip walks down the rows: fetch the rows a little ahead of use.
            if (py + 8 < height + 4) {
                const float* ahead = src + 8 * padded.rowStride;
                for (int b = 0; b < rowFloats; b += 16) {
                    __builtin_prefetch(ahead + b);
                }
            }
            if (py + 4 < height) {
                float* target = image.PixelAt(r.left + x0, r.top + py + 4);
                for (int b = 0; b < ready * image.pixelStride; b += 16) {
                    __builtin_prefetch(target + b, 1);
                }
            }
            for (int ch = 0; ch < channels; ++ch) {
                double* dst = ringRow(py, ch);
                for (int i = 0; i < ready + 4; ++i) {
                    dst[i] = double(src[i * padded.pixelStride + ch]);
                }
            }
        };
        for (int py = 0; py < 4; ++py) {
            load(py);
        }
        for (int y = 0; y < height; ++y) {
            load(y + 4);
            float* out = image.PixelAt(r.left + x0, r.top + y);
            const double* alpha = hasAlpha ? ringRow(y + 2, alphaIndex) + 2 : nullptr;
            for (int ch = 0; ch < channels; ++ch) {
                if (hasAlpha && ch == alphaIndex) {
                    continue;
                }
                const double* rows[5] = {ringRow(y, ch), ringRow(y + 1, ch), ringRow(y + 2, ch),
                                         ringRow(y + 3, ch), ringRow(y + 4, ch)};
                rowSum(rows, weights, ready, sums);
                for (int i = 0; i < ready; ++i) {
                    if (alpha != nullptr && alpha[i] == 0.0) {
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
