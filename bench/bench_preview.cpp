// The progressive preview of a 1920 x 1080 view of a 24-megapixel (6000 x 4000, 8-bit RGB) image:
// from a request (TileRenderer::Setup and Step1, source reads included) to the first reduced
// pixmap the scene can draw (first_tile_ms) and to the full-resolution pixmap (full_view_ms, also
// the iteration time), at zoom 0.25 (the whole image in the view) and 1 (a part of it). The image
// source answers scaled reads from a finished image pyramid, as the standalone source does. The
// film filter's main stages still pass pixels through, so this measures the engine, the reads,
// the scaling and the pixmaps, not the film effects.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "render/TileRenderer.h"
#include "tests/render/test_preview_source.h"

namespace {

// Arguments: zoom x 100.
void BM_PreviewRequest(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    const QRectF scene(0, 0, 6000, 4000);
    const QRectF viewport(0, 0, 1920, 1080);
    // The view is centred on the image.
    const QRectF exposed(3000 - 960 / zoom, 2000 - 540 / zoom, 1920 / zoom, 1080 / zoom);

    TileRenderer renderer;
    QEventLoop loop;
    QElapsedTimer clock;
    double firstMs = -1.0;
    double fullMs = -1.0;
    QObject::connect(&renderer, &TileRenderer::newPixmapAvailable, [&] {
        const QPixmap* pixmap = renderer.CurrentPixmap(QPoint());
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (pixmap == &renderer.lowResTile.resultPixmap && firstMs < 0.0) {
            firstMs = now;
        } else if (pixmap == &renderer.fullResTile.resultPixmap) {
            fullMs = now;
            loop.quit();
        }
    });

    double firstTotal = 0.0;
    double fullTotal = 0.0;
    for (auto _ : state) {
        firstMs = -1.0;
        fullMs = -1.0;
        clock.start();
        renderer.Setup(exposed, scene, viewport, zoom);
        renderer.Step1();
        loop.exec();
        if (fullMs < 0.0 || firstMs < 0.0) {
            state.SkipWithError("the preview did not complete");
            break;
        }
        firstTotal += firstMs;
        fullTotal += fullMs;
        state.SetIterationTime(fullMs / 1000.0);
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["first_tile_ms"] = firstTotal / n;
    state.counters["full_view_ms"] = fullTotal / n;
}
BENCHMARK(BM_PreviewRequest)
    ->ArgName("zoom100")
    ->Arg(25)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    InstallEmulsorPipelines();
    MemoryImageSource source(MakePhotoImage(6000, 4000));
    if (!source.BuildPyramid()) {
        return 1;
    }
    IGeneralFilter* context = CreateGeneralFilter(&source, 0);
    if (context == nullptr) {
        return 1;
    }
    GeneralFilter::Instance()->GetFilter()->FillDefaultParameters(
        GeneralFilter::Instance()->CurrentParameters());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyGeneralFilter(context);
    return 0;
}
