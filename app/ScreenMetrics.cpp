/*
 * Scales pixel sizes by the primary screen's DPI, which is read once and kept in an atomic where
 * -1 means not read yet.
 */
#include "app/ScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>

namespace {
std::atomic<int> keptDpi{-1};
}

int ScreenDpi() {
    int dpi = keptDpi.load();
    if (dpi > 0) {
        return dpi;
    }
    // The fallback is kept too: a first call made before the application object exists fixes 96
    // for later calls.
    dpi = 96;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            dpi = static_cast<int>(screen->logicalDotsPerInchX());
        }
    }
    keptDpi.store(dpi);
    return dpi;
}

void SetScreenDpiForTesting(int dpi) {
    keptDpi.store(dpi > 0 ? dpi : -1);
}

int ScaleForDpi(int size, int dpi) {
    if (dpi <= 96) {
        return size;
    }
    if (dpi <= 120) {
        return static_cast<int>(size * 1.25);
    }
    // At 190 DPI the factor is 0.5 + 1.5, so 10 becomes 20.
    return static_cast<int>(size * ((dpi - 140) / 100.0 + 1.5));
}

int ScreenDpiScale(int size) {
    return ScaleForDpi(size, ScreenDpi());
}
