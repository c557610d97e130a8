/*
 * Checks typed images laid over a pixel buffer: construction, borrowed views, masks, standalone
 * pixels, two walking orders, and copies between layouts. Many tests fill an image with values
 * derived from pixel positions, run an iterator or a copy, and compare the result with the value
 * expected at a position. Views and tiles share the owner's samples, so a write through them shows
 * up in the owner, which must outlive them. Iterators are given their rectangle by Reset or
 * ResetAll before the IsValid and Advance loop. Copies match pixels by coordinate and change only
 * the area both images cover.
 */
#include "imaging/core/Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "imaging/core/SingleChannelImage.h"

namespace {

const PixelLayout kRGB(PixelLayout::kModeRGB, 3, false);
// The two alpha layouts differ in the last argument alone: with 1 the extra sample follows the
// three colours, with 0 it comes before them. Both have four samples per pixel.
const PixelLayout kRGBAlphaLast(PixelLayout::kModeRGB, 3, true, 1, 1);
const PixelLayout kRGBAlphaFirst(PixelLayout::kModeRGB, 3, true, 1, 0);

// Sample c of pixel (x, y) gets a value that tells where it came from.
template <typename T>
T Tag(int32_t x, int32_t y, int32_t c) {
    // Values are distinct while y stays in 0..15 and c in 0..3, before the cast. For unsigned char
    // they wrap modulo 256, so x repeats after four columns: (5, 3, 2) gives 334, stored as 78,
    // the same as (1, 3, 2).
    return static_cast<T>((x * 16 + y) * 4 + c);
}

// Runs over totalChannels, so an alpha sample is tagged too and a copy that moves or drops it can
// be followed.
template <typename T>
void FillTagged(Image<T>& image) {
    const PixelRect b = image.Bounds();
    for (int32_t y = b.top; y < b.bottom; ++y) {
        for (int32_t x = b.left; x < b.right; ++x) {
            for (int32_t c = 0; c < image.layout.totalChannels; ++c) {
                image.PixelAt(x, y)[c] = Tag<T>(x, y, c);
            }
        }
    }
}

// T is deduced from both arguments, so a plain int literal needs the type spelled out, as in
// Fill<unsigned char>(image, 1); otherwise the two deductions conflict and the call does not
// compile.
template <typename T>
void Fill(Image<T>& image, T value) {
    const PixelRect b = image.Bounds();
    for (int32_t y = b.top; y < b.bottom; ++y) {
        for (int32_t x = b.left; x < b.right; ++x) {
            for (int32_t c = 0; c < image.layout.totalChannels; ++c) {
                image.PixelAt(x, y)[c] = value;
            }
        }
    }
}

TEST(Image, AllocatingConstructorTakesTheBufferGeometry) {
    PixelLayout layout = kRGB;
    layout.totalChannels = 99;  // never taken from outside
    const Image<unsigned short> image(layout, PixelRect(-3, 4, 2, 6));
    EXPECT_EQ(image.layout.totalChannels, 3);
    EXPECT_EQ(image.buffer.bytesPerSample, 2);
    // Five pixels of three 2-byte samples take 30 bytes, padded to 32, which makes the row stride
    // below 16 samples.
    EXPECT_EQ(image.buffer.rowBytes, 32);
    EXPECT_EQ(image.pixelStride, 3);
    EXPECT_EQ(image.rowStride, 16);
    EXPECT_EQ(image.diagonalStride, 19);
    EXPECT_EQ(image.PixelAt(-3, 4), image.Data());
    // (0, 5) lies three pixels right of and one row below the corner (-3, 4): 3 * 3 + 16 = 25
    // samples.
    EXPECT_EQ(image.PixelAt(0, 5), image.Data() + 3 * 3 + 16);
    EXPECT_EQ(image.Row(5), image.Data() + 16);

    const Image<float> floats(kRGBAlphaLast, PixelRect(0, 0, 5, 2));
    EXPECT_EQ(floats.buffer.rowBytes, 80);
    EXPECT_EQ(floats.rowStride, 20);
    EXPECT_EQ(floats.pixelStride, 4);

    // 2^28 pixels of 12 bytes need 3 * 2^30 bytes per row, more than a 32-bit row size can hold,
    // so construction fails before any pixel is touched.
    EXPECT_THROW(Image<float>(kRGB, PixelRect(0, 0, 1 << 28, 1)), std::bad_alloc);
}

TEST(Image, ViewsBorrowPixels) {
    auto owner = std::make_unique<Image<unsigned char>>(kRGB, PixelRect(0, 0, 6, 4));
    FillTagged(*owner);
    {
        const Image<unsigned char> view(kRGB, owner->buffer);
        EXPECT_FALSE(view.buffer.ownsData);
        EXPECT_EQ(view.PixelAt(5, 3), owner->PixelAt(5, 3));
        EXPECT_EQ(view.rowStride, owner->rowStride);

        // A tile keeps the owner's coordinates: its first pixel is (2, 1), not (0, 0).
        Image<unsigned char> tile(*owner, PixelRect(2, 1, 4, 3));
        EXPECT_EQ(tile.Bounds(), PixelRect(2, 1, 4, 3));
        EXPECT_EQ(tile.PixelAt(3, 2), owner->PixelAt(3, 2));
        // Written through the tile and read from the owner after both views are destroyed, which
        // shows both that memory is shared and that it survives the views.
        tile.PixelAt(2, 1)[0] = 200;
    }
    EXPECT_EQ(owner->PixelAt(2, 1)[0], 200);  // the views freed nothing

    // Images held by shared pointers go through DeleteImage, also masks.
    std::shared_ptr<Image<unsigned short>> mask(
        new SingleChannelImage<unsigned short>(PixelRect(0, 0, 3, 3)),
        &DeleteImage<unsigned short>);
    // Dropping the last reference runs the deleter here, on an object created as the derived mask
    // type.
    mask.reset();
    DeleteImage<unsigned char>(nullptr);
}

TEST(Image, SingleChannelImagesAreMasks) {
    const SingleChannelImage<unsigned char> mask(PixelRect(1, 1, 6, 3));
    EXPECT_EQ(mask.layout, PixelLayout(666, 1, false, 1, 1));
    EXPECT_FALSE(mask.extraFlag);
    EXPECT_EQ(mask.buffer.rowBytes, 8);
    EXPECT_EQ(mask.pixelStride, 1);

    // Two rows of 8 samples, 16 bytes each. The view is 7 pixels wide, so the eighth sample of a
    // row is padding and row 1 starts at index 8.
    unsigned short samples[8 * 2] = {};
    // The buffer passed in is a temporary that ends with this statement; the image goes on
    // pointing at samples, which must stay alive as long as the view is used.
    const SingleChannelImage<unsigned short> view(
        VLImageBuffer(reinterpret_cast<unsigned char*>(samples), 16, 2, 1, PixelRect(0, 0, 7, 2)));
    EXPECT_EQ(view.rowStride, 8);
    EXPECT_EQ(view.PixelAt(0, 1), samples + 8);
    EXPECT_FALSE(view.buffer.ownsData);
}

TEST(Image, StandalonePixelOwnsItsRoom) {
    Image<unsigned char>::Pixel p(kRGBAlphaLast);
    p.samples[0] = 10;
    p.samples[3] = 20;
    // The pixel holds a pointer into its own storage. A plain memberwise copy would leave that
    // pointer aimed at p.room, so copying has to point it at the new object's room.
    const Image<unsigned char>::Pixel copy = p;
    EXPECT_EQ(copy.samples, copy.room);  // not pointing into the original
    EXPECT_EQ(copy.samples[0], 10);
    EXPECT_EQ(copy.samples[3], 20);
    EXPECT_EQ(copy.layout, kRGBAlphaLast);
}

// Keeps the reported fractions in order, so a test can check both how many reports came and their
// values.
class RecordingSink : public ProgressUpdateSink {
public:
    std::vector<double> values;
    void Update(double fraction) override { values.push_back(fraction); }
};

TEST(ImageIterators, RowMajorWalkVisitsEveryPixelAndReportsPerRow) {
    Image<unsigned short> image(kRGB, PixelRect(0, 0, 10, 10));
    FillTagged(image);
    const PixelRect rect(3, 2, 7, 5);  // 4 x 3
    RecordingSink sink;
    Image<unsigned short>::LeftToRightTopToBottomIterator it(image);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (it.Reset(rect, &sink, 0.0, 1.0); it.IsValid(); it.Advance()) {
        // Advance must keep the sample pointer and the x, y coordinates in step, also where it
        // jumps from the end of one row to the start of the next.
        ASSERT_EQ(it.current.samples, image.PixelAt(it.x, it.y));
        EXPECT_EQ(it.AtLineStart(), it.x == 3);
        seen.emplace_back(it.x, it.y);
    }
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.front(), std::make_pair(3, 2));
    // Rows hold four pixels, so index 4 is the first pixel of the second row.
    EXPECT_EQ(seen[4], std::make_pair(3, 3));
    EXPECT_EQ(seen.back(), std::make_pair(6, 4));
    ASSERT_EQ(sink.values.size(), 3u);
    EXPECT_DOUBLE_EQ(sink.values[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(sink.values[1], 2.0 / 3.0);
    EXPECT_EQ(sink.values[2], 1.0);  // exactly `to`
}

TEST(ImageIterators, ColumnMajorWalkVisitsEveryPixelAndReportsPerColumn) {
    Image<float> image(kRGBAlphaLast, PixelRect(-5, -5, 5, 5));
    const PixelRect rect(-2, 0, 2, 3);  // 4 x 3
    RecordingSink sink;
    Image<float>::TopToBottomLeftToRightIterator it(image);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (it.Reset(rect, &sink, 0.5, 1.0); it.IsValid(); it.Advance()) {
        ASSERT_EQ(it.current.samples, image.PixelAt(it.x, it.y));
        EXPECT_EQ(it.AtLineStart(), it.y == 0);
        seen.emplace_back(it.x, it.y);
    }
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen[1], std::make_pair(-2, 1));
    // Columns hold three pixels, so index 3 starts the second column.
    EXPECT_EQ(seen[3], std::make_pair(-1, 0));
    EXPECT_EQ(seen.back(), std::make_pair(1, 2));
    // Four columns share the range 0.5 to 1.0, so a finished column adds 0.125. These fractions
    // are exact in binary, which is why the vectors can be compared with plain equality.
    EXPECT_EQ(sink.values, (std::vector<double>{0.625, 0.75, 0.875, 1.0}));
}

TEST(ImageIterators, ConstWalkOverWholeImageAndWrites) {
    Image<unsigned char> image(kRGB, PixelRect(1, 1, 4, 3));
    Image<unsigned char>::LeftToRightTopToBottomIterator writer(image);
    for (writer.ResetAll(); writer.IsValid(); writer.Advance()) {
        writer.current.samples[0] = static_cast<unsigned char>(writer.x * 10 + writer.y);
    }
    // Reading through a const reference requires the const iterator to accept an image it may not
    // modify.
    const Image<unsigned char>& readOnly = image;
    Image<unsigned char>::LeftToRightTopToBottomConstIterator reader(readOnly);
    int count = 0;
    for (reader.ResetAll(); reader.IsValid(); reader.Advance(), ++count) {
        EXPECT_EQ(reader.current.samples[0], reader.x * 10 + reader.y);
    }
    EXPECT_EQ(count, 6);

    // Through the interface, as callers that take any iterator do.
    Image<unsigned char>::TopToBottomLeftToRightIterator column(image);
    Image<unsigned char>::IteratorInterface& any = column;
    count = 0;
    for (any.ResetAll(); any.IsValid(); any.Advance()) {
        ++count;
    }
    EXPECT_EQ(count, 6);
}

TEST(ImageIterators, EmptyRectanglesAreExhaustedAtOnce) {
    Image<unsigned char> zeroWidth(kRGB, PixelRect(0, 0, 0, 5));
    EXPECT_EQ(zeroWidth.buffer.rowBytes, 0);
    Image<unsigned char> image(kRGB, PixelRect(0, 0, 5, 5));
    RecordingSink sink;
    // The cases are a default rectangle, zero width, zero height, and a right edge left of the
    // left edge. The last would give a negative width if the edges were only subtracted.
    for (const PixelRect& empty :
         {PixelRect(), PixelRect(2, 2, 2, 4), PixelRect(1, 3, 4, 3), PixelRect(4, 1, 2, 3)}) {
        Image<unsigned char>::LeftToRightTopToBottomIterator rows(image);
        rows.Reset(empty, &sink);
        EXPECT_FALSE(rows.IsValid());
        Image<unsigned char>::TopToBottomLeftToRightIterator columns(image);
        columns.Reset(empty, &sink);
        EXPECT_FALSE(columns.IsValid());
    }
    Image<unsigned char>::LeftToRightTopToBottomIterator rows(zeroWidth);
    rows.ResetAll(&sink);
    EXPECT_FALSE(rows.IsValid());
    Image<unsigned char>::TopToBottomLeftToRightIterator columns(zeroWidth);
    columns.ResetAll(&sink);
    EXPECT_FALSE(columns.IsValid());
    // One sink serves all the walks above, so this single check shows that an empty rectangle
    // reports no progress, not even a final 1.0.
    EXPECT_TRUE(sink.values.empty());
}

TEST(ImageCopy, AlikeLayoutsWithAlphaElsewhereMoveTheAlpha) {
    Image<unsigned char> last(kRGBAlphaLast, PixelRect(0, 0, 3, 2));
    FillTagged(last);
    Image<unsigned char> first(kRGBAlphaFirst, PixelRect(0, 0, 3, 2));
    // Raw pixels cannot be copied as they are here: the colours shift from samples 0..2 to 1..3
    // while alpha goes from 3 to 0.
    first.CopyFrom(last);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            const unsigned char* p = first.PixelAt(x, y);
            EXPECT_EQ(p[0], Tag<unsigned char>(x, y, 3));  // alpha moved to the front
            EXPECT_EQ(p[1], Tag<unsigned char>(x, y, 0));
            EXPECT_EQ(p[2], Tag<unsigned char>(x, y, 1));
            EXPECT_EQ(p[3], Tag<unsigned char>(x, y, 2));
        }
    }
    // And back again.
    Image<unsigned char> back(kRGBAlphaLast, PixelRect(0, 0, 3, 2));
    back.CopyFrom(first);
    for (int32_t x = 0; x < 3; ++x) {
        for (int32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(back.PixelAt(x, 1)[c], last.PixelAt(x, 1)[c]);
        }
    }
}

