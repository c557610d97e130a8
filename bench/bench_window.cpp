// The product's editor window: building its parameter pane with the first push of the whole
// set into the controls, one whole-set push with the control rules, and a slider edit to the
// first repainted preview frame of a 24-megapixel photograph, on the offscreen platform with the
// staged factory settings.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <memory>

#include "QtBenchmarkMain.h"
#include "app/StandaloneHostAdapter.h"
#include "controls/CustomSlider.h"
#include "controls/ParameterControl.h"
#include "film/EmulsorRenderPipeline.h"
#include "imaging/core/Image.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "render/TileRenderer.h"
#include "system/Preferences.h"
#include "window/EmulsorDialog.h"

namespace {

struct Session {
    QTemporaryDir home;
    StandaloneHostAdapter source;
    IGeneralFilter* context = nullptr;

    Session() {
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("EMULSOR_DATA_DIR", QByteArray(EMULSOR_BINARY_DIR "/share"));
        // No consent question, news request or first-start import while the event loop runs.
        Preferences preferences;
        preferences.SetAnalyticsEnabled(false);
        preferences.SetUserSettingsImported(true);
        preferences.SetAllowNetworkConnection(false);
        context = CreateGeneralFilter(&source, 0);
        ParameterSet defaults;
        GeneralFilter::Instance()->GetFilter()->FillDefaultParameters(defaults);
        GeneralFilter::Instance()->ApplyHostParameters(defaults);
    }
    ~Session() { DestroyGeneralFilter(context); }
};

Session& TheSession() {
    static Session session;
    return session;
}

void BM_PaneBuildAndFirstPush(benchmark::State& state) {
    TheSession();
    for (auto _ : state) {
        auto window = std::make_unique<EmulsorDialog>(nullptr, Qt::Window);
        window->Initialize();
        window->CopyCurrentParametersToControls();
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaneBuildAndFirstPush)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WholeSetPushWithRules(benchmark::State& state) {
    TheSession();
    EmulsorDialog window(nullptr, Qt::Window);
    window.Initialize();
    window.CopyCurrentParametersToControls();
    ParameterSet& current = GeneralFilter::Instance()->CurrentParameters();
    int round = 0;
    for (auto _ : state) {
        // Alternate values that flip every rule, so each push changes what the rules decide.
        const bool on = (++round & 1) != 0;
        current.insert(Key::FiMO, on ? Code::m7bw : Code::m7cf);
        current.insert(Key::CGst, on ? 0.0 : 40.0);
        current.insert(Key::VGva, on ? 0 : 30);
        current.insert(Key::CFfd, on ? 0 : 20);
        window.CopyCurrentParametersToControls();
        // The event loop runs between two pushes, as it does between two edits.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["keys"] = double(current.size());
}
BENCHMARK(BM_WholeSetPushWithRules)->Unit(benchmark::kMillisecond);

// The sample photograph enlarged to 6000 x 4000 and written as a JPEG file.
QString WriteLargePhotograph(const QString& folder) {
    const QImage photo(QStringLiteral(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg"));
    if (photo.isNull()) {
        return QString();
    }
    const QString path = folder + QStringLiteral("/dune_grass_24mp.jpg");
    const QImage large = photo.convertToFormat(QImage::Format_RGB888)
                             .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return large.save(path, "JPEG", 92) ? path : QString();
}

// A slider edit in the window, as a drag moves the slider, to the first repainted preview frame:
// the window's pacing (its 10 ms tick), the reduced render step and the repaint of the view.
// The view is the arguments' width x height, fitted: 1920 x 1080 (a whole screen of preview) and
// 1096 x 731 (the preview of the program's maximised window), on the photograph with the factory
// colour preset "Cinema / Blockbuster Grade"; each iteration moves the Overall Intensity slider
// between 90 and 100.
// - pacing_ms: from the edit to the reduced render step's start;
// - after_pacing_ms: from there to the repainted frame, of which step_call_ms is the step's call
//   on the GUI thread and reduced_started_ms the time until the reduced pass has read its source
//   and started its stages (its unfiltered pixmap is ready to draw);
// - painted_ms (also the iteration time): the whole, from the edit.
void BM_SliderEditToRepaintedFrame(benchmark::State& state) {
    Session& session = TheSession();
    QTemporaryDir folder;
    const QString photo = WriteLargePhotograph(folder.path());
    if (photo.isEmpty()) {
        state.SkipWithError("cannot write the photograph");
        return;
    }
    EmulsorDialog window(nullptr, Qt::Window);
    window.Initialize();
    QCoreApplication::processEvents();
    session.source.AddFiles({photo});
    window.previewView->setFixedSize(static_cast<int>(state.range(0)),
                                     static_cast<int>(state.range(1)));
    window.show();
    Settle(3000);
    window.previewView->ZoomFit();
    // Chosen once the photograph is open, as a click in the presets pane chooses it.
    ParameterSet preset;
    if (!ReadSettingFile(QStringLiteral(EMULSOR_BINARY_DIR
                                        "/share/Velmora/Emulsor 5/Emulsor/Cinema__Blockbuster "
                                        "Grade.f1s"),
                         preset) ||
        GeneralFilter::Instance()->ApplySetting(preset) != 0) {
        state.SkipWithError("cannot apply the factory preset");
        return;
    }
    Settle(1500);
    ParameterControl* control = window.parameterControls.value(Key::OvIn, nullptr);
    auto* slider = control != nullptr ? control->findChild<CustomSlider*>() : nullptr;
    if (slider == nullptr) {
        state.SkipWithError("no Overall Intensity slider");
        return;
    }

    // The share of the preset's values in the set the edits start from.
    int kept = 0;
    const ParameterSet& current = GeneralFilter::Instance()->CurrentParameters();
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        kept += current.value(it.key()) == it.value() ? 1 : 0;
    }
    state.counters["preset_kept"] = preset.isEmpty() ? 0.0 : double(kept) / preset.size();

    TileRenderer& renderer = window.previewScene->renderer;
    QElapsedTimer clock;
    double stepMs = -1.0;
    double stepCallMs = -1.0;
    double startedMs = -1.0;
    double paintedMs = -1.0;
    QEventLoop loop;
    // The render step's start is stamped before the scene runs it: the scene's connection is
    // made again after the stamp's.
    QObject::disconnect(&window, &FilterWindow::FilterStep1, window.previewScene,
                        &Preview::RunFilterStep1);
    QObject::connect(&window, &FilterWindow::FilterStep1, &loop, [&] {
        if (clock.isValid() && stepMs < 0.0) {
            stepMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
    });
    QObject::connect(&window, &FilterWindow::FilterStep1, window.previewScene,
                     &Preview::RunFilterStep1);
    QObject::connect(&window, &FilterWindow::FilterStep1, &loop, [&] {
        if (clock.isValid() && stepMs >= 0.0 && stepCallMs < 0.0) {
            stepCallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 - stepMs;
        }
    });
    // The reduced result painted at once, as the view paints it on its next frame.
    QObject::connect(&renderer, &TileRenderer::newPixmapAvailable, &loop, [&] {
        if (clock.isValid() && stepMs >= 0.0 && startedMs < 0.0) {
            startedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 - stepMs;
        }
        if (!clock.isValid() || paintedMs >= 0.0 ||
            renderer.CurrentPixmap(QPoint()) != &renderer.lowResTile.resultPixmap) {
            return;
        }
        window.previewView->viewport()->repaint();
        paintedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);

    double finalMs = -1.0;
    bool fullDone = false;
    QEventLoop finalLoop;
    // The full-resolution result painted, as the view paints it on its next frame.
    QObject::connect(&renderer, &TileRenderer::FullResCompleted, &finalLoop,
                     [&] { fullDone = clock.isValid() && paintedMs >= 0.0; });
    QObject::connect(&renderer, &TileRenderer::newPixmapAvailable, &finalLoop, [&] {
        if (!fullDone || finalMs >= 0.0) {
            return;
        }
        window.previewView->viewport()->repaint();
        finalMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        finalLoop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &finalLoop, &QEventLoop::quit);

    double stepTotal = 0.0;
    double stepCallTotal = 0.0;
    double startedTotal = 0.0;
    double paintedTotal = 0.0;
    double finalTotal = 0.0;
    int round = 0;
    for (auto _ : state) {
        stepMs = -1.0;
        stepCallMs = -1.0;
        startedMs = -1.0;
        paintedMs = -1.0;
        finalMs = -1.0;
        fullDone = false;
        clock.start();
        slider->setValue((round++ % 2) == 0 ? 90 : 100);
        deadline.start(5000);
        loop.exec();
        deadline.stop();
        if (paintedMs >= 0.0 && finalMs < 0.0) {
            deadline.start(10000);
            finalLoop.exec();
            deadline.stop();
        }
        clock.invalidate();
        if (paintedMs < 0.0 || stepMs < 0.0 || finalMs < 0.0) {
            state.SkipWithError("the edit did not reach a repainted frame");
            break;
        }
        finalTotal += finalMs;
        state.SetIterationTime(paintedMs / 1000.0);
        stepTotal += stepMs;
        stepCallTotal += stepCallMs;
        startedTotal += startedMs;
        paintedTotal += paintedMs;
        state.PauseTiming();
        Settle(300);  // nothing of this edit is left running
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["pacing_ms"] = stepTotal / n;
    state.counters["after_pacing_ms"] = (paintedTotal - stepTotal) / n;
    state.counters["step_call_ms"] = stepCallTotal / n;
    state.counters["reduced_started_ms"] = startedTotal / n;
    state.counters["painted_ms"] = paintedTotal / n;
    state.counters["final_ms"] = finalTotal / n;
    state.counters["device_ratio"] = window.previewView->viewport()->devicePixelRatioF();
    // Where part of it goes: the display correction each new pixmap passes through on the GUI
    // thread, of a picture of the reduced tile's and of the view's size.
    const int widths[] = {640, 1918};
    const int heights[] = {360, 1078};
    const char* names[] = {"correct_reduced_ms", "correct_view_ms"};
    for (int i = 0; i < 2; ++i) {
        Image<unsigned char> shown(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                   PixelRect(0, 0, widths[i], heights[i]));
        QElapsedTimer correction;
        correction.start();
        for (int run = 0; run < 5; ++run) {
            session.source.ColorCorrectForDisplay(shown, QPoint(), nullptr);
        }
        state.counters[names[i]] = static_cast<double>(correction.nsecsElapsed()) / 1e6 / 5;
    }
    state.counters["view_width"] = window.previewView->viewport()->width();
    state.counters["view_height"] = window.previewView->viewport()->height();
    window.redrawTimer.stop();
    window.wasCancelled = 1;
    Preferences().SetUnsavedWarningEnabled(false);
    window.close();
}
BENCHMARK(BM_SliderEditToRepaintedFrame)
    ->Args({1920, 1080})
    ->Args({1096, 731})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    InstallEmulsorPipelines();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
