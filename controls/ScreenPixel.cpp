/*
 * Reads one screen pixel by trying the desktop first and the application's own window second.
 */
#include "controls/ScreenPixel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

// Leaves pixel untouched on failure, so the caller's black survives; on success alpha is forced to
// opaque.
bool PixelOf(const QPixmap& grab, QRgb& pixel) {
    const QImage image = grab.toImage();
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        return false;
    }
    pixel = image.pixel(0, 0) | 0xff000000u;
    return true;
}

}  // namespace

QRgb GrabScreenPixel(const QPoint& globalPosition) {
    QRgb pixel = qRgb(0, 0, 0);
    QScreen* screen = QGuiApplication::screenAt(globalPosition);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        // With window id 0 the grab counts from the screen's corner: global (2000, 50) on a screen
        // at (1920, 0) becomes (80, 50).
        const QPoint onScreen = globalPosition - screen->geometry().topLeft();
        if (PixelOf(screen->grabWindow(0, onScreen.x(), onScreen.y(), 1, 1), pixel)) {
            return pixel;
        }
    }
    if (QWidget* window = QApplication::topLevelAt(globalPosition)) {
        const QPoint local = window->mapFromGlobal(globalPosition);
        PixelOf(window->grab(QRect(local, QSize(1, 1))), pixel);
    }
    return pixel;
}
