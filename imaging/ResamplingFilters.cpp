#include "imaging/ResamplingFilters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#define EMULSOR_RESAMPLE_SSE2 1
#endif

namespace {

// Beyond this distance from the origin every tap is clamped to an edge; keeping positions inside
// it keeps every float-to-int conversion defined.
constexpr float kPositionLimit = 16777216.0f;

constexpr int kLastEntry = kKernelTableSize - 1;

// Four floats processed as one; lanes are computed exactly as scalars would be (no fused
// multiply-add), so the vector paths give the same bits as the plain loops.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Store4(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof(v));
}

// ---- separable filters (four and eight taps) ------------------------------------------------

// Samples to floats, 16 (8-bit) or 8 (16-bit) at a time where SSE2 is there.
inline void ToFloat(const unsigned char* p, int32_t n, float* out) {
    int32_t i = 0;
#ifdef EMULSOR_RESAMPLE_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i lo = _mm_unpacklo_epi8(b, zero);
        const __m128i hi = _mm_unpackhi_epi8(b, zero);
        _mm_storeu_ps(out + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
        _mm_storeu_ps(out + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
        _mm_storeu_ps(out + i + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
        _mm_storeu_ps(out + i + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
    }
#endif
    for (; i < n; ++i) {
        out[i] = static_cast<float>(p[i]);
    }
}

inline void ToFloat(const unsigned short* p, int32_t n, float* out) {
    int32_t i = 0;
#ifdef EMULSOR_RESAMPLE_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_ps(out + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(h, zero)));
        _mm_storeu_ps(out + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(h, zero)));
    }
#endif
    for (; i < n; ++i) {
        out[i] = static_cast<float>(p[i]);
    }
}

// One source row converted to float: only the columns that the destination's taps read, and only
// the samples that are filtered. Four floats of zero padding let the vector paths load a whole
// Float4 at the last pixel.
template <typename T>
void ConvertRow(const T* row, int32_t srcPixelStride, int32_t first, int32_t count,
                int32_t channels, float* out) {
    const T* p = row + static_cast<std::ptrdiff_t>(first) * srcPixelStride;
    if (srcPixelStride == channels) {
        ToFloat(p, count * channels, out);
        return;
    }
    for (int32_t x = 0; x < count; ++x, p += srcPixelStride) {
        for (int32_t k = 0; k < channels; ++k) {
            out[x * channels + k] = static_cast<float>(p[k]);
        }
    }
}

// Horizontal filtering of one converted row into a ring slot: for every destination column the
// taps' samples times their weights, summed in tap order. offsets are in floats of the converted
// row (pixel index times channels).
template <int N>
inline Float4 SumTaps(const float* in, const int32_t* o, const float* w) {
    Float4 acc = {0.0f, 0.0f, 0.0f, 0.0f};
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
        acc += Load4(in + o[j]) * w[j];
    }
    return acc;
}

template <int N>
void FilterRowVector(const float* in, const int32_t* offsets, const float* weights, int32_t width,
                     int32_t channels, float* out) {
    // channels is 3 or 4: one Float4 per pixel; with 3 the fourth lane is scratch that the next
    // pixel (or the slot's padding) overwrites, so the stores go strictly left to right. Four
    // pixels at a time keep four independent sums in flight; each pixel still adds its taps in
    // order.
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const int32_t* o = offsets + static_cast<std::ptrdiff_t>(x) * N;
        const float* w = weights + static_cast<std::ptrdiff_t>(x) * N;
        const Float4 a0 = SumTaps<N>(in, o, w);
        const Float4 a1 = SumTaps<N>(in, o + N, w + N);
        const Float4 a2 = SumTaps<N>(in, o + 2 * N, w + 2 * N);
        const Float4 a3 = SumTaps<N>(in, o + 3 * N, w + 3 * N);
        float* d = out + static_cast<std::ptrdiff_t>(x) * channels;
        Store4(d, a0);
        Store4(d + channels, a1);
        Store4(d + 2 * channels, a2);
        Store4(d + 3 * channels, a3);
    }
    for (; x < width; ++x) {
        const std::ptrdiff_t t = static_cast<std::ptrdiff_t>(x) * N;
        Store4(out + static_cast<std::ptrdiff_t>(x) * channels,
               SumTaps<N>(in, offsets + t, weights + t));
    }
}

