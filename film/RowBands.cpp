/*
 * Splits a large image into bands of 64 rows and runs the step on them in parallel, or calls the
 * step directly when the image is small.
 */
#include "film/RowBands.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "imaging/ParallelChunks.h"

namespace {

constexpr int kBandRows = 64;

}  // namespace

void InRowBands(Image<float>& image, ProgressUpdateSink* progress, const RowBandStep& step) {
    const PixelRect b = image.Bounds();
    const int height = b.Height();
    // The 64-bit product keeps width x height x stride from overflowing int.
    if (int64_t{b.Width()} * height * image.pixelStride < kParallelJobSamples ||
        height < 2 * kBandRows) {
        step(image, progress);
        return;
    }
    // Rounds up, so 130 rows give bands of 64, 64 and 2.
    const int bands = (height + kBandRows - 1) / kBandRows;
    std::atomic<int> rowsDone{0};
    ParallelChunks(bands, 1, ParallelWorkerLimit(bands), [&](int first, int last, int worker) {
        for (int i = first; i < last; ++i) {
            const int top = b.top + i * kBandRows;
            const PixelRect rect(b.left, top, b.right, std::min(b.bottom, top + kBandRows));
            Image<float> band(image, rect);
            step(band, nullptr);
            // fetch_add returns the count before this band, so the band's own rows are added once
            // more.
            const int done = rowsDone.fetch_add(rect.Height()) + rect.Height();
            if (worker == 0 && progress != nullptr) {
                progress->Update(static_cast<double>(done) / height);
            }
        }
    });
}
