// An image switch in the editor window's strip: two 24-megapixel photographs (6000 x 4000 JPEG
// files on disk) open in a standalone window whose preview view is 1920 x 1080; each iteration
// picks the other image in the strip, as a click does, and times the window's whole path (the
// image source decoding the file, the views reset, the 10 ms pacing, the reduced and the full
// render steps) to
// - reduced_frame_ms: the first reduced pixmap of the new image;
// - full_frame_ms (also the iteration time): its first full-resolution pixmap.
// Afterwards thumbnail_first_ms and thumbnail_again_ms time one strip thumbnail of such a file,
// read anew and from its kept small copy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <memory>

#include "QtBenchmarkMain.h"
#include "app/StandaloneHostAdapter.h"
#include "film/EmulsorRenderPipeline.h"
#include "imaging/io/ImageIO.h"
#include "model/GeneralFilter.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "render/TileRenderer.h"
#include "system/Preferences.h"
#include "tools/SampleFiles.h"
#include "window/FilterWindow.h"

namespace {

void BM_StripSwitchToFirstFullFrame(benchmark::State& state) {
    QTemporaryDir folder;
    QStringList paths;
    const std::shared_ptr<VLImageBuffer> scene = MakeSampleScene(6000, 4000, 1, 0.02);
    for (int i = 0; i < 2; ++i) {
        const QString path = folder.filePath(QStringLiteral("photo%1.jpg").arg(i));
        QString error;
        if (!WriteSampleImage(path, *scene, QByteArray(), 300.0, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        paths.append(path);
    }

    StandaloneHostAdapter source;
    IGeneralFilter* context = CreateGeneralFilter(&source, 0);
    if (context == nullptr) {
        state.SkipWithError("no filter context");
        return;
    }
    ParameterSet defaults;
    GeneralFilter::Instance()->GetFilter()->FillDefaultParameters(defaults);
    GeneralFilter::Instance()->ApplyHostParameters(defaults);
    {
        auto window = std::make_unique<FilterWindow>(nullptr, Qt::Window);
        window->Initialize();
        QCoreApplication::processEvents();
        source.AddFiles(paths);
        window->previewView->setFixedSize(1920, 1080);
        window->show();
        Settle(3000);

        TileRenderer& renderer = window->previewScene->renderer;
        QElapsedTimer clock;
        double reducedMs = -1.0;
        double fullMs = -1.0;
        QEventLoop loop;
        QObject::connect(&renderer, &TileRenderer::newPixmapAvailable, &loop, [&] {
            if (!clock.isValid()) {
                return;
            }
            const QPixmap* shown = renderer.CurrentPixmap(QPoint());
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (shown == &renderer.lowResTile.resultPixmap && reducedMs < 0.0) {
                reducedMs = now;
            } else if (shown == &renderer.fullResTile.resultPixmap && fullMs < 0.0) {
                fullMs = now;
                loop.quit();
            }
        });
        // Restarts of the render while the switch is timed (the finished pyramid reloads the
        // views, which restarts a render that has run for more than 10 ms).
        int restarts = 0;
        QObject::connect(window.get(), &FilterWindow::rerunFilterComingSoon, &loop, [&] {
            if (clock.isValid()) {
                ++restarts;
            }
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);

        MultipleThumbnailsWidget* strip = window->batchStrip;
        double reducedTotal = 0.0;
        double fullTotal = 0.0;
        double switchTotal = 0.0;
        int reducedCount = 0;
        for (auto _ : state) {
            reducedMs = -1.0;
            fullMs = -1.0;
            const int row = strip->currentRow() == 0 ? 1 : 0;
            clock.start();
            strip->SetCurrentIndex(row, QItemSelectionModel::ClearAndSelect, true, false, true);
            switchTotal += static_cast<double>(clock.nsecsElapsed()) / 1e6;
            deadline.start(10000);
            if (fullMs < 0.0) {
                loop.exec();
            }
            deadline.stop();
            if (fullMs < 0.0) {
                state.SkipWithError("the switch did not reach a full frame");
                break;
            }
            state.SetIterationTime(fullMs / 1000.0);
            fullTotal += fullMs;
            if (reducedMs >= 0.0) {
                reducedTotal += reducedMs;
                ++reducedCount;
            }
            clock.invalidate();
            state.PauseTiming();
            Settle(1500);  // the pyramid and the display refresh of this image finish first
            state.ResumeTiming();
        }
        const auto n =
            static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["full_frame_ms"] = fullTotal / n;
        state.counters["restarts"] = restarts / n;
        state.counters["switch_call_ms"] = switchTotal / n;
        state.counters["reduced_frame_ms"] = reducedCount > 0 ? reducedTotal / reducedCount : -1.0;
        // The strip's thumbnail of a file: first read (decode, 8-bit copy, scaling into the cell
        // and the small render) and again from the kept small copy.
        window->redrawTimer.stop();
        const int id = source.FileIds().constLast();
        double firstThumbnail = 0.0;
        double againThumbnail = 0.0;
        for (int run = 0; run < 3; ++run) {
            window->batchThumbnails[id] = BatchThumbnailRecord();
            strip->QueueThumbnail(id);
            clock.start();
            window->RefreshBatchThumbnail();
            firstThumbnail += static_cast<double>(clock.nsecsElapsed()) / 1e6 / 3;
            strip->QueueThumbnail(id);
            clock.start();
            window->RefreshBatchThumbnail();
            againThumbnail += static_cast<double>(clock.nsecsElapsed()) / 1e6 / 3;
        }
        clock.invalidate();
        state.counters["thumbnail_first_ms"] = firstThumbnail;
        state.counters["thumbnail_again_ms"] = againThumbnail;
        state.counters["view_width"] = window->previewView->width();
        state.counters["view_height"] = window->previewView->height();
        window->close();
    }
    DestroyGeneralFilter(context);
}
// The part of a switch that is the decoder's: one of the photographs read from disk.
void BM_DecodePhotograph(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    QString error;
    if (!WriteSampleImage(path, *MakeSampleScene(6000, 4000, 1, 0.02), QByteArray(), 300.0,
                          &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        ImageIO io;
        io.Load(path);
        benchmark::DoNotOptimize(io.image);
    }
}
BENCHMARK(BM_DecodePhotograph)->Unit(benchmark::kMillisecond)->Iterations(6);

BENCHMARK(BM_StripSwitchToFirstFullFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, [] {
        // Nothing modal may open over the window: the consent question counts as answered and
        // the news feed stays offline.
        Preferences preferences;
        preferences.SetAnalyticsEnabled(false);
        preferences.SetAllowNetworkConnection(false);
        preferences.SetUnsavedWarningEnabled(false);
    });
}
