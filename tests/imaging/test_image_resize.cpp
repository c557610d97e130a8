// The tiled resize on the thread pool, its result fold, and the pyramid's level choice.

#include <gtest/gtest.h>

#include <QThreadPool>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "imaging/ImagePyramidLevels.h"
#include "imaging/ImageResize.h"
#include "imaging/ResamplingFilters.h"
#include "imaging/ScaleImageRegion.h"

#if defined(__SANITIZE_ADDRESS__)
#define EMULSOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test stands in its own nested #if because a preprocessor without __has_feature could not
// parse the call, even behind a defined() check in the same condition.
#define EMULSOR_ASAN 1
#endif
#endif

namespace {

const PixelLayout kRGB(PixelLayout::kModeRGB, 3, false);
const PixelLayout kRGBA(PixelLayout::kModeRGB, 3, true);

// Fills the samples with repeatable values from 0 to maximum, both included. Each row's address is
// asked for anew, so bounds away from the origin and rows with padding work too.
void FillRandom(VLImageBuffer& b, uint32_t seed, int maximum) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(0, maximum);
    for (int32_t y = b.bounds.top; y < b.bounds.bottom; ++y) {
        unsigned char* row = b.PixelAddress(b.bounds.left, y);
        const int32_t samples = b.bounds.Width() * b.channels;
        for (int32_t i = 0; i < samples; ++i) {
            const int v = dist(rng);
            if (b.bytesPerSample == 1) {
                row[i] = static_cast<unsigned char>(v);
            } else {
                // The row pointer counts bytes, so sample i of a 16-bit buffer starts at 2 * i;
                // memcpy writes it without asking for an aligned address.
                const auto s = static_cast<unsigned short>(v);
                std::memcpy(row + 2 * i, &s, 2);
            }
        }
    }
}

// Gives a buffer known contents before a resize. Pixels that the resize leaves alone can then be
// compared as well, such as the 5-pixel frame around the destination rectangle in the third case
// of the tile test.
void FillBytes(VLImageBuffer& b, unsigned char value) {
    for (int32_t y = b.bounds.top; y < b.bounds.bottom; ++y) {
        std::memset(b.PixelAddress(b.bounds.left, y), value,
                    static_cast<size_t>(b.bounds.Width() * b.pixelBytes));
    }
}

// Compares the visible pixels only, not any padding between rows. Bounds and pixel size have to
// match first, because the memcmp below reads a's row length from both buffers.
bool SamePixels(const VLImageBuffer& a, const VLImageBuffer& b) {
    if (!(a.bounds == b.bounds) || a.pixelBytes != b.pixelBytes) {
        return false;
    }
    for (int32_t y = a.bounds.top; y < a.bounds.bottom; ++y) {
        if (std::memcmp(a.PixelAddress(a.bounds.left, y), b.PixelAddress(b.bounds.left, y),
                        static_cast<size_t>(a.bounds.Width() * a.pixelBytes)) != 0) {
            return false;
        }
    }
    return true;
}

// The whole destination in one call of ScaleImageRegion, no thread pool involved.
void ScaleWhole(VLImageBuffer& dst, const VLImageBuffer& src, const PixelLayout& layout,
                const PixelRect& sr, const PixelRect& dr, int filter) {
    // The same choice between sample types as a resize makes, but by the buffer's own sample size:
    // one byte is 8-bit, and any other size is treated as 16-bit.
    if (dst.bytesPerSample == 1) {
        Image<unsigned char> d(layout, dst);
        const Image<unsigned char> s(layout, src);
        ScaleImageRegion(d, s, sr, dr, filter);
    } else {
        Image<unsigned short> d(layout, dst);
        const Image<unsigned short> s(layout, src);
        ScaleImageRegion(d, s, sr, dr, filter);
    }
}

// Restores the pool's thread count however a test ends.
class PoolThreads {
public:
    // The global pool is shared by the whole process, so a changed count would carry over into
    // later tests. The initialiser reads the old count before the body sets the new one.
    explicit PoolThreads(int n) : saved_(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(n);
    }
    ~PoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(saved_); }

