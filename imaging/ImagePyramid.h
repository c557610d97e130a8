#pragma once
// ImagePyramid: the current 8-bit source image at halving sizes, built in the background for the
// image sources' reduced reads (and, when the host has a selection, the mask's pyramid beside it).
//
// Level 0 is the source itself (shared, never copied); level i has level i - 1's bounds with
// every edge divided by 2 rounding up, in its own coordinates. A source whose shorter side is m
// gets max(1, floor(log2 m) - 4) levels, so the smallest level's shorter side is 32..63 pixels
// for bounds at the origin. Each level is computed from the one above it, one level per step; a
// step's tiles (half the ideal thread count, at least 1) run as a mapped-reduce on the global
// thread pool while the GUI thread goes on. PyramidCompleted() is emitted once per build after
// the last level; a build with one level completes inside Build.
//
// Failures drop the whole pyramid silently: out of memory while allocating the levels (Build
// answers -108), or a step whose tile failed, ran out of memory or was cancelled (no signal).
// The image sources consult the pyramid only while finishedLevels is not 0, and read the levels
// below finishedLevels without a lock: a step never writes them.
//
// Each step's tiles are ImageResize jobs (filter kind 1, the full bounds of both levels), run
// without blocking under the pyramid's own watcher.
//
// Threads: Build, advancePyramid, CancelBuild, Reset and LevelFor run on the GUI thread. Reset
// before building again; destroying a pyramid whose step still runs waits for that step.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/ImageResize.h"
#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/VLResult.h"

class ImagePyramid : public QObject {
    Q_OBJECT

public:
    // One tile job of a step: a view of the tile of level k, the shared level k - 1, both levels'
    // full bounds and filter kind 1.
    using StepTile = ImageResize::ScaleTileData<unsigned char>;

    ImagePyramid();
    ~ImagePyramid() override;
    ImagePyramid(const ImagePyramid&) = delete;
    ImagePyramid& operator=(const ImagePyramid&) = delete;

    // Allocates the levels and starts the first step: 0, -108 when memory ran out (the pyramid is
    // then empty), -1 for any other failure. The pyramid must be empty (Reset) before.
    VLResult Build(std::shared_ptr<Image<unsigned char>> source,
                   std::shared_ptr<Image<unsigned char>> mask);

    // True when nothing runs; otherwise cancels the running step without waiting (the pyramid is
    // dropped when it ends) and answers false.
    bool CancelBuild();

    // Cancels the running step and waits for it while processing the GUI thread's events (user
    // input excluded), then releases every level.
    void Reset();

    // The level a read scaled to `target` resizes from: the smallest finished level that covers
    // it with at most 2 pixels missing on each side (ImagePyramidLevels.h). Callers check first
    // that a level is finished; without any level the answer is null.
    std::shared_ptr<Image<unsigned char>> LevelFor(const PixelRect& target) const;

    // The number of levels for a source with these bounds.
    static int LevelCountFor(const PixelRect& bounds);

    // Levels 0 .. finishedLevels - 1 are complete; while a step computes level k this is k.
    int finishedLevels = 0;
    std::vector<std::shared_ptr<Image<unsigned char>>> levels;
    std::vector<std::shared_ptr<Image<unsigned char>>> maskLevels;
    bool hasMask = false;

signals:
    void PyramidCompleted();

public slots:
    // Finishes the previous step and starts the next one, or ends the build.
    void advancePyramid();

protected:
    // Scales one tile (ImageResize::ScaleTile, which never throws). Tests replace it to watch the
    // tiles and inject failures; an exception it lets out counts as the tile's failure.
    virtual VLResult ScaleStepTile(const std::shared_ptr<StepTile>& tile);

private:
    void CancelAndWait();
    void Clear();

    ImageResize::TileList<unsigned char> stepTiles_;
    ImageResize::TileList<unsigned char> maskTiles_;
    QFuture<VLResult> stepFuture_;
    QFutureWatcher<VLResult> stepWatcher_;
    bool stepStarted_ = false;
    bool resetting_ = false;
};

// Resizes the finished level that serves `target` onto out (filter 1, tiles on the pool) and
// answers the resize's result; nothing is read and `served` is false when no level is finished.
VLResult ReadFromPyramid(const ImagePyramid& pyramid, Image<unsigned char>& out,
                         const PixelRect& target, const PixelLayout& layout, bool& served);

// An image source's scaled read onto out at width x height in the source's layout: an empty image
// needs nothing; with `allowPyramid` a finished level serves it; otherwise `readAtSize` reads the
// source itself.
VLResult ReadScaledThroughPyramid(const ImagePyramid& pyramid, Image<unsigned char>& out, int width,
                                  int height, const PixelLayout& layout, bool allowPyramid,
                                  const std::function<VLResult()>& readAtSize);
