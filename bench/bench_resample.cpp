// Region scaling of a 24-megapixel RGB image (6000 x 4000) to a third of its size (2000 x 1333),
// for 8 and 16 bits and filters 1, 3 and 5, in one thread (ScaleImageRegion in the calling
// thread) and in tiles on the thread pool (ImageResize::ResizeImage with IdealThreadCount()
// tiles; set EMULSOR_THREADS to pin the count). "src_MP/s" is source megapixels per second of
// wall-clock time. The memcpy benchmarks give the machine's memory bandwidth for comparison.

#include <benchmark/benchmark.h>

#include <QThreadPool>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "imaging/ImageResize.h"
#include "imaging/ScaleImageRegion.h"
#include "imaging/ThreadCount.h"

namespace {

constexpr int32_t kSrcWidth = 6000;
constexpr int32_t kSrcHeight = 4000;
constexpr int32_t kDstWidth = kSrcWidth / 3;
constexpr int32_t kDstHeight = kSrcHeight / 3;
constexpr double kSrcMegapixels = kSrcWidth * static_cast<double>(kSrcHeight) / 1e6;
const PixelLayout kRGB(PixelLayout::kModeRGB, 3, false);

template <typename T>
const Image<T>& Source() {
    static const std::unique_ptr<Image<T>> image = [] {
        auto img = std::make_unique<Image<T>>(kRGB, PixelRect(0, 0, kSrcWidth, kSrcHeight));
        uint32_t state = 12345;
        const int32_t maximum = sizeof(T) == 1 ? 255 : 32768;
        for (int32_t y = 0; y < kSrcHeight; ++y) {
            T* row = img->Row(y);
            for (int32_t i = 0; i < kSrcWidth * 3; ++i) {
                // A smooth picture with some noise, like a photograph.
                state = state * 1664525u + 1013904223u;
                const int32_t v = (i / 3 + y) * maximum / (kSrcWidth + kSrcHeight) +
                                  static_cast<int32_t>(state >> 28) - 8;
                row[i] = static_cast<T>(v < 0 ? 0 : (v > maximum ? maximum : v));
            }
        }
        return img;
    }();
    return *image;
}

void SetRate(benchmark::State& state) {
    state.counters["src_MP/s"] = benchmark::Counter(
        kSrcMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <typename T>
void BM_ScaleImageRegion(benchmark::State& state) {
    const int filter = static_cast<int>(state.range(0));
    const bool tiled = state.range(1) != 0;
    const Image<T>& src = Source<T>();
    Image<T> dst(kRGB, PixelRect(0, 0, kDstWidth, kDstHeight));
    const PixelRect srcRect = src.Bounds();
    const PixelRect dstRect = dst.Bounds();
    const int tiles = IdealThreadCount();
    for (auto _ : state) {
        if (tiled) {
            const VLResult r = ImageResize::ResizeImage(dst.buffer, src.buffer, sizeof(T), kRGB,
                                                        srcRect, dstRect, filter, tiles);
            if (r != VLResult::kSuccess) {
                state.SkipWithError("resize failed");
                break;
            }
        } else {
            ScaleImageRegion(dst, src, srcRect, dstRect, filter);
        }
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
    state.SetLabel(tiled ? "tiles=" + std::to_string(tiles) : "one thread");
}

// Reading the whole source once and writing as many bytes: what streaming the picture through
// memory costs on this machine, in one thread and split like the tiled resize.
void BM_MemcpySource(benchmark::State& state) {
    const Image<unsigned char>& src = Source<unsigned char>();
    const size_t bytes = static_cast<size_t>(src.buffer.rowBytes) * kSrcHeight;
    std::vector<unsigned char> out(bytes);
    const int threads = state.range(0) != 0 ? IdealThreadCount() : 1;
    for (auto _ : state) {
        if (threads == 1) {
            std::memcpy(out.data(), src.Data(), bytes);
        } else {
            std::vector<std::thread> workers;
            const size_t chunk = (bytes + threads - 1) / threads;
            for (int t = 0; t < threads; ++t) {
                const size_t begin = std::min(bytes, chunk * t);
                const size_t end = std::min(bytes, begin + chunk);
                workers.emplace_back([&, begin, end] {
                    std::memcpy(out.data() + begin, src.Data() + begin, end - begin);
                });
            }
            for (auto& w : workers) {
                w.join();
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    SetRate(state);
    state.SetLabel(threads == 1 ? "one thread" : "threads=" + std::to_string(threads));
}

void ResampleArgs(benchmark::internal::Benchmark* b) {
    for (int filter : {1, 3, 5}) {
        for (int tiled : {0, 1}) {
            b->Args({filter, tiled});
        }
    }
    b->ArgNames({"filter", "tiled"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_ScaleImageRegion, unsigned char)->Apply(ResampleArgs);
BENCHMARK_TEMPLATE(BM_ScaleImageRegion, unsigned short)->Apply(ResampleArgs);
BENCHMARK(BM_MemcpySource)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("threaded")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* pinned = std::getenv("EMULSOR_THREADS")) {
        SetIdealThreadCount(std::atoi(pinned));
        QThreadPool::globalInstance()->setMaxThreadCount(IdealThreadCount());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
