// The asynchronous image pyramid: level geometry, the background build level by level, the
// one-level build, the mask pyramid, tile counts, and dropping everything on a failure.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "imaging/ImagePyramid.h"
#include "imaging/ResamplingFilters.h"
#include "imaging/ScaleImageRegion.h"
#include "imaging/ThreadCount.h"
#include "support/TestSupport.h"

namespace {

using Level = std::shared_ptr<Image<unsigned char>>;

const PixelLayout kRGB(PixelLayout::kModeRGB, 3, false);

Level Uniform(const PixelRect& bounds, unsigned char value, const PixelLayout& layout = kRGB) {
    auto image = std::make_shared<Image<unsigned char>>(layout, bounds);
    for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
        std::fill_n(image->Row(y), bounds.Width() * image->layout.totalChannels, value);
    }
    return image;
}

// Samples that change from pixel to pixel, so that every filter leaves its own trace.
Level Patterned(const PixelRect& bounds, const PixelLayout& layout = kRGB) {
    auto image = std::make_shared<Image<unsigned char>>(layout, bounds);
    const int32_t channels = image->layout.totalChannels;
    for (int32_t y = bounds.top; y < bounds.bottom; ++y)
        for (int32_t i = 0; i < bounds.Width() * channels; ++i)
            image->Row(y)[i] = static_cast<unsigned char>((y * 37 + i * 11 + (i * i) % 29) % 256);
    return image;
}

// A pyramid whose tile step a test can watch, hold up or make fail.
class ProbedPyramid : public ImagePyramid {
public:
    std::function<VLResult(const StepTile&)> hook;
    std::atomic<int> tileCalls{0};
    std::mutex mutex;
    std::vector<PixelRect> destinations;  // the full rectangle of every tile's level

protected:
    VLResult ScaleStepTile(const std::shared_ptr<StepTile>& tile) override {
        ++tileCalls;
        {
            std::lock_guard<std::mutex> lock(mutex);
            destinations.push_back(tile->dstRect);
        }
        if (hook) {
            const VLResult r = hook(*tile);
            if (r != VLResult::kSuccess) {
                return r;
            }
        }
        return ImagePyramid::ScaleStepTile(tile);
    }
};

// Processes events until pred() holds or the time runs out.
bool Pump(const std::function<bool()>& pred, int timeoutMs = 5000) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!pred() && deadline.isActive()) {
        loop.processEvents(QEventLoop::AllEvents, 5);
    }
    return pred();
}

// The steps run on the global thread pool and report through the event queue: once the pool is
// idle and the events posted until then are delivered, nothing more is on its way.
bool StepsEnded() {
    if (!QThreadPool::globalInstance()->waitForDone(10000)) {
        return false;
    }
    bool delivered = false;
    QTimer::singleShot(0, [&delivered] { delivered = true; });
    return Pump([&] { return delivered; });
}

class PyramidTest : public testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&pyramid, &ImagePyramid::PyramidCompleted, [this] { ++completed; });
    }
    void TearDown() override {
        pyramid.Reset();
        SetIdealThreadCount(0);
    }

    ProbedPyramid pyramid;
    int completed = 0;
};

TEST(ImagePyramidLevels, CountFollowsTheShorterSide) {
    struct Case {
        PixelRect bounds;
        int levels;
    };
    for (const Case c :
         {Case{{0, 0, 1001, 751}, 5}, Case{{0, 0, 63, 900}, 1}, Case{{0, 0, 64, 64}, 2},
          Case{{0, 0, 2000, 1024}, 6}, Case{{0, 0, 8192, 9000}, 8}, Case{{0, 0, 0, 0}, 1},
          Case{{10, 10, 74, 74}, 2}}) {
        EXPECT_EQ(ImagePyramid::LevelCountFor(c.bounds), c.levels)
            << c.bounds.Width() << "x" << c.bounds.Height();
    }
}

TEST_F(PyramidTest, BuildsEveryLevelInTheBackground) {
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 1001, 751}, 100), nullptr), 0);
    ASSERT_TRUE(Pump([&] { return completed > 0; }));
    EXPECT_EQ(completed, 1);
    const PixelRect expected[] = {
        {0, 0, 1001, 751}, {0, 0, 501, 376}, {0, 0, 251, 188}, {0, 0, 126, 94}, {0, 0, 63, 47}};
    ASSERT_EQ(pyramid.levels.size(), 5u);
    EXPECT_EQ(pyramid.finishedLevels, 5);
    for (size_t i = 0; i < 5; ++i) {
        const Level& level = pyramid.levels[i];
        EXPECT_EQ(level->Bounds(), expected[i]);
        EXPECT_EQ(level->layout.totalChannels, 3);
        EXPECT_EQ(level->buffer.rowBytes % 4, 0);
        // Every pixel was written (the levels start uninitialised).
        for (int32_t y = 0; y < level->Bounds().bottom; y += 7)
            for (int32_t x = 0; x < level->Bounds().right; x += 5)
                ASSERT_EQ(level->PixelAt(x, y)[1], 100) << i << " " << x << "," << y;
    }
    EXPECT_TRUE(pyramid.maskLevels.empty());
    EXPECT_TRUE(pyramid.CancelBuild());  // nothing runs
}

