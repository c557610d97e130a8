/*
 * Builds the brush for areas without an image, reading the preferences anew on each call; colours
 * stored as text pass through a helper that starts from a default.
 */
#include "preview/ColorSwatch.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "model/VLColor.h"
#include "system/Preferences.h"

namespace {

// Edge of one checkerboard square in pixels: a stored 0 becomes 2, a stored 500 becomes 30.
constexpr int kMinSquare = 2;
constexpr int kMaxSquare = 30;

// A text that is no colour leaves the default.
QColor ColorFromText(const QString& text, int r, int g, int b) {
    VLColor color = VLColor::FromRgb8(r, g, b);
    color.FromString(text);
    return color.ToQColor<QColor>();
}

}  // namespace

void MakeColorSwatch(QBrush& brush) {
    const Preferences preferences;
    switch (preferences.PreviewMatte()) {
        case 0: {
            // Bounded: a stored size is user input and becomes an allocation.
            const int s = std::clamp(preferences.PreviewCheckerboardSize(), kMinSquare, kMaxSquare);
            // Two by two squares are the smallest tile that repeats without a seam: size 8 gives
            // 16 by 16 pixels. The second colour fills two opposite corners.
            QImage texture(2 * s, 2 * s, QImage::Format_RGB32);
            texture.fill(ColorFromText(preferences.PreviewCheckerboardColor1(), 204, 204, 204));
            const QColor second =
                ColorFromText(preferences.PreviewCheckerboardColor2(), 255, 255, 255);
            QPainter painter(&texture);
            painter.fillRect(s, 0, s, s, second);
            painter.fillRect(0, s, s, s, second);
            // The painter must let go of the image before the brush takes it.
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
            brush = QBrush(ColorFromText(preferences.CustomMatteColor(), 0, 255, 255));
            break;
        default:
            break;
    }
}
