// ScaleImageRegion and its filters against a plain per-pixel reference, plus the properties and
// worked cases of each filter.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/ResamplingFilters.h"
#include "imaging/ScaleImageRegion.h"

namespace {

// The layouts range from one to five samples per pixel, the flag adding an alpha sample to the
// colour samples, so code specialised for a sample count is compared at each of these strides.
const PixelLayout kGray(PixelLayout::kModeGray, 1, false);
const PixelLayout kGrayAlpha(PixelLayout::kModeGray, 1, true);
const PixelLayout kRGB(PixelLayout::kModeRGB, 3, false);
const PixelLayout kRGBA(PixelLayout::kModeRGB, 3, true);
const PixelLayout kCMYKA(PixelLayout::kModeCMYK, 4, true);

template <typename T>
using ImagePtr = std::unique_ptr<Image<T>>;

template <typename T>
ImagePtr<T> MakeImage(const PixelLayout& layout, const PixelRect& bounds) {
    return std::make_unique<Image<T>>(layout, bounds);
}

// Writes only the samples of the image's own bounds and leaves row padding alone. On an image that
// is a window into another one it changes just that part of the host, which the tiny-source test
// relies on.
template <typename T>
void Fill(Image<T>& image, T value) {
    const PixelRect& b = image.Bounds();
    for (int32_t y = b.top; y < b.bottom; ++y) {
        T* p = image.Row(y);
        for (int32_t i = 0; i < b.Width() * image.pixelStride; ++i) {
            p[i] = value;
        }
    }
}

// A fixed seed makes a failure repeatable. The upper limit is SampleMaximum and not the range of
// T, since 16-bit samples end at 32768. The distribution works on int32_t because the standard
// does not allow it for character types.
template <typename T>
void FillRandom(Image<T>& image, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> dist(0, SampleMaximum<T>());
    const PixelRect& b = image.Bounds();
    for (int32_t y = b.top; y < b.bottom; ++y) {
        T* p = image.Row(y);
        for (int32_t i = 0; i < b.Width() * image.pixelStride; ++i) {
            p[i] = static_cast<T>(dist(rng));
        }
    }
}

// Index of the first differing sample, described; empty when both images agree on their bounds.
template <typename T>
std::string FirstDifference(const Image<T>& a, const Image<T>& b) {
    // Unequal bounds must end the comparison here, because the loops take their coordinates from
    // the first image and would read outside the second. The stride also comes from the first, so
    // both images need the same layout.
    if (!(a.Bounds() == b.Bounds())) {
        return "bounds differ";
    }
    const PixelRect& r = a.Bounds();
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            for (int32_t k = 0; k < a.pixelStride; ++k) {
                const int va = a.PixelAt(x, y)[k];
                const int vb = b.PixelAt(x, y)[k];
                if (va != vb) {
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") sample " +
                           std::to_string(k) + ": " + std::to_string(va) + " vs " +
                           std::to_string(vb);
                }
            }
        }
    }
    return {};
}

// ---- the reference: every destination sample computed on its own, as plainly as possible ----

float Centre(int32_t first, int32_t extent) {
    // This is the middle of the pixel indices, not of the edges: 10 pixels from 0 give 4.5. A
    // mirrored extent works too: from 13 to 0 the extent is -13, and 13 - 14 * 0.5 = 6 is the
    // centre of columns 0 to 12.
    return static_cast<float>(first) + static_cast<float>(extent - 1) * 0.5f;
}

struct RefMap {
    float ratio, cs, cd;
    RefMap(int32_t sFirst, int32_t sEnd, int32_t dFirst, int32_t dEnd)
        : ratio(static_cast<float>(sEnd - sFirst) / static_cast<float>(dEnd - dFirst)),
          cs(Centre(sFirst, sEnd - sFirst)),
          cd(Centre(dFirst, dEnd - dFirst)) {}
    float operator()(int32_t i) const { return (static_cast<float>(i) - cd) * ratio + cs; }
};

// Reflects once about the first or last pixel without repeating that pixel, then clamps. With n =
// 10, -3 becomes 3 and 11 becomes 7. With n = 2, -5 becomes 5, which is still outside, so the
// clamp makes it 1.
int32_t RefClampTap(int32_t p, int32_t n) {
    int32_t m = p < 0 ? -p : (p > n - 1 ? 2 * (n - 1) - p : p);
    return std::max(0, std::min(n - 1, m));
}

