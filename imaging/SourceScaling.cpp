/*
 * Blends four source pixels into every destination sample unless the rectangles have equal sizes,
 * which take a plain copy. AxisTaps works out source offsets and weights once per column and once
 * per row of the destination's bounds. The pixel loop in ScaleSourceRegion then combines the two
 * tables, so no position is recomputed per pixel.
 */
#include "imaging/SourceScaling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace {

struct Tap {
    int32_t index0;  // offset from the source bounds' origin, in pixels
    int32_t index1;
    float weight1;  // weight of index1; index0 gets 1 - weight1
};

// Taps of every destination coordinate in [from, to) along one axis.
std::vector<Tap> AxisTaps(int32_t from, int32_t to, int32_t srcStart, int32_t srcExtent,
                          int32_t dstStart, int32_t dstExtent, int32_t boundsStart,
                          int32_t boundsExtent) {
    std::vector<Tap> taps;
    taps.reserve(static_cast<size_t>(std::max(0, to - from)));
    // If one extent is negative, so is the ratio: source positions run backwards and the axis is
    // mirrored. Scaling 4 pixels to 2 with both starts at 0 gives ratio 2 and centres 1.5 and 0.5,
    // so d = 0 lands at 0.5: taps 0 and 1, half weight each.
    const float ratio = static_cast<float>(srcExtent) / static_cast<float>(dstExtent);
    const float centreSrc =
        static_cast<float>(srcStart) + (static_cast<float>(srcExtent) - 1) * 0.5f;
    const float centreDst =
        static_cast<float>(dstStart) + (static_cast<float>(dstExtent) - 1) * 0.5f;
    for (int32_t d = from; d < to; ++d) {
        const float pos = (static_cast<float>(d) - centreDst) * ratio + centreSrc;
        const float floorPos = std::floor(pos);
        const float frac = pos - floorPos;
        const int32_t first = static_cast<int32_t>(floorPos) - boundsStart;
        // Needs boundsExtent of at least 1. Beyond an edge both taps fall on the edge pixel, which
        // is thus repeated: with boundsStart 0, position -0.25 gives first = -1 and both indices
        // become 0.
        const int32_t i0 = std::clamp(first, 0, boundsExtent - 1);
        const int32_t i1 = std::clamp(first + 1, 0, boundsExtent - 1);
        taps.push_back(Tap{i0, i1, frac});
    }
    return taps;
}

template <typename T>
constexpr float kMaxSample = std::is_same_v<T, unsigned char> ? 255.0f : 32768.0f;

}  // namespace

template <typename T>
void ScaleSourceRegion(Image<T>& destination, const Image<T>& source, const PixelRect& sourceRect,
                       const PixelRect& destinationRect) {
    if (sourceRect.Width() == destinationRect.Width() &&
        sourceRect.Height() == destinationRect.Height()) {
        destination.CopyFrom(source);
        return;
    }
    const PixelRect& db = destination.Bounds();
    const PixelRect& sb = source.Bounds();
    // A zero destination extent would divide by zero in AxisTaps, and an empty source would leave
    // its clamp no valid index.
    if (db.IsEmpty() || sb.IsEmpty() || destinationRect.Width() == 0 ||
        destinationRect.Height() == 0) {
        return;
    }
    const std::vector<Tap> columns =
        AxisTaps(db.left, db.right, sourceRect.left, sourceRect.Width(), destinationRect.left,
                 destinationRect.Width(), sb.left, sb.Width());
    const std::vector<Tap> rows =
        AxisTaps(db.top, db.bottom, sourceRect.top, sourceRect.Height(), destinationRect.top,
                 destinationRect.Height(), sb.top, sb.Height());
    // The smaller stride keeps the sample loop inside both pixels.
    const int32_t samples = std::min(destination.pixelStride, source.pixelStride);
    for (int32_t y = db.top; y < db.bottom; ++y) {
        const Tap& row = rows[static_cast<size_t>(y - db.top)];
        const T* r0 = source.Row(sb.top + row.index0);
        const T* r1 = source.Row(sb.top + row.index1);
        T* out = destination.Row(y);
        for (int32_t x = 0; x < db.Width(); ++x, out += destination.pixelStride) {
            const Tap& col = columns[static_cast<size_t>(x)];
            const T* p00 = r0 + static_cast<ptrdiff_t>(col.index0) * source.pixelStride;
            const T* p01 = r0 + static_cast<ptrdiff_t>(col.index1) * source.pixelStride;
            const T* p10 = r1 + static_cast<ptrdiff_t>(col.index0) * source.pixelStride;
            const T* p11 = r1 + static_cast<ptrdiff_t>(col.index1) * source.pixelStride;
            for (int32_t k = 0; k < samples; ++k) {
                const float top = p00[k] + (static_cast<float>(p01[k]) - p00[k]) * col.weight1;
                const float bottom = p10[k] + (static_cast<float>(p11[k]) - p10[k]) * col.weight1;
                const float v = top + (bottom - top) * row.weight1;
                // Adding 0.5 before the truncating cast rounds to nearest: 127.6 becomes 128,
                // while a full 255 reaches 255.5 and is clamped back to 255.
                out[k] = static_cast<T>(std::clamp(static_cast<double>(v) + 0.5, 0.0,
                                                   static_cast<double>(kMaxSample<T>)));
            }
        }
    }
}

// The template's body is visible only here, so a further sample type needs its own instantiation.
template void ScaleSourceRegion<unsigned char>(Image<unsigned char>&, const Image<unsigned char>&,
                                               const PixelRect&, const PixelRect&);
template void ScaleSourceRegion<unsigned short>(Image<unsigned short>&,
                                                const Image<unsigned short>&, const PixelRect&,
                                                const PixelRect&);
