#include "window/CustomButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

void CustomButton::mouseDoubleClickEvent(QMouseEvent* event) {
    emit doubleClicked();
    QToolButton::mouseDoubleClickEvent(event);
}

void NotifierButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (badgeText.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 2;
    const int width = std::max(height, metrics.horizontalAdvance(badgeText) + 6);
    const QRectF badge(this->width() - width - 1, 1, width, height);
    QPainterPath path;
    path.addRoundedRect(badge, height / 2.0, height / 2.0);
    painter.fillPath(path, QColor(0xd0, 0x3a, 0x2f));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, badgeText);
}