template <int N>
void FilterRowSingle(const float* in, const int32_t* offsets, const float* weights, int32_t width,
                     float* out) {
    for (int32_t x = 0; x < width; ++x) {
        const int32_t* o = offsets + static_cast<std::ptrdiff_t>(x) * N;
        const float* w = weights + static_cast<std::ptrdiff_t>(x) * N;
        float acc = 0.0f;
        for (int j = 0; j < N; ++j) {
            acc += in[o[j]] * w[j];
        }
        out[x] = acc;
    }
}

template <int N>
void FilterRowGeneric(const float* in, const int32_t* offsets, const float* weights, int32_t width,
                      int32_t channels, float* out) {
    for (int32_t x = 0; x < width; ++x) {
        const int32_t* o = offsets + static_cast<std::ptrdiff_t>(x) * N;
        const float* w = weights + static_cast<std::ptrdiff_t>(x) * N;
        for (int32_t k = 0; k < channels; ++k) {
            float acc = 0.0f;
            for (int j = 0; j < N; ++j) {
                acc += in[o[j] + k] * w[j];
            }
            out[static_cast<std::ptrdiff_t>(x) * channels + k] = acc;
        }
    }
}

#ifdef EMULSOR_RESAMPLE_SSE2
// Four consecutive samples of the vertical sum, in tap order like the scalar loop.
template <int N>
inline __m128 SumColumns4(const float* const* s, const __m128* w, int32_t i) {
    __m128 acc = _mm_setzero_ps();
    for (int j = 0; j < N; ++j) {
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(s[j] + i), w[j]));
    }
    return acc;
}

// RoundToSampleFast on four values: maxps answers its second operand for a NaN, so NaN gives 0;
// the comparison mask is -1 where the fraction reaches one half.
inline __m128i Round4(__m128 v, __m128 maximum) {
    const __m128 x = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), maximum);
    const __m128i t = _mm_cvttps_epi32(x);
    const __m128 fraction = _mm_sub_ps(x, _mm_cvtepi32_ps(t));
    return _mm_sub_epi32(t, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
}

// 16 samples at a time into bytes; returns how many were written.
template <int N>
int32_t FilterColumnsVector(const float* const* s, const __m128* w, int32_t count,
                            unsigned char* out) {
    const __m128 maximum = _mm_set1_ps(255.0f);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i r0 = Round4(SumColumns4<N>(s, w, i), maximum);
        const __m128i r1 = Round4(SumColumns4<N>(s, w, i + 4), maximum);
        const __m128i r2 = Round4(SumColumns4<N>(s, w, i + 8), maximum);
        const __m128i r3 = Round4(SumColumns4<N>(s, w, i + 12), maximum);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    return i;
}

// 8 samples at a time into 16-bit samples (0..32768): shifted down by 32768 the values fit the
// signed pack, and flipping the top bit shifts them back.
template <int N>
int32_t FilterColumnsVector(const float* const* s, const __m128* w, int32_t count,
                            unsigned short* out) {
    const __m128 maximum = _mm_set1_ps(32768.0f);
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i r0 = _mm_sub_epi32(Round4(SumColumns4<N>(s, w, i), maximum), bias);
        const __m128i r1 = _mm_sub_epi32(Round4(SumColumns4<N>(s, w, i + 4), maximum), bias);
        const __m128i words = _mm_xor_si128(_mm_packs_epi32(r0, r1), flip);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
    }
    return i;
}
#endif

// Vertical filtering of the ring slots into one destination row.
template <typename T, int N>
void FilterColumnsContiguous(const float* const* slots, const float* weights, int32_t count,
                             T* out) {
    float w[N];
    const float* s[N];
    for (int j = 0; j < N; ++j) {
        w[j] = weights[j];
        s[j] = slots[j];
    }
    int32_t i = 0;
#ifdef EMULSOR_RESAMPLE_SSE2
    __m128 wv[N];
    for (int j = 0; j < N; ++j) {
        wv[j] = _mm_set1_ps(w[j]);
    }
    i = FilterColumnsVector<N>(s, wv, count, out);
#endif
    for (; i < count; ++i) {
        float acc = 0.0f;
        for (int j = 0; j < N; ++j) {
            acc += s[j][i] * w[j];
        }
        out[i] = RoundToSampleFast<T>(acc);
    }
}