TEST_F(PyramidTest, LevelsFinishOneAfterTheOther) {
    const PixelRect level3(0, 0, 126, 94);
    std::atomic<bool> release{false};
    std::atomic<bool> atLevel3{false};
    pyramid.hook = [&](const ImagePyramid::StepTile& tile) {
        if (tile.dstRect == level3) {
            atLevel3 = true;
            WaitFor([&] { return release.load(); });
        }
        return VLResult(VLResult::kSuccess);
    };
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 1001, 751}, 50), nullptr), 0);
    ASSERT_TRUE(Pump([&] { return atLevel3.load(); }));
    EXPECT_EQ(pyramid.finishedLevels, 3);  // levels 0 to 2 are done, 3 is under way
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(pyramid.levels[2]->PixelAt(250, 187)[0], 50);
    release = true;
    ASSERT_TRUE(Pump([&] { return completed > 0; }));
    EXPECT_EQ(pyramid.finishedLevels, 5);
}

TEST_F(PyramidTest, EachLevelIsTheTriangleFilterOfTheLevelAbove) {
    // Bounds away from the origin, several tiles per step, a mask beside the source: every level
    // holds exactly what the triangle filter makes of the level above over both full bounds.
    SetIdealThreadCount(8);
    const PixelRect bounds(3, 5, 203, 155);
    ASSERT_EQ(pyramid.Build(Patterned(bounds),
                            Patterned(PixelRect(10, 10, 150, 120), PixelLayout::SingleChannel())),
              0);
    ASSERT_TRUE(Pump([&] { return completed > 0; }));
    ASSERT_EQ(pyramid.levels.size(), 3u);
    for (const auto* pyramidLevels : {&pyramid.levels, &pyramid.maskLevels}) {
        const auto& list = *pyramidLevels;
        for (size_t k = 1; k < list.size(); ++k) {
            const Image<unsigned char>& above = *list[k - 1];
            const Image<unsigned char>& level = *list[k];
            Image<unsigned char> expected(level.layout, level.Bounds());
            ScaleImageRegion(expected, above, above.Bounds(), level.Bounds(), FilterTriangle);
            const PixelRect r = level.Bounds();
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t i = 0; i < r.Width() * level.layout.totalChannels; ++i)
                    ASSERT_EQ(level.Row(y)[i], expected.Row(y)[i]) << k << " " << i << "," << y;
        }
    }
}

TEST_F(PyramidTest, LevelForChoosesAmongTheFinishedLevels) {
    // 256 x 256: levels of 256, 128, 64 and 32. While level 3 is under way a 30 x 30 read comes
    // from level 2; once it is done, from level 3.
    std::atomic<bool> release{false};
    std::atomic<bool> atLevel3{false};
    pyramid.hook = [&](const ImagePyramid::StepTile& tile) {
        if (tile.dstRect == PixelRect(0, 0, 32, 32)) {
            atLevel3 = true;
            WaitFor([&] { return release.load(); });
        }
        return VLResult(VLResult::kSuccess);
    };
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 256, 256}, 5), nullptr), 0);
    ASSERT_TRUE(Pump([&] { return atLevel3.load(); }));
    EXPECT_EQ(pyramid.LevelFor(PixelRect(0, 0, 30, 30)), pyramid.levels[2]);
    EXPECT_EQ(pyramid.LevelFor(PixelRect(0, 0, 100, 120)), pyramid.levels[1]);
    release = true;
    ASSERT_TRUE(Pump([&] { return completed > 0; }));
    EXPECT_EQ(pyramid.LevelFor(PixelRect(0, 0, 30, 30)), pyramid.levels[3]);
    EXPECT_EQ(pyramid.LevelFor(PixelRect(0, 0, 60, 40)), pyramid.levels[2]);
    EXPECT_EQ(pyramid.LevelFor(PixelRect(0, 0, 300, 10)), pyramid.levels[0]);  // not inside
    pyramid.Reset();
    EXPECT_EQ(pyramid.LevelFor(PixelRect(0, 0, 30, 30)), nullptr);
}

TEST_F(PyramidTest, OneLevelCompletesInsideBuild) {
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 63, 500}, 9), nullptr), 0);
    EXPECT_EQ(completed, 1);  // before any event was processed
    EXPECT_EQ(pyramid.finishedLevels, 1);
    EXPECT_EQ(pyramid.tileCalls.load(), 0);
}

TEST_F(PyramidTest, LevelsKeepTheirOwnCoordinates) {
    ASSERT_EQ(pyramid.Build(Uniform({3, 5, 1003, 755}, 1), nullptr), 0);
    ASSERT_GE(pyramid.levels.size(), 2u);
    EXPECT_EQ(pyramid.levels[1]->Bounds(), PixelRect(2, 3, 502, 378));
    ASSERT_TRUE(Pump([&] { return completed > 0; }));
}

