#pragma once
// The translator of the screenshot tools: the Japanese texts of the strings a picture shows,
// given as a map from source text to translation, for a look at the layout with a CJK font.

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
