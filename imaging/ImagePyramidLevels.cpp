/*
 * Chooses the pyramid level for a scaled read by estimating it from the shorter sides and then
 * walking towards level 0 until the target fits, working on bounds alone before mapping the index
 * back to an image.
 */
#include "imaging/ImagePyramidLevels.h"

#include <algorithm>
#include <cmath>

namespace {

float Log2(float v) {
    return std::log(v) / std::log(2.0f);
}

}  // namespace

int PyramidLevelIndex(const std::vector<PixelRect>& levelBounds, int finishedLevels,
                      const PixelRect& target) {
    if (levelBounds.empty()) {
        return -1;
    }
    const int finished = std::clamp(finishedLevels, 1, static_cast<int>(levelBounds.size()));
    const PixelRect& level0 = levelBounds.front();
    const float a = static_cast<float>(std::min(level0.Width(), level0.Height()));
    const int32_t t = std::min(target.Width(), target.Height());

    int i = 0;
    if (t != 0) {
        // With level 0 at 4000 x 3000 and a target of 1000 x 300 the ratio is 10, its log2 about
        // 3.32, so k is 3. A negative t gives NaN and leaves i at 0.
        const double difference =
            static_cast<double>(Log2(a)) - static_cast<double>(Log2(static_cast<float>(t)));
        if (std::isfinite(difference)) {
            const double k = std::floor(difference);
            // Compared before converting, so no estimate is too large for an int.
            i = k < 0.0 ? 0 : static_cast<int>(std::min(k, static_cast<double>(finished - 1)));
        }
    }
    if (!target.IsEmptyOrInside(level0)) {
        return 0;
    }
    while (i > 0 && !target.IsEmptyOrInside(levelBounds[i].Inflated(2))) {
        --i;
    }
    return i;
}

std::shared_ptr<Image<unsigned char>> PyramidLevelFor(
    const std::vector<std::shared_ptr<Image<unsigned char>>>& levels, int finishedLevels,
    const PixelRect& target) {
    std::vector<PixelRect> bounds;
    bounds.reserve(levels.size());
    for (const auto& level : levels) {
        // A null level still gets an entry, so an index into bounds is also valid for levels.
        bounds.push_back(level ? level->Bounds() : PixelRect());
    }
    const int i = PyramidLevelIndex(bounds, finishedLevels, target);
    return i < 0 ? nullptr : levels[static_cast<size_t>(i)];
}
