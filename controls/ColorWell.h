#pragma once
// How the colour bar and the colour swatch draw themselves: an outline from (0, 0) to
// (W - 2, H - 2), black while enabled and `disabledOutline` otherwise; while enabled the inside
// from (2, 2) to (W - 3, H - 3) is filled with the colour.

#include <QColor>

class QWidget;

void PaintColorWell(QWidget& widget, const QColor& disabledOutline, const QColor& fill);