template <typename T, int N>
void FilterColumnsStrided(const float* const* slots, const float* weights, int32_t width,
                          int32_t channels, int32_t dstPixelStride, T* out) {
    for (int32_t x = 0; x < width; ++x, out += dstPixelStride) {
        for (int32_t k = 0; k < channels; ++k) {
            const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(x) * channels + k;
            float acc = 0.0f;
            for (int j = 0; j < N; ++j) {
                acc += slots[j][i] * weights[j];
            }
            out[k] = RoundToSampleFast<T>(acc);
        }
    }
}

inline int32_t PositiveModulo(int64_t a, int32_t n) {
    const auto r = static_cast<int32_t>(a % n);
    return r < 0 ? r + n : r;
}

// The four- and eight-tap filters. Column and row taps are prepared once per call for the
// destination's own columns and rows. Each source row is filtered horizontally once into a ring
// of N slots keyed by its unmirrored row number, so the rows shared by consecutive destination
// rows are reused in either vertical direction.
template <typename T, int N>
void ResampleSeparable(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                       const PixelRect& dstRect, const float* table) {
    const PixelRect sb = src.Bounds();
    const PixelRect db = dst.Bounds();
    const int32_t channels = std::min(src.pixelStride, dst.pixelStride);
    if (sb.IsEmpty() || db.IsEmpty() || channels <= 0) {
        return;
    }
    const int32_t width = db.Width();
    const int32_t height = db.Height();
    const int32_t srcWidth = sb.Width();
    const int32_t srcHeight = sb.Height();
    constexpr int32_t kFirstTap = -(N / 2 - 1);

    // Column taps: pixel indices first, turned into offsets into the converted row below.
    std::vector<int32_t> colOffsets(static_cast<size_t>(width) * N);
    std::vector<float> colWeights(static_cast<size_t>(width) * N);
    const AxisMapping mx = AxisMapping::Horizontal(srcRect, dstRect);
    int32_t spanFirst = srcWidth - 1;
    int32_t spanLast = 0;
    for (int32_t x = 0; x < width; ++x) {
        int32_t* idx = colOffsets.data() + static_cast<size_t>(x) * N;
        PrepareTaps(N, mx.Position(db.left + x), table, sb.left, srcWidth, idx,
                    colWeights.data() + static_cast<size_t>(x) * N);
        for (int j = 0; j < N; ++j) {
            spanFirst = std::min(spanFirst, idx[j]);
            spanLast = std::max(spanLast, idx[j]);
        }
    }
    const int32_t spanCount = spanLast - spanFirst + 1;
    // Pixels of three or four samples are filtered as one Float4.
    const bool vectorRows = channels == 3 || channels == 4;
    for (int32_t& o : colOffsets) {
        o = (o - spanFirst) * channels;
    }

    // Row taps: the unmirrored first tap row is the ring key, the resolved rows are what is read.
    std::vector<int32_t> rowKeys(static_cast<size_t>(height));
    std::vector<int32_t> rowIndices(static_cast<size_t>(height) * N);
    std::vector<float> rowWeights(static_cast<size_t>(height) * N);
    const AxisMapping my = AxisMapping::Vertical(srcRect, dstRect);
    for (int32_t y = 0; y < height; ++y) {
        const float v = my.Position(db.top + y);
        PrepareTaps(N, v, table, sb.top, srcHeight, rowIndices.data() + static_cast<size_t>(y) * N,
                    rowWeights.data() + static_cast<size_t>(y) * N);
        rowKeys[y] = static_cast<int32_t>(v) + kFirstTap;
    }

    const size_t slotFloats = static_cast<size_t>(width) * channels + 4;
    std::vector<float> ring(slotFloats * N);
    std::vector<float> converted(static_cast<size_t>(spanCount) * channels + 4, 0.0f);
    int64_t slotKeys[N];
    std::fill(std::begin(slotKeys), std::end(slotKeys), std::numeric_limits<int64_t>::min());

    const float* slots[N];
    for (int32_t y = 0; y < height; ++y) {
        for (int j = 0; j < N; ++j) {
            const int64_t key = int64_t{rowKeys[y]} + j;
            const int32_t slot = PositiveModulo(key, N);
            float* filtered = ring.data() + slotFloats * static_cast<size_t>(slot);
            if (slotKeys[slot] != key) {
                const int32_t row = rowIndices[static_cast<size_t>(y) * N + j];
                ConvertRow(src.Row(sb.top + row), src.pixelStride, spanFirst, spanCount, channels,
                           converted.data());
                const int32_t* o = colOffsets.data();
                const float* w = colWeights.data();
                if (vectorRows) {
                    FilterRowVector<N>(converted.data(), o, w, width, channels, filtered);
                } else if (channels == 1) {
                    FilterRowSingle<N>(converted.data(), o, w, width, filtered);
                } else {
                    FilterRowGeneric<N>(converted.data(), o, w, width, channels, filtered);
                }
                slotKeys[slot] = key;
            }
            slots[j] = filtered;
        }
        const float* w = rowWeights.data() + static_cast<size_t>(y) * N;
        T* out = dst.Row(db.top + y);
        if (dst.pixelStride == channels) {
            FilterColumnsContiguous<T, N>(slots, w, width * channels, out);
        } else {
            FilterColumnsStrided<T, N>(slots, w, width, channels, dst.pixelStride, out);
        }
    }
}

