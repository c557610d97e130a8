#pragma once
// The level choice of the image pyramid's scaled reads (ImagePyramid::LevelFor): the smallest
// finished level that covers a target rectangle with at most 2 pixels missing on each side.
//
// Level i's bounds are level i - 1's bounds halved (in that level's own coordinates); level 0 is
// the source. The first estimate compares only the shorter sides of level 0 and the target, so a
// target of another aspect ratio can start one level too small; the walk then moves to larger
// levels. A target that does not lie inside level 0's bounds gets level 0.
//
// Runs on the caller's thread and only reads the level list; the pyramid class calls it with its
// levels and its finished-level count.

#include <memory>
#include <vector>

#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"

// Index into levelBounds (index 0 being level 0) among the first finishedLevels levels; a count
// below 1 counts as 1. -1 only when there are no levels at all.
int PyramidLevelIndex(const std::vector<PixelRect>& levelBounds, int finishedLevels,
                      const PixelRect& target);

// The chosen level itself; null only when there are no levels.
std::shared_ptr<Image<unsigned char>> PyramidLevelFor(
    const std::vector<std::shared_ptr<Image<unsigned char>>>& levels, int finishedLevels,
    const PixelRect& target);
