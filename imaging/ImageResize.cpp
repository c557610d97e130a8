/*
 * Resizes an image by cutting the destination into tile views, scaling them on the global thread
 * pool and merging their codes into one result. ResizeImage checks the kinds, Resize wraps the raw
 * buffers as images, MakeTiles builds the jobs and RunTiles waits for them. Failures inside a tile
 * travel as result codes, which ReduceResult folds together, not as exceptions.
 */
#include "imaging/ImageResize.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <new>

#include "imaging/ResamplingFilters.h"
#include "imaging/ScaleImageRegion.h"

namespace ImageResize {

template <typename T>
VLResult ScaleTile<T>::operator()(const std::shared_ptr<ScaleTileData<T>>& tile) const noexcept {
    // The operator is noexcept, so an exception leaving this block would end the process. Memory
    // exhaustion has its own handler because callers can tell -108 from other failures.
    try {
        // An unknown kind would leave the tile untouched; that must not pass for a resize done.
        if (!tile || !tile->destination || !tile->source || !IsResampleFilterKind(tile->filter)) {
            return VLResult::kError;
        }
        ScaleImageRegion(*tile->destination, *tile->source, tile->srcRect, tile->dstRect,
                         tile->filter);
        return VLResult::kSuccess;
    } catch (const std::bad_alloc&) {
        return VLResult(-108);
    } catch (...) {
        return VLResult::kError;
    }
}

// The latest failure wins and a success never clears an earlier one. Partials -108, 0, -1 end at
// -1, while -1, 0, -108 end at -108. RunTiles reduces in no fixed order, so a mix of failures can
// give either code.
void ReduceResult(VLResult& total, const VLResult& partial) {
    if (partial == VLResult::kOutOfMemory) {
        total = VLResult::kOutOfMemory;
    } else if (partial == VLResult::kAborted || partial == VLResult::kError) {
        total = VLResult::kError;
    }
}

template <typename T>
TileList<T> MakeTiles(const std::shared_ptr<Image<T>>& destination,
                      const std::shared_ptr<Image<T>>& source, const PixelRect& srcRect,
                      const PixelRect& dstRect, int filter, int tileCount) {
    // Raised to 1 before the cast, because a negative count would become a huge unsigned number.
    const unsigned count = tileCount < 1 ? 1U : static_cast<unsigned>(tileCount);
    const std::vector<PixelRect> pieces = destination->Bounds().SplitIntoTiles(count);
    const size_t n = std::min<size_t>(pieces.size(), count);
    TileList<T> tiles;
    tiles.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const PixelRect& piece = pieces[i];
        if (piece.IsEmpty()) {
            continue;
        }
        auto tile = std::make_shared<ScaleTileData<T>>();
        tile->destination = std::make_shared<Image<T>>(*destination, piece);
        // Each job holds a reference to the source, so the image lives as long as the job list,
        // even for a caller that runs the jobs without blocking.
        tile->source = source;
        tile->srcRect = srcRect;
        tile->dstRect = dstRect;
        tile->filter = filter;
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

template <typename T>
VLResult RunTiles(const TileList<T>& tiles) {
    if (tiles.empty()) {
        return VLResult::kSuccess;
    }
    // SequentialReduce lets only one thread at a time call ReduceResult, which therefore updates
    // the total without a lock. Blocking also keeps the caller's list, taken by reference, valid
    // for the whole run.
    return QtConcurrent::blockingMappedReduced<VLResult>(
        QThreadPool::globalInstance(), tiles, ScaleTile<T>(), &ReduceResult,
        VLResult(VLResult::kSuccess),
        QtConcurrent::ReduceOptions(QtConcurrent::UnorderedReduce |
                                    QtConcurrent::SequentialReduce));
}

namespace {

template <typename T>
VLResult Resize(VLImageBuffer& destination, const VLImageBuffer& source, const PixelLayout& layout,
                const PixelRect& srcRect, const PixelRect& dstRect, int filter, int tileCount) {
    // Views only: the pixels stay with the buffers' owners.
    auto dst = std::make_shared<Image<T>>(layout, destination);
    auto src = std::make_shared<Image<T>>(layout, source);
    const TileList<T> tiles = MakeTiles<T>(dst, src, srcRect, dstRect, filter, tileCount);
    return RunTiles<T>(tiles);
}

}  // namespace

VLResult ResizeImage(VLImageBuffer& destination, const VLImageBuffer& source, int sampleKind,
                     const PixelLayout& layout, const PixelRect& srcRect, const PixelRect& dstRect,
                     int filter, int tileCount) {
    if ((sampleKind != 1 && sampleKind != 2) || !IsResampleFilterKind(filter)) {
        return VLResult::kError;
    }
    try {
        // The sample kind picks T, and with it how the bytes of both buffers are read, so it must
        // match the layout.
        if (sampleKind == 1) {
            return Resize<unsigned char>(destination, source, layout, srcRect, dstRect, filter,
                                         tileCount);
        }
        return Resize<unsigned short>(destination, source, layout, srcRect, dstRect, filter,
                                      tileCount);
    } catch (const std::bad_alloc&) {
        // Nothing has run yet: the views or the job list could not be made.
        return VLResult(-108);
    }
}

// The template bodies exist only in this file, and the header declares these instantiations
// extern. Another sample type needs a line in both places, or its users fail to link.
template class ScaleTile<unsigned char>;
template class ScaleTile<unsigned short>;
template TileList<unsigned char> MakeTiles(const std::shared_ptr<Image<unsigned char>>&,
                                           const std::shared_ptr<Image<unsigned char>>&,
                                           const PixelRect&, const PixelRect&, int, int);
template TileList<unsigned short> MakeTiles(const std::shared_ptr<Image<unsigned short>>&,
                                            const std::shared_ptr<Image<unsigned short>>&,
                                            const PixelRect&, const PixelRect&, int, int);
template VLResult RunTiles(const TileList<unsigned char>&);
template VLResult RunTiles(const TileList<unsigned short>&);

}  // namespace ImageResize