// ---- nearest pixel through offset tables (filters 0 and 5) ----------------------------------

template <size_t kBytes>
void CopyPixels(unsigned char* out, std::ptrdiff_t outStep, const unsigned char* row,
                const std::ptrdiff_t* colOffsets, int32_t width, size_t) {
    for (int32_t x = 0; x < width; ++x, out += outStep) {
        std::memcpy(out, row + colOffsets[x], kBytes);
    }
}

template <>
void CopyPixels<0>(unsigned char* out, std::ptrdiff_t outStep, const unsigned char* row,
                   const std::ptrdiff_t* colOffsets, int32_t width, size_t bytes) {
    for (int32_t x = 0; x < width; ++x, out += outStep) {
        std::memcpy(out, row + colOffsets[x], bytes);
    }
}

// Three-byte pixels (8-bit RGB) move as one four-byte word wherever the extra byte stays inside
// both images: the destination's next pixel is written next anyway, and the source byte after
// the pixel belongs to the same row. The row's last pixel and the source's last column copy
// exactly three bytes.
void CopyPixels3(unsigned char* out, std::ptrdiff_t outStep, const unsigned char* row,
                 const std::ptrdiff_t* colOffsets, int32_t width, std::ptrdiff_t lastOffset) {
    for (int32_t x = 0; x + 1 < width; ++x, out += outStep) {
        const std::ptrdiff_t o = colOffsets[x];
        if (outStep == 3 && o < lastOffset) {
            std::memcpy(out, row + o, 4);
        } else {
            std::memcpy(out, row + o, 3);
        }
    }
    if (width > 0) {
        std::memcpy(out, row + colOffsets[width - 1], 3);
    }
}

// Source position to a pixel index: floor(v + 0.5) (halves round up) clamped into lo..hi.
inline int32_t NearestIndex(float v, int32_t lo, int32_t hi) {
    const auto i = static_cast<int32_t>(std::floor(v + 0.5f));
    return i < lo ? lo : (i > hi ? hi : i);
}

