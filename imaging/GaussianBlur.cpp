#include "imaging/GaussianBlur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "imaging/BadAllocation.h"
#include "imaging/ParallelChunks.h"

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

// Lines are filtered kLanes at a time, interleaved in one block (sample i of lane k at
// i * kLanes + k) and held in vectors of four doubles: the lanes are independent, so the
// recursion's latency overlaps across them while every lane sees exactly the arithmetic of a
// line filtered on its own. The vector code is built twice, for AVX2 and for the baseline.
using v4d = double __attribute__((vector_size(32)));
// The same vector at any double's address, for loads and stores into plain arrays.
using v4du = double __attribute__((vector_size(32), aligned(8), may_alias));
constexpr int kGroups = 4;
constexpr int kLanes = 4 * kGroups;

// Storage of one v4d; a vector of these is 32-byte aligned.
struct alignas(32) LaneQuad {
    double d[4];
};

struct LineFilter {
    double B, b1, b2, b3, b0, inverse;
};

// Forward pass in place over n = pad .. length - 1 (the pad's values serve as the first three
// previous outputs), then the backward pass in place from length - 4 down to pad. kFromForward:
// the backward recursion starts from the forward values of the last three samples, else from
// rest. kDivide: the recursion divides by b0, else multiplies by 1 / b0.
template <bool kFromForward, bool kDivide>
__attribute__((always_inline)) inline void FilterLanes(v4d* buf, int length, int pad,
                                                       const LineFilter& k) {
    const double B = k.B, b1 = k.b1, b2 = k.b2, b3 = k.b3, b0 = k.b0, inv = k.inverse;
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
            const v4d sum = b1 * h1[g] + b2 * h2[g] + b3 * h3[g];
            const v4d w = B * row[g] + (kDivide ? sum / b0 : sum * inv);
            row[g] = w;
            h3[g] = h2[g];
            h2[g] = h1[g];
            h1[g] = w;
        }
    }
#pragma GCC unroll 4
    for (int g = 0; g < kGroups; ++g) {
        if constexpr (kFromForward) {
            h1[g] = buf[(length - 3) * kGroups + g];
            h2[g] = buf[(length - 2) * kGroups + g];
            h3[g] = buf[(length - 1) * kGroups + g];
        } else {
            h1[g] = h2[g] = h3[g] = v4d{0.0, 0.0, 0.0, 0.0};
        }
    }
    for (int n = length - 4; n >= pad; --n) {
        v4d* row = buf + n * kGroups;
#pragma GCC unroll 4
        for (int g = 0; g < kGroups; ++g) {
            const v4d sum = b1 * h1[g] + b2 * h2[g] + b3 * h3[g];
            const v4d o = B * row[g] + (kDivide ? sum / b0 : sum * inv);
            row[g] = o;
            h3[g] = h2[g];
            h2[g] = h1[g];
            h1[g] = o;
        }
    }
}

using FilterLanesFn = void (*)(v4d*, int, int, const LineFilter&);

template <bool kFromForward, bool kDivide>
__attribute__((target("avx2"))) void FilterLanesAvx2(v4d* buf, int length, int pad,
                                                     const LineFilter& k) {
    FilterLanes<kFromForward, kDivide>(buf, length, pad, k);
}

template <bool kFromForward, bool kDivide>
void FilterLanesBaseline(v4d* buf, int length, int pad, const LineFilter& k) {
    FilterLanes<kFromForward, kDivide>(buf, length, pad, k);
}

std::atomic<bool> baselineOnly{false};

bool HasAvx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2 && !baselineOnly.load(std::memory_order_relaxed);
}

template <bool kFromForward, bool kDivide>
FilterLanesFn ChooseFilter() {
    return HasAvx2() ? &FilterLanesAvx2<kFromForward, kDivide>
                     : &FilterLanesBaseline<kFromForward, kDivide>;
}

FilterLanesFn ChooseFilter(const RecursiveBlurVariant& variant) {
    if (variant.backwardFromForwardValues) {
        return variant.divideByB0 ? ChooseFilter<true, true>() : ChooseFilter<true, false>();
    }
    return variant.divideByB0 ? ChooseFilter<false, true>() : ChooseFilter<false, false>();
}

// One direction of one channel: `count` lines of `length` samples; sample n of line i sits at
// base + i * lineStride + n * sampleStride.
template <typename T>
struct Pass {
    T* base;
    std::ptrdiff_t lineStride;
    std::ptrdiff_t sampleStride;
    int count;
    int length;
};