private:
    int saved_;
};

// For each filter the untiled result is computed once and each tile count is compared with it byte
// for byte, so a seam or a tile that samples from a shifted position shows up.
TEST(ImageResize, EveryTileCountGivesTheUntiledPixels) {
    struct Case {
        int bytes;
        PixelLayout layout;
        PixelRect srcBounds, srcRect, dstBounds, dstRect;
    };
    // In order: a reduction, an enlargement, a destination whose bounds reach 5 pixels beyond its
    // rectangle on each side, and a destination rectangle with left and right as well as top and
    // bottom swapped. The first height, 67, is prime, so no tile count above 1 used here divides
    // it.
    const Case cases[] = {
        {1, kRGB, {0, 0, 301, 203}, {0, 0, 301, 203}, {0, 0, 100, 67}, {0, 0, 100, 67}},
        {2, kRGBA, {0, 0, 97, 61}, {0, 0, 97, 61}, {0, 0, 250, 160}, {0, 0, 250, 160}},
        {1, kRGBA, {10, 20, 90, 80}, {10, 20, 90, 80}, {-5, -5, 45, 35}, {0, 0, 40, 30}},
        {2, kRGB, {0, 0, 64, 64}, {0, 0, 64, 64}, {0, 0, 50, 40}, {50, 40, 0, 0}},
    };
    // The 0 is only a label for the machine's ideal thread count, which the next line puts in. A
    // single thread and many must give the same pixels, so the result may not depend on the order
    // in which tiles finish.
    for (int threads : {1, 0}) {
        PoolThreads pool(threads > 0 ? threads : QThread::idealThreadCount());
        for (const Case& c : cases) {
            const int channels = c.layout.totalChannels;
            VLImageBuffer src(c.srcBounds, c.bytes, channels);
            FillRandom(src, 7, c.bytes == 1 ? 255 : 32768);
            for (int filter = 0; filter <= 4; ++filter) {
                VLImageBuffer whole(c.dstBounds, c.bytes, channels);
                FillBytes(whole, 0);
                ScaleWhole(whole, src, c.layout, c.srcRect, c.dstRect, filter);
                for (int tiles : {1, 2, 3, 5, 8, 13, 40}) {
                    VLImageBuffer tiled(c.dstBounds, c.bytes, channels);
                    FillBytes(tiled, 0);
                    const VLResult r = ImageResize::ResizeImage(
                        tiled, src, c.bytes, c.layout, c.srcRect, c.dstRect, filter, tiles);
                    EXPECT_EQ(r, VLResult::kSuccess);
                    EXPECT_TRUE(SamePixels(tiled, whole))
                        << "filter " << filter << ", " << tiles << " tiles, " << c.bytes
                        << " bytes, pool of " << threads;
                }
            }
        }
    }
}

TEST(ImageResize, DirectCopiesOnlyInATileWithTheSourcesBounds) {
    const PixelRect bounds(0, 0, 10, 10);
    VLImageBuffer src(bounds, 1, 3);
    FillRandom(src, 3, 255);
    VLImageBuffer one(bounds, 1, 3);
    // The rectangle asks for a reduction to 5 x 5, yet the single tile has the same bounds as the
    // source, and all 10 x 10 pixels are copied unscaled.
    ASSERT_EQ(
        ImageResize::ResizeImage(one, src, 1, kRGB, bounds, PixelRect(0, 0, 5, 5), FilterDirect, 1),
        VLResult::kSuccess);
    EXPECT_TRUE(SamePixels(one, src));

    VLImageBuffer four(bounds, 1, 3);
    ASSERT_EQ(ImageResize::ResizeImage(four, src, 1, kRGB, bounds, PixelRect(0, 0, 5, 5),
                                       FilterDirect, 4),
              VLResult::kSuccess);
    // Sampled: a 2x reduction puts destination (0, 0) at source position 0.5, rounded up to 1.
    EXPECT_EQ(std::memcmp(four.PixelAddress(0, 0), src.PixelAddress(1, 1), 3), 0);
    // With four tiles none has the source's full bounds, so the pixels are sampled and the
    // reduction takes effect.
    EXPECT_FALSE(SamePixels(four, src));
}