// Every destination pixel copies the source pixel picked by its column's and row's index, each
// clamped into the given source range (absolute coordinates).
template <typename T>
void CopyNearest(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                 const PixelRect& dstRect, const PixelRect& range) {
    const PixelRect sb = src.Bounds();
    const PixelRect db = dst.Bounds();
    const int32_t samples = std::min(src.pixelStride, dst.pixelStride);
    if (sb.IsEmpty() || db.IsEmpty() || range.IsEmpty() || samples <= 0) {
        return;
    }
    const int32_t width = db.Width();
    const size_t bytes = static_cast<size_t>(samples) * sizeof(T);
    const auto srcPixelBytes = static_cast<std::ptrdiff_t>(src.pixelStride * sizeof(T));
    const auto srcRowBytes = static_cast<std::ptrdiff_t>(src.rowStride * sizeof(T));

    std::vector<std::ptrdiff_t> colOffsets(static_cast<size_t>(width));
    const AxisMapping mx = AxisMapping::Horizontal(srcRect, dstRect);
    for (int32_t x = 0; x < width; ++x) {
        const int32_t sx = NearestIndex(mx.Position(db.left + x), range.left, range.right - 1);
        colOffsets[x] = (sx - sb.left) * srcPixelBytes;
    }
    const AxisMapping my = AxisMapping::Vertical(srcRect, dstRect);
    const auto* base = reinterpret_cast<const unsigned char*>(src.Data());
    const auto outStep = static_cast<std::ptrdiff_t>(dst.pixelStride * sizeof(T));

    using Copier = void (*)(unsigned char*, std::ptrdiff_t, const unsigned char*,
                            const std::ptrdiff_t*, int32_t, size_t);
    Copier copy = &CopyPixels<0>;
    switch (bytes) {
        case 1:
            copy = &CopyPixels<1>;
            break;
        case 2:
            copy = &CopyPixels<2>;
            break;
        case 3:
            copy = &CopyPixels<3>;
            break;
        case 4:
            copy = &CopyPixels<4>;
            break;
        case 6:
            copy = &CopyPixels<6>;
            break;
        case 8:
            copy = &CopyPixels<8>;
            break;
        default:
            break;
    }
    // Offset of the source's last pixel in a row: a word read there would leave the pixel.
    const std::ptrdiff_t lastOffset = (sb.Width() - 1) * srcPixelBytes;
    for (int32_t y = db.top; y < db.bottom; ++y) {
        const int32_t sy = NearestIndex(my.Position(y), range.top, range.bottom - 1);
        const unsigned char* row = base + (sy - sb.top) * srcRowBytes;
        if (bytes == 3 && srcPixelBytes == 3) {
            CopyPixels3(reinterpret_cast<unsigned char*>(dst.Row(y)), outStep, row,
                        colOffsets.data(), width, lastOffset);
            continue;
        }
        copy(reinterpret_cast<unsigned char*>(dst.Row(y)), outStep, row, colOffsets.data(), width,
             bytes);
    }
}

}  // namespace

float KernelHalfWidth(const PixelRect& srcRect, const PixelRect& dstRect) {
    const auto extent = [](int32_t first, int32_t end) {
        return static_cast<float>(std::max(end - first - 1, 1));
    };
    const float fx = extent(srcRect.left, srcRect.right) / extent(dstRect.left, dstRect.right);
    const float fy = extent(srcRect.top, srcRect.bottom) / extent(dstRect.top, dstRect.bottom);
    const float f = 0.9f * std::max(fx, fy);
    if (f < 1.0f) {
        return 1.0f;
    }
    if (f > 2.0f) {
        return 2.0f;
    }
    return f;
}

int FilterTaps(int filter) {
    switch (filter) {
        case FilterTriangle:
        case FilterCubic:
            return 4;
        case FilterLanczosScaled:
        case FilterLanczos:
            return 8;
        default:
            return 1;
    }
}

void BuildKernelTable(int filter, float s, float* table) {
    switch (filter) {
        case FilterTriangle:
            for (int k = 0; k < kKernelTableSize; ++k) {
                const float x = 2.0f * static_cast<float>(k) / 9999.0f;
                table[k] = (1.0f / s) * (1.0f - std::min(x, s) / s);
            }
            break;
        case FilterCubic:
            for (int k = 0; k < kKernelTableSize; ++k) {
                const float x = 2.0f * static_cast<float>(k) / 9999.0f;
                const double xd = x;
                if (xd <= 1.0) {
                    table[k] = 1.5f * x * x * x - 2.5f * x * x + 1.0f;
                } else if (xd <= 2.0) {
                    table[k] = -0.5f * x * x * x + 2.5f * x * x - 4.0f * x + 2.0f;
                } else {
                    table[k] = 0.0f;
                }
            }
            break;
        case FilterLanczosScaled:
        case FilterLanczos: {
            constexpr double kPi = 3.141592654;
            const float inverse = 1.0f / s;
            for (int k = 0; k < kKernelTableSize; ++k) {
                const float x = 4.0f * static_cast<float>(k) / 9999.0f;
                const float d = std::min(x, s) / s;
                float entry = 1.0f;
                if (d != 0.0f) {
                    const double pd = kPi * static_cast<double>(d);
                    entry = static_cast<float>(2.0 * std::sin(pd) * std::sin(pd / 2.0) / (pd * pd));
                }
                table[k] = entry * inverse;
            }
            break;
        }
        default:
            break;
    }
}