// Moving the samples of a full block between the image and the block. Row pass (lines are
// rows): each group of four lanes streams along four rows. Column pass (lines are neighbouring
// columns): each block row is one image row's kLanes neighbouring samples, read in one sweep
// with the rows a few ahead fetched early. kStep is the pixel stride when known at compile time
// (0: at run time).
template <typename T, int kStep>
__attribute__((always_inline)) inline void LoadRows(const Pass<T>& pass, T* const* lines, double* d,
                                                    int pad) {
    const std::ptrdiff_t step = kStep != 0 ? kStep : pass.sampleStride;
    for (int q = 0; q < kLanes; q += 4) {
        const T* l0 = lines[q];
        const T* l1 = lines[q + 1];
        const T* l2 = lines[q + 2];
        const T* l3 = lines[q + 3];
        double* row = d + pad * kLanes + q;
        for (int n = 0; n < pass.length; ++n, row += kLanes) {
            const std::ptrdiff_t o = n * step;
            row[0] = double(l0[o]);
            row[1] = double(l1[o]);
            row[2] = double(l2[o]);
            row[3] = double(l3[o]);
        }
    }
}

template <typename T, int kStep>
__attribute__((always_inline)) inline void StoreRows(const Pass<T>& pass, T* const* lines,
                                                     const double* d, int pad) {
    const std::ptrdiff_t step = kStep != 0 ? kStep : pass.sampleStride;
    for (int q = 0; q < kLanes; q += 4) {
        T* l0 = lines[q];
        T* l1 = lines[q + 1];
        T* l2 = lines[q + 2];
        T* l3 = lines[q + 3];
        const double* row = d + pad * kLanes + q;
        for (int n = 0; n < pass.length; ++n, row += kLanes) {
            const std::ptrdiff_t o = n * step;
            l0[o] = FromRecursive<T>(row[0]);
            l1[o] = FromRecursive<T>(row[1]);
            l2[o] = FromRecursive<T>(row[2]);
            l3[o] = FromRecursive<T>(row[3]);
        }
    }
}

template <typename T, int kStep>
__attribute__((always_inline)) inline void LoadColumns(const Pass<T>& pass, const T* first,
                                                       double* d, int pad) {
    const std::ptrdiff_t step = kStep != 0 ? kStep : pass.lineStride;
    const std::ptrdiff_t ahead = 8 * pass.sampleStride;
    const int span = kLanes * static_cast<int>(step) * static_cast<int>(sizeof(T));
    const T* src = first;
    double* row = d + pad * kLanes;
    for (int n = 0; n < pass.length; ++n, src += pass.sampleStride, row += kLanes) {
        for (int b = 0; b < span; b += 64) {
            __builtin_prefetch(reinterpret_cast<const char*>(src + ahead) + b);
        }
        for (int l = 0; l < kLanes; ++l) {
            row[l] = double(src[l * step]);
        }
    }
}

template <typename T, int kStep>
__attribute__((always_inline)) inline void StoreColumns(const Pass<T>& pass, T* first,
                                                        const double* d, int pad) {
    const std::ptrdiff_t step = kStep != 0 ? kStep : pass.lineStride;
    const std::ptrdiff_t ahead = 8 * pass.sampleStride;
    const int span = kLanes * static_cast<int>(step) * static_cast<int>(sizeof(T));
    T* dst = first;
    const double* row = d + pad * kLanes;
    for (int n = 0; n < pass.length; ++n, dst += pass.sampleStride, row += kLanes) {
        for (int b = 0; b < span; b += 64) {
            __builtin_prefetch(reinterpret_cast<char*>(dst + ahead) + b, 1);
        }
        for (int l = 0; l < kLanes; ++l) {
            dst[l * step] = FromRecursive<T>(row[l]);
        }
    }
}

template <typename T, int kStep>
void Transfer(bool load, bool columns, const Pass<T>& pass, T* const* lines, double* d, int pad) {
    if (columns) {
        if (load) {
            LoadColumns<T, kStep>(pass, lines[0], d, pad);
        } else {
            StoreColumns<T, kStep>(pass, lines[0], d, pad);
        }
    } else if (load) {
        LoadRows<T, kStep>(pass, lines, d, pad);
    } else {
        StoreRows<T, kStep>(pass, lines, d, pad);
    }
}

