// A whole filter run through the plug-in against the windowless render of the same file and
// setting: testhost replays a recorded descriptor silently on a 24-megapixel 8-bit photograph
// (plug-in, server start, every pixel across the link both ways), and emulsor -no-ui renders a
// copy of the same file in place. The difference is what the link adds; the goal is under 0.5 s.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <memory>

#include "hostfilter/FilterRunSupport.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

FilterRunRoot& Root() {
    static std::unique_ptr<FilterRunRoot> root = [] {
        auto made = std::make_unique<FilterRunRoot>();
        made->MakeImage("photo.tif", kWidth, kHeight, 1);
        made->MakeWarmSetting();
        const TesthostRun first = made->Testhost(
            {"--document", made->Path("photo.tif"), "--out", made->Path("out.tif"), "--silent",
             "--parameters", made->Path("setting.rec"), "--record", made->Path("recorded.d")},
            false, 600000);
        if (first.exitCode != 0) {
            qFatal("the recording run failed: %s", qPrintable(first.errors));
        }
        return made;
    }();
    return *root;
}

void BM_WindowlessRender(benchmark::State& state) {
    FilterRunRoot& root = Root();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(root.Path("copy.tif"));
        QFile::copy(root.Path("photo.tif"), root.Path("copy.tif"));
        state.ResumeTiming();
        if (!root.RenderWithoutWindow("copy.tif")) {
            state.SkipWithError("emulsor -no-ui failed");
        }
    }
}

void BM_SilentReplayThroughThePlugin(benchmark::State& state) {
    FilterRunRoot& root = Root();
    for (auto _ : state) {
        const TesthostRun run =
            root.Testhost({"--document", root.Path("photo.tif"), "--out", root.Path("replay.tif"),
                           "--silent", "--replay", root.Path("recorded.d")},
                          false, 600000);
        if (run.exitCode != 0) {
            state.SkipWithError("the replay failed");
        }
    }
}

BENCHMARK(BM_WindowlessRender)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SilentReplayThroughThePlugin)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