TEST(ImageCopy, AlphaIsDroppedOrKept) {
    Image<unsigned short> withAlpha(kRGBAlphaLast, PixelRect(0, 0, 4, 3));
    FillTagged(withAlpha);
    Image<unsigned short> without(kRGB, PixelRect(1, 1, 6, 5));
    Fill<unsigned short>(without, 7);
    without.CopyFrom(withAlpha);  // overlap (1, 1, 4, 3)
    for (int32_t y = 1; y < 5; ++y) {
        for (int32_t x = 1; x < 6; ++x) {
            const bool inside = x < 4 && y < 3;
            for (int32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(without.PixelAt(x, y)[c], inside ? Tag<unsigned short>(x, y, c) : 7);
            }
        }
    }

    Image<unsigned short> target(kRGBAlphaLast, PixelRect(0, 0, 4, 3));
    // Larger than any tag written below, the highest being (3 * 16 + 2) * 4 + 2 = 202, so a kept
    // alpha cannot be mistaken for a copied sample.
    Fill<unsigned short>(target, 32768);
    Image<unsigned short> plain(kRGB, PixelRect(0, 0, 4, 3));
    FillTagged(plain);
    target.CopyFrom(plain);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(target.PixelAt(x, 2)[0], Tag<unsigned short>(x, 2, 0));
        EXPECT_EQ(target.PixelAt(x, 2)[2], Tag<unsigned short>(x, 2, 2));
        EXPECT_EQ(target.PixelAt(x, 2)[3], 32768);  // the destination's alpha is kept
    }
}

