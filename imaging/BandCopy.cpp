/*
 * Splits a large pixel copy into bands of whole rows that do not overlap, so threads can copy them
 * independently, and clips buffer copies to the pixels both sides have.
 */
#include "imaging/BandCopy.h"

#include <algorithm>

#include "imaging/ParallelChunks.h"

namespace {

// About a megabyte a band: enough to hide the hand-out, small enough to share out evenly.
constexpr int64_t kBandBytes = int64_t{1} << 20;

}  // namespace

void InRowBandsOfBytes(const PixelRect& area, int64_t rowBytes,
                       const std::function<void(const PixelRect& band)>& copy) {
    const int height = area.Height();
    if (area.IsEmpty() || rowBytes <= 0) {
        return;
    }
    if (rowBytes * height <= 2 * kBandBytes) {
        copy(area);
        return;
    }
    // Rows above a megabyte give 0, raised to one row. With 16,000-byte rows and height 1000, a
    // band has 65 rows, making 16 bands, the last of 25 rows.
    const auto bandRows = static_cast<int>(std::clamp<int64_t>(kBandBytes / rowBytes, 1, height));
    const int bands = (height + bandRows - 1) / bandRows;
    ParallelChunks(bands, 1, ParallelWorkerLimit(bands), [&](int first, int last, int) {
        const int top = area.top + first * bandRows;
        const int bottom = std::min(area.bottom, area.top + last * bandRows);
        copy(PixelRect(area.left, top, area.right, bottom));
    });
}

void CopyOverlapInBands(VLImageBuffer& to, const PixelRect& rect, const VLImageBuffer& from) {
    const PixelRect area = rect.Intersected(from.bounds).Intersected(to.bounds);
    if (area.IsEmpty()) {
        return;
    }
    InRowBandsOfBytes(area, int64_t{area.Width()} * to.pixelBytes,
                      [&](const PixelRect& band) { to.CopyOverlap(band, from); });
}
