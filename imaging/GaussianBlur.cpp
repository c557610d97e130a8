#include "imaging/GaussianBlur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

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

// The recursion with the divisions by b0 folded into the feedback coefficients and its sum
// ordered so that only the last product and add wait for the previous step.
struct Recursion {
    double B;
    double c1;
    double c2;
    double c3;

    explicit Recursion(const YoungVanVlietCoefficients& c)
        : B(c.B), c1(c.b1 / c.b0), c2(c.b2 / c.b0), c3(c.b3 / c.b0) {}
};

// One pass (rows or columns) of one channel: `lines` lines of n samples, line j starting at
// first + j * lineStep with its samples sampleStep apart. Before line j, progress goes to the
// sink as progressStart + (j / lines) * progressSpan and the tester is asked.
template <typename T>
struct LinePass {
    T* first;
    std::ptrdiff_t lineStep;
    std::ptrdiff_t sampleStep;
    int32_t lines;
    int32_t n;
    ProgressUpdateSink* sink;
    double progressStart;
    double progressSpan;
};

// Vectors of doubles: two lanes in an SSE2 register, four in an AVX register. Both run the same
// operations in the same order on every lane (no fused multiply-add), so they give identical
// results.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using Quad = double __attribute__((vector_size(4 * sizeof(double))));

template <typename V>
constexpr int32_t kWidth = static_cast<int32_t>(sizeof(V) / sizeof(double));

// Lines are filtered a block at a time, a few vectors of lanes wide. The lanes are independent,
// so the recursion's latency overlaps across them while every lane sees exactly the arithmetic of
// a line filtered on its own. At every step a block reads (and writes) its lanes' samples at one
// position along the lines: for columns that is a piece of one row, for rows as many streams
// running side by side, so both directions walk the image in memory order and the line buffer
// holds the block transposed. Blocks of columns are twice as wide as blocks of rows, so that a
// block's piece of a row fills whole cache lines.
constexpr int32_t kRowVectors = 2;
constexpr int32_t kColumnVectors = 4;

// Where the lanes of a block find their samples, relative to a position along the lines: lane k
// on line k of the block, or, in a block short of lines, the spare lanes on its last line again.
// Spare lanes compute and store exactly that line's values once more, so no lane needs a test.
template <typename T>
struct EveryLine {
    std::ptrdiff_t step;
    T* At(T* at, int32_t k) const { return at + k * step; }
    const T* At(const T* at, int32_t k) const { return at + k * step; }
};

template <typename T>
struct LastLineRepeated {
    const std::ptrdiff_t* offset;
    T* At(T* at, int32_t k) const { return at + offset[k]; }
    const T* At(const T* at, int32_t k) const { return at + offset[k]; }
};

// The samples of lanes first .. first + width - 1 into a vector of doubles, and back. Four 8-bit
// lanes are assembled as ints and widened together, four float results narrowed together (what
// the compiler turns into the fewest instructions).
using Float4 = float __attribute__((vector_size(4 * sizeof(float))));
using Int4 = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));

template <typename V, typename T, typename Lanes>
inline __attribute__((always_inline)) void Gather(V& out, const T* at, const Lanes& lanes,
                                                  int32_t first) {
    const auto sample = [&](int32_t k) { return *lanes.At(at, first + k); };
    if constexpr (kWidth<V> == 2) {
        out = V{static_cast<double>(sample(0)), static_cast<double>(sample(1))};
    } else if constexpr (std::is_same_v<T, float>) {
        out = V{static_cast<double>(sample(0)), static_cast<double>(sample(1)),
                static_cast<double>(sample(2)), static_cast<double>(sample(3))};
    } else {
        out = __builtin_convertvector((Int4{sample(0), sample(1), sample(2), sample(3)}), V);
    }
}

