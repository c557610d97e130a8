/*
 * Checks that pixel font sizes become points in a style sheet rule, and that a list of texts gives
 * the width of its widest one, scaled by the screen's dpi and cut to a whole number.
 */
#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "app/ScreenMetrics.h"
#include "controls/ControlText.h"
#include "support/ControlsTestSupport.h"

namespace {

TEST(ControlText, StyleSheetGivesPointsForPixels) {
    App();
    struct Case {
        int pixels;
        const char* points;
    };
    // A pixel counts as 0.75 point: 14 x 0.75 = 10.5, while 12 gives a plain 9 without decimals.
    for (const Case& c : {Case{14, "10.5"}, Case{12, "9"}, Case{17, "12.75"}, Case{36, "27"}}) {
        EXPECT_EQ(MakeFontSizeStyleSheet(QStringLiteral("QPushButton"), c.pixels, QString()),
                  QStringLiteral("QPushButton { font-size:%1pt; }").arg(QLatin1String(c.points)));
    }
    EXPECT_EQ(MakeFontSizeStyleSheet(QStringLiteral("QLabel"), 12, QStringLiteral("color: red;")),
              QStringLiteral("QLabel { font-size:9pt; color: red;}"));
    // A size of 0 pixels falls back to the default font's own point size.
    const QString fallback = QString::number(QFont().pointSizeF(), 'g', 6);
    EXPECT_EQ(MakeFontSizeStyleSheet(QStringLiteral("*"), 0, QString()),
              QStringLiteral("* { font-size:%1pt; }").arg(fallback));
}

TEST(ControlText, WidestTextScaledForTheScreen) {
    App();
    QFont font;
    font.setPointSizeF(9.0);
    const int wide = QFontMetrics(font).horizontalAdvance(QStringLiteral("Highlights"));
    const QStringList texts{QStringLiteral("Hue"), QStringLiteral("Highlights")};

    SetScreenDpiForTesting(96);
    EXPECT_EQ(FontTextWidthForControls(texts), wide);
    EXPECT_EQ(FontTextWidthForControls({}), 0);
    SetScreenDpiForTesting(120);
    // The product is truncated, not rounded: a width of 50 would give 62.5 and so 62.
    EXPECT_EQ(FontTextWidthForControls(texts), static_cast<int>(wide * 1.25));
    SetScreenDpiForTesting(144);
    EXPECT_EQ(FontTextWidth(texts), static_cast<int>(wide * 1.54));
    // Replaces the 144 set above, so that tests run later in this process do not measure with it.
    SetScreenDpiForTesting(0);
}

}  // namespace
