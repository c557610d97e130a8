#pragma once
// Per-pixel operations between typed images: narrowing 16-bit samples (0..32768) to 8-bit
// (0..255), and blending a rendered tile back towards its source through a selection mask.
//
// Images must hold totalChannels contiguous samples per pixel. Integer arithmetic only; nothing
// is allocated. Called by render workers on their own tiles: each call writes only its
// destination (or result) image.

#include <cstdint>

#include "imaging/core/Image.h"

inline constexpr int32_t kSampleMax8 = 255;
inline constexpr int32_t kSampleMax16 = 32768;

// v * 255 / 32768 rounded to nearest, halves up: 32768 -> 255, 16384 -> 128, 65 -> 1, 64 -> 0.
constexpr unsigned char Narrow16To8(unsigned short v) {
    return static_cast<unsigned char>((uint32_t{v} * 255u + 16384u) >> 15);
}

// Narrows the pixels of source.bounds ∩ destination.bounds; nothing when they do not overlap.
void ConvertRegion16To8(const Image<unsigned short>& source, Image<unsigned char>& destination);

// Narrows the pixels of rect, which must lie inside both images (it is not clipped).
void ConvertRect16To8(const Image<unsigned short>& source, Image<unsigned char>& destination,
                      const PixelRect& rect);

// Within region ∩ mask.bounds, every result sample r moves back towards the source sample s:
// r' = s + trunc((r - s) * m / full scale), m the mask sample at that pixel. A full mask keeps
// the result, 0 restores the source, values between are rounded towards the source. The area
// must lie inside the source's and the result's bounds; source and result share one layout.
void CompositeOverOriginal(const PixelRect& region, const Image<unsigned char>& source,
                           const Image<unsigned char>& mask, Image<unsigned char>& result);
void CompositeOverOriginal(const PixelRect& region, const Image<unsigned short>& source,
                           const Image<unsigned short>& mask, Image<unsigned short>& result);
