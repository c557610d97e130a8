/*
 * The tests fix the edge conventions of PixelRect, its two ways of splitting an area into pieces,
 * and the helpers PositiveMod and PixelLayout. Rectangles are half-open: right and bottom lie one
 * past the last pixel, which is why touching rectangles share nothing. Worked examples pin the
 * exact pieces and their order, while broad sweeps hand each split to ExpectPartition, which
 * proves that the pieces cover the rectangle once without fixing their shape.
 */
#include "imaging/core/PixelRect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "imaging/core/PixelLayout.h"
#include "imaging/core/PositiveMod.h"

// This stands outside the unnamed namespace because gtest looks up a printer through the type's
// own namespace; inside it, failures would print raw bytes.
static std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using Rects = std::vector<PixelRect>;

// An intersection takes the larger left and top and the smaller right and bottom. For the first
// pair this gives (10, 0, 10, 10), which has no width and is therefore replaced by (0, 0, 0, 0),
// so callers can compare empty results with ==.
TEST(PixelRect, IntersectionOfTouchingOrDisjointRectsIsCanonicalEmpty) {
    struct Case {
        PixelRect a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}},  // touching edges do not overlap
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {5, -5, 15, 5}, {5, 0, 10, 5}},
        {{-10, -10, 0, 0}, {-20, -5, -5, 20}, {-10, -5, -5, 0}},
        {{5, 5, 5, 5}, {0, 0, 10, 10}, {0, 0, 0, 0}},   // empty but not canonical
        {{8, 0, 2, 10}, {0, 0, 10, 10}, {0, 0, 0, 0}},  // inverted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersected(c.b), c.expected) << c.a << " x " << c.b;
        // Intersect changes its object, so it works on a copy and must agree with the const form.
        PixelRect inPlace = c.a;
        inPlace.Intersect(c.b);
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(PixelRect, EmptinessAndContainment) {
    EXPECT_TRUE(PixelRect().IsEmpty());
    EXPECT_TRUE(PixelRect(5, 5, 5, 5).IsEmpty());
    EXPECT_TRUE(PixelRect(3, 0, 1, 5).IsEmpty());  // inverted counts as empty
    EXPECT_FALSE(PixelRect(0, 0, 1, 1).IsEmpty());
    EXPECT_NE(PixelRect(), PixelRect(5, 5, 5, 5));  // no special case for empties

    EXPECT_TRUE(PixelRect().IsEmptyOrInside(PixelRect()));
    // An empty rectangle passes wherever it lies, because it has no pixel that could be outside.
    EXPECT_TRUE(PixelRect(5, 5, 5, 5).IsEmptyOrInside(PixelRect(100, 100, 101, 101)));
    EXPECT_FALSE(PixelRect(0, 0, 1, 1).IsEmptyOrInside(PixelRect()));
    // Shared edges count as inside; one pixel beyond them, as in the next case, does not.
    EXPECT_TRUE(PixelRect(0, 0, 10, 10).IsEmptyOrInside(PixelRect(0, 0, 10, 10)));
    EXPECT_FALSE(PixelRect(0, 0, 11, 10).IsEmptyOrInside(PixelRect(0, 0, 10, 10)));
    EXPECT_FALSE(PixelRect(-1, 0, 5, 5).IsEmptyOrInside(PixelRect(0, 0, 10, 10)));
}

TEST(PixelRect, ScalingRounding) {
    // Halves round towards plus infinity on every edge: 0.5 becomes 1 and 1.5 becomes 2.
    EXPECT_EQ(PixelRect(1, 1, 3, 3).Scaled(0.5), PixelRect(1, 1, 2, 2));
    EXPECT_EQ(PixelRect(-3, -3, 3, 3).Scaled(0.5), PixelRect(-1, -1, 2, 2));  // -1.5 -> -1

    // ScaledDown rounds outwards, left and top down and right and bottom up, so the smaller
    // rectangle still covers the source. For (-3, 3, 7, 9) by 2 and 4 the quotients -1.5, 0.75,
    // 3.5 and 2.25 become -2, 0, 4 and 3.
    PixelRect r(1, 1, 3, 3);
    r.ScaledDown(2, 2);
    EXPECT_EQ(r, PixelRect(0, 0, 2, 2));
    r = PixelRect(0, 0, 5, 5);
    r.ScaledDown(2, 2);
    EXPECT_EQ(r, PixelRect(0, 0, 3, 3));
    r = PixelRect(-3, 3, 7, 9);
    r.ScaledDown(2, 4);
    EXPECT_EQ(r, PixelRect(-2, 0, 4, 3));

    // Unlike ScaledDown, this adds 3 to all four edges and then divides by 4, so left and top may
    // move inwards: left is (-5 + 3) / 4 = 0 and bottom is (8 + 3) / 4 = 2.
    r = PixelRect(-5, 1, 5, 8);
    r.DivideRoundUp(4);
    EXPECT_EQ(r, PixelRect(0, 1, 2, 2));  // truncating: -2/4 is 0
}

