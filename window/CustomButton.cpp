#include "window/CustomButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

void CustomButton::mouseDoubleClickEvent(QMouseEvent* event) {
    emit doubleClicked();
    QToolButton::mouseDoubleClickEvent(event);
}

QString NotifierButton::BadgeTextFor(int count) {
    if (count < 1) {
        return QString();
    }
    return count > kBadgeCountCap ? QString::number(kBadgeCountCap) + QLatin1Char('+')
                                  : QString::number(count);
}

void NotifierButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (badgeText.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The badge is sized by the button's own font; the count is drawn smaller and bold inside.
    const QRectF text = QFontMetricsF(painter.font()).boundingRect(badgeText);
    // Never wider than the button: one pixel stays free on its left.
    const qreal badgeWidth = std::min<qreal>(text.width() + 6, (width() - 1) - 2 - 1);
    const qreal badgeHeight = text.height() + 3;
    // Anchored at the right: more digits widen it to the left, its right end stays at width - 3.
    const QRectF badge((width() - 1) - 2 - badgeWidth, 2, badgeWidth, badgeHeight);
    const qreal radius = std::max<qreal>(4, std::min(badgeWidth, badgeHeight) / 2 - 1);
    painter.setPen(QPen(Qt::black));
    painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
    painter.drawRoundedRect(badge, radius, radius);

    QFont font = painter.font();
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRectF textBox(badge.left() + badgeWidth / 2 - text.width() / 2,
                         badge.top() + badgeHeight / 2 - text.height() / 2 + 0.5, text.width(),
                         text.height());
    painter.setClipRect(badge);
    painter.drawText(textBox, Qt::AlignCenter, badgeText);
}