// Fills the block's pads and middle from the lines, or writes the middle of the first `ready`
// lanes back. Lanes past `ready` repeat the last ready line when loading.
template <typename T>
void MoveLines(bool load, const Pass<T>& pass, T* const* lines, int ready, int pad, bool edge,
               double* d) {
    const int len = pass.length;
    if (load) {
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
        for (int l = 0; l < (load ? kLanes : ready); ++l) {
            double* row = d + pad * kLanes + l;
            for (int n = 0; n < len; ++n, row += kLanes) {
                T& sample = lines[l][n * pass.sampleStride];
                if (load) {
                    *row = double(sample);
                } else {
                    sample = FromRecursive<T>(*row);
                }
            }
        }
        return;
    }
    const bool columns = pass.lineStride < pass.sampleStride;
    switch (columns ? pass.lineStride : pass.sampleStride) {
        case 1:
            return Transfer<T, 1>(load, columns, pass, lines, d, pad);
        case 3:
            return Transfer<T, 3>(load, columns, pass, lines, d, pad);
        case 4:
            return Transfer<T, 4>(load, columns, pass, lines, d, pad);
        default:
            return Transfer<T, 0>(load, columns, pass, lines, d, pad);
    }
}

// Line groups handed to a thread at a time.
constexpr int kGroupsPerPiece = 4;

// The interleaved blocks of one blur call: one per worker (ParallelChunks), each allocated by
// its own worker on first use and reused for every pass and channel after that.
class LaneBlocks {
public:
    LaneBlocks(size_t samples, int workers)
        : samples_(samples), blocks_(static_cast<size_t>(std::max(1, workers))) {
        blocks_[0].resize(samples_);
    }

    double* For(int worker) {
        std::vector<LaneQuad>& block = blocks_.at(static_cast<size_t>(worker));
        if (block.empty()) {
            block.resize(samples_);
        }
        return reinterpret_cast<double*>(block.data());
    }

    int Workers() const { return static_cast<int>(blocks_.size()); }

private:
    size_t samples_;
    std::vector<std::vector<LaneQuad>> blocks_;
};

// Runs one pass: before every line its progress value goes to `progress` (lines the calling
// thread filters) and the tester is asked; a stop throws after the lines before it in its group
// are filtered. Large passes share their line groups with idle pool threads; every line sees
// the same arithmetic whichever thread filters it.
template <typename T, typename Progress>
void RunPass(const Pass<T>& pass, LaneBlocks& blocks, int pad, bool edge, const LineFilter& k,
             FilterLanesFn filter, const AbortTester* tester, Progress progress) {
    const int total = pass.length + 2 * pad;
    const int groups = (pass.count + kLanes - 1) / kLanes;
    const auto run = [&](int firstGroup, int lastGroup, int worker) {
        double* d = blocks.For(worker);
        T* lines[kLanes];
        for (int g = firstGroup; g < lastGroup; ++g) {
            const int i0 = g * kLanes;
            const int lanes = std::min(kLanes, pass.count - i0);
            int ready = lanes;
            for (int l = 0; l < lanes; ++l) {
                if (worker == 0) {
                    progress(i0 + l);
                }
                if (Stopped(tester)) {
                    ready = l;
                    break;
                }
            }
            if (ready > 0) {
                for (int l = 0; l < kLanes; ++l) {
                    lines[l] = pass.base + (i0 + std::min(l, ready - 1)) * pass.lineStride;
                }
                MoveLines(true, pass, lines, ready, pad, edge, d);
                filter(reinterpret_cast<v4d*>(d), total, pad, k);
                MoveLines(false, pass, lines, ready, pad, edge, d);
            }
            if (ready < lanes) {
                throw RenderAbortException();
            }
        }
    };
    if (int64_t{pass.count} * pass.length < kParallelJobSamples) {
        run(0, groups, 0);
        return;
    }
    ParallelChunks(groups, kGroupsPerPiece, blocks.Workers(), run);
}

