/*
 * These tests pin down the arithmetic and the reach of the 16-to-8-bit conversion and of the
 * masked compositing. Small images are filled with known samples and passed to the conversion or
 * compositing call; afterwards samples inside and outside the affected area are read back. Images
 * need not start at the origin, so each pixel is addressed by absolute coordinates, and the area
 * touched is the overlap of the rectangles involved.
 */
#include "imaging/core/PixelConversion.h"

#include <gtest/gtest.h>

#include "imaging/core/SingleChannelImage.h"

namespace {

const PixelLayout kRGB(PixelLayout::kModeRGB, 3, false);
const PixelLayout kRGBA(PixelLayout::kModeRGB, 3, true);

TEST(Narrowing, SampleValues) {
    struct Case {
        unsigned short in;
        unsigned char out;
    };
    // Full scale is 32768, not 65535, and results are rounded to nearest: 16384 * 255 / 32768 =
    // 127.5 gives 128, while 64 gives 0.498, so 0, and 65 gives 0.506, so 1.
    const Case cases[] = {{0, 0},   {32768, 255}, {16384, 128}, {128, 1},
                          {127, 1}, {64, 0},      {65, 1},      {32767, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow16To8(c.in), c.out) << c.in;
    }
}

TEST(Narrowing, RegionIsTheOverlapAndRowsUseTheirOwnStrides) {
    Image<unsigned short> wide(kRGBA, PixelRect(0, 0, 5, 3));  // rowBytes 40
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                wide.PixelAt(x, y)[c] = static_cast<unsigned short>(x * 4096 + y * 256 + c * 64);
            }
        }
    }
    Image<unsigned char> narrow(kRGBA, PixelRect(3, 1, 9, 6));  // rowBytes 24
    for (int32_t y = 1; y < 6; ++y) {
        for (int32_t x = 3; x < 9; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                // The marker 77 cannot be mistaken for a converted sample: the overlap holds 12544
                // to 17088, which narrow to 98 to 133.
                narrow.PixelAt(x, y)[c] = 77;
            }
        }
    }
    ConvertRegion16To8(wide, narrow);  // overlap (3, 1, 5, 3)
    for (int32_t y = 1; y < 6; ++y) {
        for (int32_t x = 3; x < 9; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                const bool inside = x < 5 && y < 3;
                const unsigned char expected =
                    inside ? Narrow16To8(wide.PixelAt(x, y)[c]) : static_cast<unsigned char>(77);
                EXPECT_EQ(narrow.PixelAt(x, y)[c], expected) << x << "," << y << "," << c;
            }
        }
    }

    // With no common pixel the conversion must write nothing.
    Image<unsigned char> far(kRGBA, PixelRect(50, 50, 51, 51));
    far.PixelAt(50, 50)[0] = 5;
    ConvertRegion16To8(wide, far);
    EXPECT_EQ(far.PixelAt(50, 50)[0], 5);

    Image<unsigned char> same(kRGBA, PixelRect(0, 0, 5, 3));
    same.PixelAt(0, 0)[0] = 1;
    same.PixelAt(4, 2)[3] = 1;
    // Here the rectangle is narrower than the overlap, so only pixel (4, 2) may change; the 1 at
    // (0, 0) has to survive.
    ConvertRect16To8(wide, same, PixelRect(4, 2, 5, 3));
    EXPECT_EQ(same.PixelAt(0, 0)[0], 1);
    EXPECT_EQ(same.PixelAt(4, 2)[3], Narrow16To8(wide.PixelAt(4, 2)[3]));
}

// Runs one blend on a 1x1 image. The last argument of CompositeOverOriginal is both input and
// output, so out is filled before the call and read after it.
template <typename T>
T CompositeOne(T source, T result, T mask) {
    const PixelRect r(0, 0, 1, 1);
    Image<T> s(kRGB, r);
    Image<T> out(kRGB, r);
    SingleChannelImage<T> m(r);
    for (int c = 0; c < 3; ++c) {
        s.PixelAt(0, 0)[c] = source;
        out.PixelAt(0, 0)[c] = result;
    }
    m.PixelAt(0, 0)[0] = mask;
    CompositeOverOriginal(r, s, m, out);
    EXPECT_EQ(out.PixelAt(0, 0)[0], out.PixelAt(0, 0)[2]);
    return out.PixelAt(0, 0)[1];
}

TEST(Compositing, BlendsTowardsTheSource) {
    struct Case {
        int s, r, m, expected;
    };
    // The output is source + (result - source) * mask / 255: full mask keeps the result, zero
    // restores the source. For 200, 100, 128 that is 200 - 50.2, giving 150.
    const Case eightBit[] = {
        {100, 200, 128, 150}, {200, 100, 128, 150}, {100, 200, 255, 200},
        {100, 200, 0, 100},   {0, 255, 1, 1},       {255, 0, 254, 1},
    };
    for (const Case& c : eightBit) {
        EXPECT_EQ(CompositeOne<unsigned char>(c.s, c.r, c.m), c.expected)
            << c.s << " " << c.r << " " << c.m;
    }
    // The same blend with 32768 as full mask, so 32768 towards 0 with mask 1 moves by exactly 1.
    const Case sixteenBit[] = {
        {0, 32768, 16384, 16384}, {0, 32768, 1, 1},           {1000, 900, 1, 1000},
        {32768, 0, 1, 32767},     {500, 32000, 32768, 32000}, {500, 32000, 0, 500},
    };
    for (const Case& c : sixteenBit) {
        EXPECT_EQ(CompositeOne<unsigned short>(c.s, c.r, c.m), c.expected)
            << c.s << " " << c.r << " " << c.m;
    }
}

TEST(Compositing, OnlyInsideRegionAndMask) {
    Image<unsigned char> source(kRGBA, PixelRect(0, 0, 6, 6));
    Image<unsigned char> result(kRGBA, PixelRect(0, 0, 6, 6));
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                source.PixelAt(x, y)[c] = 10;
                result.PixelAt(x, y)[c] = 250;
            }
        }
    }
    SingleChannelImage<unsigned char> mask(PixelRect(2, 2, 10, 10));
    for (int32_t y = 2; y < 10; ++y) {
        for (int32_t x = 2; x < 10; ++x) {
            // A zero mask restores the source completely, so touched pixels read 10 and untouched
            // ones 250.
            mask.PixelAt(x, y)[0] = 0;
        }
    }
    CompositeOverOriginal(PixelRect(0, 0, 4, 6), source, mask, result);  // area (2, 2, 4, 6)
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const bool restored = x >= 2 && x < 4 && y >= 2;
            for (int32_t c = 0; c < 4; ++c) {  // alpha included
                EXPECT_EQ(result.PixelAt(x, y)[c], restored ? 10 : 250) << x << "," << y;
            }
        }
    }
    CompositeOverOriginal(PixelRect(0, 0, 2, 2), source, mask, result);  // misses the mask
    EXPECT_EQ(result.PixelAt(1, 1)[0], 250);
}

}  // namespace
