/*
 * Blends and narrows samples row by row. Each row start is looked up with PixelAt at the same
 * absolute coordinates in every image, so images with different bounds can be combined. The two
 * CompositeOverOriginal overloads share one template and differ only in sample type and full-scale
 * weight; ConvertRegion16To8 clips and then hands over to ConvertRect16To8.
 */
#include "imaging/core/PixelConversion.h"

namespace {

template <typename T, int32_t kFull>
void Composite(const PixelRect& region, const Image<T>& source, const Image<T>& mask,
               Image<T>& result) {
    // Only the mask clips the region; pixels of the region outside the mask keep their rendered
    // value.
    const PixelRect area = region.Intersected(mask.Bounds());
    if (area.IsEmpty()) {
        return;
    }
    const int32_t n = result.layout.totalChannels;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const T* s = source.PixelAt(area.left, y);
        const T* m = mask.PixelAt(area.left, y);
        T* r = result.PixelAt(area.left, y);
        // The mask pointer moves one sample per pixel whatever the layout of the other two, so the
        // mask must be single-channel.
        for (int32_t x = area.left; x < area.right;
             ++x, s += source.pixelStride, r += result.pixelStride, ++m) {
            const int32_t weight = *m;
            for (int32_t c = 0; c < n; ++c) {
                const int32_t from = s[c];
                // The difference is signed and the division truncates towards zero, so rounding
                // falls towards the source: from 100, r 50, weight 128 of 255 gives 100 + (-6400 /
                // 255) = 100 - 25 = 75. With 16-bit samples and weights within 0..32768 the
                // product stays within 2^30 and fits int32_t.
                r[c] = static_cast<T>(from + (int32_t{r[c]} - from) * weight / kFull);
            }
        }
    }
}

}  // namespace

void ConvertRect16To8(const Image<unsigned short>& source, Image<unsigned char>& destination,
                      const PixelRect& rect) {
    if (rect.IsEmpty()) {
        return;
    }
    // Counts samples, not pixels, and takes the channels from the source, so the destination must
    // have the same number per pixel.
    const size_t count =
        static_cast<size_t>(rect.Width()) * static_cast<size_t>(source.layout.totalChannels);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const unsigned short* s = source.PixelAt(rect.left, y);
        unsigned char* d = destination.PixelAt(rect.left, y);
        for (size_t i = 0; i < count; ++i) {
            d[i] = Narrow16To8(s[i]);
        }
    }
}

void ConvertRegion16To8(const Image<unsigned short>& source, Image<unsigned char>& destination) {
    const PixelRect area = source.Bounds().Intersected(destination.Bounds());
    if (!area.IsEmpty()) {
        ConvertRect16To8(source, destination, area);
    }
}

void CompositeOverOriginal(const PixelRect& region, const Image<unsigned char>& source,
                           const Image<unsigned char>& mask, Image<unsigned char>& result) {
    Composite<unsigned char, kSampleMax8>(region, source, mask, result);
}

void CompositeOverOriginal(const PixelRect& region, const Image<unsigned short>& source,
                           const Image<unsigned short>& mask, Image<unsigned short>& result) {
    Composite<unsigned short, kSampleMax16>(region, source, mask, result);
}