template <typename T>
void RecursiveBlur(Image<T>& image, double sigma, const AbortTester* tester, bool edge,
                   ProgressUpdateSink* sink, double from, double to,
                   const RecursiveBlurVariant& variant) {
    const PixelRect bounds = image.Bounds();
    const int32_t width = bounds.Width();
    const int32_t height = bounds.Height();
    if (width < 4 || height < 4) {
        return;
    }
    const YoungVanVlietCoefficients c(sigma);
    const int32_t p = GaussianBorderWidth(sigma, edge);
    const LineFilter k{c.B, c.b1, c.b2, c.b3, c.b0, 1.0 / c.b0};
    const FilterLanesFn filter = ChooseFilter(variant);
    // Allocated once per call and per worker, for both directions and every channel.
    const int pieces =
        ((std::max(width, height) + kLanes - 1) / kLanes + kGroupsPerPiece - 1) / kGroupsPerPiece;
    LaneBlocks block((static_cast<size_t>(std::max(width, height)) + 2 * size_t(p)) * kGroups,
                     ParallelWorkerLimit(pieces));

    const int32_t channels = image.layout.totalChannels;
    T* origin = image.PixelAt(bounds.left, bounds.top);
    for (int32_t ch = 0; ch < channels; ++ch) {
        const double f0 = from + (to - from) * ch / channels;
        const double f1 = from + (to - from) * (ch + 1) / channels;
        const double mid = (f0 + f1) / 2;
        // Rows, top to bottom.
        RunPass(Pass<T>{origin + ch, image.rowStride, image.pixelStride, height, width}, block, p,
                edge, k, filter, tester, [&](int32_t row) {
                    if (sink != nullptr) {
                        sink->Update(f0 + (static_cast<double>(row) / height) * (mid - f0));
                    }
                });
        // Columns, left to right, over what the rows left.
        RunPass(Pass<T>{origin + ch, image.pixelStride, image.rowStride, width, height}, block, p,
                edge, k, filter, tester, [&](int32_t column) {
                    if (sink != nullptr) {
                        sink->Update(mid + (static_cast<double>(column) / width) * (f1 - mid));
                    }
                });
    }
}

// One output row of one channel of the small kernel over `count` columns: out[i] is the 25-tap
// sum centred on column i + 2 of the five padded rows, summed in the fixed order (kernel rows,
// then columns) starting from 0. Eight vectors of four outputs run side by side so that the
// additions of different outputs overlap.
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

}  // namespace

