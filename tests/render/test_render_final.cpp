// The final render: regions and stages in order, area-weighted progress in thousandths,
// cancellation, failures as result codes, and the hand-over of results and parameters.
#include <sys/resource.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include "RenderTestSupport.h"
#include "imaging/ThreadCount.h"
#include "imaging/core/RowGate.h"
#include "model/FakeHostAdapter.h"
#include "model/ParameterKeys.h"

namespace {

using u16 = unsigned short;
using u8 = unsigned char;

class FinalRenderTest : public testing::Test {
protected:
    void SetUp() override { SetIdealThreadCount(4); }
    void TearDown() override { SetIdealThreadCount(0); }

    template <typename T>
    std::shared_ptr<TestStage<T>> AddStage(double weight = 1.0, int margin = 0) {
        auto stage = std::make_shared<TestStage<T>>();
        stage->weight = weight;
        stage->margin = margin;
        auto pipeline = Pipeline<T>();
        auto stages = pipeline->Stages();
        stages.push_back(stage);
        pipeline->SetStages(stages);
        return stage;
    }

    template <typename T>
    std::shared_ptr<TestPipeline<T>> Pipeline() {
        if constexpr (sizeof(T) == 1) {
            return filter->pipeline8;
        } else {
            return filter->pipeline16;
        }
    }

    std::shared_ptr<EngineTestFilter> filter = std::make_shared<EngineTestFilter>();
    RecordingDelegate delegate;
};

// Expected shown value: floor(1000 x fraction + 0.5) / 1000.
double Thousandths(double fraction) {
    return std::floor(1000.0 * fraction + 0.5) / 1000.0;
}

TEST_F(FinalRenderTest, LargeImageRendersRegionByRegionWithWeightedProgress) {
    // 5000 x 3000 at 16 bits: the base pipeline cuts 15 squares of equal area. Two stages weigh
    // 1 and 3; in the second one every task reports half its work, and the last of a region's
    // tasks to get there waits until the delegate has shown the value the render is due to show
    // at that point (the region's slowest task is then half done). Only that one waits: the pool
    // may run a region's tasks one after another on fewer threads.
    const PixelRect bounds(0, 0, 5000, 3000);
    auto source = MakePatternBuffer<u16>(bounds, 3);
    auto output = MakeFilledBuffer<u16>(bounds, 3, 1);
    auto first = AddStage<u16>(1.0, 0);
    auto second = AddStage<u16>(3.0, 0);
    std::atomic<int> missed{0};
    std::atomic<int> halfDone[15] = {};
    second->body = [&](TestTask<u16>& task) {
        const int region = task.context->regionIndex;
        task.Report(0.5);
        const double due = Thousandths((region + 0.25 + 0.75 * 0.5) / 15.0);
        const bool lastOfRegion = ++halfDone[region] == second->lastThreadCount.load();
        if (lastOfRegion &&
            !WaitFor([&] { return std::abs(delegate.latest.load() - due) < 1e-9; })) {
            ++missed;
        }
        TestTask<u16>::Invert(task);
        return VLResult(VLResult::kSuccess);
    };
    first->body = [](TestTask<u16>& task) {
        task.Report(1.0);  // leaves the region image as the copied input
        return VLResult(VLResult::kSuccess);
    };

    auto job = MakeBufferJob(filter, source, output, &delegate);
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_EQ(missed.load(), 0);
    EXPECT_EQ(first->createCalls.load(), 15);
    EXPECT_EQ(second->lastThreadCount.load(), 4);
    EXPECT_EQ(filter->pipeline16->resetCalls, 1);
    EXPECT_EQ(filter->pipeline16->configureCalls, 1);

    const std::vector<double> shown = delegate.Values();
    ASSERT_FALSE(shown.empty());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(shown[i] * 1000.0, std::round(shown[i] * 1000.0), 1e-9);
        EXPECT_LE(shown[i], 1.0);
        if (i > 0) {
            EXPECT_GE(shown[i], shown[i - 1]);
        }
    }
    for (const auto& [x, y] : {std::pair{0, 0}, {4999, 2999}, {2500, 1500}, {999, 1000}}) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(SampleAt<u16>(*output, x, y, c), 32768 - SampleAt<u16>(*source, x, y, c))
                << x << "," << y;
        }
    }
    EXPECT_EQ(filter->Params(-1), job->parameters);
}