template <typename V, typename T, typename Lanes>
inline __attribute__((always_inline)) void Scatter(T* at, const Lanes& lanes, int32_t first,
                                                   const V& y) {
    if constexpr (kWidth<V> == 2) {
        *lanes.At(at, first) = FromRecursive<T>(y[0]);
        *lanes.At(at, first + 1) = FromRecursive<T>(y[1]);
    } else if constexpr (std::is_same_v<T, float>) {
        const Float4 f = __builtin_convertvector(y, Float4);
        *lanes.At(at, first) = f[0];
        *lanes.At(at, first + 1) = f[1];
        *lanes.At(at, first + 2) = f[2];
        *lanes.At(at, first + 3) = f[3];
    } else {
        // Rounded half up and clamped to 0..255 as FromRecursive does, four at a time.
        V r = y + 0.5;
        r = r > 0.0 ? r : V{};
        r = r < 255.0 ? r : V{} + 255.0;
        const Int4 i = __builtin_convertvector(r, Int4);
        *lanes.At(at, first) = static_cast<T>(i[0]);
        *lanes.At(at, first + 1) = static_cast<T>(i[1]);
        *lanes.At(at, first + 2) = static_cast<T>(i[2]);
        *lanes.At(at, first + 3) = static_cast<T>(i[3]);
    }
}

// Filters one block of lines starting at `base` in place. Each line is extended by p samples on
// both sides (its edge samples with the edge flag, zeros without). The forward pass starts from
// the left border's values, so that border needs no room; the backward pass starts from rest at
// the far end of the right border, runs in place over the forward values and writes the line's
// samples as it reaches them. `buffer` holds (n + p + 3) * kVectors vectors.
template <typename T, typename V, int32_t kVectors, typename Lanes>
inline __attribute__((always_inline)) void FilterBlock(const Recursion& r, int32_t p, bool edge,
                                                       T* base, const Lanes& lanes,
                                                       std::ptrdiff_t sampleStep, int32_t n,
                                                       V* buffer) {
    const V B = V{} + r.B;
    const V c1 = V{} + r.c1;
    const V c2 = V{} + r.c2;
    const V c3 = V{} + r.c3;
    constexpr int32_t W = kWidth<V>;
    const int32_t extent = n + p;  // the line and its right border
    // Step i of the lanes of vector v is w[i * kVectors + v], i from -3.
    V* const w = buffer + 3 * kVectors;
    T* const last = base + (n - 1) * sampleStep;

    // Forward over the line and its right border (its last three values are never read); the
    // left border's values serve as the first three previous outputs.
    V y1[kVectors];
    V z[kVectors];
    for (int32_t v = 0; v < kVectors; ++v) {
        y1[v] = V{};
        z[v] = V{};
        if (edge) {
            Gather(y1[v], base, lanes, v * W);
            Gather(z[v], last, lanes, v * W);
        }
        w[v - 3 * kVectors] = w[v - 2 * kVectors] = w[v - kVectors] = y1[v];
    }
    const T* in = base;
    for (int32_t i = 0; i < n; ++i, in += sampleStep) {
        V* const wi = w + i * kVectors;
#pragma GCC unroll 4
        for (int32_t v = 0; v < kVectors; ++v) {
            V x;
            Gather(x, in, lanes, v * W);
            const V y =
                (B * x + c3 * wi[v - 3 * kVectors] + c2 * wi[v - 2 * kVectors]) + c1 * y1[v];
            wi[v] = y1[v] = y;
        }
    }
    for (int32_t i = n; i < extent - 3; ++i) {
        V* const wi = w + i * kVectors;
#pragma GCC unroll 4
        for (int32_t v = 0; v < kVectors; ++v) {
            const V y =
                (B * z[v] + c3 * wi[v - 3 * kVectors] + c2 * wi[v - 2 * kVectors]) + c1 * y1[v];
            wi[v] = y1[v] = y;
        }
    }

    // Backward from rest: every line starts from zero, whatever an earlier line left.
    for (int32_t v = 0; v < kVectors; ++v) {
        y1[v] = V{};
        w[(extent - 3) * kVectors + v] = w[(extent - 2) * kVectors + v] =
            w[(extent - 1) * kVectors + v] = y1[v];
    }
    for (int32_t i = extent - 4; i >= n; --i) {
        V* const wi = w + i * kVectors;
#pragma GCC unroll 4
        for (int32_t v = 0; v < kVectors; ++v) {
            const V y =
                (B * wi[v] + c3 * wi[v + 3 * kVectors] + c2 * wi[v + 2 * kVectors]) + c1 * y1[v];
            wi[v] = y1[v] = y;
        }
    }
    T* out = last;
    for (int32_t i = n - 1; i >= 0; --i, out -= sampleStep) {
        V* const wi = w + i * kVectors;
#pragma GCC unroll 4
        for (int32_t v = 0; v < kVectors; ++v) {
            const V y =
                (B * wi[v] + c3 * wi[v + 3 * kVectors] + c2 * wi[v + 2 * kVectors]) + c1 * y1[v];
            wi[v] = y1[v] = y;
            Scatter(out, lanes, v * W, y);
        }
    }
}

