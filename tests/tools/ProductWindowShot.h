#pragma once
// What the whole-window and pane screenshot tools share: the product's window opened on files at
// a fixed size, its picture saved, and an end without the unsaved-changes question.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdio>

#include "app/StandaloneHostAdapter.h"
#include "model/GeneralFilter.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "window/EmulsorDialog.h"

// Grain starts switched on whatever an earlier run left.
inline void SwitchGrainOnForScreenshot() {
    Preferences().SetDisableGrain(GeneralFilter::Instance()->GetFilter()->FilterName(), false);
}

// The whole screen (as a maximised window has it) when EMULSOR_SHOT_FULL_SCREEN is set, so that a
// picture shows the window at the screen's size and scale; else `geometry`.
inline QRect ShotGeometry(const QRect& geometry) {
    if (qEnvironmentVariableIsSet("EMULSOR_SHOT_FULL_SCREEN")) {
        return QGuiApplication::primaryScreen()->availableGeometry();
    }
    return geometry;
}

// Builds the window, opens the files and shows it at `geometry`; false when it never shows.
inline bool ShowProductWindow(EmulsorDialog& window, StandaloneHostAdapter& source,
                              const QStringList& paths, const QRect& geometry) {
    window.Initialize();
    QCoreApplication::processEvents();
    source.AddFiles(paths);
    window.showNormal();
    window.setGeometry(ShotGeometry(geometry));
    const bool shown = QTest::qWaitForWindowExposed(&window);
    QTest::qWait(300);
    return shown;
}

// Writes the picture and prints its name; false (with a message) when it cannot be written.
inline bool SaveScreenshot(const QPixmap& picture, const char* out) {
    const QString path = QString::fromLocal8Bit(out);
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The window closes without asking about unsaved changes.
inline void EndScreenshotQuietly(EmulsorDialog& window) {
    window.wasCancelled = 1;
    QSettings(CompanyName(), ProductNameWithVersion())
        .setValue(QStringLiteral("FilterDialog/UnavedWarningEnabled"), false);
}