TEST(ImageResize, EmptyDestinationSucceedsWithoutWork) {
    VLImageBuffer src(PixelRect(0, 0, 8, 8), 1, 3);
    FillRandom(src, 1, 255);
    // Left and right are both 4 while the height is 5: one axis without extent is enough to make
    // the destination empty.
    VLImageBuffer empty(PixelRect(4, 4, 4, 9), 1, 3);
    EXPECT_EQ(ImageResize::ResizeImage(empty, src, 1, kRGB, src.bounds, PixelRect(0, 0, 3, 3),
                                       FilterTriangle, 4),
              VLResult::kSuccess);
    const auto dst = std::make_shared<Image<unsigned char>>(kRGB, empty);
    const auto s = std::make_shared<Image<unsigned char>>(kRGB, src);
    // No tiles are made at all, as opposed to tiles that would find nothing to do.
    EXPECT_TRUE(
        ImageResize::MakeTiles<unsigned char>(dst, s, src.bounds, PixelRect(0, 0, 3, 3), 1, 4)
            .empty());
}

// A resize that cannot do what it was asked for says so and leaves the destination alone.
TEST(ImageResize, RefusedResizesReportFailureAndWriteNothing) {
    VLImageBuffer src(PixelRect(0, 0, 20, 20), 1, 3);
    FillRandom(src, 2, 255);
    struct Case {
        int sampleKind, filter;
    };
    // The first two cases vary the sample kind with a filter that works elsewhere; the other three
    // use filter numbers outside the 0 to 4 that the tile test runs.
    for (const Case& c : {Case{3, 1}, Case{0, 1}, Case{1, 6}, Case{1, -1}, Case{2, 9}}) {
        VLImageBuffer dst(PixelRect(0, 0, 7, 7), 1, 3);
        // A fill other than 0 also reveals a resize that clears its destination before it refuses.
        FillBytes(dst, 5);
        VLImageBuffer untouched(PixelRect(0, 0, 7, 7), 1, 3);
        FillBytes(untouched, 5);
        EXPECT_EQ(ImageResize::ResizeImage(dst, src, c.sampleKind, kRGB, src.bounds, dst.bounds,
                                           c.filter, 2),
                  VLResult::kError)
            << c.sampleKind << ", " << c.filter;
        EXPECT_TRUE(SamePixels(dst, untouched));
    }
}

TEST(ImageResize, TileCountBelowOneStillResizes) {
    VLImageBuffer src(PixelRect(0, 0, 30, 30), 1, 3);
    FillRandom(src, 4, 255);
    VLImageBuffer expected(PixelRect(0, 0, 11, 11), 1, 3);
    ScaleWhole(expected, src, kRGB, src.bounds, expected.bounds, FilterTriangle);
    // Zero and a negative count must both give the complete image, not an empty list of tiles that
    // would report success with nothing written.
    for (int tiles : {0, -3}) {
        VLImageBuffer dst(PixelRect(0, 0, 11, 11), 1, 3);
        FillBytes(dst, 0);
        EXPECT_EQ(ImageResize::ResizeImage(dst, src, 1, kRGB, src.bounds, dst.bounds,
                                           FilterTriangle, tiles),
                  VLResult::kSuccess);
        EXPECT_TRUE(SamePixels(dst, expected)) << tiles;
    }
}

TEST(ImageResize, ReduceResultFoldsFailuresAndNeverAnAbort) {
    using R = VLResult;
    struct Case {
        std::vector<R> partials;
        R total;
    };
    // The fold keeps the latest failure and lets a success change nothing: kError, kOutOfMemory,
    // kSuccess goes to kError, then to kOutOfMemory, and stays there. An aborted partial is
    // recorded as kError, so a total is never kAborted.
    const Case cases[] = {
        {{R::kSuccess, R::kSuccess, R::kSuccess}, R::kSuccess},
        {{R::kSuccess, R::kOutOfMemory, R::kSuccess}, R::kOutOfMemory},
        {{R::kOutOfMemory, R::kError}, R::kError},  // the last failing tile decides
        {{R::kError, R::kOutOfMemory, R::kSuccess}, R::kOutOfMemory},
        {{R::kAborted}, R::kError},
        {{R::kSuccess, R::kAborted, R::kSuccess}, R::kError},
        {{}, R::kSuccess},
    };
    for (const Case& c : cases) {
        // The fold relies on a default-constructed result being a success; the case without
        // partials checks just that, since ReduceResult is not called for it.
        VLResult total;
        for (const VLResult& p : c.partials) {
            ImageResize::ReduceResult(total, p);
        }
        EXPECT_EQ(total, c.total);
    }
}

