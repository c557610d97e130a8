/*
 * Chooses a resampling kernel by filter number and lets it fill the destination's bounds. The
 * banded variant splits those bounds into row bands and sends each through the same selection, so
 * a kernel table is rebuilt for every band that needs one.
 */
#include "imaging/ScaleImageRegion.h"

#include <vector>

#include "imaging/BandCopy.h"
#include "imaging/ResamplingFilters.h"

template <typename T>
void ScaleImageRegion(Image<T>& destination, const Image<T>& source, const PixelRect& srcRect,
                      const PixelRect& dstRect, int filter) {
    // Equal sizes skip the switch, so the filter number has no effect here, not even an unknown
    // one.
    if (srcRect.Width() == dstRect.Width() && srcRect.Height() == dstRect.Height()) {
        destination.CopyFrom(source);
        return;
    }
    const PixelRect& sb = source.Bounds();
    switch (filter) {
        case FilterNearest:
            ResampleKernel::ResampleNearest(destination, source, srcRect, dstRect);
            return;
        case FilterTriangle:
            // One short side is enough: a 3 x 100 source goes to nearest, a 4 x 4 one stays with
            // the four-tap kernel.
            if (sb.Width() < 4 || sb.Height() < 4) {
                ResampleKernel::ResampleNearest(destination, source, srcRect, dstRect);
                return;
            }
            [[fallthrough]];
        case FilterCubic: {
            // Filters 1 and 2 share this kernel; only the table, built from the filter number,
            // tells them apart.
            const std::vector<float> table = MakeKernelTable(filter, srcRect, dstRect);
            ResampleKernel::ResampleFourTap(destination, source, srcRect, dstRect, table.data());
            return;
        }
        case FilterLanczosScaled:
        case FilterLanczos: {
            const std::vector<float> table = MakeKernelTable(filter, srcRect, dstRect);
            ResampleKernel::ResampleEightTap(destination, source, srcRect, dstRect, table.data());
            return;
        }
        case FilterDirect:
            ResampleKernel::ResampleDirect(destination, source, srcRect, dstRect);
            return;
        // An unknown filter leaves the destination untouched and reports nothing.
        default:
            return;
    }
}

template void ScaleImageRegion(Image<unsigned char>&, const Image<unsigned char>&, const PixelRect&,
                               const PixelRect&, int);
template void ScaleImageRegion(Image<unsigned short>&, const Image<unsigned short>&,
                               const PixelRect&, const PixelRect&, int);

template <typename T>
void ScaleImageRegionInBands(Image<T>& destination, const Image<T>& source,
                             const PixelRect& srcRect, const PixelRect& dstRect, int filter) {
    const PixelRect area = destination.Bounds();
    // Widened before multiplying, so the bytes per row cannot overflow 32 bits.
    InRowBandsOfBytes(area, int64_t{area.Width()} * destination.buffer.pixelBytes,
                      [&](const PixelRect& band) {
                          Image<T> tile(destination, band);
                          // The rectangles are passed whole, not cut to the band, so every band
                          // uses the same source mapping.
                          ScaleImageRegion(tile, source, srcRect, dstRect, filter);
                      });
}

template void ScaleImageRegionInBands(Image<unsigned char>&, const Image<unsigned char>&,
                                      const PixelRect&, const PixelRect&, int);
template void ScaleImageRegionInBands(Image<unsigned short>&, const Image<unsigned short>&,
                                      const PixelRect&, const PixelRect&, int);
