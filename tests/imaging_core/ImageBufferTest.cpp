/*
 * Checks an image buffer along four lines: how row size and strides follow from the rectangle,
 * sample size and channel count, how oversized geometry is refused, who frees the pixels, and how
 * regions are copied or windowed. Rectangles exclude their right and bottom edges, and pixels are
 * addressed in the rectangle's own coordinates, which may be negative. The size limits can be
 * tried through ComputeGeometry without a buffer. The ownership test depends on the order in which
 * copies and owners are destroyed.
 */
#include "imaging/core/VLImageBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

TEST(VLImageBuffer, GeometryOfNewBuffers) {
    struct Case {
        int32_t bytesPerSample, channels, width, rowBytes;
    };
    const Case cases[] = {
        {1, 3, 5, 16},  // 8-bit RGB
        {2, 3, 5, 32},  // 16-bit RGB
        {4, 3, 5, 60},  // float RGB
        {1, 1, 5, 8},   // 8-bit mask
        {1, 3, 3, 12},  // no padding
        {1, 3, 1, 4},   // one padding byte
        {1, 4, 0, 0},   // width 0
        {2, 4, 7, 56},
    };
    for (const Case& c : cases) {
        // Rows are rounded up to a multiple of four bytes: five 16-bit RGB pixels take 5 * 3 * 2 =
        // 30 bytes, so the row becomes 32, while five float pixels fill 60 and need no padding.
        const VLImageBuffer b(PixelRect(10, 20, 10 + c.width, 23), c.bytesPerSample, c.channels);
        EXPECT_EQ(b.rowBytes, c.rowBytes)
            << c.bytesPerSample << "x" << c.channels << " w" << c.width;
        EXPECT_EQ(b.pixelBytes, c.bytesPerSample * c.channels);
        EXPECT_EQ(b.pixelStride, c.channels);
        // Strides count samples, not bytes. For 16-bit RGB the row stride is 32 / 2 = 16, and one
        // step right and down is 3 + 16 = 19.
        EXPECT_EQ(b.rowStride, c.rowBytes / c.bytesPerSample);
        EXPECT_EQ(b.diagonalStride, b.pixelStride + b.rowStride);
        EXPECT_TRUE(b.ownsData);
        EXPECT_EQ(b.bounds, PixelRect(10, 20, 10 + c.width, 23));
        EXPECT_NE(b.data, nullptr);
    }
}

TEST(VLImageBuffer, OverflowingSizesAreRefusedBeforeAllocation) {
    struct Case {
        PixelRect rect;
        int32_t bytesPerSample, channels;
    };
    const Case refused[] = {
        {{0, 0, 1 << 29, 1}, 4, 4},        // row bytes 2^33
        {{0, 0, 536870912, 2}, 2, 2},      // row bytes exactly 2^31
        {{0, 0, 715827882, 1}, 1, 3},      // 2^31 - 2 rounded up to a multiple of 4 passes 2^31 - 1
        {{kIntMin, 0, kIntMax, 1}, 1, 1},  // the width itself does not fit 32 bits
        {{0, 0, 10, 10}, 1, -3},          {{0, 0, 10, 10}, -2, 3},
    };
    for (const Case& c : refused) {
        // A value no accepted geometry gives, so a write to either output before the refusal would
        // show.
        int32_t rowBytes = -7;
        int64_t total = -7;
        EXPECT_FALSE(
            VLImageBuffer::ComputeGeometry(c.rect, c.bytesPerSample, c.channels, &rowBytes, &total))
            << c.rect.right;
        EXPECT_EQ(rowBytes, -7);  // outputs untouched on refusal
        EXPECT_THROW(VLImageBuffer(c.rect, c.bytesPerSample, c.channels), std::bad_alloc);
    }

    // Large but representable: the geometry is computed in 64 bits without allocating.
    int32_t rowBytes = 0;
    int64_t total = 0;
    ASSERT_TRUE(
        VLImageBuffer::ComputeGeometry(PixelRect(0, 0, 100000, 100000), 2, 3, &rowBytes, &total));
    EXPECT_EQ(rowBytes, 600000);
    EXPECT_EQ(total, int64_t{600000} * 100000);
    // 178956970 pixels of 12 bytes make 2147483640, already a multiple of four and 7 below the
    // 32-bit maximum; one more pixel would pass it.
    ASSERT_TRUE(
        VLImageBuffer::ComputeGeometry(PixelRect(0, 0, 178956970, 1), 4, 3, &rowBytes, &total));
    EXPECT_EQ(rowBytes, 2147483640);
    // Inverted rectangles hold no pixels.
    ASSERT_TRUE(VLImageBuffer::ComputeGeometry(PixelRect(10, 10, 0, 0), 1, 3, &rowBytes, &total));
    EXPECT_EQ(rowBytes, 0);
    EXPECT_EQ(total, 0);
}

