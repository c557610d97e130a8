#include "preview/ColorSwatch.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "model/VLColor.h"
#include "system/Preferences.h"

namespace {

QColor StoredColor(const QString& text) {
    VLColor color;
    color.FromString(text);
    return color.ToQColor<QColor>();
}

}  // namespace

void MakeColorSwatch(QBrush& brush) {
    const Preferences preferences;
    switch (preferences.PreviewMatte()) {
        case 0: {
            const int s = std::max(1, preferences.PreviewCheckerboardSize());
            QImage texture(2 * s, 2 * s, QImage::Format_RGB32);
            texture.fill(StoredColor(preferences.PreviewCheckerboardColor1()));
            const QColor second = StoredColor(preferences.PreviewCheckerboardColor2());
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
            brush = QBrush(StoredColor(preferences.CustomMatteColor()));
            break;
        default:
            break;
    }
}
