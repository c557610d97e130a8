#pragma once
// Integer pixel rectangles.
//
// Conventions: left/top are the first column/row inside, right/bottom the first column/row after
// the rectangle (exclusive). Coordinates are absolute (a tile keeps its picture's coordinates).
// A rectangle is empty unless left < right and top < bottom; inverted rectangles are valid values
// (resampling uses them to mirror) and every predicate treats them as empty. Operations that yield
// an empty result yield exactly (0, 0, 0, 0). Nothing here checks its arguments: a divisor or
// side of 0 is the caller's fault. Plain value, safe to use from any thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

class PixelRect {
public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr PixelRect() = default;
    constexpr PixelRect(int32_t l, int32_t t, int32_t r, int32_t b)
        : left(l), top(t), right(r), bottom(b) {}

    static constexpr PixelRect FromPoints(PixelPoint topLeft, PixelPoint bottomRight) {
        return PixelRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }

    // All four fields equal; (0, 0, 0, 0) and (5, 5, 5, 5) differ.
    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;

    constexpr int32_t Width() const { return right - left; }
    constexpr int32_t Height() const { return bottom - top; }

    constexpr bool IsEmpty() const { return !(left < right && top < bottom); }

    // An empty rectangle lies inside anything, also inside an empty one.
    constexpr bool IsEmptyOrInside(const PixelRect& other) const {
        return IsEmpty() || (left >= other.left && top >= other.top && right <= other.right &&
                             bottom <= other.bottom);
    }

    // Grows by n on every side (a negative n shrinks); no clipping.
    constexpr PixelRect Inflated(int32_t n) const {
        return PixelRect(left - n, top - n, right + n, bottom + n);
    }

    constexpr void Translate(PixelPoint d) {
        left += d.x;
        right += d.x;
        top += d.y;
        bottom += d.y;
    }

    // Touching edges do not overlap: the result is (0, 0, 0, 0) then.
    constexpr void Intersect(const PixelRect& other) { *this = Intersected(other); }

    constexpr PixelRect Intersected(const PixelRect& other) const {
        PixelRect r(std::max(left, other.left), std::max(top, other.top),
                    std::min(right, other.right), std::min(bottom, other.bottom));
        return r.IsEmpty() ? PixelRect() : r;
    }

    // Every field v becomes floor(v * f + 0.5): halves round up, also for negative values.
    PixelRect Scaled(double f) const {
        return PixelRect(ScaleField(left, f), ScaleField(top, f), ScaleField(right, f),
                         ScaleField(bottom, f));
    }

    // Maps a rectangle of a full-size picture onto a copy reduced by fx, fy: the smallest
    // rectangle of the reduced picture that covers this one.
    void ScaledDown(double fx, double fy) {
        const double rx = 1.0 / fx;
        const double ry = 1.0 / fy;
        left = static_cast<int32_t>(std::floor(left * rx));
        right = static_cast<int32_t>(std::ceil(right * rx));
        top = static_cast<int32_t>(std::floor(top * ry));
        bottom = static_cast<int32_t>(std::ceil(bottom * ry));
    }

    // Every field v becomes (v + n - 1) / n with truncating division (for negative fields this
    // is neither the floor nor the ceiling of v / n).
    constexpr void DivideRoundUp(int32_t n) {
        left = (left + n - 1) / n;
        top = (top + n - 1) / n;
        right = (right + n - 1) / n;
        bottom = (bottom + n - 1) / n;
    }

    // Nearest point of the rectangle; meaningful only when the rectangle is not empty.
    constexpr PixelPoint ClampPoint(PixelPoint p) const {
        return PixelPoint{p.x < left ? left : std::min(p.x, right - 1),
                          p.y < top ? top : std::min(p.y, bottom - 1)};
    }

    constexpr void SetBottomRight(PixelPoint p) {
        right = p.x;
        bottom = p.y;
    }

    // Exactly n tiles of nearly equal area, as nearly square as a grid allows, top row first.
    // n == 1 gives the rectangle itself (also when empty); an empty rectangle with n > 1 and
    // n == 0 give no tiles. Tiles may be empty for rectangles thinner than the grid.
    std::vector<PixelRect> SplitIntoTiles(unsigned n) const;

    // Squares of side s anchored at the bottom-left corner, bottom row first, each row left to
    // right; the top row and the right column are clipped. Empty rectangles and s < 1 give none.
    std::vector<PixelRect> SplitIntoSquares(int32_t s) const;

private:
    static int32_t ScaleField(int32_t v, double f) {
        return static_cast<int32_t>(std::floor(v * f + 0.5));
    }
};
