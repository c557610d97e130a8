#pragma once
// Copies of large pixel areas between buffers, spread in bands of rows over the calling thread
// and the idle worker threads (ParallelChunks). A final render copies every region several times
// on the thread that drives it (its input, its start values, its result) while every worker
// waits; one thread moving a region of several megapixels, and faulting in fresh pages as it
// goes, leaves the cores idle for as long as a good share of the region's effects take.
//
// Each row is copied exactly as the one-thread copy copies it, so the bytes are the same however
// many helpers join; small areas are copied on the calling thread alone.

#include <cstdint>
#include <functional>

#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"

// Calls copy(band) for bands of rows that together make up area (rowBytes bytes copied a row), on
// the calling thread and idle workers; an area of a couple of megabytes or less in one call.
void InRowBandsOfBytes(const PixelRect& area, int64_t rowBytes,
                       const std::function<void(const PixelRect& band)>& copy);

// What to.CopyOverlap(rect, from) does.
void CopyOverlapInBands(VLImageBuffer& to, const PixelRect& rect, const VLImageBuffer& from);

// What to.CopyRegionFrom(from, rect) does.
template <typename T>
void CopyRegionInBands(Image<T>& to, const Image<T>& from, const PixelRect& rect) {
    const PixelRect area = rect.Intersected(to.Bounds()).Intersected(from.Bounds());
    if (area.IsEmpty()) {
        return;
    }
    InRowBandsOfBytes(area, int64_t{area.Width()} * to.buffer.pixelBytes,
                      [&](const PixelRect& band) { to.CopyRegionFrom(from, band); });
}