#ifndef EMULSOR_ASAN
// A tile whose tables cannot be allocated: huge pixel strides make the row ring larger than any
// address space, without touching memory first.
std::shared_ptr<ImageResize::ScaleTileData<unsigned char>> UnallocatableTile(unsigned char* pixel) {
    // With 65536 destination columns, one row holds 2^28 * 2^16 = 2^44 samples, which is 16 TiB
    // even at one byte each.
    constexpr int32_t kChannels = 1 << 28;
    auto tile = std::make_shared<ImageResize::ScaleTileData<unsigned char>>();
    // Both images are views on the caller's pixel and own no storage. The caller passes only four
    // bytes, so the allocation has to fail before any pixel is read or written.
    const VLImageBuffer dst(pixel, 0, 1, kChannels, PixelRect(0, 0, 1 << 16, 1));
    const VLImageBuffer src(pixel, 0, 1, kChannels, PixelRect(0, 0, 4, 4));
    const PixelLayout layout(PixelLayout::kModeUnspecified, kChannels, false);
    tile->destination = std::make_shared<Image<unsigned char>>(layout, dst);
    tile->source = std::make_shared<Image<unsigned char>>(layout, src);
    tile->srcRect = PixelRect(0, 0, 4, 4);
    tile->dstRect = PixelRect(0, 0, 1 << 16, 1);
    tile->filter = FilterCubic;
    return tile;
}
#endif

TEST(ImageResize, FailingTilesFailTheRun) {
    VLImageBuffer src(PixelRect(0, 0, 40, 40), 1, 3);
    FillRandom(src, 6, 255);
    VLImageBuffer dst(PixelRect(0, 0, 20, 20), 1, 3);
    const auto d = std::make_shared<Image<unsigned char>>(kRGB, dst);
    const auto s = std::make_shared<Image<unsigned char>>(kRGB, src);
    ImageResize::TileList<unsigned char> tiles =
        ImageResize::MakeTiles<unsigned char>(d, s, src.bounds, dst.bounds, FilterTriangle, 4);
    ASSERT_EQ(tiles.size(), 4U);
    // The unchanged list has to succeed first, so that the failure below can only come from the
    // tile added to it.
    EXPECT_EQ(ImageResize::RunTiles(tiles), VLResult::kSuccess);

    // The tile is copied because the lists hold shared pointers: setting the filter on tiles[1]
    // itself would change it in both lists.
    auto unknownKind = std::make_shared<ImageResize::ScaleTileData<unsigned char>>(*tiles[1]);
    unknownKind->filter = 7;
    ImageResize::TileList<unsigned char> withUnknown = tiles;
    withUnknown.push_back(unknownKind);
    EXPECT_EQ(ImageResize::RunTiles(withUnknown), VLResult::kError);
    EXPECT_EQ(ImageResize::ScaleTile<unsigned char>()(nullptr), VLResult::kError);
}

