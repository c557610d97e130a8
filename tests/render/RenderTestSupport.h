#pragma once
// Shared fixtures of the render engine tests: an application object for the nested event loops,
// a filter whose pipelines the tests supply, pipelines and stages whose behaviour a test sets,
// a recording progress delegate and helpers that build jobs over the job's own buffers.

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "model/EmulsorFilter.h"
#include "render/FinalRender.h"
#include "render/ProgressAbortDelegate.h"
#include "render/RenderJob.h"
#include "render/RenderPipeline.h"
#include "render/RenderStage.h"
#include "support/TestSupport.h"

// Pipelines that render whatever stages a test gives them, over the base's squares or over the
// regions a test fixes.
template <typename T>
class TestPipeline : public RenderPipeline<T> {
public:
    void Configure(const ParameterSet&) override { ++configureCalls; }
    void Reset(int) override { ++resetCalls; }
    void SplitIntoRegions(std::vector<PixelRect>& regions, const PixelRect& area,
                          const ParameterSet& parameters,
                          const RenderPreferences& preferences) override {
        if (fixedRegions) {
            regions = *fixedRegions;
        } else {
            RenderPipeline<T>::SplitIntoRegions(regions, area, parameters, preferences);
        }
    }
    void SetStages(typename RenderPipeline<T>::StageList list) { this->stages = std::move(list); }

    std::unique_ptr<std::vector<PixelRect>> fixedRegions;
    int configureCalls = 0;
    int resetCalls = 0;
};

template <typename T>
class TestTask;

// A stage with a weight, an optional input margin (none: reads no input) and a task body. The
// default body writes max - source into the tile, so rendered pixels differ from copied ones.
template <typename T>
class TestStage : public RenderStage<T> {
public:
    using Body = std::function<VLResult(TestTask<T>&)>;

    void CreateTasks(typename RenderStage<T>::TaskList& tasks, int threadCount,
                     RenderStageContext<T>& context) override {
        ++createCalls;
        lastThreadCount = threadCount;
        for (auto& view : SplitIntoTileViews(*context.regionImage, threadCount)) {
            tasks.push_back(std::make_shared<TestTask<T>>(this, &context, std::move(view)));
        }
    }
    void InputRect(const PixelRect& region, const PixelRect&, RenderStageContext<T>&, int, int,
                   PixelRect& input) override {
        if (margin >= 0) {
            input = region.Inflated(margin);
        }
    }
    double Weight(RenderStageContext<T>&) override { return weight; }

    double weight = 1.0;
    int margin = 0;
    Body body;
    std::atomic<int> createCalls{0};
    std::atomic<int> lastThreadCount{0};
    std::atomic<int> runs{0};
};

template <typename T>
constexpr T kFull = static_cast<T>(sizeof(T) == 1 ? 255 : 32768);

template <typename T>
class TestTask : public TileRenderStageTask<T> {
public:
    using TileRenderStageTask<T>::TileRenderStageTask;

    VLResult Run() override {
        auto* owner = static_cast<TestStage<T>*>(this->stage);
        ++owner->runs;
        if (owner->body) {
            return owner->body(*this);
        }
        Invert(*this);
        return VLResult::kSuccess;
    }

    // tile = max - input over the tile (pixels outside the input untouched).
    static void Invert(TestTask& task) {
        const auto& input = task.context->inputImage;
        Image<T>& tile = *task.tile;
        const PixelRect r = input ? tile.Bounds().Intersected(input->Bounds()) : PixelRect();
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const T* s = input->PixelAt(r.left, y);
            T* d = tile.PixelAt(r.left, y);
            for (int32_t i = 0; i < r.Width() * tile.layout.totalChannels; ++i) {
                d[i] = static_cast<T>(kFull<T> - s[i]);
            }
        }
        task.Report(1.0);
    }

    void Report(double fraction) const { this->ReportProgress(fraction); }
};

// A film filter whose pipelines are the tests' own.
class EngineTestFilter : public EmulsorFilter {
public:
    std::shared_ptr<RenderPipeline<unsigned char>> Pipeline8() override { return pipeline8; }
    std::shared_ptr<RenderPipeline<unsigned short>> Pipeline16() override { return pipeline16; }

    std::shared_ptr<TestPipeline<unsigned char>> pipeline8 =
        std::make_shared<TestPipeline<unsigned char>>();
    std::shared_ptr<TestPipeline<unsigned short>> pipeline16 =
        std::make_shared<TestPipeline<unsigned short>>();
};

// Records every progress value; a test may ask it to stop.
class RecordingDelegate : public ProgressAbortDelegate {
public:
    bool IsAborted() override { return abort.load(); }
    void SetProgress(double fraction, QString) override {
        std::lock_guard<std::mutex> lock(mutex);
        values.push_back(fraction);
        latest.store(fraction);
    }
    void SetImageIndex(int, int) override {}

    std::vector<double> Values() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }

    std::atomic<bool> abort{false};
    std::atomic<double> latest{-1.0};
    std::mutex mutex;
    std::vector<double> values;
};

// An owning buffer over rect whose samples count up from `seed` (wrapping within 0..max).
template <typename T>
std::shared_ptr<VLImageBuffer> MakePatternBuffer(const PixelRect& rect, int channels, int seed = 7);

// An owning buffer over rect with every sample = value.
template <typename T>
std::shared_ptr<VLImageBuffer> MakeFilledBuffer(const PixelRect& rect, int channels, T value);

template <typename T>
T SampleAt(const VLImageBuffer& buffer, int32_t x, int32_t y, int channel) {
    return reinterpret_cast<const T*>(buffer.PixelAddress(x, y))[channel];
}

// A job over its own buffers: source at (0, 0, w, h), zoom 1, purpose 0, RGB.
std::unique_ptr<RenderJob> MakeBufferJob(std::shared_ptr<Filter> filter,
                                         std::shared_ptr<VLImageBuffer> source,
                                         std::shared_ptr<VLImageBuffer> output,
                                         ProgressAbortDelegate* delegate = nullptr,
                                         bool multiThreaded = true);
