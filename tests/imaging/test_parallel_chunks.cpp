// Jobs spread over idle pool threads: every item once, exceptions back on the caller, the
// recursive blur giving the same samples whichever threads filter its lines, and copies in bands
// of rows giving the bytes of the one-thread copy.
#include <gtest/gtest.h>

#include <QThreadPool>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "imaging/BandCopy.h"
#include "imaging/GaussianBlur.h"
#include "imaging/ParallelChunks.h"

namespace {

// Restores the helpers however the test ends.
struct Helpers {
    // The destructor sets the switch to true, not to the value found here, so these guards must
    // not be nested: the end of an inner one would turn the helpers on for the rest of the outer
    // one.
    explicit Helpers(bool use) { ParallelChunksUseHelpers(use); }
    ~Helpers() { ParallelChunksUseHelpers(true); }
};

TEST(ParallelChunks, EveryItemRunsOnceOnKnownWorkers) {
    struct Case {
        int count;
        int chunk;
    };
    for (const bool helpers : {true, false}) {
        const Helpers use(helpers);
        // The cases cover no items at all, a single item, a count the chunk does not divide (7 by
        // 3 leaves 1 over), many pieces of one item, and a chunk of 0.
        for (const Case c : {Case{0, 4}, Case{1, 1}, Case{7, 3}, Case{1000, 1}, Case{999, 0}}) {
            const int workers = ParallelWorkerLimit(c.count);
            std::vector<std::atomic<int>> hits(static_cast<size_t>(c.count));
            std::atomic<bool> badWorker{false};
            ParallelChunks(c.count, c.chunk, workers, [&](int first, int last, int worker) {
                // The lambda only records what it sees, in atomics, because pieces may run on
                // several threads. The counters and the flag are read right after the call, so
                // ParallelChunks must not return before its last piece has ended.
                if (worker < 0 || worker >= workers) {
                    badWorker = true;
                }
                for (int i = first; i < last; ++i) {
                    hits[static_cast<size_t>(i)].fetch_add(1);
                }
            });
            EXPECT_FALSE(badWorker) << c.count;
            for (int i = 0; i < c.count; ++i) {
                ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << c.count << " item " << i;
            }
        }
    }
}

// Areas under and over the size that is shared out, rows that do not divide into whole bands,
// padded and unpadded rows, and rectangles that reach past either buffer: every byte of the
// target, padding included, is what the one-thread copy leaves.
TEST(ParallelChunks, BandCopiesLeaveTheBytesOfTheOneThreadCopy) {
    struct Case {
        PixelRect to;
        PixelRect from;
        PixelRect rect;
        int channels;
    };
    const Case cases[] = {
        {{0, 0, 40, 30}, {0, 0, 40, 30}, {0, 0, 40, 30}, 3},
        {{0, 0, 1001, 1503}, {0, 0, 1001, 1503}, {0, 0, 1001, 1503}, 3},
        {{0, 0, 1000, 1500}, {0, 0, 1000, 1500}, {-5, -7, 2000, 3000}, 4},
        {{0, 0, 1200, 1700}, {100, 50, 1500, 1650}, {3, 9, 1197, 1699}, 3},
        {{300, 0, 2300, 1999}, {0, 0, 2400, 2000}, {0, 1, 2400, 1998}, 3},
    };
    for (const Case& c : cases) {
        // The trace packs both target sizes into one number: 1001 by 1503 prints as 10011503.
        SCOPED_TRACE(c.to.Width() * 10000 + c.to.Height());
        VLImageBuffer from(c.from, 1, c.channels);
        VLImageBuffer expected(c.to, 1, c.channels);
        VLImageBuffer banded(c.to, 1, c.channels);
        const size_t fromBytes = static_cast<size_t>(from.rowBytes) * from.bounds.Height();
        const size_t toBytes = static_cast<size_t>(expected.rowBytes) * expected.bounds.Height();
        for (size_t i = 0; i < fromBytes; ++i) {
            // The product alone repeats every 256 bytes, so the quotient adds one every 4099
            // bytes. Byte 0 holds 0 and byte 4352, which is 17 * 256, holds 1, so a band read from
            // a wrong offset shows up.
            from.data[i] = static_cast<unsigned char>(i * 7 + i / 4099);
        }
        // Both targets get the same filler, row padding included, so bytes that neither copy
        // touches compare equal and a stray write by one of them stands out.
        std::memset(expected.data, 0xA5, toBytes);
        std::memset(banded.data, 0xA5, toBytes);
        expected.CopyOverlap(c.rect, from);
        CopyOverlapInBands(banded, c.rect, from);
        ASSERT_EQ(std::memcmp(expected.data, banded.data, toBytes), 0);
    }
}

TEST(ParallelChunks, TheFirstExceptionReachesTheCaller) {
    for (const bool helpers : {true, false}) {
        const Helpers use(helpers);
        EXPECT_THROW(ParallelChunks(500, 1, ParallelWorkerLimit(500),
                                    [&](int first, int last, int) {
                                        // The range is tested for item 3 instead of comparing
                                        // first with 3, so one piece throws however the items are
                                        // grouped.
                                        if (first <= 3 && 3 < last) {
                                            throw std::runtime_error("piece 3");
                                        }
                                    }),
                     std::runtime_error);
    }
}

std::unique_ptr<Image<float>> Pattern(int width, int height) {
    auto image = std::make_unique<Image<float>>(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                                PixelRect(0, 0, width, height));
    for (int y = 0; y < height; ++y) {
        float* row = image->Row(y);
        for (int i = 0; i < width * 3; ++i) {
            // The samples depend only on the position, so two calls give equal images. They run
            // from 0 to 0.999: row 1, sample 1 gives 112648 % 1000 = 648, hence 0.648.
            row[i] = static_cast<float>(((y * 7919 + i * 104729) % 1000) * 0.001);
        }
    }
    return image;
}

// Compares row by row to leave out any padding. Rows count from 0 and the size comes from the
// first image, so both need a top of 0, three samples per pixel and equal sizes, as Pattern gives
// them.
bool SameBytes(const Image<float>& a, const Image<float>& b) {
    for (int y = 0; y < a.Bounds().Height(); ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), size_t(a.Bounds().Width()) * 3 * sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

TEST(ParallelChunks, LargeBlursMatchTheirOneThreadRun) {
    const DummyAbortTester never;
    for (const double sigma : {0.8, 40.0}) {
        auto alone = Pattern(1100, 1000);
        auto shared = Pattern(1100, 1000);
        VLResult result(VLResult::kError);
        {
            // The guard ends with this block, which turns the helpers on again before the second
            // blur.
            const Helpers off(false);
            GaussianBlur(result, *alone, sigma, &never, true, nullptr, 0.0, 1.0);
        }
        const long long before = ParallelChunksHelperPieces();
        GaussianBlur(result, *shared, sigma, &never, true, nullptr, 0.0, 1.0);
        EXPECT_TRUE(SameBytes(*alone, *shared)) << sigma;
        // A pool of one thread may have no helper to lend, so the counter must grow only when
        // there are more.
        if (QThreadPool::globalInstance()->maxThreadCount() > 1) {
            EXPECT_GT(ParallelChunksHelperPieces(), before) << "the lines were shared";
        }
    }
}

TEST(ParallelChunks, LargeBlursStopWhenAsked) {
    // Safe to ask from several threads at once.
    class StopAfter : public AbortTester {
    public:
        // fetch_sub returns the old value: the first 3000 calls see 3000 down to 1 and answer no,
        // the next sees 0 and answers yes, as do those after it.
        bool IsAborted() const override { return left_.fetch_sub(1) <= 0; }

    private:
        mutable std::atomic<int> left_{3000};
    };
    struct Progress : ProgressUpdateSink {
        void Update(double x) override {
            // The lock keeps the comparison and the store of last together. Without it two threads
            // reporting at once could race and give a false step backwards.
            const std::lock_guard<std::mutex> lock(mutex);
            backwards = backwards || x < last;
            last = x;
        }
        std::mutex mutex;
        double last = 0.0;
        bool backwards = false;
    };
    auto image = Pattern(1100, 1000);
    const StopAfter stop;
    Progress progress;
    VLResult result(VLResult::kError);
    EXPECT_THROW(GaussianBlur(result, *image, 5.0, &stop, true, &progress, 0.0, 1.0),
                 RenderAbortException);
    EXPECT_FALSE(progress.backwards);
}

}  // namespace