TEST_F(FinalRenderTest, RegionsWeighByArea) {
    // Areas 3 and 1: during the second region with its only stage half done, 0.875 is shown.
    auto source = MakeFilledBuffer<u8>({0, 0, 4, 1}, 3, 10);
    auto output = MakeFilledBuffer<u8>({0, 0, 4, 1}, 3, 0);
    filter->pipeline8->fixedRegions = std::make_unique<std::vector<PixelRect>>(
        std::vector<PixelRect>{PixelRect(0, 0, 3, 1), PixelRect(3, 0, 4, 1)});
    auto stage = AddStage<u8>();
    std::atomic<bool> sawIt{false};
    stage->body = [&](TestTask<u8>& task) {
        if (task.context->regionIndex == 1) {
            task.Report(0.5);
            sawIt = WaitFor([&] { return std::abs(delegate.latest.load() - 0.875) < 1e-9; });
        }
        TestTask<u8>::Invert(task);
        return VLResult(VLResult::kSuccess);
    };
    auto job = MakeBufferJob(filter, source, output, &delegate);
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_TRUE(sawIt.load());
}

TEST_F(FinalRenderTest, SlowestTaskSetsTheStageProgress) {
    auto source = MakeFilledBuffer<u8>({0, 0, 64, 64}, 3, 10);
    auto output = MakeFilledBuffer<u8>({0, 0, 64, 64}, 3, 0);
    auto stage = AddStage<u8>();
    std::atomic<int> started{0};
    std::atomic<bool> sawIt{false};
    stage->body = [&](TestTask<u8>& task) {
        if (started.fetch_add(1) == 0) {
            task.Report(0.2);
            sawIt = WaitFor([&] { return std::abs(delegate.latest.load() - 0.2) < 1e-9; });
        }
        TestTask<u8>::Invert(task);
        return VLResult(VLResult::kSuccess);
    };
    auto job = MakeBufferJob(filter, source, output, &delegate);
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_TRUE(sawIt.load());
    EXPECT_EQ(stage->runs.load(), 4);
}

TEST_F(FinalRenderTest, CancellingInTheSecondRegionKeepsTheFirst) {
    const PixelRect bounds(0, 0, 2000, 1000);  // two squares of 1000
    auto source = MakeFilledBuffer<u16>(bounds, 3, 1000);
    auto output = MakeFilledBuffer<u16>(bounds, 3, 7);
    auto stage = AddStage<u16>();
    std::atomic<bool> stoppedByTester{false};
    stage->body = [&](TestTask<u16>& task) {
        if (task.context->regionIndex == 1) {
            delegate.abort = true;  // the user presses Cancel
            WaitFor([&] { return task.context->abortTester->IsAborted(); });
            stoppedByTester = task.context->abortTester->IsAborted();
            task.context->abortTester->Test();  // throws
        }
        TestTask<u16>::Invert(task);
        return VLResult(VLResult::kSuccess);
    };
    auto job = MakeBufferJob(filter, source, output, &delegate);
    const ParameterSet before = filter->Params(-1);
    ASSERT_EQ(RenderFinalImage(*job), 1);
    EXPECT_TRUE(stoppedByTester.load());
    // The squares start at the bottom-left corner: region 0 is (0, 0, 1000, 1000).
    EXPECT_EQ(SampleAt<u16>(*output, 10, 10, 0), 32768 - 1000);
    EXPECT_EQ(SampleAt<u16>(*output, 1500, 10, 0), 7);
    EXPECT_EQ(filter->Params(-1), before);

    // The next render clears the flag and runs.
    delegate.abort = false;
    stage->body = nullptr;
    EXPECT_EQ(RenderFinalImage(*job), 0);
    EXPECT_EQ(SampleAt<u16>(*output, 1500, 10, 0), 32768 - 1000);
}

