/*
 * Converts small integer tiles to float working images and back, and checks typed reads from a
 * parameter set. ConvertTileToFloat scales samples to 0..1; ConvertFloatToTile scales them back
 * and clamps the working image it reads, so a buffer has to be refilled before it can serve as the
 * same input twice. Two memory layouts of the same pixels run side by side to show that the packed
 * rows and the per-sample loop agree, also when they must fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "film/TaskFrame.h"
#include "model/ParameterKeys.h"

namespace {

const PixelLayout kRgb(PixelLayout::kModeRGB, 3, false);

TEST(FloatTile, WriteBackClampsInPlaceAndTruncates) {
    auto image = CreateFloatBuffer(kRgb, PixelRect{0, 0, 2, 1});
    float* p = image->PixelAt(0, 0);
    const float in[6] = {0.999f, 1.5f, -0.25f, 0.5f, -1e30f, 1.0f};
    std::copy(in, in + 6, p);

    Image<unsigned char> tile8(kRgb, PixelRect{0, 0, 2, 1});
    ConvertFloatToTile(*image, tile8);
    const unsigned char* t = tile8.PixelAt(0, 0);
    EXPECT_EQ(t[0], 254);  // truncation, not rounding
    EXPECT_EQ(t[1], 255);
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(t[3], 127);
    EXPECT_EQ(t[4], 0);
    EXPECT_EQ(t[5], 255);
    EXPECT_FLOAT_EQ(p[1], 1.0f);  // the working image keeps the clamped value
    EXPECT_FLOAT_EQ(p[2], 0.0f);

    // The first write-back left 1.0 and 0.0 in place of the values out of range; without a refill
    // the 16-bit conversion would have nothing to clamp.
    std::copy(in, in + 6, p);
    Image<unsigned short> tile16(kRgb, PixelRect{0, 0, 2, 1});
    ConvertFloatToTile(*image, tile16);
    const unsigned short* u = tile16.PixelAt(0, 0);
    // A full 16-bit sample is 32768, not 65535: 1.5 clamps to 1.0 and gives 32768, and 0.5 gives
    // exactly 16384.
    EXPECT_EQ(u[1], 32768);
    EXPECT_EQ(u[3], 16384);
    EXPECT_EQ(u[5], 32768);
}

TEST(FloatTile, RoundTripOverCommonRectangleOnly) {
    Image<unsigned short> tile(kRgb, PixelRect{10, 10, 14, 12});
    for (int y = 10; y < 12; ++y) {
        for (int x = 10; x < 14; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Modulo 32769 keeps the samples in 0..32768. At (10, 10) channel 1 gets 101 * 997
                // = 100697, which leaves 2390.
                tile.PixelAt(x, y)[c] =
                    static_cast<unsigned short>((x * 7 + y * 3 + c) * 997 % 32769);
            }
        }
    }
    // Larger working image: only the overlap is written by either direction.
    auto image = CreateFloatBuffer(kRgb, PixelRect{8, 8, 16, 14});
    // 8 * 6 pixels of 3 samples. Tile samples map to 0..1, so a -7 that survives marks a place the
    // conversion did not write.
    std::fill(image->Data(), image->Data() + 8 * 6 * 3, -7.0f);
    ConvertTileToFloat(tile, *image);
    EXPECT_FLOAT_EQ(image->PixelAt(8, 8)[0], -7.0f);
    EXPECT_FLOAT_EQ(image->PixelAt(10, 10)[1], tile.PixelAt(10, 10)[1] / 32768.0f);

    Image<unsigned short> back(kRgb, PixelRect{10, 10, 14, 12});
    ConvertFloatToTile(*image, back);
    for (int y = 10; y < 12; ++y) {
        for (int x = 10; x < 14; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Exact equality holds because v / 32768 divides by a power of two and loses no
                // bits in a float, so truncation finds the same integer again.
                EXPECT_EQ(back.PixelAt(x, y)[c], tile.PixelAt(x, y)[c]);
            }
        }
    }
}

// Packed pixels take the four-samples-at-a-time rows; a view whose pixels carry a spare sample
// takes the per-sample loop. Both give the same samples, for every 8-bit and 16-bit value and
// for floats outside 0..1.
template <typename T>
void PackedRowsMatchTheSampleLoop(int top) {
    // For top 255 a row has 262 * 3 = 786 samples, 196 groups of four and 2 left over; for 32768
    // it has 98325, which leaves 1.
    const int width = top + 7;  // rows long enough for the vector part and a remainder
    const PixelRect rect(0, 0, width, 1 + top / width);
    Image<T> packed(kRgb, rect);
    VLImageBuffer wide(rect, sizeof(T), 4);
    Image<T> spaced(kRgb, wide);  // pixel stride 4: the per-sample loop
    // With a stride of 3 both images would take the packed path and the comparison would prove
    // nothing.
    ASSERT_EQ(spaced.pixelStride, 4);
    int k = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c, ++k) {
                packed.PixelAt(x, y)[c] = spaced.PixelAt(x, y)[c] = static_cast<T>(k % (top + 1));
            }
        }
    }
    auto a = CreateFloatBuffer(kRgb, rect);
    auto b = CreateFloatBuffer(kRgb, rect);
    ConvertTileToFloat(packed, *a);
    ConvertTileToFloat(spaced, *b);
    const float odd[] = {-1.0f, -0.0f, 0.999f, 1.0f, 1.5f, 1e30f, -1e30f, 3e38f, -3e38f};
    for (int i = 0; i < 9; ++i) {  // a few values outside the sample range
        a->Data()[i * 5] = b->Data()[i * 5] = odd[i];
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const float fa = a->PixelAt(x, y)[c];
                const float fb = b->PixelAt(x, y)[c];
                // -0 and 0 count as equal here, and NaN needs its own test since it never equals
                // itself.
                ASSERT_TRUE(fa == fb || (std::isnan(fa) && std::isnan(fb))) << x << " " << c;
            }
        }
    }
    ConvertFloatToTile(*a, packed);
    ConvertFloatToTile(*b, spaced);
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(packed.PixelAt(x, y)[c], spaced.PixelAt(x, y)[c]) << x << " " << c;
                ASSERT_EQ(a->PixelAt(x, y)[c], b->PixelAt(x, y)[c]);  // clamped alike
            }
        }
    }
}

TEST(FloatTile, PackedRowsMatchTheSampleLoop) {
    PackedRowsMatchTheSampleLoop<unsigned char>(255);
    PackedRowsMatchTheSampleLoop<unsigned short>(32768);
}

// A sample that is no longer finite fails the write-back and the clamp of the colour samples, on
// the packed and the per-sample path, wherever it lies: the task fails instead of writing black.
TEST(FloatTile, SamplesThatAreNotFiniteFailTheTile) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    const PixelRect rect(0, 0, 21, 3);
    for (const float value : bad) {
        // Of the 189 samples these are the first, one inside the first row, and the last, which
        // lies in the 3-sample remainder of a 63-sample row.
        for (const int at : {0, 17, 21 * 3 * 3 - 1}) {
            SCOPED_TRACE(std::to_string(value) + " at " + std::to_string(at));
            auto image = CreateFloatBuffer(kRgb, rect);
            std::fill(image->Data(), image->Data() + 21 * 3 * 3, 0.5f);
            image->Data()[at] = value;
            Image<unsigned char> packed(kRgb, rect);
            // The three calls share one image, so each failure must leave the bad sample in it; a
            // call that replaced it would keep the next one from throwing.
            EXPECT_THROW(ConvertFloatToTile(*image, packed), NonFiniteSamples);
            VLImageBuffer wide(rect, 2, 4);
            Image<unsigned short> spaced(kRgb, wide);
            EXPECT_THROW(ConvertFloatToTile(*image, spaced), NonFiniteSamples);
            EXPECT_THROW(ClampColorSamples(*image), NonFiniteSamples);
        }
    }
    auto finite = CreateFloatBuffer(kRgb, rect);
    // 3e38 is still finite, below the float limit of about 3.4e38, though the sum of two is not: a
    // finiteness check that adds samples up would fail here.
    std::fill(finite->Data(), finite->Data() + 21 * 3 * 3, 3e38f);
    EXPECT_NO_THROW(ClampColorSamples(*finite));
    EXPECT_FLOAT_EQ(finite->Data()[5], 1.0f);
}

TEST(ParameterLookup, MissingAndMistypedValuesGiveNeutralAnswers) {
    ParameterSet set;
    set.insert(ParameterKey("OvIn"), 50.0);
    set.insert(ParameterKey("CFcu"), QString("12"));
    set.insert(ParameterKey("BWev"), QString("not a number"));
    set.insert(ParameterKey("CFen"), true);

    EXPECT_EQ(GetIntParameter(set, ParameterKey("OvIn")), 50);
    EXPECT_DOUBLE_EQ(GetDoubleParameter(set, ParameterKey("CFcu")), 12.0);
    EXPECT_EQ(GetIntParameter(set, ParameterKey("BWev")), 0);
    EXPECT_TRUE(GetBoolParameter(set, ParameterKey("CFen")));
    EXPECT_FALSE(GetBoolParameter(set, ParameterKey("none")));
    EXPECT_DOUBLE_EQ(GetDoubleParameter(set, ParameterKey("none")), 0.0);
    EXPECT_TRUE(GetStringParameter(set, ParameterKey("none")).isEmpty());
    // An invalid QVariant tells a missing key from a stored 0, which the numeric reads cannot do.
    EXPECT_FALSE(GetParameter(set, ParameterKey("none")).isValid());
    EXPECT_EQ(GetStringParameter(set, ParameterKey("OvIn")), QString("50"));
}

}  // namespace