// Filters a pass in place, block by block. A stop asked for before a line ends the pass there,
// throwing once the lines before it are filtered.
template <typename T, typename V, int32_t kVectors>
inline __attribute__((always_inline)) void FilterPassWith(const Recursion& r, int32_t p, bool edge,
                                                          const LinePass<T>& pass, double* buffer,
                                                          const AbortTester* tester) {
    constexpr int32_t kLanes = kVectors * kWidth<V>;
    V* const vectors = reinterpret_cast<V*>(buffer);
    for (int32_t j0 = 0; j0 < pass.lines; j0 += kLanes) {
        int32_t count = std::min(kLanes, pass.lines - j0);
        bool stop = false;
        for (int32_t k = 0; k < count; ++k) {
            if (pass.sink != nullptr) {
                pass.sink->Update(pass.progressStart +
                                  (static_cast<double>(j0 + k) / pass.lines) * pass.progressSpan);
            }
            if (Stopped(tester)) {
                count = k;
                stop = true;
                break;
            }
        }
        T* const base = pass.first + j0 * pass.lineStep;
        if (count == kLanes) {
            FilterBlock<T, V, kVectors>(r, p, edge, base, EveryLine<T>{pass.lineStep},
                                        pass.sampleStep, pass.n, vectors);
        } else if (count > 0) {
            std::ptrdiff_t offset[kLanes];
            for (int32_t k = 0; k < kLanes; ++k) {
                offset[k] = std::min(k, count - 1) * pass.lineStep;
            }
            FilterBlock<T, V, kVectors>(r, p, edge, base, LastLineRepeated<T>{offset},
                                        pass.sampleStep, pass.n, vectors);
        }
        if (stop) {
            throw RenderAbortException();
        }
    }
}

