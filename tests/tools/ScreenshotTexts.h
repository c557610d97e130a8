#pragma once
// What the screenshot tools share: the program's own Japanese translation (the staged
// "Emulsor 5_ja.qm" and Qt's "qt_ja.qm") and the dressing of the application with it and the
// dark style sheet.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTranslator>
#include <cstdlib>

#include "tests/tools/JapaneseTranslation.h"

// The translators a Japanese picture uses; they must outlive the application's use of them.
struct ScreenshotTexts {
    QTranslator product;
    QTranslator framework;
};

// Installs the translation when the tool's second argument is "ja", and the dark style sheet;
// true for Japanese. A Japanese picture without the staged translation ends the tool.
inline bool DressForScreenshot(QApplication& app, int argc, char** argv, ScreenshotTexts& texts) {
    const bool japanese = argc > 2 && QByteArray(argv[2]) == "ja";
    if (japanese && !InstallJapaneseTranslation(texts.product, texts.framework)) {
        std::exit(1);
    }
    QFile style(QStringLiteral(":styles/gray.txt"));
    if (style.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
    }
    return japanese;
}