std::vector<float> MakeKernelTable(int filter, const PixelRect& srcRect, const PixelRect& dstRect) {
    std::vector<float> table(kKernelTableSize, 0.0f);
    float s = 1.0f;
    if (filter == FilterTriangle || filter == FilterLanczosScaled) {
        s = KernelHalfWidth(srcRect, dstRect);
    }
    BuildKernelTable(filter, s, table.data());
    return table;
}

AxisMapping AxisMapping::Between(int32_t srcFirst, int32_t srcEnd, int32_t dstFirst,
                                 int32_t dstEnd) {
    const int32_t ws = srcEnd - srcFirst;
    const int32_t wd = dstEnd - dstFirst;
    AxisMapping m;
    m.ratio = static_cast<float>(ws) / static_cast<float>(wd);
    m.srcCentre = static_cast<float>(srcFirst) + static_cast<float>(ws - 1) * 0.5f;
    m.dstCentre = static_cast<float>(dstFirst) + static_cast<float>(wd - 1) * 0.5f;
    return m;
}

float AxisMapping::Position(int32_t i) const {
    const float v = (static_cast<float>(i) - dstCentre) * ratio + srcCentre;
    if (!(v > -kPositionLimit)) {
        return -kPositionLimit;
    }
    return v < kPositionLimit ? v : kPositionLimit;
}

void PrepareTaps(int taps, float v, const float* table, int32_t origin, int32_t n, int32_t* indices,
                 float* weights) {
    const auto i0 = static_cast<int32_t>(v);  // toward zero: -0.25 gives 0
    const int32_t first = -(taps / 2 - 1);
    // Table index per source pixel of distance: 9999 / R.
    const float toHalf = taps == 4 ? 0.5f : 0.25f;
    float entries[8];
    float sum = 0.0f;
    for (int j = 0; j < taps; ++j) {
        const int32_t p = i0 + first + j;
        const float d = std::fabs(v - static_cast<float>(p));
        const float q = d * toHalf * 9999.0f;
        const int k = q >= static_cast<float>(kLastEntry) ? kLastEntry : static_cast<int>(q);
        entries[j] = table[k];
        sum += entries[j];
        indices[j] = ClampedMirrorIndex(p - origin, n);
    }
    const float inverse = 1.0f / sum;
    for (int j = 0; j < taps; ++j) {
        weights[j] = entries[j] * inverse;
    }
}

namespace ResampleKernel {

template <typename T>
void ResampleNearest(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                     const PixelRect& dstRect) {
    PixelRect clip = src.Bounds().Intersected(srcRect);
    if (clip.IsEmpty()) {
        clip = src.Bounds();
    }
    CopyNearest(dst, src, srcRect, dstRect, clip);
}

template <typename T>
void ResampleFourTap(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                     const PixelRect& dstRect, const float* table) {
    ResampleSeparable<T, 4>(dst, src, srcRect, dstRect, table);
}

template <typename T>
void ResampleEightTap(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                      const PixelRect& dstRect, const float* table) {
    ResampleSeparable<T, 8>(dst, src, srcRect, dstRect, table);
}

template <typename T>
void ResampleDirect(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                    const PixelRect& dstRect) {
    if (src.Bounds() == dst.Bounds()) {
        dst.CopyFrom(src);
        return;
    }
    CopyNearest(dst, src, srcRect, dstRect, src.Bounds());
}

template void ResampleNearest(Image<unsigned char>&, const Image<unsigned char>&, const PixelRect&,
                              const PixelRect&);
template void ResampleNearest(Image<unsigned short>&, const Image<unsigned short>&,
                              const PixelRect&, const PixelRect&);
template void ResampleFourTap(Image<unsigned char>&, const Image<unsigned char>&, const PixelRect&,
                              const PixelRect&, const float*);
template void ResampleFourTap(Image<unsigned short>&, const Image<unsigned short>&,
                              const PixelRect&, const PixelRect&, const float*);
template void ResampleEightTap(Image<unsigned char>&, const Image<unsigned char>&, const PixelRect&,
                               const PixelRect&, const float*);
template void ResampleEightTap(Image<unsigned short>&, const Image<unsigned short>&,
                               const PixelRect&, const PixelRect&, const float*);
template void ResampleDirect(Image<unsigned char>&, const Image<unsigned char>&, const PixelRect&,
                             const PixelRect&);
template void ResampleDirect(Image<unsigned short>&, const Image<unsigned short>&, const PixelRect&,
                             const PixelRect&);

}  // namespace ResampleKernel
