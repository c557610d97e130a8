#pragma once
// Whole-image resampling in tiles on the global thread pool.
//
// ImageResize::ResizeImage splits the destination's bounds into tiles, wraps each as a
// ScaleTileData job (a view of the destination restricted to the tile; no pixel is copied), maps
// the jobs through ScaleTile (ScaleImageRegion on one tile) and folds the tiles' results with
// ReduceResult. The mapping always uses the full rectangles, so filters 0 to 4 give the same
// pixels for every tile count; filter 5 copies only in a tile whose bounds equal the source's.
//
// Results (VLResult): 0 when every tile succeeded; otherwise the code of the last failing tile
// to be reduced, -108 when it ran out of memory and -1 for any other failure (an aborted tile
// counts as an error: the tiled resize never reports an abort). A resize that could not run at
// all (unknown sample kind or filter kind) is -1 with nothing written.
//
// Threads: ResizeImage and RunTiles block the caller until every tile is done; tiles write
// disjoint parts of the destination and only read the shared source. Nothing survives a call,
// and no exception leaves ScaleTile or ResizeImage.

#include <memory>
#include <vector>

#include "imaging/core/Image.h"
#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/core/VLResult.h"

namespace ImageResize {

// One tile of a resize. destination views the whole destination restricted to the tile (its
// bounds are the tile); the rectangles are the full ones, not the tile's.
template <typename T>
struct ScaleTileData {
    std::shared_ptr<Image<T>> destination;
    std::shared_ptr<Image<T>> source;
    PixelRect srcRect;
    PixelRect dstRect;
    int filter = 1;
};

template <typename T>
using TileList = std::vector<std::shared_ptr<ScaleTileData<T>>>;

// The map function of a resize: ScaleImageRegion on one tile. Out of memory gives -108, an
// unknown filter kind, a missing image or any other exception -1. Never throws.
template <typename T>
class ScaleTile {
public:
    using argument_type = std::shared_ptr<ScaleTileData<T>>;
    using result_type = VLResult;

    VLResult operator()(const std::shared_ptr<ScaleTileData<T>>& tile) const noexcept;
};

// The reduce function: a partial of -108 sets the total to -108, 1 or -1 set it to -1, 0
// leaves it.
void ReduceResult(VLResult& total, const VLResult& partial);

// Sample kind 1 is 8-bit (unsigned char), 2 is 16-bit (unsigned short); layout describes both
// buffers. Overwrites the destination's pixels inside its bounds; reads only the source. A tile
// count below 1 runs one tile.
VLResult ResizeImage(VLImageBuffer& destination, const VLImageBuffer& source, int sampleKind,
                     const PixelLayout& layout, const PixelRect& srcRect, const PixelRect& dstRect,
                     int filter, int tileCount);

// The tile jobs for the destination's bounds split into tileCount tiles (at least 1), in the
// split's order, empty pieces left out. Throws std::bad_alloc.
template <typename T>
TileList<T> MakeTiles(const std::shared_ptr<Image<T>>& destination,
                      const std::shared_ptr<Image<T>>& source, const PixelRect& srcRect,
                      const PixelRect& dstRect, int filter, int tileCount);

// Runs the jobs as one blocking mapped-reduce on the global thread pool (unordered, sequential
// reduce starting at 0); an empty list gives 0.
template <typename T>
VLResult RunTiles(const TileList<T>& tiles);

extern template class ScaleTile<unsigned char>;
extern template class ScaleTile<unsigned short>;
extern template TileList<unsigned char> MakeTiles(const std::shared_ptr<Image<unsigned char>>&,
                                                  const std::shared_ptr<Image<unsigned char>>&,
                                                  const PixelRect&, const PixelRect&, int, int);
extern template TileList<unsigned short> MakeTiles(const std::shared_ptr<Image<unsigned short>>&,
                                                   const std::shared_ptr<Image<unsigned short>>&,
                                                   const PixelRect&, const PixelRect&, int, int);
extern template VLResult RunTiles(const TileList<unsigned char>&);
extern template VLResult RunTiles(const TileList<unsigned short>&);

}  // namespace ImageResize