// The two rectangles only set the scale and position, while the bounds of dst decide which pixels
// are written. The order of the early returns is part of the rule being tested: equal sizes come
// before the check of the filter kind, so even an unknown kind copies then. The result is compared
// for equality, so reordering the float arithmetic can break the match.
template <typename T>
void ReferenceScale(Image<T>& dst, const Image<T>& src, const PixelRect& sr, const PixelRect& dr,
                    int filter) {
    const PixelRect sb = src.Bounds();
    const PixelRect db = dst.Bounds();
    const int32_t spp = src.pixelStride;
    // Widths and heights are signed here, so a mirrored rectangle of width -13 does not count as
    // equal to one of 13 and is really scaled. The copy keeps coordinates and leaves destination
    // pixels outside the overlap as they were.
    if (sr.Width() == dr.Width() && sr.Height() == dr.Height()) {
        const PixelRect o = sb.Intersected(db);
        for (int32_t y = o.top; y < o.bottom; ++y) {
            for (int32_t x = o.left; x < o.right; ++x) {
                for (int32_t k = 0; k < spp; ++k) {
                    dst.PixelAt(x, y)[k] = src.PixelAt(x, y)[k];
                }
            }
        }
        return;
    }
    if (filter < 0 || filter > 5) {
        return;
    }
    const RefMap mx(sr.left, sr.right, dr.left, dr.right);
    const RefMap my(sr.top, sr.bottom, dr.top, dr.bottom);
    if (filter == 5 && sb == db) {
        for (int32_t y = db.top; y < db.bottom; ++y) {
            for (int32_t x = db.left; x < db.right; ++x) {
                for (int32_t k = 0; k < spp; ++k) {
                    dst.PixelAt(x, y)[k] = src.PixelAt(x, y)[k];
                }
            }
        }
        return;
    }
    // Filter 1 falls back to nearest when either side of the source bounds is under 4 pixels, even
    // if the source rectangle or the other side is larger. Filter 2 also uses four taps but has no
    // such fallback, so it depends on the mirroring and clamping below.
    const bool nearest =
        filter == 0 || filter == 5 || (filter == 1 && (sb.Width() < 4 || sb.Height() < 4));
    if (nearest) {
        // Filter 5 may read the whole source, the other nearest cases only the part inside the
        // source rectangle. If that part is empty, as for a rectangle at (100, 100) beside a 3 by
        // 3 source, the whole source is used so that there is a pixel to clamp to.
        PixelRect clip = filter == 5 ? sb : sb.Intersected(sr);
        if (clip.IsEmpty()) {
            clip = sb;
        }
        for (int32_t y = db.top; y < db.bottom; ++y) {
            for (int32_t x = db.left; x < db.right; ++x) {
                // Adding 0.5 and taking the floor rounds halves up for negative positions as well,
                // where a bare cast would cut toward zero. Position -0.25 gives 0, 0.75 gives 1,
                // and -0.75 gives -1, which the clamp then brings inside.
                const auto sx = static_cast<int32_t>(std::floor(mx(x) + 0.5f));
                const auto sy = static_cast<int32_t>(std::floor(my(y) + 0.5f));
                const PixelPoint p = clip.ClampPoint(PixelPoint{sx, sy});
                for (int32_t k = 0; k < spp; ++k) {
                    dst.PixelAt(x, y)[k] = src.PixelAt(p.x, p.y)[k];
                }
            }
        }
        return;
    }
    // Four taps start one pixel before the truncated position, eight start three before it.
    // Position 10.5 therefore reads pixels 9 to 12 or 7 to 14.
    const int taps = filter <= 2 ? 4 : 8;
    const int first = filter <= 2 ? -1 : -3;
    const std::vector<float> table = MakeKernelTable(filter, sr, dr);
    // This is one over the distance the table spans: 2 pixels for four taps, 4 pixels for eight.
    const float perPixel = filter <= 2 ? 0.5f : 0.25f;
    // Weights of the taps around v, as the tap rule describes them.
    auto weightsAt = [&](float v, std::vector<float>& w, std::vector<int32_t>& at) {
        const auto i0 = static_cast<int32_t>(v);
        float sum = 0.0f;
        for (int j = 0; j < taps; ++j) {
            const int32_t p = i0 + first + j;
            const float d = std::fabs(v - static_cast<float>(p));
            // Turns a distance into a table entry by truncation. With four taps a distance of 1
            // gives 4999.5 and reads entry 4999; with eight it gives 2499.75 and reads entry 2499.
            // Anything at or past the end of the span reads entry 9999.
            const float q = d * perPixel * 9999.0f;
            w[j] = table[q >= 9999.0f ? 9999 : static_cast<int>(q)];
            sum += w[j];
            // The position is stored before mirroring, and the weight above comes from this
            // unmirrored distance. A tap beyond the edge so keeps its own weight and only borrows
            // the sample of the pixel it mirrors to.
            at[j] = p;
        }
        // The tabulated weights rarely add up to exactly 1. Dividing by their sum keeps an area of
        // constant samples constant; it needs a sum other than 0.
        const float inv = 1.0f / sum;
        for (int j = 0; j < taps; ++j) {
            w[j] = w[j] * inv;
        }
    };
    std::vector<float> cw(taps), rw(taps);
    std::vector<int32_t> cp(taps), rp(taps);
    for (int32_t y = db.top; y < db.bottom; ++y) {
        weightsAt(my(y), rw, rp);
        for (int32_t x = db.left; x < db.right; ++x) {
            weightsAt(mx(x), cw, cp);
            for (int32_t k = 0; k < spp; ++k) {
                float v = 0.0f;
                for (int r = 0; r < taps; ++r) {
                    // Mirroring is about the edges of the source bounds, not of the source
                    // rectangle, so pixels outside the rectangle but inside the image do
                    // contribute near its border.
                    const int32_t row = sb.top + RefClampTap(rp[r] - sb.top, sb.Height());
                    float h = 0.0f;
                    for (int c = 0; c < taps; ++c) {
                        const int32_t col = sb.left + RefClampTap(cp[c] - sb.left, sb.Width());
                        h += static_cast<float>(src.PixelAt(col, row)[k]) * cw[c];
                    }
                    v += h * rw[r];
                }
                // Rounding happens once, after both directions are summed. Cubic weights can be
                // negative, so the sum may leave the sample range and RoundToSample has to clamp
                // it.
                dst.PixelAt(x, y)[k] = RoundToSample<T>(v);
            }
        }
    }
}

