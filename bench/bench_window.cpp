// The product's editor window: building its parameter pane with the first push of the whole
// set into the controls, and one whole-set push with the control rules, on the offscreen
// platform with the staged factory settings.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "app/StandaloneHostAdapter.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
