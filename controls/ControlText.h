#pragma once
// Text measures shared by the parameter controls, the preview and the editor window.

#include <QString>
#include <QStringList>

// The width in pixels of the widest text in a 9-point font, scaled for the screen
// (ScreenDpiScale); 0 for no texts. The label column of a run of sliders.
int FontTextWidthForControls(const QStringList& texts);
// The same measure under the window's name for it.
int FontTextWidth(const QStringList& texts);

// "%1 { font-size:%2pt; %3}" with the selector, the point size of a font given pixels x 0.75
// (six significant digits: 14 pixels give "10.5") and the extra rules. A size the font does
// not take (0 or less) gives the default font's point size.
QString MakeFontSizeStyleSheet(const QString& selector, int pixels, const QString& rest);