// ---- fast path against the reference -------------------------------------------------------

struct Geometry {
    const char* name;
    PixelRect srcBounds, srcRect, dstBounds, dstRect;
};

// Mirrored entries have a right or bottom edge smaller than the left or top. Reducing by 3 reaches
// the largest half-width of 2, while 42 to 40 pixels stays at 1, as 0.9 * 41 / 39 is below 1. In
// the tile and far-bounds entries the destination bounds differ from the rectangle, which
// separates what is written from what sets the scale.
const Geometry kGeometries[] = {
    {"reduce by 3", {0, 0, 61, 47}, {0, 0, 61, 47}, {0, 0, 20, 16}, {0, 0, 20, 16}},
    {"reduce by 1.05", {0, 0, 42, 40}, {0, 0, 42, 40}, {0, 0, 40, 38}, {0, 0, 40, 38}},
    {"enlarge 2x", {0, 0, 10, 9}, {0, 0, 10, 9}, {0, 0, 20, 18}, {0, 0, 20, 18}},
    {"enlarge 3.3x offset",
     {512, 40, 530, 52},
     {512, 40, 530, 52},
     {-7, 3, 53, 43},
     {-7, 3, 53, 43}},
    {"partial source rect", {0, 0, 50, 40}, {10, 5, 40, 35}, {0, 0, 17, 13}, {0, 0, 17, 13}},
    {"tile of a larger output", {0, 0, 64, 48}, {0, 0, 64, 48}, {9, 4, 21, 15}, {0, 0, 25, 19}},
    {"mirrored horizontally", {0, 0, 30, 20}, {0, 0, 30, 20}, {0, 0, 13, 9}, {13, 0, 0, 9}},
    {"mirrored vertically", {0, 0, 30, 20}, {0, 0, 30, 20}, {0, 0, 13, 9}, {0, 9, 13, 0}},
    {"mirrored both, enlarged", {0, 0, 7, 6}, {0, 0, 7, 6}, {0, 0, 15, 11}, {15, 11, 0, 0}},
    {"bounds far beyond the rect", {0, 0, 9, 8}, {0, 0, 9, 8}, {-40, -30, 60, 50}, {0, 0, 21, 17}},
    {"anisotropic", {0, 0, 80, 9}, {0, 0, 80, 9}, {0, 0, 11, 30}, {0, 0, 11, 30}},
};

// The seed moves on with each geometry, so the sources differ, while the filters of one geometry
// share a source. Both destinations start at 3, so a pixel left alone by both sides agrees.
template <typename T>
void ExpectMatchesReference(const PixelLayout& layout, uint32_t seed) {
    for (const Geometry& g : kGeometries) {
        auto src = MakeImage<T>(layout, g.srcBounds);
        FillRandom(*src, seed++);
        for (int filter = 0; filter <= 5; ++filter) {
            auto fast = MakeImage<T>(layout, g.dstBounds);
            auto ref = MakeImage<T>(layout, g.dstBounds);
            Fill<T>(*fast, 3);
            Fill<T>(*ref, 3);
            ScaleImageRegion(*fast, *src, g.srcRect, g.dstRect, filter);
            ReferenceScale(*ref, *src, g.srcRect, g.dstRect, filter);
            EXPECT_EQ(FirstDifference(*fast, *ref), "")
                << g.name << ", filter " << filter << ", " << layout.totalChannels << " samples";
        }
    }
}

