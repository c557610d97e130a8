/*
 * Brings a buffer's pages into memory in chunks spread over idle threads, either by zeroing them
 * or by prefaulting them without a write. Both functions do nothing for a null or empty buffer.
 */
#include "imaging/PixelPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imaging/ParallelChunks.h"
#include "platform/PagePrefault.h"

void TouchPixelMemory(VLImageBuffer& buffer) {
    constexpr int64_t kChunkBytes = int64_t{1} << 20;
    // Widened to 64 bits before multiplying, so a large buffer's size does not overflow an int.
    const int64_t total = int64_t{buffer.rowBytes} * buffer.bounds.Height();
    if (buffer.data == nullptr || total <= 0) {
        return;
    }
    const auto chunks = static_cast<int>((total + kChunkBytes - 1) / kChunkBytes);
    ParallelChunks(chunks, 1, ParallelWorkerLimit(chunks), [&](int first, int last, int) {
        const int64_t begin = first * kChunkBytes;
        const int64_t end = std::min(total, last * kChunkBytes);
        std::memset(buffer.data + begin, 0, static_cast<size_t>(end - begin));
    });
}

void PrefaultPixelMemory(VLImageBuffer& buffer) {
    constexpr int64_t kChunkBytes = int64_t{2} << 20;
    const int64_t total = int64_t{buffer.rowBytes} * buffer.bounds.Height();
    if (buffer.data == nullptr || total <= 0) {
        return;
    }
    const auto chunks = static_cast<int>((total + kChunkBytes - 1) / kChunkBytes);
    ParallelChunks(chunks, 1, ParallelWorkerLimit(chunks), [&](int first, int last, int) {
        // From the bottom up, away from the rows being filled at the top.
        for (int chunk = first; chunk < last; ++chunk) {
            // Counts chunks from the end: 5 MiB makes 3 chunks, so chunk 0 covers 4 to 5 MiB, cut
            // short by total, and chunk 2 starts at 0.
            const int64_t begin = (chunks - 1 - chunk) * kChunkBytes;
            const int64_t end = std::min(total, begin + kChunkBytes);
            platform::PrefaultPages(buffer.data + begin, static_cast<size_t>(end - begin));
        }
    });
}