TEST(ImageResize, TileOutOfMemoryFailsTheRun) {
#ifdef EMULSOR_ASAN
    // The sanitizer would end the process at the oversized request instead of letting the
    // allocation fail, so the test cannot run there.
    GTEST_SKIP() << "the sanitizer's allocator aborts on impossible allocations";
#else
    VLImageBuffer src(PixelRect(0, 0, 40, 40), 1, 3);
    FillRandom(src, 8, 255);
    VLImageBuffer dst(PixelRect(0, 0, 20, 20), 1, 3);
    const auto d = std::make_shared<Image<unsigned char>>(kRGB, dst);
    const auto s = std::make_shared<Image<unsigned char>>(kRGB, src);
    ImageResize::TileList<unsigned char> tiles =
        ImageResize::MakeTiles<unsigned char>(d, s, src.bounds, dst.bounds, FilterTriangle, 4);
    unsigned char pixel[4] = {};
    // The tile is run alone first, which separates its own result from the way RunTiles folds it.
    EXPECT_EQ(ImageResize::ScaleTile<unsigned char>()(UnallocatableTile(pixel)),
              VLResult::kOutOfMemory);
    // Two good tiles come before it and two after, so the successes folded later must not hide the
    // failure.
    tiles.insert(tiles.begin() + 2, UnallocatableTile(pixel));
    EXPECT_EQ(ImageResize::RunTiles(tiles), VLResult::kOutOfMemory);
#endif
}

// ---- pyramid level choice --------------------------------------------------------------------

TEST(PyramidLevels, SmallestFinishedLevelThatCoversTheTarget) {
    // Each level halves the one before. The index counts from the largest, so a higher index is a
    // smaller image.
    const std::vector<PixelRect> levels = {
        {0, 0, 4000, 3000}, {0, 0, 2000, 1500}, {0, 0, 1000, 750}};
    struct Case {
        PixelRect target;
        int finished, level;
    };
    // Both sides must fit: 1400 x 740 has a height that level 2 covers, but its width exceeds
    // 1000, so level 1 is taken. The tolerance ends at two pixels: 1002 still takes level 2, 1003
    // does not. A finished count above the number of levels, such as 7, acts like 3, and a count
    // of 0 still answers level 0.
    const Case cases[] = {
        {{0, 0, 990, 740}, 3, 2},
        {{0, 0, 1400, 740}, 3, 1},  // estimated at level 2, which is too narrow
        {{0, 0, 1100, 800}, 3, 1},
        {{0, 0, 1002, 742}, 3, 2},  // two pixels missing on each side still pass
        {{0, 0, 1003, 740}, 3, 1},
        {{0, 0, 4001, 3000}, 3, 0},   // larger than level 0
        {{10, 10, 4010, 100}, 3, 0},  // not inside level 0
        {{0, 0, 40, 30}, 3, 2},       // far smaller than every level: the smallest finished one
        {{0, 0, 40, 30}, 2, 1},
        {{0, 0, 990, 740}, 1, 0},  // only the first level finished
        {{0, 0, 990, 740}, 0, 0},
        {{0, 0, 0, 0}, 3, 0},  // empty target
        {{5, 5, 3, 9}, 3, 0},  // inverted target
        {{0, 0, 990, 740}, 7, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PyramidLevelIndex(levels, c.finished, c.target), c.level)
            << c.target.Width() << "x" << c.target.Height() << " with " << c.finished;
    }
    // With no levels there is no valid index, and -1 says so; a caller has to check for it before
    // indexing.
    EXPECT_EQ(PyramidLevelIndex({}, 3, PixelRect(0, 0, 10, 10)), -1);
}

TEST(PyramidLevels, AnswersTheLevelImage) {
    std::vector<std::shared_ptr<Image<unsigned char>>> levels;
    for (const PixelRect& r : {PixelRect(0, 0, 400, 300), PixelRect(0, 0, 200, 150)}) {
        levels.push_back(std::make_shared<Image<unsigned char>>(kRGB, r));
    }
    // The comparison is between pointers, so the answer must be the stored image itself and not an
    // equal copy.
    EXPECT_EQ(PyramidLevelFor(levels, 2, PixelRect(0, 0, 150, 100)), levels[1]);
    // A width of 250 is more than the 200 of the smaller level, so the larger one is returned
    // although the height of 100 would fit.
    EXPECT_EQ(PyramidLevelFor(levels, 2, PixelRect(0, 0, 250, 100)), levels[0]);
    // An empty list gives a null pointer, the counterpart of the index -1.
    EXPECT_EQ(PyramidLevelFor({}, 1, PixelRect(0, 0, 250, 100)), nullptr);
}

}  // namespace
