/*
 * Paints a framed colour sample, or only the frame when the widget is disabled.
 */
#include "controls/ColorWell.h"

#include <QPainter>
#include <QWidget>

void PaintColorWell(QWidget& widget, const QColor& disabledOutline, const QColor& fill) {
    QPainter painter(&widget);
    const bool enabled = widget.isEnabled();
    painter.setPen(enabled ? QColor(Qt::black) : disabledOutline);
    // drawRect() strokes one pixel past the QRect, so a one-pixel gap remains around the fill.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(widget.width() - 2, widget.height() - 2)));
    if (enabled) {
        painter.fillRect(QRect(QPoint(2, 2), QPoint(widget.width() - 3, widget.height() - 3)),
                         fill);
    }
}
