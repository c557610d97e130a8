#pragma once
// The resampling filters behind ScaleImageRegion: filter kinds, kernel tables, tap preparation
// and the kernels that fill a destination image from a source image.
//
// Coordinates: rectangles are in the coordinate systems of their images' bounds (absolute,
// right/bottom exclusive). Pixel centres sit at integer positions; the source rectangle's outer
// edges are mapped onto the destination rectangle's outer edges, and that mapping is extended
// over the whole destination bounds. A destination rectangle with right < left (or bottom < top)
// mirrors the picture.
//
// Taps: a tap outside the source is mirrored once about the source bounds' first or last pixel
// and then clamped into the source bounds, so no kernel ever reads outside the source, however
// small the source or however far the destination bounds reach.
//
// Samples: the separable filters (1 to 4) filter every sample of a pixel (alpha included) in
// single precision and write through RoundToSample; filters 0 and 5 copy source pixels as bytes.
//
// Threads: every function is re-entrant and keeps its tables on the stack or the heap of the
// call; calls on disjoint destinations may share one source. Allocation failures throw
// std::bad_alloc; nothing else is reported.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"

enum ResampleFilterKind : int {
    FilterNearest = 0,
    FilterTriangle = 1,
    FilterCubic = 2,
    FilterLanczosScaled = 3,
    FilterLanczos = 4,
    FilterDirect = 5,
};

// Entries of a kernel table; entry k holds the kernel at distance k * R / 9999 source pixels,
// where R is 2 for the four-tap filters and 4 for the eight-tap ones.
constexpr int kKernelTableSize = 10000;

constexpr bool IsResampleFilterKind(int filter) {
    return filter >= FilterNearest && filter <= FilterDirect;
}

// A tap position p along an axis of n pixels, mirrored once about the first and last pixel.
// The result can still lie outside 0..n-1 (see ClampedMirrorIndex).
constexpr int32_t MirrorIndex(int32_t p, int32_t n) {
    if (p < 0) {
        return -p;
    }
    if (p > n - 1) {
        return 2 * (n - 1) - p;
    }
    return p;
}

// MirrorIndex brought into 0..n-1 (n >= 1); what every kernel reads.
constexpr int32_t ClampedMirrorIndex(int32_t p, int32_t n) {
    const int32_t m = MirrorIndex(p, n);
    return m < 0 ? 0 : (m > n - 1 ? n - 1 : m);
}

// The largest sample value of each sample type: 255 for 8 bits, 32768 for 16 bits.
template <typename T>
constexpr int32_t SampleMaximum() {
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>);
    return std::is_same_v<T, unsigned char> ? 255 : 32768;
}

// A filtered value to a sample: rounded half up in double precision and clamped to
// 0..SampleMaximum (a NaN gives 0).
template <typename T>
T RoundToSample(float v) {
    const double r = static_cast<double>(v) + 0.5;
    if (!(r > 0.0)) {
        return 0;
    }
    constexpr double kMax = SampleMaximum<T>();
    return static_cast<T>(r >= kMax ? kMax : r);
}

// RoundToSample as the kernels compute it, without the detour through double (so that it
// vectorises): for x >= 0, trunc(x) plus one when the fraction is at least one half equals
// floor(x + 0.5) exactly, since x - trunc(x) is exact in single precision; the clamps come first
// so the conversion is always defined. Gives the same sample as RoundToSample for every float.
template <typename T>
inline T RoundToSampleFast(float v) {
    constexpr float kMax = static_cast<float>(SampleMaximum<T>());
    float x = v > 0.0f ? v : 0.0f;
    x = x < kMax ? x : kMax;
    const auto t = static_cast<int32_t>(x);
    const float fraction = x - static_cast<float>(t);
    return static_cast<T>(t + (fraction >= 0.5f ? 1 : 0));
}

// Half-width s of filters 1 and 3 for the given rectangles (1 to 2; mirrored or one-pixel
// extents count as 1).
float KernelHalfWidth(const PixelRect& srcRect, const PixelRect& dstRect);

// Taps per axis of a filter kind: 1, 4 or 8.
int FilterTaps(int filter);

// Fills a table of kKernelTableSize entries for filter 1, 2, 3 or 4 with half-width s (filter 2
// ignores s). Other kinds leave the table as it is.
void BuildKernelTable(int filter, float s, float* table);

// The table ScaleImageRegion uses for these rectangles: half-width from KernelHalfWidth for
// filters 1 and 3, 1 for filter 4.
std::vector<float> MakeKernelTable(int filter, const PixelRect& srcRect, const PixelRect& dstRect);

// Maps destination columns (or rows) to source positions along one axis.
struct AxisMapping {
    float ratio = 1.0f;
    float srcCentre = 0.0f;
    float dstCentre = 0.0f;

    // From the source and destination rectangles' first and end coordinates along the axis.
    static AxisMapping Between(int32_t srcFirst, int32_t srcEnd, int32_t dstFirst, int32_t dstEnd);
    static AxisMapping Horizontal(const PixelRect& srcRect, const PixelRect& dstRect) {
        return Between(srcRect.left, srcRect.right, dstRect.left, dstRect.right);
    }
    static AxisMapping Vertical(const PixelRect& srcRect, const PixelRect& dstRect) {
        return Between(srcRect.top, srcRect.bottom, dstRect.top, dstRect.bottom);
    }

    // Source position of destination column or row i, kept within +-2^24 (NaN, which a
    // zero-sized destination rectangle would produce, goes to the low end): integer conversions
    // of it are always defined, and beyond that range every tap is clamped to an edge anyway.
    float Position(int32_t i) const;
};

// The taps of one destination column or row of a four-tap (taps == 4) or eight-tap (taps == 8)
// filter at source position v: the first tap lies at trunc(v) - 1 (or - 3), weights are the
// table entries at the taps' distances normalised to sum 1, and indices are relative to the
// source's first pixel along the axis (origin), mirrored and clamped into 0..n-1.
void PrepareTaps(int taps, float v, const float* table, int32_t origin, int32_t n, int32_t* indices,
                 float* weights);

// The kernels. Each fills the destination's bounds; none writes anything else.
namespace ResampleKernel {

// Filter 0 (and filter 1 on sources narrower or lower than 4 pixels): nearest source pixel,
// clamped into the source bounds' part inside srcRect (into the source bounds when srcRect misses
// them).
template <typename T>
void ResampleNearest(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                     const PixelRect& dstRect);

// Filters 1 and 2 with a four-tap table.
template <typename T>
void ResampleFourTap(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                     const PixelRect& dstRect, const float* table);

// Filters 3 and 4 with an eight-tap table.
template <typename T>
void ResampleEightTap(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                      const PixelRect& dstRect, const float* table);

// Filter 5: a copy when both bounds are equal, else nearest pixel clamped into the source bounds.
template <typename T>
void ResampleDirect(Image<T>& dst, const Image<T>& src, const PixelRect& srcRect,
                    const PixelRect& dstRect);

}  // namespace ResampleKernel