TEST_F(FinalRenderTest, TaskFailuresBecomeCodesAndNeverCrossThePool) {
    struct Case {
        const char* what;
        std::function<void()> throwIt;
        int expected;
    };
    const Case cases[] = {
        {"allocation failure", [] { throw std::bad_alloc(); }, -108},
        {"standard exception", [] { throw std::logic_error("broken"); }, -1},
        {"an integer", [] { throw 7; }, -1},
    };
    for (const Case& c : cases) {
        filter = std::make_shared<EngineTestFilter>();
        auto stage = AddStage<u8>();
        std::atomic<int> calls{0};
        stage->body = [&](TestTask<u8>& task) {
            if (calls.fetch_add(1) == 1) {
                c.throwIt();
            }
            TestTask<u8>::Invert(task);
            return VLResult(VLResult::kSuccess);
        };
        auto output = MakeFilledBuffer<u8>({0, 0, 32, 32}, 3, 0);
        auto job = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 32, 32}, 3, 1), output);
        EXPECT_EQ(RenderFinalImage(*job), c.expected) << c.what;
        EXPECT_EQ(SampleAt<u8>(*output, 0, 0, 0), 0) << c.what;  // the failed region is not written
    }
}

// The address space the process has mapped now, in bytes; 0 when unknown.
long long MappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoll(line.substr(7)) * 1024;
        }
    }
    return 0;
}

// A system that starts no more threads (here an address space with no room for another thread's
// stack) still renders: the tasks run on the calling thread instead of waiting for threads that
// never run.
TEST_F(FinalRenderTest, WithoutThreadsTheCallingThreadRendersEveryTask) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto renderWithoutThreads = [this] {
        auto stage = AddStage<u8>();
        stage->body = [](TestTask<u8>& task) {
            TestTask<u8>::Invert(task);
            return VLResult(VLResult::kSuccess);
        };
        auto output = MakeFilledBuffer<u8>({0, 0, 32, 32}, 3, 0);
        auto job = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 32, 32}, 3, 1), output);
        const long long mapped = MappedBytes();
        const rlimit limit{static_cast<rlim_t>(mapped + (1 << 20)),
                           static_cast<rlim_t>(mapped + (1 << 20))};
        if (mapped <= 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(3);
        }
        alarm(20);  // a render that waits for ever ends here
        const VLResult result = RenderFinalImage(*job);
        if (result != VLResult::kSuccess) {
            _exit(4);
        }
        _exit(SampleAt<u8>(*output, 31, 31, 0) == 254 && stage->lastThreadCount.load() == 4 ? 0
                                                                                            : 5);
    };
    EXPECT_EXIT(renderWithoutThreads(), testing::ExitedWithCode(0), "");
}

TEST_F(FinalRenderTest, RegionImageAllocationFailureGivesOutOfMemory) {
    // Row bytes past 32 bits: refused before anything is allocated.
    filter->pipeline16->fixedRegions = std::make_unique<std::vector<PixelRect>>(
        std::vector<PixelRect>{PixelRect(0, 0, 600000000, 1)});
    AddStage<u16>();
    auto job = MakeBufferJob(filter, MakeFilledBuffer<u16>({0, 0, 8, 8}, 3, 1),
                             MakeFilledBuffer<u16>({0, 0, 8, 8}, 3, 0));
    EXPECT_EQ(RenderFinalImage(*job), -108);
}

TEST_F(FinalRenderTest, EmptyAreaRendersNothingAndHandsOverTheParameters) {
    auto stage = AddStage<u8>();
    auto output = MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 3);
    auto job = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 1), output, &delegate);
    job->renderRect = PixelRect(4, 4, 4, 9);  // empty
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_EQ(stage->createCalls.load(), 0);
    EXPECT_TRUE(delegate.Values().empty());
    EXPECT_EQ(SampleAt<u8>(*output, 5, 5, 0), 3);
    EXPECT_EQ(filter->Params(-1), job->parameters);
}