void GaussianBlurUseBaselineCode(bool baseline) {
    baselineOnly.store(baseline, std::memory_order_relaxed);
}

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
    result = VLResult::kSuccess;
    const PixelRect bounds = image.Bounds();
    if (bounds.IsEmpty()) {
        return;
    }
    const int32_t width = bounds.Width();
    const int32_t height = bounds.Height();
    const int32_t channels = image.layout.totalChannels;

    // The extended copy of the whole image, read while the image itself is written.
    const PixelRect extended = bounds.Inflated(r);
    std::unique_ptr<Image<T>> copy;
    try {
        copy = std::make_unique<Image<T>>(image.layout, extended);
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
    const int32_t extendedWidth = width + 2 * r;
    std::vector<int32_t> columnOf(extendedWidth);  // source column, -1 for a zero
    for (int32_t i = 0; i < extendedWidth; ++i) {
        const int32_t x = extended.left + i;
        const bool inside = x >= bounds.left && x < bounds.right;
        columnOf[i] = inside ? x : (edge ? MirrorInto(x, bounds.left, bounds.right) : -1);
    }
    for (int32_t y = extended.top; y < extended.bottom; ++y) {
        T* d = copy->Row(y);
        const bool insideRow = y >= bounds.top && y < bounds.bottom;
        if (!insideRow && !edge) {
            std::fill_n(d, static_cast<size_t>(extendedWidth) * copy->pixelStride, T{0});
            continue;
        }
        const int32_t sy = insideRow ? y : MirrorInto(y, bounds.top, bounds.bottom);
        for (int32_t i = 0; i < extendedWidth; ++i, d += copy->pixelStride) {
            if (columnOf[i] < 0) {
                std::fill_n(d, channels, T{0});
            } else {
                std::copy_n(image.PixelAt(columnOf[i], sy), channels, d);
            }
        }
    }

    // Columns are visited in strips, each strip's rows top to bottom, with five extended rows per
    // channel held as doubles in a ring. The tester is asked at the top of every column and
    // progress reported for it in column order, as a column-by-column walk would.
    const SmallKernelRowFn rowSum = HasAvx2() ? &SmallKernelRowAvx2 : &SmallKernelRowBaseline;
    const bool hasAlpha = image.layout.hasAlpha;
    const int32_t alpha = image.layout.AlphaPosition();
    constexpr int kStrip = 128;
    constexpr int kRingPitch = kStrip + 2 * r;
    std::vector<double> ring(static_cast<size_t>(5) * kRingPitch * channels);
    auto ringRow = [&](int32_t row, int32_t ch) {
        return ring.data() + (static_cast<size_t>(row % 5) * channels + ch) * kRingPitch;
    };
    double sums[kStrip];
    const double total = static_cast<double>(width) * height;
    double visited = 0.0;
    for (int32_t x0 = 0; x0 < width; x0 += kStrip) {
        const int32_t columns = std::min(kStrip, width - x0);
        int32_t ready = columns;
        for (int32_t i = 0; i < columns; ++i) {
            if (Stopped(tester)) {
                ready = i;
                break;
            }
            visited += height;
            if (sink != nullptr) {
                sink->Update(progressFrom + (progressTo - progressFrom) * (visited / total));
            }
        }
        if (ready == 0) {
            result = VLResult::kAborted;
            return;
        }
        const int32_t rowSamples = (ready + 2 * r) * copy->pixelStride;
        auto load = [&](int32_t row) {  // row of the extended copy, 0 = its top
            const T* src = copy->PixelAt(bounds.left + x0 - r, extended.top + row);
            if (row + 8 < height + 2 * r) {
                const char* ahead = reinterpret_cast<const char*>(src + 8 * copy->rowStride);
                for (int32_t b = 0; b < rowSamples * int32_t(sizeof(T)); b += 64) {
                    __builtin_prefetch(ahead + b);
                }
            }
            for (int32_t ch = 0; ch < channels; ++ch) {
                double* dst = ringRow(row, ch);
                for (int32_t i = 0; i < ready + 2 * r; ++i) {
                    dst[i] = static_cast<double>(src[i * copy->pixelStride + ch]);
                }
            }
        };
        for (int32_t row = 0; row < 2 * r; ++row) {
            load(row);
        }
        for (int32_t y = 0; y < height; ++y) {
            load(y + 2 * r);
            T* out = image.PixelAt(bounds.left + x0, bounds.top + y);
            const double* centreAlpha = hasAlpha ? ringRow(y + r, alpha) + r : nullptr;
            for (int32_t ch = 0; ch < channels; ++ch) {
                if (hasAlpha && ch == alpha) {
                    continue;
                }
                const double* rows[5] = {ringRow(y, ch), ringRow(y + 1, ch), ringRow(y + 2, ch),
                                         ringRow(y + 3, ch), ringRow(y + 4, ch)};
                rowSum(rows, params.weights, ready, sums);
                for (int32_t i = 0; i < ready; ++i) {
                    if (centreAlpha != nullptr && centreAlpha[i] == 0.0) {
                        continue;
                    }
                    // Truncated: the weights sum to 1, so an 8-bit sum stays within 0..255.
                    out[i * image.pixelStride + ch] = static_cast<T>(sums[i]);
                }
            }
        }
        if (ready < columns) {
            result = VLResult::kAborted;
            return;
        }
    }
}

template <typename T>
void GaussianBlur(VLResult& result, Image<T>& image, double sigma, const AbortTester* tester,
                  bool edge, ProgressUpdateSink* sink, double progressFrom, double progressTo,
                  const RecursiveBlurVariant& variant) {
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
    RecursiveBlur(image, sigma, tester, edge, sink, progressFrom, progressTo, variant);
}

template void GaussianBlur<unsigned char>(VLResult&, Image<unsigned char>&, double,
                                          const AbortTester*, bool, ProgressUpdateSink*, double,
                                          double, const RecursiveBlurVariant&);
template void GaussianBlur<float>(VLResult&, Image<float>&, double, const AbortTester*, bool,
                                  ProgressUpdateSink*, double, double, const RecursiveBlurVariant&);
template void GaussianBlurSmallKernel<unsigned char>(const GaussianSmallKernelParams&, VLResult&,
                                                     Image<unsigned char>&, const AbortTester*,
                                                     bool, ProgressUpdateSink*, double, double);
template void GaussianBlurSmallKernel<float>(const GaussianSmallKernelParams&, VLResult&,
                                             Image<float>&, const AbortTester*, bool,
                                             ProgressUpdateSink*, double, double);