TEST_F(PyramidTest, StepsUseHalfTheThreads) {
    for (const auto& [threads, tiles] : {std::pair{1, 1}, {3, 1}, {8, 4}}) {
        SetIdealThreadCount(threads);
        pyramid.Reset();
        pyramid.destinations.clear();
        completed = 0;
        ASSERT_EQ(pyramid.Build(Uniform({0, 0, 256, 256}, 1), nullptr), 0);  // 4 levels
        ASSERT_TRUE(Pump([&] { return completed > 0; }));
        std::lock_guard<std::mutex> lock(pyramid.mutex);
        const auto first = std::count(pyramid.destinations.begin(), pyramid.destinations.end(),
                                      PixelRect(0, 0, 128, 128));
        EXPECT_EQ(first, tiles) << threads;
        EXPECT_EQ(pyramid.destinations.size(), static_cast<size_t>(3 * tiles)) << threads;
    }
}

TEST_F(PyramidTest, MaskPyramidStartsUnselectedOutsideTheMask) {
    auto mask = Uniform({10, 20, 50, 60}, 255, PixelLayout::SingleChannel());
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 200, 100}, 30), mask), 0);
    ASSERT_TRUE(Pump([&] { return completed > 0; }));
    EXPECT_TRUE(pyramid.hasMask);
    ASSERT_EQ(pyramid.maskLevels.size(), pyramid.levels.size());
    for (size_t i = 0; i < pyramid.levels.size(); ++i) {
        EXPECT_EQ(pyramid.maskLevels[i]->Bounds(), pyramid.levels[i]->Bounds());
        EXPECT_EQ(pyramid.maskLevels[i]->layout.totalChannels, 1);
        EXPECT_EQ(pyramid.maskLevels[i]->layout.mode, PixelLayout::kModeUnspecified);
    }
    const Level& level0 = pyramid.maskLevels[0];
    EXPECT_EQ(*level0->PixelAt(5, 5), 0);
    EXPECT_EQ(*level0->PixelAt(30, 40), 255);
    EXPECT_EQ(*level0->PixelAt(150, 90), 0);
    EXPECT_EQ(*pyramid.maskLevels[1]->PixelAt(15, 20), 255);  // (30, 40) at half size
}

TEST_F(PyramidTest, OutOfMemoryInAStepDropsEverythingSilently) {
    const PixelRect level2(0, 0, 251, 188);
    pyramid.hook = [&](const ImagePyramid::StepTile& tile) -> VLResult {
        if (tile.dstRect == level2) {
            throw std::bad_alloc();
        }
        return VLResult::kSuccess;
    };
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 1001, 751}, 1),
                            Uniform({0, 0, 1001, 751}, 255, PixelLayout::SingleChannel())),
              0);
    ASSERT_TRUE(Pump([&] { return pyramid.levels.empty(); }));
    // A late completion would arrive once the steps have ended and their signals are delivered.
    ASSERT_TRUE(StepsEnded());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(pyramid.finishedLevels, 0);
    EXPECT_TRUE(pyramid.maskLevels.empty());
    EXPECT_FALSE(pyramid.hasMask);

    // A later build over a fresh source works again.
    pyramid.hook = nullptr;
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 300, 300}, 4), nullptr), 0);
    ASSERT_TRUE(Pump([&] { return completed > 0; }));
}

TEST_F(PyramidTest, OutOfMemoryWhileAllocatingGivesMinus108) {
    // A view whose level 1 would need row bytes past 32 bits: refused before anything is taken.
    static unsigned char pixels[16];
    const PixelLayout rgba(PixelLayout::kModeRGB, 3, true);
    auto huge = std::make_shared<Image<unsigned char>>(
        rgba, VLImageBuffer(pixels, 4, 1, 4, PixelRect(0, 0, 1200000000, 100)));
    EXPECT_EQ(pyramid.Build(huge, nullptr), -108);
    EXPECT_TRUE(pyramid.levels.empty());
    EXPECT_EQ(pyramid.finishedLevels, 0);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(pyramid.Build(nullptr, nullptr), -1);
}

TEST_F(PyramidTest, CancelAndResetEndWithNothingRunning) {
    // Each step holds until the test lets it go, so the cancels below always meet a running
    // step however slowly the machine runs.
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    pyramid.hook = [&](const ImagePyramid::StepTile&) {
        holding = true;
        for (int i = 0; i < 500 && !release.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return VLResult(VLResult::kSuccess);
    };
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 1001, 751}, 1), nullptr), 0);
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    EXPECT_FALSE(pyramid.CancelBuild());  // a step runs: cancelled, not waited for
    release = true;
    ASSERT_TRUE(Pump([&] { return pyramid.levels.empty(); }));
    EXPECT_EQ(completed, 0);

    holding = false;
    release = false;
    ASSERT_EQ(pyramid.Build(Uniform({0, 0, 1001, 751}, 1), nullptr), 0);
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    pyramid.Reset();
    letGo.join();
    EXPECT_TRUE(pyramid.CancelBuild());
    EXPECT_TRUE(pyramid.levels.empty());
    ASSERT_TRUE(StepsEnded());
    EXPECT_EQ(completed, 0);
}

}  // namespace