TEST(ImageCopy, RegionsAndBoundsLimitTheCopy) {
    Image<unsigned char> source(PixelLayout(666, 3, false), PixelRect(0, 0, 8, 8));
    FillTagged(source);
    Image<unsigned char> dest(kRGB, PixelRect(4, 4, 12, 12));  // alike: 666 matches RGB
    Fill<unsigned char>(dest, 1);

    // The region is limited by both images: x runs from 5 to 7, y from max(0, 4) = 4 to min(100,
    // 8) = 8, which leaves 2 x 4 pixels.
    dest.CopyRegionFrom(source, PixelRect(5, 0, 7, 100));  // -> (5, 4, 7, 8)
    for (int32_t y = 4; y < 12; ++y) {
        for (int32_t x = 4; x < 12; ++x) {
            const bool copied = x >= 5 && x < 7 && y < 8;
            EXPECT_EQ(dest.PixelAt(x, y)[1], copied ? Tag<unsigned char>(x, y, 1) : 1)
                << x << "," << y;
        }
    }
    dest.CopyRegionFrom(PixelRect(4, 4, 5, 5), source);  // the other argument order
    // This pixel lay outside the first region and still held 1; its tag is 274, stored as 18, so
    // the second call must have written it.
    EXPECT_EQ(dest.PixelAt(4, 4)[2], Tag<unsigned char>(4, 4, 2));

    Image<unsigned char> far(kRGB, PixelRect(100, 100, 102, 102));
    Fill<unsigned char>(far, 3);
    far.CopyFrom(source);
    EXPECT_EQ(far.PixelAt(101, 101)[0], 3);
}

