#pragma once
// The main of a benchmark that needs widgets: a QApplication on the offscreen platform (unless
// QT_QPA_PLATFORM chooses another) with throw-away settings, the film filter's pipelines, then the
// registered benchmarks. `prepare` runs once the application exists, `finish` after the runs
// while it still exists (to drop what must go before it).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "film/EmulsorRenderPipeline.h"

// Processes events for `ms` milliseconds, so that renders of before have settled.
inline void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

inline int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {},
                           const std::function<void()>& finish = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    if (prepare) {
        prepare();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    InstallEmulsorPipelines();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish) {
        finish();
    }
    return 0;
}
