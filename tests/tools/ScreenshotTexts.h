#pragma once
// What the screenshot tools share: the translator of the Japanese texts a picture shows (a map
// from source text to translation, for a look at the layout with a CJK font) and the dressing of
// the application with it and the dark style sheet.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTranslator>
#include <utility>

class ScreenshotTexts : public QTranslator {
public:
    explicit ScreenshotTexts(QMap<QString, QString> texts) : texts_(std::move(texts)) {}

    QString translate(const char* /*context*/, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        return texts_.value(QString::fromUtf8(source));
    }

private:
    QMap<QString, QString> texts_;
};

// Installs the texts when the tool's second argument is "ja", and the dark style sheet; true
// for Japanese. The texts must outlive the application's use of them.
inline bool DressForScreenshot(QApplication& app, int argc, char** argv, ScreenshotTexts& texts) {
    const bool japanese = argc > 2 && QByteArray(argv[2]) == "ja";
    if (japanese) {
        app.installTranslator(&texts);
    }
    QFile style(QStringLiteral(":styles/gray.txt"));
    if (style.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
    }
    return japanese;
}