TEST(VLImageBuffer, CopiesShareAndNeverFree) {
    // Held by pointer so that the source of the move can be destroyed while the moved buffer is
    // still in use.
    auto owner = std::make_unique<VLImageBuffer>(PixelRect(0, 0, 4, 4), 1, 3);
    {
        const VLImageBuffer copy(*owner);
        EXPECT_FALSE(copy.ownsData);
        EXPECT_EQ(copy.data, owner->data);
        EXPECT_EQ(copy.rowStride, owner->rowStride);
        EXPECT_EQ(copy.diagonalStride, owner->diagonalStride);
    }
    owner->data[0] = 42;  // still ours after the copy went (ASan reports a use after free)

    VLImageBuffer moved(std::move(*owner));
    EXPECT_TRUE(moved.ownsData);
    EXPECT_FALSE(owner->ownsData);
    owner.reset();  // must not free what moved holds
    EXPECT_EQ(moved.data[0], 42);

    unsigned char foreign[64] = {};
    {
        // The caller supplies the row size here: four rows of 16 bytes fill the array exactly, and
        // 15 bytes of a row hold pixels.
        const VLImageBuffer view(foreign, 16, 1, 3, PixelRect(0, 0, 5, 4));
        EXPECT_FALSE(view.ownsData);
        EXPECT_EQ(view.pixelStride, 3);
        EXPECT_EQ(view.rowStride, 16);
    }
    foreign[0] = 1;
}

// Gives bytes a value that depends on their position, wrapping modulo 256. Looping over pixelBytes
// rather than channels fills both bytes of 16-bit samples; row padding is left alone.
void FillBytes(VLImageBuffer& b, unsigned char base) {
    for (int32_t y = b.bounds.top; y < b.bounds.bottom; ++y) {
        for (int32_t x = b.bounds.left; x < b.bounds.right; ++x) {
            for (int32_t c = 0; c < b.pixelBytes; ++c) {
                b.PixelAddress(x, y)[c] = static_cast<unsigned char>(base + x * 7 + y * 31 + c);
            }
        }
    }
}

TEST(VLImageBuffer, CopyOverlapBetweenDifferentGeometries) {
    VLImageBuffer source(PixelRect(-2, -1, 3, 4), 1, 3);  // rowBytes 16 (padded)
    VLImageBuffer dest(PixelRect(1, 2, 8, 9), 1, 3);      // rowBytes 24 (21 padded)
    FillBytes(source, 0);
    // Covers all seven rows with their padding, so that a stray write anywhere in the buffer is
    // seen.
    std::memset(dest.data, 0xEE, static_cast<size_t>(dest.rowBytes) * 7);

    dest.CopyOverlap(PixelRect(0, 0, 100, 3), source);  // rect ∩ source ∩ dest = (1, 2, 3, 3)
    for (int32_t y = 2; y < 9; ++y) {
        for (int32_t x = 1; x < 8; ++x) {
            const bool copied = x < 3 && y < 3;
            for (int32_t c = 0; c < 3; ++c) {
                const unsigned char expected =
                    copied ? static_cast<unsigned char>(x * 7 + y * 31 + c) : 0xEE;
                EXPECT_EQ(dest.PixelAddress(x, y)[c], expected) << x << "," << y;
            }
        }
        // Row padding is never written.
        EXPECT_EQ(dest.data[(y - 2) * dest.rowBytes + 21], 0xEE);
    }

    // No overlap: nothing happens.
    VLImageBuffer far(PixelRect(100, 100, 101, 101), 1, 3);
    far.data[0] = 9;
    far.CopyOverlap(far.bounds, source);
    EXPECT_EQ(far.data[0], 9);
}

TEST(VLImageBuffer, WindowViewsAPart) {
    VLImageBuffer b(PixelRect(0, 0, 10, 10), 2, 3);
    FillBytes(b, 3);
    // The request is clipped to the buffer, so the right edge 20 becomes 10.
    const VLImageBuffer w = b.Window(PixelRect(4, 5, 20, 7));
    EXPECT_FALSE(w.ownsData);
    EXPECT_EQ(w.bounds, PixelRect(4, 5, 10, 7));
    // A window steps through its parent's memory, so it keeps the parent's 60-byte rows although
    // it is only 6 pixels wide.
    EXPECT_EQ(w.rowBytes, b.rowBytes);
    EXPECT_EQ(w.PixelAddress(6, 6), b.PixelAddress(6, 6));
    EXPECT_TRUE(b.Window(PixelRect(20, 20, 30, 30)).bounds.IsEmpty());
}

}  // namespace