TEST(PixelRect, PointOperations) {
    const PixelRect r(10, 20, 30, 40);
    struct Case {
        PixelPoint in, out;
    };
    // The far edges are exclusive, so a point is clamped to 29 and 39 at most, and each axis is
    // treated on its own.
    const Case cases[] = {
        {{0, 0}, {10, 20}},   {{15, 25}, {15, 25}}, {{30, 40}, {29, 39}},
        {{100, 5}, {29, 20}}, {{5, 100}, {10, 39}}, {{29, 39}, {29, 39}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.ClampPoint(c.in), c.out);
    }

    PixelRect moved = PixelRect::FromPoints({1, 2}, {3, 4});
    EXPECT_EQ(moved, PixelRect(1, 2, 3, 4));
    moved.Translate({-1, 10});
    EXPECT_EQ(moved, PixelRect(0, 12, 2, 14));
    // Only the far corner moves; left and top stay, so the size changes.
    moved.SetBottomRight({7, 8});
    EXPECT_EQ(moved, PixelRect(0, 12, 7, 8));
    EXPECT_EQ(PixelRect(0, 0, 10, 10).Inflated(2), PixelRect(-2, -2, 12, 12));
    // Both sides move by 6 and cross, leaving an inverted rectangle that IsEmpty reports as empty.
    EXPECT_EQ(PixelRect(0, 0, 10, 10).Inflated(-6), PixelRect(6, 6, 4, 4));  // no clipping
}

TEST(PixelRect, SplitIntoSquaresGoesBottomRowFirst) {
    // Squares are laid from the bottom edge upwards and from left to right. The first row spans
    // 1500 - 1000 = 500 to 1500; what is left over forms a short row at the top and a narrow
    // column on the right.
    EXPECT_EQ(PixelRect(0, 0, 2500, 1500).SplitIntoSquares(1000), (Rects{{0, 500, 1000, 1500},
                                                                         {1000, 500, 2000, 1500},
                                                                         {2000, 500, 2500, 1500},
                                                                         {0, 0, 1000, 500},
                                                                         {1000, 0, 2000, 500},
                                                                         {2000, 0, 2500, 500}}));
    // Offset rectangle, exact multiple of the side.
    EXPECT_EQ(PixelRect(-10, 5, 10, 25).SplitIntoSquares(10),
              (Rects{{-10, 15, 0, 25}, {0, 15, 10, 25}, {-10, 5, 0, 15}, {0, 5, 10, 15}}));
    EXPECT_EQ(PixelRect(0, 0, 3, 2).SplitIntoSquares(1000), (Rects{{0, 0, 3, 2}}));
}

TEST(PixelRect, SplitsOfEmptyRectanglesGiveNoPieces) {
    // The last rectangle is inverted on both axes: width and height are each -5000, so their
    // product is a positive 25000000 and a test of the area alone would take it for a real one.
    for (const PixelRect& empty :
         {PixelRect(), PixelRect(5, 5, 5, 5), PixelRect(0, 0, 100, 0), PixelRect(0, 0, 0, 100),
          PixelRect(-5000, -5000, -10000, -10000)}) {
        EXPECT_TRUE(empty.SplitIntoSquares(1000).empty()) << empty;
        EXPECT_TRUE(empty.SplitIntoTiles(4).empty()) << empty;
        EXPECT_TRUE(empty.SplitIntoTiles(7).empty()) << empty;
        // One tile is the rectangle itself, even when empty.
        EXPECT_EQ(empty.SplitIntoTiles(1), Rects{empty});
    }
    // A count or side of zero yields no pieces instead of a division by zero.
    EXPECT_TRUE(PixelRect(0, 0, 10, 10).SplitIntoTiles(0).empty());
    EXPECT_TRUE(PixelRect(0, 0, 10, 10).SplitIntoSquares(0).empty());
}