TEST_F(FinalRenderTest, RefusesWhatItCannotRender) {
    auto stage = AddStage<u8>();
    // Four bytes per sample: refused before the pipeline is touched.
    auto job = MakeBufferJob(filter, std::make_shared<VLImageBuffer>(PixelRect(0, 0, 4, 4), 4, 3),
                             MakeFilledBuffer<u8>({0, 0, 4, 4}, 3, 0));
    EXPECT_EQ(RenderFinalImage(*job), -1);
    EXPECT_EQ(filter->pipeline8->configureCalls, 0);

    // No source at all, a filter without pipelines, a zoom of 0.
    auto noSource = MakeBufferJob(filter, nullptr, MakeFilledBuffer<u8>({0, 0, 4, 4}, 3, 0));
    EXPECT_EQ(RenderFinalImage(*noSource), -1);
    auto bare = MakeBufferJob(std::make_shared<EmulsorFilter>(),
                              MakeFilledBuffer<u8>({0, 0, 4, 4}, 3, 1), nullptr);
    EXPECT_EQ(RenderFinalImage(*bare), -1);
    auto flat = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 4, 4}, 3, 1),
                              MakeFilledBuffer<u8>({0, 0, 4, 4}, 3, 0));
    flat->zoom = 0.0;
    EXPECT_EQ(RenderFinalImage(*flat), -1);

    // A scaled mask without the full-size one.
    auto masked = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 4, 4}, 3, 1),
                                MakeFilledBuffer<u8>({0, 0, 4, 4}, 3, 0));
    masked->scaledMaskBuffer = MakeFilledBuffer<u8>({0, 0, 4, 4}, 1, 255);
    EXPECT_EQ(RenderFinalImage(*masked), -1);
}

TEST_F(FinalRenderTest, WithoutOutputBufferTheFirstRegionRendersThenFails) {
    auto stage = AddStage<u8>();
    filter->pipeline8->fixedRegions = std::make_unique<std::vector<PixelRect>>(
        std::vector<PixelRect>{PixelRect(0, 0, 4, 4), PixelRect(4, 0, 8, 4)});
    auto job = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 8, 4}, 3, 1), nullptr);
    EXPECT_EQ(RenderFinalImage(*job), -1);
    EXPECT_EQ(stage->createCalls.load(), 1);
}

TEST_F(FinalRenderTest, StageWithoutInputRunsOnAnEmptyInput) {
    auto stage = AddStage<u8>(1.0, -1);  // base InputRect: no input
    std::atomic<bool> sawInput{false};
    stage->body = [&](TestTask<u8>& task) {
        if (task.context->inputImage) {
            sawInput = true;
        }
        std::fill_n(task.tile->Row(task.tile->Bounds().top), 3, u8{99});
        return VLResult(VLResult::kSuccess);
    };
    auto output = MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 0);
    auto job =
        MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 1), output, nullptr, false);
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_FALSE(sawInput.load());
    EXPECT_EQ(stage->lastThreadCount.load(), 1);  // single-threaded job: one task
    EXPECT_EQ(SampleAt<u8>(*output, 0, 0, 0), 99);
}

TEST_F(FinalRenderTest, MaskImagesReachTheTasks) {
    auto stage = AddStage<u8>();
    std::atomic<int> scaledSample{-1};
    std::atomic<int> fullSample{-1};
    stage->body = [&](TestTask<u8>& task) {
        if (task.context->mask && task.context->scaledMask) {
            fullSample = *task.context->mask->PixelAt(1, 1);
            scaledSample = *task.context->scaledMask->PixelAt(3, 3);
        }
        return VLResult(VLResult::kSuccess);
    };
    auto job = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 1),
                             MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 0), nullptr, false);
    job->maskBuffer = MakeFilledBuffer<u8>({0, 0, 8, 8}, 1, 200);
    job->scaledMaskBuffer = MakeFilledBuffer<u8>({0, 0, 2, 2}, 1, 50);
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_EQ(fullSample.load(), 200);
    EXPECT_EQ(scaledSample.load(), 0);  // outside the given scaled mask: not selected
}

