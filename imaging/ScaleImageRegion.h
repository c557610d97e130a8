#pragma once
// ScaleImageRegion: the system's one resampler, for 8-bit and 16-bit images.
//
// The source rectangle's pixels are mapped onto the destination rectangle's pixels, and the
// mapping is extended over the destination's whole bounds, which need not lie inside the
// destination rectangle: a tile of a larger output passes its own bounds and the full
// rectangles, and gets exactly the pixels the whole output would have there. Rectangles are in
// the coordinate systems of their images' bounds; right < left mirrors horizontally and
// bottom < top vertically, with every filter.
//
// Filter kinds (ResamplingFilters.h): 0 nearest pixel, 1 four-tap triangle (nearest pixel on
// sources narrower or lower than 4 pixels), 2 four-tap cubic, 3 eight-tap Lanczos lobe widened
// with the scale, 4 the same at unit width, 5 straight copy when both bounds are equal, else
// nearest pixel through offset tables. Any other kind leaves the destination untouched.
//
// Equal sizes (signed widths and heights of the two rectangles equal) copy the overlap of the two
// bounds at unchanged coordinates, whatever the filter kind; pixels outside it keep their values.
//
// Source and destination have the same samples per pixel. No tap reads outside the source's
// bounds. Throws std::bad_alloc when its tables cannot be allocated (rows already written stay
// written). Re-entrant: calls on disjoint destinations may share one source.

#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"

template <typename T>
void ScaleImageRegion(Image<T>& destination, const Image<T>& source, const PixelRect& srcRect,
                      const PixelRect& dstRect, int filter);

extern template void ScaleImageRegion(Image<unsigned char>&, const Image<unsigned char>&,
                                      const PixelRect&, const PixelRect&, int);
extern template void ScaleImageRegion(Image<unsigned short>&, const Image<unsigned short>&,
                                      const PixelRect&, const PixelRect&, int);

// The same, with the destination's rows split into bands that the calling thread and idle
// worker threads (ParallelChunks) scale at once: each band is a tile of the whole output, so the
// pixels are those of the one call, however many threads join. For pictures of display size
// that one thread would scale while the others wait.
template <typename T>
void ScaleImageRegionInBands(Image<T>& destination, const Image<T>& source,
                             const PixelRect& srcRect, const PixelRect& dstRect, int filter);

extern template void ScaleImageRegionInBands(Image<unsigned char>&, const Image<unsigned char>&,
                                             const PixelRect&, const PixelRect&, int);
extern template void ScaleImageRegionInBands(Image<unsigned short>&, const Image<unsigned short>&,
                                             const PixelRect&, const PixelRect&, int);