TEST(ImageCopy, FloatRegionCopyAndViewsWithWidePixels) {
    Image<float> source(kRGB, PixelRect(0, 0, 3, 3));
    FillTagged(source);
    Image<float> dest(kRGB, PixelRect(0, 0, 3, 3));
    // Tags here are not negative, so -1 marks a sample the copy did not reach.
    Fill(dest, -1.0f);
    dest.CopyRegionFrom(source, PixelRect(1, 1, 3, 3));
    EXPECT_EQ(dest.PixelAt(0, 0)[0], -1.0f);
    EXPECT_EQ(dest.PixelAt(2, 2)[2], Tag<float>(2, 2, 2));

    // A four-sample buffer viewed with a three-sample layout: pixels are copied one by one and
    // the fourth sample stays as it was.
    Image<unsigned char> wide(kRGBAlphaLast, PixelRect(0, 0, 2, 2));
    Fill<unsigned char>(wide, 9);
    Image<unsigned char> view(kRGB, wide.buffer);
    // With two pixels per row, 6 bytes are padded to 8, the same row size as the four-sample
    // buffer. Equal row sizes therefore do not mean rows can be copied whole: the pixels are 3
    // samples apart here and 4 apart in the view.
    Image<unsigned char> rgb(kRGB, PixelRect(0, 0, 2, 2));
    FillTagged(rgb);
    view.CopyFrom(rgb);
    // The view borrows the buffer, so the copied samples are read back through the wide image.
    EXPECT_EQ(wide.PixelAt(1, 1)[0], Tag<unsigned char>(1, 1, 0));
    EXPECT_EQ(wide.PixelAt(1, 1)[2], Tag<unsigned char>(1, 1, 2));
    EXPECT_EQ(wide.PixelAt(1, 1)[3], 9);
}

}  // namespace
