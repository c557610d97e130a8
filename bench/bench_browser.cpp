// The preset browser with the shipped factory catalogue on the sample photograph:
//   attach_and_first_layout: a new presets pane filled by the catalogue, sized, thumbnails sized
//     for the open image and laid out (goal <= 80 ms);
//   search_keystroke: one change of the search text over the whole catalogue (goal <= 5 ms);
//   thumbnails_per_second/<threads>: the renderer working off a queue of thumbnails, one per
//     event-loop turn (goal >= 30/s on 8 cores); max_renders_per_turn counts the renders seen
//     between two turns of a zero-delay probe timer.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_browser
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <vector>

#include "browser/BrowserItems.h"
#include "browser/LineEditWithButton.h"
#include "browser/SettingsScene.h"
#include "browser/SettingsWidget.h"
#include "browser/ThumbnailFactory.h"
#include "browser/support/BrowserTestSupport.h"
#include "imaging/ThreadCount.h"
#include "presets/SettingsManager.h"

namespace {

class NullClient : public FactoryClient {
public:
    void ReceiveThumbnail(const QPixmap& /*pixmap*/) override { ++received; }
    int received = 0;
};

void BM_AttachAndFirstLayout(benchmark::State& state) {
    // The program's catalogue, built once before the runs (as at start-up).
    SetPresetBrowserCatalogue(nullptr);
    const int presets = static_cast<int>(SettingsManager::Instance()->Entries().size());
    for (auto _ : state) {
        auto pane = std::make_unique<SettingsWidget>();
        pane->resize(450, 800);
        pane->UpdateThumbnailSize();
        benchmark::DoNotOptimize(pane->Scene()->sceneRect());
        // Closing the pane (it stores its width) is not part of the start.
        state.PauseTiming();
        pane.reset();
        ThumbnailFactory::Instance()->ResetCache();
        state.ResumeTiming();
    }
    state.counters["presets"] = presets;
}
BENCHMARK(BM_AttachAndFirstLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchKeystroke(benchmark::State& state) {
    SetPresetBrowserCatalogue(nullptr);
    SettingsWidget pane;
    pane.resize(450, 800);
    pane.UpdateThumbnailSize();
    int i = 0;
    for (auto _ : state) {
        pane.SearchLine()->setText(i++ % 2 == 0 ? QStringLiteral("port") : QStringLiteral("por"));
        state.PauseTiming();
        ThumbnailFactory::Instance()->ResetCache();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailsPerSecond(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    SetIdealThreadCount(threads);
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    ThumbnailFactory* factory = ThumbnailFactory::Instance();
    factory->SetPresetReader({});
    SetPresetBrowserCatalogue(nullptr);  // the program's catalogue reads each preset
    const QList<ListedPreset>& presets = FactoryPresets();
    constexpr int kCount = 48;
    int rendered = 0;
    int maxPerTurn = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<NullClient>> clients;
        for (int i = 0; i < kCount; ++i) {
            clients.push_back(std::make_unique<NullClient>());
            factory->RequestThumbnail(clients.back().get(), presets.at(i * 7 % presets.size()).key,
                                      QSize(150, 100));
        }
        int lastSeen = factory->RendersDone();
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            maxPerTurn = std::max(maxPerTurn, factory->RendersDone() - lastSeen);
            lastSeen = factory->RendersDone();
        });
        probe.start();
        QElapsedTimer clock;
        clock.start();
        WaitFor([factory] { return factory->QueuedRequests() == 0 && !factory->busy; }, 600000);
        seconds += clock.elapsed() / 1000.0;
        for (const auto& client : clients) {
            rendered += client->received;
        }
    }
    state.counters["thumbnails_per_s"] = seconds > 0.0 ? rendered / seconds : 0.0;
    state.counters["max_renders_per_turn"] = maxPerTurn;
}
BENCHMARK(BM_ThumbnailsPerSecond)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureBrowserApplication();
    if (!OpenSamplePhotograph()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
