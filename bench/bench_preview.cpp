// The progressive preview of a 1920 x 1080 view of a 24-megapixel (6000 x 4000, 8-bit RGB) image:
// from a request (TileRenderer::Setup and Step1, source reads included) to the first reduced
// pixmap the scene can draw (first_tile_ms) and to the full-resolution pixmap (full_view_ms, also
// the iteration time), at zoom 0.25 (the whole image in the view) and 1 (a part of it). The image
// source answers scaled reads from a finished image pyramid, as the standalone source does. The
// film filter's main stages still pass pixels through, so this measures the engine, the reads,
// the scaling and the pixmaps, not the film effects.
//
// BM_PreviewParameterChange drives the preview scene and view as the editor window does: a
// 1920 x 1080 view, fitted, of the sample photograph enlarged to 24 megapixels with a factory
// colour preset; each iteration changes the output intensity and runs the render step, and times
// the first painted reduced frame (reduced_painted_ms) and the full painted frame
// (full_painted_ms). paint_ms is the scene's background pass alone, with the full result on show.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "QtBenchmarkMain.h"
#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "render/TileRenderer.h"
#include "tests/render/test_preview_source.h"

namespace {

// Arguments: zoom x 100.
bool UseContext(int kind);

void BM_PreviewRequest(benchmark::State& state) {
    if (!UseContext(0)) {
        state.SkipWithError("no filter context");
        return;
    }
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

// The scene with its background pass timed.
class TimedPreview : public Preview {
public:
    using Preview::Preview;
    double paintMs = 0.0;
    int paints = 0;

protected:
    void drawBackground(QPainter* painter, const QRectF& exposed) override {
        QElapsedTimer clock;
        clock.start();
        Preview::drawBackground(painter, exposed);
        paintMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        ++paints;
    }
};

void BM_PreviewParameterChange(benchmark::State& state) {
    if (!UseContext(1)) {
        state.SkipWithError("no filter context over the photograph with the preset");
        return;
    }
    IHostAdapter* source = GeneralFilter::Instance()->HostAdapter();
    TimedPreview scene(nullptr, source);
    PreviewView view(source, &scene);
    view.resize(1920, 1080);
    view.show();
    while (!scene.rendererReady) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    TileRenderer& renderer = scene.renderer;
    QElapsedTimer clock;
    double reducedMs = -1.0;
    double fullMs = -1.0;
    QEventLoop loop;
    // Each new pixmap is painted at once, as the view would on the next frame.
    QObject::connect(&renderer, &TileRenderer::newPixmapAvailable, [&] {
        view.viewport()->repaint();
        const QPixmap* shown = renderer.CurrentPixmap(QPoint());
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (shown == &renderer.lowResTile.resultPixmap && reducedMs < 0.0) {
            reducedMs = now;
        } else if (shown == &renderer.fullResTile.resultPixmap) {
            fullMs = now;
            loop.quit();
        }
    });

    ParameterSet& parameters = GeneralFilter::Instance()->CurrentParameters();
    double reducedTotal = 0.0;
    double fullTotal = 0.0;
    int step = 0;
    for (auto _ : state) {
        reducedMs = -1.0;
        fullMs = -1.0;
        parameters.insert(Key::OvIn, QVariant(90.0 + (step++ % 2) * 10.0));
        clock.start();
        scene.RunFilterStep1();
        scene.RunFilterStep2();
        loop.exec();
        if (fullMs < 0.0 || reducedMs < 0.0) {
            state.SkipWithError("the preview did not complete");
            break;
        }
        reducedTotal += reducedMs;
        fullTotal += fullMs;
        state.SetIterationTime(fullMs / 1000.0);
    }
    scene.paintMs = 0.0;
    scene.paints = 0;
    for (int i = 0; i < 50; ++i) {
        view.viewport()->repaint();
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["reduced_painted_ms"] = reducedTotal / n;
    state.counters["full_painted_ms"] = fullTotal / n;
    state.counters["paint_ms"] = scene.paints > 0 ? scene.paintMs / scene.paints : -1.0;
}
BENCHMARK(BM_PreviewParameterChange)->UseManualTime()->Unit(benchmark::kMillisecond);

// The filter context each benchmark runs in: 0 the generated picture with the default setting,
// 1 the photograph with the colour preset. Made on first use; switching replaces it.
bool UseContext(int kind) {
    static int current = -1;
    static std::unique_ptr<MemoryImageSource> source;
    static IGeneralFilter* context = nullptr;
    if (kind == current) {
        return context != nullptr;
    }
    DestroyGeneralFilter(context);
    context = nullptr;
    current = kind;
    if (kind < 0) {
        source.reset();
        return false;
    }
    std::shared_ptr<Image<unsigned char>> picture =
        kind == 0 ? MakePhotoImage(6000, 4000) : SamplePhotograph(6200, 3875);
    if (!picture) {
        return false;
    }
    source = std::make_unique<MemoryImageSource>(picture);
    if (!source->BuildPyramid()) {
        return false;
    }
    context = CreateGeneralFilter(source.get(), 0);
    if (context == nullptr) {
        return false;
    }
    GeneralFilter::Instance()->GetFilter()->FillDefaultParameters(
        GeneralFilter::Instance()->CurrentParameters());
    if (kind == 1) {
        ParameterSet set;
        const QString preset = QStringLiteral(
            EMULSOR_BINARY_DIR "/share/Velmora/Emulsor 5/Emulsor/Cinema__Blockbuster Grade.f1s");
        if (!ReadSettingFile(preset, set) ||
            GeneralFilter::Instance()->ApplyHostParameters(set) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The context goes before the application.
    return RunQtBenchmarks(argc, argv, {}, [] { UseContext(-1); });
}