TEST_F(FinalRenderTest, ASecondRenderWhileOneRunsIsRefused) {
    auto stage = AddStage<u8>();
    std::atomic<bool> release{false};
    stage->body = [&](TestTask<u8>& task) {
        WaitFor([&] { return release.load(); });
        TestTask<u8>::Invert(task);
        return VLResult(VLResult::kSuccess);
    };
    auto output = MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 0);
    auto job = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 1), output, &delegate);
    auto other = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 1),
                               MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 0));
    int nested = 99;
    bool runningInside = false;
    QTimer::singleShot(0, [&] {
        runningInside = FinalRenderRunning();
        nested = RenderFinalImage(*other);
        release = true;
    });
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_TRUE(runningInside);
    EXPECT_EQ(nested, -1);
    EXPECT_FALSE(FinalRenderRunning());
    EXPECT_EQ(SampleAt<u8>(*output, 0, 0, 0), 254);
}

TEST_F(FinalRenderTest, ZoomScalesTheSourceAndTheOutput) {
    // Half size: the 16 x 16 source is read at 8 x 8 and rendered into an 8 x 8 output.
    auto stage = AddStage<u8>();
    auto output = MakeFilledBuffer<u8>({0, 0, 8, 8}, 3, 0);
    auto job = MakeBufferJob(filter, MakeFilledBuffer<u8>({0, 0, 16, 16}, 3, 40), output);
    job->zoom = 0.5;
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_EQ(SampleAt<u8>(*output, 7, 7, 2), 255 - 40);
}

// The split of an area of 6:4 into five: four regions over the left two thirds and a strip as
// tall as the area on the right, which holds back every row until it is rendered. A render that
// reads rows still being decoded and hands rows to an encoder goes through the regions so that
// the upper half is handed over while the lower regions render, and writes the same pixels as
// the render in the split's own order.
TEST_F(FinalRenderTest, RowsGoToTheEncoderBeforeTheRegionsBelowThem) {
    const PixelRect bounds(0, 0, 600, 400);
    const std::vector<PixelRect> split = {
        PixelRect(0, 0, 200, 200), PixelRect(200, 0, 400, 200), PixelRect(0, 200, 200, 400),
        PixelRect(200, 200, 400, 400), PixelRect(400, 0, 600, 400)};
    filter->pipeline8->fixedRegions = std::make_unique<std::vector<PixelRect>>(split);
    auto stage = AddStage<u8>(1.0, 3);
    std::mutex mutex;
    std::vector<PixelRect> order;
    std::vector<int32_t> finalRows;  // the rows handed over when each region started
    RowGate* handedOver = nullptr;
    stage->body = [&](TestTask<u8>& task) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            const PixelRect region = task.context->regionImage->Bounds();
            if (order.empty() || order.back() != region) {
                order.push_back(region);
                int32_t rows = 0;
                while (rows < 400 && handedOver->WaitFor(rows + 1, std::chrono::milliseconds(0)) ==
                                         RowGate::Wait::kReady) {
                    ++rows;
                }
                finalRows.push_back(rows);
            }
        }
        TestTask<u8>::Invert(task);
        return VLResult(VLResult::kSuccess);
    };
    auto source = MakePatternBuffer<u8>(bounds, 3);
    auto whole = MakeFilledBuffer<u8>(bounds, 3, 0);
    auto plain = MakeBufferJob(filter, source, whole, &delegate);
    RowGate unused(400);
    handedOver = &unused;
    ASSERT_EQ(RenderFinalImage(*plain), 0);
    EXPECT_EQ(order, split) << "without row gates the split's order stays";

    order.clear();
    finalRows.clear();
    RowGate decoded(400);
    decoded.Advance(400);
    RowGate encoded(400);
    handedOver = &encoded;
    auto overlapped = MakeFilledBuffer<u8>(bounds, 3, 0);
    auto job = MakeBufferJob(filter, source, overlapped, &delegate);
    job->sourceRows = &decoded;
    job->resultRows = &encoded;
    ASSERT_EQ(RenderFinalImage(*job), 0);
    EXPECT_EQ(order, std::vector<PixelRect>({split[0], split[1], split[4], split[2], split[3]}));
    EXPECT_EQ(finalRows, std::vector<int32_t>({0, 0, 0, 200, 200}));
    EXPECT_EQ(encoded.WaitFor(400, std::chrono::milliseconds(0)), RowGate::Wait::kReady);
    for (int32_t y = 0; y < 400; ++y) {
        ASSERT_EQ(std::memcmp(overlapped->PixelAddress(0, y), whole->PixelAddress(0, y),
                              static_cast<size_t>(600 * 3)),
                  0)
            << "row " << y;
    }
}

