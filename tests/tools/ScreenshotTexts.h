#pragma once
// What the screenshot tools share: the program's own Japanese translation (the staged
// "Emulsor 5_ja.qm" and Qt's "qt_ja.qm") and the dressing of the application with it and the
// dark style sheet.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <cstdlib>

#include "app/BaseGraphicsApplication.h"
#include "tests/tools/JapaneseTranslation.h"

// The translators a Japanese picture uses; they must outlive the application's use of them.
struct ScreenshotTexts {
    QTranslator product;
    QTranslator framework;
};

// Points a screenshot run's data folders and preferences at `home` and at the build's staged
// data, with the standard paths in their test mode; call before the application object is made.
// The preferences must be set apart too: in test mode they would live in one folder shared by
// every run, so pages opened, pane widths and choices of earlier runs would show up.
inline void UseScreenshotFolders(const QString& home) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    qputenv("EMULSOR_DATA_DIR", EMULSOR_BINARY_DIR "/share");
}

// Installs the translation when the tool's second argument is "ja", and the dark style sheet;
// true for Japanese. A Japanese picture without the staged translation ends the tool.
inline bool DressForScreenshot(QApplication& app, int argc, char** argv, ScreenshotTexts& texts) {
    const bool japanese = argc > 2 && QByteArray(argv[2]) == "ja";
    if (japanese && !InstallJapaneseTranslation(texts.product, texts.framework)) {
        std::exit(1);
    }
    // The interface font follows the language, as it does under a Japanese locale.
    QLocale::setDefault(japanese ? QLocale(QLocale::Japanese, QLocale::Japan)
                                 : QLocale(QLocale::English, QLocale::UnitedStates));
    BaseGraphicsApplication::initApplicationFont();
    QFile style(QStringLiteral(":styles/gray.txt"));
    if (style.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
    }
    return japanese;
}
