/*
 * Measures label texts and builds font-size rules, both based on point sizes.
 */
#include "controls/ControlText.h"

#include <QFont>
#include <QFontMetrics>

#include "app/ScreenMetrics.h"

int FontTextWidthForControls(const QStringList& texts) {
    QFont font;
    font.setPointSizeF(9.0);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return ScreenDpiScale(widest);
}

int FontTextWidth(const QStringList& texts) {
    return FontTextWidthForControls(texts);
}

QString MakeFontSizeStyleSheet(const QString& selector, int pixels, const QString& rest) {
    QFont font;
    if (pixels > 0) {
        font.setPointSizeF(pixels * 0.75);
    }
    // This arg() overload replaces all three markers in one pass, so a percent marker inside the
    // selector or the extra rules stays literal.
    return QStringLiteral("%1 { font-size:%2pt; %3}")
        .arg(selector, QString::number(font.pointSizeF(), 'g', 6), rest);
}