// A last stage whose tasks tell the tiles they have finished: the rows those tiles complete from
// the region's top are in the output and handed to the encoder at once, while the rest of the
// region still renders.
TEST_F(FinalRenderTest, RowsOfFinishedTilesGoToTheEncoderWhileTheRegionRenders) {
    const PixelRect bounds(0, 0, 100, 100);
    auto stage = AddStage<u8>(1.0, 0);
    auto source = MakePatternBuffer<u8>(bounds, 3);
    auto output = MakeFilledBuffer<u8>(bounds, 3, 0);
    RowGate decoded(100);
    decoded.Advance(100);
    RowGate encoded(100);
    std::atomic<int> upperDone{0};
    std::atomic<int> checked{0};
    std::atomic<bool> handedOver{false};
    stage->body = [&](TestTask<u8>& task) {
        TestTask<u8>::Invert(task);
        const PixelRect tile = task.tile->Bounds();
        if (!task.context->tileFinished) {
            return VLResult(VLResult::kError);
        }
        task.context->tileFinished(tile);
        // The task that completes the upper half finds its rows handed over on its return.
        if (tile.top == 0 && ++upperDone == 2) {
            const int32_t rows = tile.bottom;
            handedOver =
                encoded.WaitFor(rows, std::chrono::milliseconds(0)) == RowGate::Wait::kReady;
            for (int32_t y = 0; y < rows; ++y) {
                for (int32_t x = 0; x < 100; ++x) {
                    if (SampleAt<u8>(*output, x, y, 1) != 255 - SampleAt<u8>(*source, x, y, 1)) {
                        handedOver = false;
                    }
                }
            }
            ++checked;
        }
        return VLResult(VLResult::kSuccess);
    };
    auto job = MakeBufferJob(filter, source, output, &delegate);
    job->sourceRows = &decoded;
    job->resultRows = &encoded;
    ASSERT_EQ(RenderFinalImage(*job), 0);
    ASSERT_EQ(stage->lastThreadCount.load(), 4) << "the region is cut into 2 x 2 tiles";
    EXPECT_EQ(checked.load(), 1);
    EXPECT_TRUE(handedOver.load());
    for (const auto& [x, y] : {std::pair{0, 0}, {99, 99}, {50, 49}, {49, 50}}) {
        EXPECT_EQ(SampleAt<u8>(*output, x, y, 0), 255 - SampleAt<u8>(*source, x, y, 0));
    }
    EXPECT_EQ(encoded.WaitFor(100, std::chrono::milliseconds(0)), RowGate::Wait::kReady);

    // Without an encoder the tasks are told nothing.
    auto plain = MakeBufferJob(filter, source, MakeFilledBuffer<u8>(bounds, 3, 0), &delegate);
    EXPECT_EQ(RenderFinalImage(*plain), -1);
}