// A pass whose lines lie closer together in memory than their samples (columns) takes the wider
// blocks.
template <typename T>
void FilterPassBaseline(const Recursion& r, int32_t p, bool edge, const LinePass<T>& pass,
                        double* buffer, const AbortTester* tester) {
    if (pass.lineStep < pass.sampleStep) {
        FilterPassWith<T, Pair, kColumnVectors>(r, p, edge, pass, buffer, tester);
    } else {
        FilterPassWith<T, Pair, kRowVectors>(r, p, edge, pass, buffer, tester);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define EMULSOR_BLUR_AVX 1
template <typename T>
__attribute__((target("avx2"))) void FilterPassAvx(const Recursion& r, int32_t p, bool edge,
                                                   const LinePass<T>& pass, double* buffer,
                                                   const AbortTester* tester) {
    if (pass.lineStep < pass.sampleStep) {
        FilterPassWith<T, Quad, kColumnVectors>(r, p, edge, pass, buffer, tester);
    } else {
        FilterPassWith<T, Quad, kRowVectors>(r, p, edge, pass, buffer, tester);
    }
}

bool ProcessorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

std::atomic<bool> baselinePinned{false};

// The widest vectors the processor offers, unless a test pinned the baseline.
bool UseWideVectors() {
#ifdef EMULSOR_BLUR_AVX
    return !baselinePinned.load(std::memory_order_relaxed) && ProcessorHasAvx2();
#else
    return false;
#endif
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
    const Recursion r{YoungVanVlietCoefficients(sigma)};
    const int32_t p = GaussianBorderWidth(sigma, edge);
    const bool wide = UseWideVectors();
    const auto filterPass = [&](const LinePass<T>& pass, double* buffer) {
#ifdef EMULSOR_BLUR_AVX
        if (wide) {
            FilterPassAvx(r, p, edge, pass, buffer, tester);
            return;
        }
#endif
        FilterPassBaseline(r, p, edge, pass, buffer, tester);
    };
    // Allocated once per call and shared by every line, both directions and every channel; it
    // holds one block of lines over a line, its right border and three starting values.
    const size_t lanes = static_cast<size_t>(std::max(kRowVectors, kColumnVectors) * kWidth<Quad>);
    const size_t length =
        (static_cast<size_t>(std::max(width, height)) + static_cast<size_t>(p) + 3) * lanes;
    const std::unique_ptr<Quad[]> storage(new Quad[length / kWidth<Quad>]);
    double* const buffer = reinterpret_cast<double*>(storage.get());

    const int32_t channels = image.layout.totalChannels;
    const std::ptrdiff_t pixelStride = image.pixelStride;
    const std::ptrdiff_t rowStride = image.rowStride;
    T* const origin = image.PixelAt(bounds.left, bounds.top);
    for (int32_t ch = 0; ch < channels; ++ch) {
        const double f0 = from + (to - from) * ch / channels;
        const double f1 = from + (to - from) * (ch + 1) / channels;
        const double mid = (f0 + f1) / 2;
        // Rows, top to bottom; then columns, left to right, over what the rows left.
        filterPass(
            LinePass<T>{origin + ch, rowStride, pixelStride, height, width, sink, f0, mid - f0},
            buffer);
        filterPass(
            LinePass<T>{origin + ch, pixelStride, rowStride, width, height, sink, mid, f1 - mid},
            buffer);
    }
}

// The small kernel works through the image a block of columns at a time, and through each
// block row by row: the five rows around an output row are held as doubles, one plane per
// channel, so that neighbouring output pixels are summed side by side in vectors. Every lane adds
// the same 25 products in the same order as a pixel summed on its own, so the results do not
// depend on the vector width.
//
// The held rows are the image's original values, as the padded copy of the image would hold
// them, without making that copy: a row is taken in before any output row that changes it, the
// two columns left of a block (which the block before changed) come from what that block took
// in, and the borders are mirrored from held values or are zeros.
constexpr int32_t kSmallBlockColumns = 128;
constexpr int32_t kSmallRows = GaussianSmallKernelParams::kSize;
constexpr int32_t kSmallRadius = GaussianSmallKernelParams::kRadius;
constexpr int32_t kSmallSums = 4;

template <typename T>
struct SmallKernelPass {
    const GaussianSmallKernelParams* params;
    Image<T>* image;
    bool edge;
    int32_t alpha;       // the alpha sample, or -1 without alpha
    double* rows;        // kSmallRows slots of (channels * rowLength) doubles
    int32_t rowLength;   // at least the widest block + 2 * kSmallRadius + one group of sums
    double* left;        // per row, the original two columns left of the block
    double* blockRight;  // per row, the original last two columns of the block
};

// Columns [x0, x1) of the image, every row.
template <typename T, typename V>
inline __attribute__((always_inline)) void SmallKernelBlock(const SmallKernelPass<T>& pass,
                                                            int32_t x0, int32_t x1) {
    constexpr int32_t W = kWidth<V>;
    constexpr int32_t r = kSmallRadius;
    Image<T>& image = *pass.image;
    const PixelRect bounds = image.Bounds();
    const int32_t channels = image.layout.totalChannels;
    const int32_t columns = x1 - x0;
    const std::ptrdiff_t plane = pass.rowLength;
    const std::ptrdiff_t slot = channels * plane;
    V weights[kSmallRows * kSmallRows];
    for (int32_t j = 0; j < kSmallRows * kSmallRows; ++j) {
        weights[j] = V{} + pass.params->weights[j];
    }
    // Row y (top - r <= y < bottom + r) is held in slot (y - top + r) mod 5, columns x0 - r ..
    // x1 + r - 1 at plane positions 0 .. x1 - x0 + 2r - 1.
    const auto slotOf = [&](int32_t y) {
        return pass.rows + ((y - bounds.top + r) % kSmallRows) * slot;
    };
    // The original sample of an image pixel of row y at column x >= x0 - r: left of the block
    // from what the block before took in, else from the image, which the block has not yet
    // changed in that row.
    const auto original = [&](int32_t x, int32_t y, int32_t ch) {
        if (x < x0) {
            return pass.left[((y - bounds.top) * r + (x - (x0 - r))) * channels + ch];
        }
        return static_cast<double>(image.PixelAt(x, y)[ch]);
    };
    const auto sampleAt = [&](int32_t x, int32_t y, int32_t ch) {
        if (x >= bounds.left && x < bounds.right) {
            return original(x, y, ch);
        }
        return pass.edge ? original(MirrorInto(x, bounds.left, bounds.right), y, ch) : 0.0;
    };
    const auto load = [&](int32_t y) {
        double* to = slotOf(y);
        if (y < bounds.top || y >= bounds.bottom) {
            if (pass.edge) {
                // The mirrored row is held already (it lies within two rows of the output row).
                std::memcpy(to, slotOf(MirrorInto(y, bounds.top, bounds.bottom)),
                            sizeof(double) * static_cast<size_t>(slot));
            } else {
                std::fill_n(to, slot, 0.0);
            }
            return;
        }
        // The inside of the block and what lies right of it, straight from the image.
        const int32_t first = x0 - r;
        const int32_t straightEnd = std::min(x1 + r, bounds.right);
        const T* const from = image.PixelAt(x0, y);
        const std::ptrdiff_t pixelStride = image.pixelStride;
        const int32_t count = straightEnd - x0;
        for (int32_t ch = 0; ch < channels; ++ch) {
            double* const plane0 = to + ch * plane + r;
            const T* const samples = from + ch;
            for (int32_t i = 0; i < count; ++i) {
                plane0[i] = static_cast<double>(samples[i * pixelStride]);
            }
        }
        for (int32_t x = first; x < x0; ++x) {
            for (int32_t ch = 0; ch < channels; ++ch) {
                to[ch * plane + (x - first)] = sampleAt(x, y, ch);
            }
        }
        for (int32_t x = straightEnd; x < x1 + r; ++x) {
            for (int32_t ch = 0; ch < channels; ++ch) {
                to[ch * plane + (x - first)] = sampleAt(x, y, ch);
            }
        }
        // The block's last two columns, for the block to its right.
        double* keep = pass.blockRight + static_cast<std::ptrdiff_t>(y - bounds.top) * r * channels;
        for (int32_t k = 0; k < r; ++k) {
            for (int32_t ch = 0; ch < channels; ++ch) {
                keep[k * channels + ch] = sampleAt(x1 - r + k, y, ch);
            }
        }
    };
    // Inside rows first, so that the border rows above can be mirrored from them.
    for (int32_t y = bounds.top; y < bounds.top + r; ++y) {
        if (y < bounds.bottom) {
            load(y);
        }
    }
    for (int32_t y = bounds.top - r; y < bounds.top + r; ++y) {
        if (y < bounds.top || y >= bounds.bottom) {
            load(y);
        }
    }
    for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
        load(y + r);
        const double* around[kSmallRows];
        for (int32_t dy = 0; dy < kSmallRows; ++dy) {
            around[dy] = slotOf(y - r + dy);
        }
        T* out = image.PixelAt(x0, y);
        for (int32_t ch = 0; ch < channels; ++ch) {
            if (ch == pass.alpha) {
                continue;
            }
            // kSmallSums vectors at a time: their sums are independent, so the additions of one
            // overlap the latency of the others.
            for (int32_t i = 0; i < columns; i += kSmallSums * W) {
                V sum[kSmallSums] = {};
                for (int32_t dy = 0; dy < kSmallRows; ++dy) {
                    const double* samples = around[dy] + ch * plane + i;
#pragma GCC unroll 5
                    for (int32_t dx = 0; dx < kSmallRows; ++dx) {
                        const V w = weights[dy * kSmallRows + dx];
#pragma GCC unroll 8
                        for (int32_t a = 0; a < kSmallSums; ++a) {
                            V v;
                            std::memcpy(&v, samples + a * W + dx, sizeof(V));
                            sum[a] += w * v;
                        }
                    }
                }
                // Truncated: the weights sum to 1, so an 8-bit sum stays within 0..255.
                T samples[kSmallSums * W];
#pragma GCC unroll 8
                for (int32_t a = 0; a < kSmallSums; ++a) {
                    for (int32_t k = 0; k < W; ++k) {
                        samples[a * W + k] = static_cast<T>(sum[a][k]);
                    }
                }
                const int32_t lanes = std::min(kSmallSums * W, columns - i);
                T* to = out + i * image.pixelStride + ch;
                if (pass.alpha < 0) {
                    for (int32_t k = 0; k < lanes; ++k) {
                        to[k * image.pixelStride] = samples[k];
                    }
                } else {
                    // A fully transparent pixel keeps all its values.
                    const double* centre = around[r] + pass.alpha * plane + i + r;
                    for (int32_t k = 0; k < lanes; ++k) {
                        if (centre[k] != 0.0) {
                            to[k * image.pixelStride] = samples[k];
                        }
                    }
                }
            }
        }
    }
}

template <typename T>
void SmallKernelBlockBaseline(const SmallKernelPass<T>& pass, int32_t x0, int32_t x1) {
    SmallKernelBlock<T, Pair>(pass, x0, x1);
}

#ifdef EMULSOR_BLUR_AVX
template <typename T>
__attribute__((target("avx2"))) void SmallKernelBlockAvx(const SmallKernelPass<T>& pass, int32_t x0,
                                                         int32_t x1) {
    SmallKernelBlock<T, Quad>(pass, x0, x1);
}
#endif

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
    constexpr int32_t r = kSmallRadius;
    result = VLResult::kSuccess;
    const PixelRect bounds = image.Bounds();
    if (bounds.IsEmpty()) {
        return;
    }
    const int32_t channels = image.layout.totalChannels;
    // Room for a block's columns, their borders and one group of sums' overhang, zeroed so that
    // the lanes past a block's last column compute on defined values (and are never stored).
    const int32_t rowLength = kSmallBlockColumns + 2 * r + kSmallSums * kWidth<Quad>;
    const size_t kept = static_cast<size_t>(bounds.Height()) * r * channels;
    std::unique_ptr<double[]> rows;
    std::unique_ptr<double[]> left;
    std::unique_ptr<double[]> blockRight;
    try {
        rows = std::make_unique<double[]>(static_cast<size_t>(kSmallRows) * channels * rowLength);
        left = std::make_unique<double[]>(kept);
        blockRight = std::make_unique<double[]>(kept);
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
    SmallKernelPass<T> pass{&params,    &image,
                            edge,       image.layout.hasAlpha ? image.layout.AlphaPosition() : -1,
                            rows.get(), rowLength,
                            left.get(), blockRight.get()};
    const bool wide = UseWideVectors();
    // Column by column, as far as the tester allows: it is asked at the top of every column and
    // progress goes to the sink after every column, while the columns of a block are computed
    // together.
    const int64_t total = int64_t{bounds.Width()} * bounds.Height();
    for (int32_t x0 = bounds.left; x0 < bounds.right; x0 += kSmallBlockColumns) {
        const int32_t end = std::min(x0 + kSmallBlockColumns, bounds.right);
        int32_t x1 = x0;
        while (x1 < end && !Stopped(tester)) {
            ++x1;
        }
        if (x1 > x0) {
#ifdef EMULSOR_BLUR_AVX
            if (wide) {
                SmallKernelBlockAvx(pass, x0, x1);
            } else {
                SmallKernelBlockBaseline(pass, x0, x1);
            }
#else
            SmallKernelBlockBaseline(pass, x0, x1);
#endif
            std::swap(pass.left, pass.blockRight);
        }
        if (sink != nullptr) {
            for (int32_t x = x0; x < x1; ++x) {
                const int64_t visited = int64_t{x - bounds.left + 1} * bounds.Height();
                sink->Update(progressFrom +
                             (progressTo - progressFrom) *
                                 (static_cast<double>(visited) / static_cast<double>(total)));
            }
        }
        if (x1 < end) {
            result = VLResult::kAborted;
            return;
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

void PinGaussianBlurBaseline(bool pinned) {
    baselinePinned.store(pinned, std::memory_order_relaxed);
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