TEST(ScaleImageRegion, AgreesWithReference8Bit) {
    for (const PixelLayout& layout : {kGray, kGrayAlpha, kRGB, kRGBA, kCMYKA}) {
        ExpectMatchesReference<unsigned char>(layout, 11);
    }
}

TEST(ScaleImageRegion, AgreesWithReference16Bit) {
    for (const PixelLayout& layout : {kGray, kRGB, kRGBA, kCMYKA}) {
        ExpectMatchesReference<unsigned short>(layout, 97);
    }
}

// ---- properties ----------------------------------------------------------------------------

template <typename T>
void ExpectConstantStaysConstant(T value) {
    const PixelRect srcBounds(3, -2, 40, 31);
    auto src = MakeImage<T>(kRGBA, srcBounds);
    Fill(*src, value);
    // No target measures 37 by 33 like the source. Equal sizes would take the plain copy, which
    // leaves the filler 1 wherever the bounds do not overlap.
    const PixelRect targets[] = {
        {0, 0, 1, 1},   {0, 0, 2, 3},     {0, 0, 12, 11}, {0, 0, 35, 31}, {0, 0, 36, 34},
        {0, 0, 80, 70}, {0, 0, 200, 150}, {30, 0, 0, 9},  {0, 20, 15, 0}, {50, 40, -3, -4},
    };
    for (const PixelRect& dstRect : targets) {
        // The minimum and maximum are needed because mirrored targets have swapped edges. The
        // bounds reach 2 or 3 pixels past the target on each side, and those pixels must get the
        // constant too.
        const PixelRect bounds(
            std::min(dstRect.left, dstRect.right) - 3, std::min(dstRect.top, dstRect.bottom) - 2,
            std::max(dstRect.left, dstRect.right) + 2, std::max(dstRect.top, dstRect.bottom) + 3);
        for (int filter = 0; filter <= 5; ++filter) {
            auto dst = MakeImage<T>(kRGBA, bounds);
            Fill<T>(*dst, 1);
            ScaleImageRegion(*dst, *src, srcBounds, dstRect, filter);
            auto expected = MakeImage<T>(kRGBA, bounds);
            Fill(*expected, value);
            EXPECT_EQ(FirstDifference(*dst, *expected), "")
                << "filter " << filter << " to " << dstRect.Width() << "x" << dstRect.Height();
        }
    }
}

TEST(ScaleImageRegion, ConstantImageStaysConstantThroughEveryFilter) {
    for (unsigned char v : {0, 1, 127, 200, 255}) {
        ExpectConstantStaysConstant<unsigned char>(v);
    }
    for (unsigned short v : {0, 1, 9999, 32767, 32768}) {
        ExpectConstantStaysConstant<unsigned short>(v);
    }
}

// Tiny sources inside a larger image full of a sentinel: any tap outside the source would pull
// the sentinel in. The views are exactly the source's pixels, so the sanitizer build catches
// stray reads as well.
TEST(ScaleImageRegion, TinySourcesAndFarBoundsReadOnlyTheSource) {
    const PixelRect hostBounds(-20, -20, 40, 40);
    auto host = MakeImage<unsigned char>(kRGB, hostBounds);
    Fill<unsigned char>(*host, 250);
    const PixelRect sources[] = {{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 1, 2}, {0, 0, 2, 2},
                                 {0, 0, 3, 3}, {5, 7, 8, 8}, {0, 0, 3, 1}};
    const PixelRect dstRects[] = {
        {0, 0, 7, 5}, {0, 0, 2, 2}, {9, 0, 0, 9}, {0, 9, 9, 0}, {-100, -50, 300, 200}};
    const PixelRect dstBounds(-60, -40, 90, 70);
    for (const PixelRect& sb : sources) {
        // An exact-size copy so that reads past the source are also out of the allocation.
        std::vector<unsigned char> pixels(static_cast<size_t>(sb.Width() * sb.Height() * 3), 9);
        // The row length has no padding, so even one sample past the last row leaves the vector.
        // The view points into pixels, which has to outlive it.
        const VLImageBuffer exact(pixels.data(), sb.Width() * 3, 1, 3, sb);
        const Image<unsigned char> exactView(kRGB, exact);
        Image<unsigned char> window(*host, sb);
        Fill<unsigned char>(window, 9);
        // The cast gives both pointers the same type, without which the braced list could not be
        // deduced.
        for (const Image<unsigned char>* src :
             {&exactView, static_cast<const Image<unsigned char>*>(&window)}) {
            for (const PixelRect& dstRect : dstRects) {
                for (int filter = 0; filter <= 5; ++filter) {
                    auto dst = MakeImage<unsigned char>(kRGB, dstBounds);
                    Fill<unsigned char>(*dst, 1);
                    // Source rectangles inside and entirely outside the source.
                    for (const PixelRect& srcRect : {sb, PixelRect(100, 100, 104, 103)}) {
                        // Equal sizes, such as a 2 by 2 source into a 2 by 2 rectangle, copy only
                        // where the bounds overlap and leave the rest at 1, so the all-9
                        // expectation would not apply.
                        if (srcRect.Width() == dstRect.Width() &&
                            srcRect.Height() == dstRect.Height()) {
                            continue;  // a plain copy of the overlap
                        }
                        ScaleImageRegion(*dst, *src, srcRect, dstRect, filter);
                        auto expected = MakeImage<unsigned char>(kRGB, dstBounds);
                        Fill<unsigned char>(*expected, 9);
                        ASSERT_EQ(FirstDifference(*dst, *expected), "")
                            << "source " << sb.Width() << "x" << sb.Height() << ", filter "
                            << filter;
                    }
                }
            }
        }
        // The window shares the pixels of the host, so the sentinel has to be put back. Otherwise
        // the 9s of this source would hide stray reads around the next one.
        Fill<unsigned char>(window, 250);
    }
}

