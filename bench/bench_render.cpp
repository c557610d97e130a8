// Render-engine overhead per megapixel (a stage whose tasks do nothing, with and without reading
// the source) and Gaussian blur throughput against sigma (the recursive filter's cost should not
// grow with sigma). Items are pixels: items_per_second reads as pixels per second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "imaging/GaussianBlur.h"
#include "imaging/ThreadCount.h"
#include "model/EmulsorFilter.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"
#include "render/RenderPipeline.h"

namespace {

// Run writes no pixels, so what the benchmark times is the engine's own work around the tasks:
// splitting, scheduling and progress.
template <typename T>
class NoOpTask : public TileRenderStageTask<T> {
public:
    using TileRenderStageTask<T>::TileRenderStageTask;
    VLResult Run() override {
        // The sink may be null, so it is tested first. One call reports the whole task as done,
        // since there are no steps between to report.
        if (this->progressSink) {
            this->progressSink->Update(1.0);
        }
        return VLResult::kSuccess;
    }
};

template <typename T>
class NoOpStage : public RenderStage<T> {
public:
    // The flag is fixed for the life of the stage; only InputRect looks at it.
    explicit NoOpStage(bool readsInput_) : readsInput(readsInput_) {}
    void CreateTasks(typename RenderStage<T>::TaskList& tasks, int threadCount,
                     RenderStageContext<T>& context) override {
        // One task is made per tile view. Each task takes over its view but holds plain pointers
        // to this stage and to the context, so both must outlive the tasks.
        for (auto& view : SplitIntoTileViews(*context.regionImage, threadCount)) {
            tasks.push_back(std::make_shared<NoOpTask<T>>(this, &context, std::move(view)));
        }
    }
    // Without readsInput the rectangle is left exactly as the caller passed it. With it, the stage
    // asks for the same pixels it is to produce, with no margin.
    void InputRect(const PixelRect& region, const PixelRect&, RenderStageContext<T>&, int, int,
                   PixelRect& input) override {
        if (readsInput) {
            input = region;
        }
    }
    bool readsInput;
};

template <typename T>
class BenchPipeline : public RenderPipeline<T> {
public:
    explicit BenchPipeline(bool readsInput) {
        this->stages.push_back(std::make_shared<NoOpStage<T>>(readsInput));
    }
};

// Both pipelines are built in the constructor and handed out again on every call, so building them
// stays out of the timed loop.
class BenchFilter : public EmulsorFilter {
public:
    explicit BenchFilter(bool readsInput)
        : p8(std::make_shared<BenchPipeline<unsigned char>>(readsInput)),
          p16(std::make_shared<BenchPipeline<unsigned short>>(readsInput)) {}
    std::shared_ptr<RenderPipeline<unsigned char>> Pipeline8() override { return p8; }
    std::shared_ptr<RenderPipeline<unsigned short>> Pipeline16() override { return p16; }
    std::shared_ptr<RenderPipeline<unsigned char>> p8;
    std::shared_ptr<RenderPipeline<unsigned short>> p16;
};

// Arguments: side in pixels (square image), bytes per sample, whether the stage reads its input.
void BM_FinalRenderOverhead(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int depth = static_cast<int>(state.range(1));
    const bool reads = state.range(2) != 0;
    const PixelRect bounds(0, 0, side, side);
    auto source = std::make_shared<VLImageBuffer>(bounds, depth, 3);
    auto output = std::make_shared<VLImageBuffer>(bounds, depth, 3);
    // The count is in bytes, so a 16-bit sample reads as 0x0707. The fill also touches the
    // source's memory before timing starts.
    std::fill_n(source->data, static_cast<size_t>(source->rowBytes) * side, 7);
    auto filter = std::make_shared<BenchFilter>(reads);
    // One job serves every iteration; the buffers and the filter are made once, outside the
    // timing.
    RenderJob job(nullptr, nullptr, filter, 1.0, true, ParameterSet(), false, false,
                  PixelLayout(PixelLayout::kModeRGB, 3, false), bounds, bounds, bounds, 0, 0,
                  source, output, nullptr, nullptr);
    for (auto _ : state) {
        if (RenderFinalImage(job) != 0) {
            state.SkipWithError("render failed");
            break;
        }
    }
    // Items are pixels, not samples: side 4000 counts 16,000,000 per iteration whatever the depth
    // or channel count.
    state.SetItemsProcessed(state.iterations() * int64_t{side} * side);
    state.counters["threads"] = IdealThreadCount();
}
// Wall time is used because the default CPU time covers the calling thread alone and would miss
// work done on others.
BENCHMARK(BM_FinalRenderOverhead)
    ->ArgNames({"side", "bytes", "reads"})
    ->Args({1000, 1, 0})
    ->Args({4000, 1, 0})
    ->Args({4000, 2, 0})
    ->Args({4000, 1, 1})
    ->Args({4000, 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: sigma x 100, 0 for float samples or 1 for 8-bit, 1 to keep the blur on its
// baseline instead of the widest vectors the processor offers.
void BM_GaussianBlur(benchmark::State& state) {
    // Benchmark arguments are integers, hence the scaling: 30 stands for sigma 0.3 and 3200 for
    // 32.
    const double sigma = static_cast<double>(state.range(0)) / 100.0;
    const bool eightBit = state.range(1) != 0;
    // This setting outlasts the call, so it is chosen before the loop and put back to false after
    // it.
    GaussianBlurUseBaselineCode(state.range(2) != 0);
    const PixelRect bounds(0, 0, 1024, 1024);
    const PixelLayout layout(PixelLayout::kModeRGB, 3, false);
    const DummyAbortTester never;
    VLResult result;
    if (eightBit) {
        Image<unsigned char> image(layout, bounds);
        // rowStride counts samples, so the same product fits the float image below; row padding is
        // filled too. The blur works in place, so each iteration starts from the result of the one
        // before.
        std::fill_n(image.Data(), static_cast<size_t>(image.rowStride) * 1024, 100);
        for (auto _ : state) {
            GaussianBlur(result, image, sigma, &never, true, nullptr, 0.0, 1.0);
            benchmark::DoNotOptimize(image.Data());
        }
    } else {
        Image<float> image(layout, bounds);
        std::fill_n(image.Data(), static_cast<size_t>(image.rowStride) * 1024, 0.4f);
        for (auto _ : state) {
            GaussianBlur(result, image, sigma, &never, true, nullptr, 0.0, 1.0);
            benchmark::DoNotOptimize(image.Data());
        }
    }
    GaussianBlurUseBaselineCode(false);
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
// The three products add up to 8 + 3 + 4 = 15 runs. Sigma 0.3 is in all of them, so the baseline
// can be compared there for both sample types.
BENCHMARK(BM_GaussianBlur)
    ->ArgNames({"sigma100", "u8", "sse2"})
    ->ArgsProduct({{30, 50, 100, 200, 400, 800, 1600, 3200}, {0}, {0}})
    ->ArgsProduct({{30, 100, 800}, {1}, {0}})
    ->ArgsProduct({{30, 200}, {0, 1}, {1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; whatever remains is reported and ends the
    // program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
