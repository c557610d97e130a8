#include "imaging/core/PixelRect.h"

namespace {

// Squareness of an a x b shape: 1 for a square, smaller the longer the shape.
float Ratio(float a, float b) {
    return a > b ? b / a : a / b;
}

int32_t ClampTo(int64_t v, int32_t limit) {
    return static_cast<int32_t>(std::min<int64_t>(v, limit));
}

PixelRect ClipTo(const PixelRect& r, const PixelRect& bounds) {
    return PixelRect(std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                     std::min(r.right, bounds.right), std::min(r.bottom, bounds.bottom));
}

void SplitIntoTilesInto(const PixelRect& rect, unsigned n, std::vector<PixelRect>& out) {
    if (n == 0) {
        return;
    }
    if (n == 1) {
        out.push_back(rect);
        return;
    }
    // An empty area has nothing to share out; the grid arithmetic below would only produce
    // degenerate tiles (and divide zero sizes by each other).
    if (rect.IsEmpty()) {
        return;
    }

    const auto W = static_cast<uint32_t>(rect.right - rect.left);
    const auto H = static_cast<uint32_t>(rect.bottom - rect.top);
    const float fW = static_cast<float>(W);
    const float fH = static_cast<float>(H);
    uint32_t cols = 1;
    uint32_t rows = 1;
    // Products in 64 bits: (count + 1) x other may pass 2^32 for large n.
    const uint64_t limit = n;

    auto prefersRow = [&]() {
        const float rowGain =
            Ratio(fW / static_cast<float>(cols), fH / static_cast<float>(rows + 1));
        const float colGain =
            Ratio(fW / static_cast<float>(cols + 1), fH / static_cast<float>(rows));
        return colGain <= rowGain;
    };

    for (;;) {
        const bool addRow = prefersRow();
        uint32_t& preferred = addRow ? rows : cols;
        uint32_t& other = addRow ? cols : rows;
        if ((uint64_t{preferred} + 1) * other <= limit) {
            ++preferred;
        } else if (uint64_t{preferred} * (uint64_t{other} + 1) <= limit) {
            ++other;
        } else {
            break;
        }
    }

    const uint32_t remainder = n - cols * rows;
    const bool byRows = prefersRow();

    // The area in 64 bits so that regions above 2^32 pixels still get their share.
    const uint64_t area = uint64_t{W} * H;
    uint32_t tileW = 0;
    uint32_t tileH = 0;
    if (byRows) {
        tileW = W / cols;
        tileH = tileW == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(H, area / n / tileW));
    } else {
        tileH = H / rows;
        tileW = tileH == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(W, area / n / tileH));
    }

    // A rectangle with fewer pixels than grid lines along one axis gives zero-sized tiles, and
    // stretching those to the edges would hand the same pixels to several tiles (and threads).
    // Such a small area is kept as one tile.
    if (tileW == 0 || tileH == 0) {
        out.push_back(rect);
        return;
    }

    const size_t first = out.size();
    PixelRect box;  // bounding box of the grid; an empty tile never widens it
    int32_t maxRight = rect.left;
    int32_t maxBottom = rect.top;
    for (uint32_t r = 0; r < rows; ++r) {
        const int32_t top = ClampTo(int64_t{rect.top} + int64_t{r} * tileH, rect.bottom);
        const int32_t bottom = ClampTo(int64_t{top} + tileH, rect.bottom);
        for (uint32_t c = 0; c < cols; ++c) {
            const int32_t left = ClampTo(int64_t{rect.left} + int64_t{c} * tileW, rect.right);
            const int32_t right = ClampTo(int64_t{left} + tileW, rect.right);
            const PixelRect tile(left, top, right, bottom);
            if (box.IsEmpty()) {
                box = tile;
            } else if (!tile.IsEmpty()) {
                box = PixelRect(std::min(box.left, tile.left), std::min(box.top, tile.top),
                                std::max(box.right, tile.right), std::max(box.bottom, tile.bottom));
            }
            maxRight = std::max(maxRight, right);
            maxBottom = std::max(maxBottom, bottom);
            out.push_back(tile);
        }
    }

    const bool stretchRows = remainder == 0 || !byRows;
    const bool stretchColumns = remainder == 0 || byRows;
    for (size_t i = first; i < out.size(); ++i) {
        PixelRect& tile = out[i];
        // Both tests use the grid as emitted, before any tile was stretched.
        const bool lastRow = tile.bottom == maxBottom;
        const bool lastColumn = tile.right == maxRight;
        if (stretchRows && lastRow) {
            tile.bottom = rect.bottom;
        }
        if (stretchColumns && lastColumn) {
            tile.right = rect.right;
        }
    }

    if (remainder > 0) {
        const PixelRect strip = byRows ? PixelRect(rect.left, box.bottom, rect.right, rect.bottom)
                                       : PixelRect(box.right, rect.top, rect.right, rect.bottom);
        SplitIntoTilesInto(strip, remainder, out);
    }
}

}  // namespace

std::vector<PixelRect> PixelRect::SplitIntoTiles(unsigned n) const {
    std::vector<PixelRect> tiles;
    tiles.reserve(n == 0 || (n > 1 && IsEmpty()) ? 0 : n);
    SplitIntoTilesInto(*this, n, tiles);
    return tiles;
}

std::vector<PixelRect> PixelRect::SplitIntoSquares(int32_t s) const {
    std::vector<PixelRect> squares;
    if (IsEmpty() || s < 1) {
        return squares;
    }
    const int64_t w = int64_t{right} - left;
    const int64_t h = int64_t{bottom} - top;
    const int64_t count = ((h + s - 1) / s) * ((w + s - 1) / s);
    squares.reserve(static_cast<size_t>(count));

    PixelRect square = ClipTo(PixelRect(left, bottom - s, left + s, bottom), *this);
    for (int64_t i = 0; i < count; ++i) {
        squares.push_back(square);
        if (square.right < right) {
            square = PixelRect(square.right, square.top, square.right + s, square.bottom);
        } else {
            square = PixelRect(left, square.top - s, left + s, square.top);
        }
        square = ClipTo(square, *this);
    }
    return squares;
}