TEST(PixelRect, SplitIntoTilesWorkedExamples) {
    EXPECT_EQ(
        PixelRect(0, 0, 1000, 1000).SplitIntoTiles(4),
        (Rects{
            {0, 0, 500, 500}, {500, 0, 1000, 500}, {0, 500, 500, 1000}, {500, 500, 1000, 1000}}));
    // Five tiles do not fill a 2 by 3 grid, so the last row holds a single tile across the full
    // width. Its height shrinks to 200 so that all five keep an area of 200000.
    EXPECT_EQ(PixelRect(0, 0, 1000, 1000).SplitIntoTiles(5), (Rects{{0, 0, 500, 400},
                                                                    {500, 0, 1000, 400},
                                                                    {0, 400, 500, 800},
                                                                    {500, 400, 1000, 800},
                                                                    {0, 800, 1000, 1000}}));
    EXPECT_EQ(PixelRect(0, 0, 3000, 1000).SplitIntoTiles(3),
              (Rects{{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}, {2000, 0, 3000, 1000}}));
    EXPECT_EQ(PixelRect(7, 9, 20, 30).SplitIntoTiles(1), (Rects{{7, 9, 20, 30}}));
}

// The width is widened before multiplying, since the product can exceed 32 bits. The emptiness
// test comes first because two negative sides would give a positive area.
int64_t Area(const PixelRect& r) {
    return r.IsEmpty() ? 0 : int64_t{r.Width()} * r.Height();
}

// Every pixel of the rectangle lies in exactly one tile and no tile leaves the rectangle.
void ExpectPartition(const PixelRect& rect, const Rects& tiles) {
    int64_t sum = 0;
    for (const PixelRect& t : tiles) {
        // Containment is checked first because the coverage map below relies on it for valid
        // indices. ASSERT leaves only this function, so the caller goes on with its next case.
        ASSERT_TRUE(t.IsEmptyOrInside(rect)) << rect << " tile " << t;
        sum += Area(t);
    }
    ASSERT_EQ(sum, Area(rect)) << rect;
    // With equal areas, pairwise disjoint tiles make a partition. Long lists of small squares
    // are checked on a coverage map instead of pair by pair.
    if (tiles.size() <= 256) {
        // At most 256 * 255 / 2 = 32640 pairs. The 90000 x 60000 case has few tiles and ends here,
        // so no map of 5.4 billion bytes is allocated.
        for (size_t i = 0; i < tiles.size(); ++i) {
            for (size_t j = i + 1; j < tiles.size(); ++j) {
                ASSERT_TRUE(tiles[i].Intersected(tiles[j]).IsEmpty())
                    << rect << " tiles " << tiles[i] << " and " << tiles[j];
            }
        }
        return;
    }
    std::vector<uint8_t> covered(static_cast<size_t>(Area(rect)), 0);
    for (const PixelRect& t : tiles) {
        for (int32_t y = t.top; y < t.bottom; ++y) {
            for (int32_t x = t.left; x < t.right; ++x) {
                // The map is row by row, relative to the rectangle's corner, so negative
                // coordinates work: in (-7, 3, 20, 4), pixel (19, 3) has index 26.
                uint8_t& c =
                    covered[static_cast<size_t>(y - rect.top) * rect.Width() + (x - rect.left)];
                ASSERT_EQ(c, 0) << rect << " pixel " << x << "," << y << " twice";
                c = 1;
            }
        }
    }
}

TEST(PixelRect, SplitIntoTilesPartitionsTheRectangle) {
    // Small rectangles too: with more tiles than pixels along an axis the grid degenerates, and
    // no pixel may then be handed to two tiles (two threads).
    const PixelRect rects[] = {{0, 0, 1000, 1000},   {0, 0, 1920, 1080}, {-37, 11, 400, 29},
                               {5, 5, 6, 500},       {0, 0, 3, 3},       {0, 0, 7001, 13},
                               {100, -50, 613, 977}, {0, 0, 1, 1},       {0, 0, 2, 2},
                               {0, 0, 8, 8},         {0, 0, 2, 40},      {3, 3, 50, 4}};
    for (const PixelRect& rect : rects) {
        for (unsigned n = 1; n <= 64; ++n) {
            const Rects tiles = rect.SplitIntoTiles(n);
            // A split may return fewer tiles than requested, so callers must use the size of the
            // list and not n.
            EXPECT_LE(tiles.size(), n) << rect << " n " << n;
            ExpectPartition(rect, tiles);
        }
    }
}