TEST(FinalRenderingProgress, WeightsAndNeverGoesBack) {
    FinalRenderingProgress progress({PixelRect(0, 0, 3, 1), PixelRect(3, 0, 4, 1)});
    EXPECT_DOUBLE_EQ(progress.weights[0], 0.75);
    EXPECT_DOUBLE_EQ(progress.weights[1], 0.25);
    progress.Update(0.5);
    EXPECT_EQ(progress.lastReported, 375);
    progress.SetCompletedRegions(1);
    progress.Update(0.5);
    EXPECT_EQ(progress.lastReported, 875);
    progress.Update(0.1);
    EXPECT_EQ(progress.lastReported, 875);

    // Regions of no area and no regions at all divide by nothing.
    FinalRenderingProgress empty({PixelRect(), PixelRect()});
    empty.Update(1.0);
    EXPECT_EQ(empty.lastReported, 0);
    FinalRenderingProgress none({});
    none.Update(1.0);
    none.SetCompletedRegions(0);
    EXPECT_EQ(none.lastReported, 0);
}

}  // namespace

namespace {

// An image source that serves a 16-bit picture and records what the render hands back.
class PictureSource : public FakeHostAdapter {
public:
    explicit PictureSource(std::shared_ptr<VLImageBuffer> picture_) : picture(std::move(picture_)) {
        bytesPerSample = 2;
    }
    VLResult ReadSourcePixelsAtSize(VLImageBuffer& out, QSize size) override {
        sizes.push_back(size);
        out.CopyOverlap(out.bounds, *picture);
        return VLResult::kSuccess;
    }
    VLResult ReadMask(const PixelRect& region, VLImageBuffer& /*out*/) override {
        maskRegions.push_back(region);
        return maskResult;
    }
    VLResult WriteResult(const VLImageBuffer& result) override {
        written.push_back(result.bounds);
        return writeResult;
    }

    std::shared_ptr<VLImageBuffer> picture;
    std::vector<QSize> sizes;
    std::vector<PixelRect> maskRegions;
    std::vector<PixelRect> written;
    VLResult maskResult = VLResult::kSuccess;
    VLResult writeResult = VLResult::kSuccess;
};

TEST_F(FinalRenderTest, ImageSourceServesDepthPixelsMaskAndResults) {
    const PixelRect bounds(0, 0, 1500, 800);
    PictureSource source(MakePatternBuffer<u16>(bounds, 3));
    AddStage<u16>();
    ParameterSet parameters;
    RenderJob job(&source, &delegate, filter, 1.0, true, parameters, false, false,
                  PixelLayout(PixelLayout::kModeRGB, 3, false), bounds, bounds, bounds, 0, 0,
                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(RenderFinalImage(job), 0);
    ASSERT_EQ(source.written.size(), 2u);  // one hand-over per region, in order
    EXPECT_EQ(source.written[0], PixelRect(0, 0, 1000, 800));
    EXPECT_EQ(source.written[1], PixelRect(1000, 0, 1500, 800));
    for (const QSize& size : source.sizes) {
        EXPECT_EQ(size, QSize(1500, 800));
    }
    EXPECT_TRUE(source.maskRegions.empty());

    // The source's own codes come back unchanged: a failed mask read before any region, a failed
    // hand-over after the first region.
    source.hasMask = true;
    source.maskResult = VLResult::kOutOfMemory;
    source.written.clear();
    EXPECT_EQ(RenderFinalImage(job), -108);
    EXPECT_EQ(source.maskRegions.back(), bounds);
    EXPECT_TRUE(source.written.empty());
    source.hasMask = false;
    source.writeResult = VLResult::kAborted;
    EXPECT_EQ(RenderFinalImage(job), 1);
    EXPECT_EQ(source.written.size(), 1u);

    // A depth of three bytes is refused.
    source.writeResult = VLResult::kSuccess;
    source.bytesPerSample = 3;
    EXPECT_EQ(RenderFinalImage(job), -1);
}

}  // namespace
