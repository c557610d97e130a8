#include "preview/ColorSwatch.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <algorithm>

#include "model/VLColor.h"

namespace {

QColor StoredColor(const QSettings& settings, const QString& key, const QString& fallback) {
    VLColor color;
    color.FromString(fallback);
    color.FromString(settings.value(key, fallback).toString());
    return color.ToQColor<QColor>();
}

}  // namespace

void MakeColorSwatch(QBrush& brush) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    switch (settings.value(QStringLiteral("Preview Matte"), 0).toInt()) {
        case 0: {
            const int s =
                std::max(1, settings.value(QStringLiteral("Preview Checkerboard Size"), 8).toInt());
            QImage texture(2 * s, 2 * s, QImage::Format_RGB32);
            texture.fill(StoredColor(settings, QStringLiteral("Preview Checkerboard Color 1"),
                                     QStringLiteral("RGB: 204 204 204 ")));
            const QColor second =
                StoredColor(settings, QStringLiteral("Preview Checkerboard Color 2"),
                            QStringLiteral("RGB: 255 255 255 "));
            QPainter painter(&texture);
            painter.fillRect(s, 0, s, s, second);
            painter.fillRect(0, s, s, s, second);
            painter.end();
            brush = QBrush(texture);
            break;
        }
        case 1:
            brush = QBrush(Qt::black);
            break;
        case 2:
            brush = QBrush(Qt::gray);
            break;
        case 3:
            brush = QBrush(Qt::white);
            break;
        case 4:
            brush = QBrush(StoredColor(settings, QStringLiteral("Custom Matte Color"),
                                       QStringLiteral("RGB: 0 255 255 ")));
            break;
        default:
            break;
    }
}