TEST(PixelRect, SplitIntoTilesOfAreaBeyondThirtyTwoBits) {
    // 90000 x 60000 pixels: the area does not fit 32 bits, the tiles must still cover it.
    const PixelRect rect(0, 0, 90000, 60000);
    const Rects tiles = rect.SplitIntoTiles(6);
    ASSERT_EQ(tiles.size(), 6u);
    ExpectPartition(rect, tiles);
    for (const PixelRect& t : tiles) {
        // 5400000000 pixels over 6 tiles; equal shares matter here as well as full coverage.
        EXPECT_EQ(Area(t), 900000000) << t;
    }
}

TEST(PixelRect, SplitIntoSquaresPartitionsTheRectangle) {
    for (const PixelRect& rect : {PixelRect(0, 0, 250, 150), PixelRect(-7, 3, 20, 4),
                                  PixelRect(1, 1, 2, 2), PixelRect(0, 0, 30, 31)}) {
        for (int32_t s : {1, 2, 7, 10, 1000}) {
            const Rects squares = rect.SplitIntoSquares(s);
            // Rounded-up rows times rounded-up columns: 250 x 150 with side 7 gives 22 * 36 = 792
            // squares.
            const int64_t expected =
                ((int64_t{rect.Height()} + s - 1) / s) * ((int64_t{rect.Width()} + s - 1) / s);
            EXPECT_EQ(static_cast<int64_t>(squares.size()), expected);
            ExpectPartition(rect, squares);
        }
    }
}

// A negative remainder has the divisor added, so -1 gives 4, but an exact multiple must stay 0 and
// not become 5. For the smallest int the remainder is -2, and -2 + 2147483646 = 2147483644 still
// fits.
TEST(PositiveMod, ResultNeverNegative) {
    EXPECT_EQ(PositiveMod(-1, 5), 4);
    EXPECT_EQ(PositiveMod(-5, 5), 0);
    EXPECT_EQ(PositiveMod(7, 5), 2);
    EXPECT_EQ(PositiveMod(-2147483647 - 1, 2147483646), 2147483644);
    EXPECT_FLOAT_EQ(PositiveFmod(-0.25f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(PositiveFmod(2.5f, 1.0f), 0.5f);
    // -1e-9 + 1 rounds to exactly 1 in single precision; the result must stay below b.
    EXPECT_EQ(PositiveFmod(-1e-9f, 1.0f), 0.0f);
}

TEST(PixelLayout, AlikeRules) {
    // The last argument places alpha: 1 puts it after the colours, 0 before them. IsAlike ignores
    // that order, so alike layouts can still need their channels moved.
    const PixelLayout rgbaLast(0, 3, true, 1, 1);
    const PixelLayout rgbaFirst(0, 3, true, 1, 0);
    EXPECT_TRUE(rgbaLast.IsAlike(rgbaFirst));
    EXPECT_TRUE(PixelLayout(0, 3, false).IsAlike(PixelLayout(666, 3, false)));
    EXPECT_TRUE(PixelLayout(666, 3, false).IsAlike(PixelLayout(2, 3, false)));
    EXPECT_FALSE(PixelLayout(0, 3, false).IsAlike(PixelLayout(3, 3, false)));
    EXPECT_FALSE(PixelLayout(0, 3, false).IsAlike(PixelLayout(0, 4, false)));
    EXPECT_FALSE(PixelLayout(0, 3, false).IsAlike(rgbaLast));
    // alphaKind matters only when both have alpha.
    EXPECT_TRUE(PixelLayout(0, 3, false, 1).IsAlike(PixelLayout(0, 3, false, 2)));
    EXPECT_FALSE(PixelLayout(0, 3, true, 1).IsAlike(PixelLayout(0, 3, true, 2)));

    EXPECT_EQ(rgbaLast.totalChannels, 4);
    // Leading alpha shifts the colours to index 1; trailing alpha sits at index 3, after three
    // colours.
    EXPECT_EQ(rgbaFirst.ColorStart(), 1);
    EXPECT_EQ(rgbaFirst.AlphaPosition(), 0);
    EXPECT_EQ(rgbaLast.ColorStart(), 0);
    EXPECT_EQ(rgbaLast.AlphaPosition(), 3);
    EXPECT_EQ(PixelLayout::SingleChannel(), PixelLayout(666, 1, false, 1, 1));
}

}  // namespace