TEST(ScaleImageRegion, MirroredRectanglesGiveTheMirrorImage) {
    const PixelRect sb(0, 0, 37, 29);
    auto src = MakeImage<unsigned char>(kRGB, sb);
    FillRandom(*src, 5);
    struct Case {
        PixelRect plain;
        int32_t w, h;
    };
    // A reduction by 3 keeps s = 2 for the scaled filters either way, so every filter applies.
    for (const Case& c : {Case{{0, 0, 12, 10}, 12, 10}, Case{{0, 0, 80, 61}, 80, 61}}) {
        for (int filter = 0; filter <= 5; ++filter) {
            // The half-width is limited to 1 to 2, and a mirrored extent counts as 1, so mirroring
            // gives 0.9 * 36 / 1, capped at 2. The plain width of 80 gives 0.9 * 36 / 79, raised
            // to 1, so the kernels differ. At width 12 the plain value is 0.9 * 36 / 11, about
            // 2.9, which also ends at 2.
            if ((filter == 1 || filter == 3) && c.w > sb.Width()) {
                continue;  // a mirrored enlargement uses s = 2, the plain one s = 1
            }
            const PixelRect bounds(0, 0, c.w, c.h);
            auto plain = MakeImage<unsigned char>(kRGB, bounds);
            ScaleImageRegion(*plain, *src, sb, c.plain, filter);
            auto flippedX = MakeImage<unsigned char>(kRGB, bounds);
            ScaleImageRegion(*flippedX, *src, sb, PixelRect(c.w, 0, 0, c.h), filter);
            auto flippedY = MakeImage<unsigned char>(kRGB, bounds);
            ScaleImageRegion(*flippedY, *src, sb, PixelRect(0, c.h, c.w, 0), filter);
            for (int32_t y = 0; y < c.h; ++y) {
                for (int32_t x = 0; x < c.w; ++x) {
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(flippedX->PixelAt(x, y)[k], plain->PixelAt(c.w - 1 - x, y)[k])
                            << "filter " << filter << " at " << x << ", " << y;
                        ASSERT_EQ(flippedY->PixelAt(x, y)[k], plain->PixelAt(x, c.h - 1 - y)[k])
                            << "filter " << filter << " at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

// ---- worked cases --------------------------------------------------------------------------

TEST(ScaleImageRegion, EqualSizesCopyAtUnchangedCoordinates) {
    auto src = MakeImage<unsigned char>(kGray, PixelRect(0, 0, 10, 10));
    FillRandom(*src, 1);
    auto dst = MakeImage<unsigned char>(kGray, PixelRect(5, 5, 15, 15));
    Fill<unsigned char>(*dst, 77);
    // Same sizes at different places: no shift, whatever the filter kind.
    ScaleImageRegion(*dst, *src, PixelRect(0, 0, 4, 4), PixelRect(100, 100, 104, 104), 9);
    for (int32_t y = 5; y < 15; ++y) {
        for (int32_t x = 5; x < 15; ++x) {
            // The source covers 0 to 9 and the destination 5 to 14, so only 5 to 9 is copied on
            // each axis. The 4 by 4 rectangles do not limit the copy; only their equal size
            // matters.
            const int expected = (x < 10 && y < 10) ? src->PixelAt(x, y)[0] : 77;
            ASSERT_EQ(dst->PixelAt(x, y)[0], expected) << x << ", " << y;
        }
    }
}

TEST(ScaleImageRegion, DirectWithEqualBoundsCopiesWhateverTheRectangles) {
    auto src = MakeImage<unsigned short>(kRGB, PixelRect(2, 3, 12, 9));
    FillRandom(*src, 2);
    auto dst = MakeImage<unsigned short>(kRGB, PixelRect(2, 3, 12, 9));
    // The rectangles differ in size, 100 by 100 against 7 by 3, so the equal-size copy cannot be
    // what makes this pass; the equal bounds together with this filter do.
    ScaleImageRegion(*dst, *src, PixelRect(0, 0, 100, 100), PixelRect(0, 0, 7, 3), FilterDirect);
    EXPECT_EQ(FirstDifference(*dst, *src), "");
}

// The display picture of the preview is scaled in bands of rows on several threads: each band
// must get the pixels the one call gives. The destination is the visible part of a larger
// display rectangle and spans several bands.
TEST(ScaleImageRegion, InBandsEqualsOneCall) {
    struct Case {
        const char* name;
        PixelRect source;
        PixelRect display;
        PixelRect visible;
        int filter;
    };
    const Case cases[] = {
        {"triangle, three times larger", PixelRect(0, 0, 420, 300), PixelRect(0, 0, 1260, 900),
         PixelRect(7, 5, 1250, 897), FilterTriangle},
        {"Lanczos, smaller", PixelRect(0, 0, 1500, 1100), PixelRect(0, 0, 1240, 910),
         PixelRect(0, 3, 1240, 905), FilterLanczosScaled},
        {"direct, larger", PixelRect(0, 0, 700, 500), PixelRect(0, 0, 1301, 923),
         PixelRect(11, 0, 1301, 923), FilterDirect},
        {"direct, equal sizes", PixelRect(0, 0, 1280, 900), PixelRect(0, 0, 1280, 900),
         PixelRect(3, 9, 1277, 890), FilterDirect},
    };
    for (const Case& c : cases) {
        const auto source = MakeImage<unsigned char>(kRGB, c.source);
        FillRandom(*source, 11);
        const auto whole = MakeImage<unsigned char>(kRGB, c.visible);
        const auto banded = MakeImage<unsigned char>(kRGB, c.visible);
        Fill<unsigned char>(*whole, 7);
        Fill<unsigned char>(*banded, 7);
        // The display rectangle sets the scale while the visible part is the bounds of both
        // destinations, so a band must take its positions from the full display size and not from
        // its own rows.
        ScaleImageRegion(*whole, *source, c.source, c.display, c.filter);
        ScaleImageRegionInBands(*banded, *source, c.source, c.display, c.filter);
        EXPECT_EQ(FirstDifference(*whole, *banded), "") << c.name;
    }
}

// Only the width of 3 is below the limit of 4; the height of 20 is not. One short side is enough
// to change the filter in both directions.
TEST(ScaleImageRegion, TriangleOnANarrowSourceIsNearest) {
    auto src = MakeImage<unsigned char>(kRGB, PixelRect(0, 0, 3, 20));
    FillRandom(*src, 3);
    auto tri = MakeImage<unsigned char>(kRGB, PixelRect(0, 0, 9, 7));
    auto near = MakeImage<unsigned char>(kRGB, PixelRect(0, 0, 9, 7));
    ScaleImageRegion(*tri, *src, src->Bounds(), tri->Bounds(), FilterTriangle);
    ScaleImageRegion(*near, *src, src->Bounds(), near->Bounds(), FilterNearest);
    EXPECT_EQ(FirstDifference(*tri, *near), "");
}

TEST(ScaleImageRegion, UnknownFilterKindLeavesTheDestination) {
    auto src = MakeImage<unsigned char>(kRGB, PixelRect(0, 0, 10, 10));
    FillRandom(*src, 4);
    // The sizes differ, 10 against 5, so the equal-size copy does not come first and the kind
    // itself is what gets refused.
    for (int filter : {-1, 6, 100}) {
        auto dst = MakeImage<unsigned char>(kRGB, PixelRect(0, 0, 5, 5));
        Fill<unsigned char>(*dst, 42);
        ScaleImageRegion(*dst, *src, src->Bounds(), dst->Bounds(), filter);
        auto expected = MakeImage<unsigned char>(kRGB, PixelRect(0, 0, 5, 5));
        Fill<unsigned char>(*expected, 42);
        EXPECT_EQ(FirstDifference(*dst, *expected), "") << filter;
    }
}

TEST(ResamplingFilters, CubicEnlargementTapsAtTheLeftEdge) {
    // 10 -> 20 pixels: the first destination column maps to -0.25; its taps are columns -1, 0,
    // 1 and 2 (truncation toward zero), -1 mirrored to 1, and the tap 2.25 away reads the last
    // table entry, which is 0.
    const PixelRect sr(0, 0, 10, 1);
    const PixelRect dr(0, 0, 20, 1);
    EXPECT_FLOAT_EQ(AxisMapping::Horizontal(sr, dr).Position(0), -0.25f);
    const std::vector<float> table = MakeKernelTable(FilterCubic, sr, dr);
    EXPECT_EQ(table[9999], 0.0f);
    int32_t idx[4];
    float w[4];
    PrepareTaps(4, -0.25f, table.data(), 0, 10, idx, w);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 0);
    EXPECT_EQ(idx[2], 1);
    EXPECT_EQ(idx[3], 2);
    EXPECT_EQ(w[3], 0.0f);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f);
    // Keys kernel at 0.75, 0.25 and 1.25, normalised by their sum (the fourth tap lies outside
    // the kernel, so the three do not sum to 1).
    const double k0 = 1.5 * 0.421875 - 2.5 * 0.5625 + 1;
    const double k1 = 1.5 * 0.015625 - 2.5 * 0.0625 + 1;
    const double k2 = -0.5 * 1.953125 + 2.5 * 1.5625 - 4 * 1.25 + 2;
    // In numbers the three are 0.2266, 0.8672 and -0.0703 with a sum of 1.0234, so the weights
    // come to about 0.2214, 0.8473 and -0.0687. The tolerance allows for the table, which is read
    // at a truncated entry.
    const double sum = k0 + k1 + k2;
    EXPECT_NEAR(w[0], k0 / sum, 1e-3);
    EXPECT_NEAR(w[1], k1 / sum, 1e-3);
    EXPECT_NEAR(w[2], k2 / sum, 1e-3);
}

TEST(ResamplingFilters, TapsMirrorAboutTheSourcesOwnEdges) {
    // Source bounds starting at column 512: a tap at column 510 reads column 514.
    const std::vector<float> table = MakeKernelTable(FilterCubic, {0, 0, 8, 8}, {0, 0, 4, 4});
    int32_t idx[4];
    float w[4];
    // The position truncates to 511, so the taps are columns 510 to 513. Relative to the first
    // column, 512, they are -2, -1, 0 and 1, which mirror to 2, 1, 0 and 1; the returned indices
    // are these relative ones.
    PrepareTaps(4, 511.3f, table.data(), 512, 40, idx, w);
    EXPECT_EQ(512 + idx[0], 514);
    EXPECT_EQ(512 + idx[1], 512 + 1);  // 511 -> 513
    EXPECT_EQ(512 + idx[2], 512);
    // Far outside a 2-pixel source: mirrored once, then clamped.
    PrepareTaps(4, 57.0f, table.data(), 0, 2, idx, w);
    // The taps are 56 to 59. The first mirrors to 2 * 1 - 56 = -54, still outside, and the clamp
    // makes it 0.
    for (int32_t i : idx) {
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 1);
    }
    EXPECT_EQ(MirrorIndex(-3, 10), 3);
    EXPECT_EQ(MirrorIndex(11, 10), 7);
    EXPECT_EQ(MirrorIndex(4, 10), 4);
    EXPECT_EQ(MirrorIndex(-5, 2), 5);  // once only: the caller clamps
    EXPECT_EQ(ClampedMirrorIndex(-5, 2), 1);
    EXPECT_EQ(ClampedMirrorIndex(7, 2), 0);
    EXPECT_EQ(ClampedMirrorIndex(3, 1), 0);
}

// The value is 0.9 times the ratio of the extents less one, kept between 1 and 2. The axis that
// shrinks more decides for both: 301 by 101 into 101 by 101 has ratios 3 and 1 and gives 2.
TEST(ResamplingFilters, HalfWidthFollowsTheScale) {
    struct Case {
        PixelRect src, dst;
        float s;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {0, 0, 200, 200}, 1.0f},   // enlarging
        {{0, 0, 111, 111}, {0, 0, 100, 100}, 1.0f},   // 0.9 * 110 / 99 < 1
        {{0, 0, 151, 151}, {0, 0, 101, 101}, 1.35f},  // 0.9 * 1.5
        {{0, 0, 301, 101}, {0, 0, 101, 101}, 2.0f},   // 0.9 * 3 caps at 2
        {{0, 0, 10, 10}, {20, 0, 0, 20}, 2.0f},       // mirrored extent counts as 1
        {{0, 0, 2, 2}, {0, 0, 1, 1}, 1.0f},           // one-pixel extents count as 1
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(KernelHalfWidth(c.src, c.dst), c.s);
    }
}

TEST(ResamplingFilters, KernelTables) {
    std::vector<float> t(kKernelTableSize);
    BuildKernelTable(FilterTriangle, 2.0f, t.data());
    EXPECT_FLOAT_EQ(t[0], 0.5f);
    // The triangle table spans 2 pixels over its 10000 entries, so entry 4999 lies at a distance
    // of almost 1. Half-width 2 gives (1 - 0.5) / 2 = 0.25, the division by the half-width also
    // lowering the peak to 0.5.
    EXPECT_NEAR(t[4999], 0.25f, 1e-4);  // distance 1 of half-width 2
    EXPECT_FLOAT_EQ(t[9999], 0.0f);
    BuildKernelTable(FilterTriangle, 1.0f, t.data());
    EXPECT_EQ(t[5000], 0.0f);  // beyond s
    BuildKernelTable(FilterCubic, 1.0f, t.data());
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_NEAR(t[2500], 1.5 * 0.125 - 2.5 * 0.25 + 1, 1e-3);       // distance 0.5
    EXPECT_NEAR(t[7500], -0.5 * 3.375 + 2.5 * 2.25 - 6 + 2, 1e-3);  // distance 1.5
    BuildKernelTable(FilterLanczos, 1.0f, t.data());
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    const double pd = 3.141592654 * 0.5;  // distance 0.5 at s = 1: entry 1250
    EXPECT_NEAR(t[1250], 2 * std::sin(pd) * std::sin(pd / 2) / (pd * pd), 1e-3);
    EXPECT_NEAR(t[2500], 0.0f, 1e-6);  // zero from distance s on
    EXPECT_NEAR(t[9999], 0.0f, 1e-6);
    // The Lanczos tables span 4 pixels, so entry 2500 is at distance 1. With a half-width of 2
    // that is the same point of the curve as entry 1250 at half-width 1, and the value is halved
    // like the peak.
    BuildKernelTable(FilterLanczosScaled, 2.0f, t.data());
    EXPECT_FLOAT_EQ(t[0], 0.5f);
    EXPECT_NEAR(t[2500], 0.5 * 2 * std::sin(pd) * std::sin(pd / 2) / (pd * pd), 1e-3);
}

TEST(ResamplingFilters, RoundToSampleRoundsHalfUpAndClamps) {
    EXPECT_EQ(RoundToSample<unsigned char>(254.5f), 255);
    EXPECT_EQ(RoundToSample<unsigned char>(255.7f), 255);
    EXPECT_EQ(RoundToSample<unsigned char>(-0.3f), 0);
    EXPECT_EQ(RoundToSample<unsigned char>(127.49f), 127);
    EXPECT_EQ(RoundToSample<unsigned short>(32768.4f), 32768);
    EXPECT_EQ(RoundToSample<unsigned short>(40000.0f), 32768);
    // The 16-bit range ends at 32768, so values that would still fit the type are clamped as well.
    EXPECT_EQ(RoundToSample<unsigned short>(65535.0f), 32768);
    EXPECT_EQ(RoundToSample<unsigned short>(0.5f), 1);
    // NaN needs a defined result of its own, since converting it straight to an integer is
    // undefined behaviour in C++.
    EXPECT_EQ(RoundToSample<unsigned char>(std::numeric_limits<float>::quiet_NaN()), 0);
}

// The kernels' vectorisable rounding must give exactly RoundToSample's samples, notably at the
// floats right around every half.
TEST(ResamplingFilters, FastRoundingAgreesWithRoundToSample) {
    std::vector<float> values = {-1e30f,
                                 -1.0f,
                                 -0.5f,
                                 -0.0f,
                                 0.0f,
                                 1e-30f,
                                 1e30f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    // The range runs past both sample maxima, 255 and 32768, so the clamping at each end is
    // compared too.
    for (int i = 0; i <= 32770; ++i) {
        const float half = static_cast<float>(i) + 0.5f;
        for (float v : {half, static_cast<float>(i)}) {
            values.push_back(v);
            // The neighbours of a half are where shortcuts go wrong: for the float just below 0.5,
            // adding 0.5 in float arithmetic already gives 1.0. Both functions must still return
            // the same sample there.
            values.push_back(std::nextafter(v, 0.0f));
            values.push_back(std::nextafter(v, 1e9f));
        }
    }
    for (float v : values) {
        ASSERT_EQ(RoundToSampleFast<unsigned char>(v), RoundToSample<unsigned char>(v)) << v;
        ASSERT_EQ(RoundToSampleFast<unsigned short>(v), RoundToSample<unsigned short>(v)) << v;
    }
    EXPECT_EQ(RoundToSampleFast<unsigned char>(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
