#pragma once
// The one resampling step the render engine and the image pyramid take: scales the pixels of
// `sourceRect` of `source` onto `destinationRect`, filling every pixel of destination's bounds
// (the mapping extends past destinationRect, so a tile passes its own bounds and the full
// rectangles). Equal-size rectangles copy pixel for pixel at unchanged coordinates.
//
// Pixel centres sit at integer coordinates and the outer edges of both rectangles meet. Taps are
// clamped into the source bounds. Source and destination must have the same samples per pixel.
// Re-entrant; throws std::bad_alloc only.
//
// Until the system's resampler joins the image core this is a bilinear step (the triangle
// filter at unit width); callers depend only on this function.

#include "imaging/core/Image.h"

template <typename T>
void ScaleSourceRegion(Image<T>& destination, const Image<T>& source, const PixelRect& sourceRect,
                       const PixelRect& destinationRect);

extern template void ScaleSourceRegion<unsigned char>(Image<unsigned char>&,
                                                      const Image<unsigned char>&, const PixelRect&,
                                                      const PixelRect&);
extern template void ScaleSourceRegion<unsigned short>(Image<unsigned short>&,
                                                       const Image<unsigned short>&,
                                                       const PixelRect&, const PixelRect&);
