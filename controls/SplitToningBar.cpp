/*
 * Paints the toned ramp and the ink cartridges that stand on it, and converts between positions of
 * 0..100 and x coordinates in the bar. Both widgets only store what they are given and repaint;
 * dragging is left to their owner.
 */
#include "controls/SplitToningBar.h"

#include <QBitmap>
#include <QPainter>

#include <algorithm>

SplitToningBar::SplitToningBar(QWidget* parent) : QWidget(parent) {}

void SplitToningBar::SetImage(const QImage& newImage) {
    image = newImage;
    update();
}

int SplitToningBar::PositionX(int position, int barWidth) {
    // With a ramp 200 wide, position 50 lies at x 110, and PositionAt turns 110 back into 50. The
    // 10 is the ramp's left margin.
    return int(position * RampWidth(barWidth) / 100.0 + 10);
}

int SplitToningBar::PositionAt(int x, int barWidth) {
    const int ramp = RampWidth(barWidth);
    if (ramp < 1)
        return 0;
    return std::clamp(int((x - 10) * 100.0 / ramp), 0, 100);
}

void SplitToningBar::paintEvent(QPaintEvent*) {
    if (RampWidth(width()) < 2)
        return;
    QPainter painter(this);
    const QRect ramp(QPoint(10, 30), QPoint(width() - 11, height() - 11));
    if (!image.isNull())
        painter.drawImage(ramp, image, image.rect());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(ramp);
}

Handles::Handles(QWidget* parent) : QWidget(parent) {
    SetSelected(false);
}

void Handles::SetSelected(bool isSelected) {
    selected = isSelected;
    const QPixmap mask(selected ? QStringLiteral(":/icons/ink_selected-mask.png")
                                : QStringLiteral(":/icons/ink-mask.png"));
    picture = QPixmap(selected ? QStringLiteral(":/icons/ink_selected.png")
                               : QStringLiteral(":/icons/ink.png"));
    if (!mask.isNull()) {
        // The mask cuts the widget to the cartridge's outline, which also limits the colour fill
        // and the area that takes clicks.
        setMask(mask.mask());
        setFixedSize(mask.size());
    }
    update();
}

void Handles::SetColor(const QColor& color) {
    background = color;
    update();
}

void Handles::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (background.isValid())
        painter.fillRect(rect(), background);
    painter.drawPixmap(0, 0, picture);
}
