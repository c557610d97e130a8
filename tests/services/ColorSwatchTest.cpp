// The background brush of the preview from the stored style, size and
// colours, with stored sizes bounded.
#include <QBrush>
#include <QImage>
#include <QSettings>
#include <QVariant>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "services/PreferencesDialog.h"
#include "system/Preferences.h"

namespace {

// Puts preview settings into a freshly reset store, has PreferencesDialog::MakeColorSwatch fill a
// brush from them, then inspects that brush. Store writes under the FilterDialog group of the same
// settings file that Preferences names, so it has to run before the brush is made. Because it
// resets the state first, a value from one table row cannot leak into the next. Checkerboard
// results are judged by the pixels of the brush's texture, solid ones by its style and colour.
void Store(const QMap<QString, QVariant>& values) {
    ResetServicesState();
    QSettings store(Preferences().FileName(), QSettings::NativeFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        store.setValue("FilterDialog/" + it.key(), it.value());
    }
}

TEST(ColorSwatch, TheCheckerboardHasTwoColoursInBoundedSquares) {
    ServicesApp();
    struct Case {
        QVariant size;  // invalid: not stored
        int square;
    };
    // Pairs of stored size and resulting square side. With nothing stored the side is 8. Values
    // below 2 are raised to 2 and values above 30 lowered to 30, so -7 gives 2 and 31 gives 30.
    // Text that is not a number ends at 2 as 0 does, not at the default of 8.
    const Case cases[] = {{QVariant(), 8}, {3, 3},  {2, 2},   {30, 30},         {1, 2},
                          {0, 2},          {-7, 2}, {31, 30}, {1000000000, 30}, {"many", 2}};
    for (const Case& c : cases) {
        QMap<QString, QVariant> values;
        if (c.size.isValid()) {
            values["Preview Checkerboard Size"] = c.size;
        }
        Store(values);
        QBrush brush;
        PreferencesDialog::MakeColorSwatch(brush);
        const QImage texture = brush.textureImage();
        const std::string label = c.size.toString().toStdString();
        // The tile is two squares wide and high, so size 3 gives a 6 by 6 image. A wrong size ends
        // the test here, since the pixel positions below would then be meaningless.
        ASSERT_EQ(texture.size(), QSize(2 * c.square, 2 * c.square)) << label;
        const int s = c.square;
        // Both ends of the squares are probed to catch a border that is off by one. For s = 3,
        // pixels (0,0) and (2,2) are grey, (3,0) and (5,2) white, and (3,3) and (5,5) grey again.
        EXPECT_EQ(texture.pixelColor(0, 0), QColor(204, 204, 204)) << label;
        EXPECT_EQ(texture.pixelColor(s - 1, s - 1), QColor(204, 204, 204)) << label;
        EXPECT_EQ(texture.pixelColor(s, 0), QColor(255, 255, 255)) << label;
        EXPECT_EQ(texture.pixelColor(2 * s - 1, s - 1), QColor(255, 255, 255)) << label;
        EXPECT_EQ(texture.pixelColor(0, s), QColor(255, 255, 255)) << label;
        EXPECT_EQ(texture.pixelColor(s, s), QColor(204, 204, 204)) << label;
        EXPECT_EQ(texture.pixelColor(2 * s - 1, 2 * s - 1), QColor(204, 204, 204)) << label;
    }

    // No size is stored here, so the squares are 8 wide: pixel (0,0) shows colour 1 and pixel
    // (8,0) is the first of colour 2.
    Store({{"Preview Checkerboard Color 1", "RGB: 10 20 30 "},
           {"Preview Checkerboard Color 2", "RGB: 200 100 50 "}});
    QBrush brush;
    PreferencesDialog::MakeColorSwatch(brush);
    EXPECT_EQ(brush.textureImage().pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(brush.textureImage().pixelColor(8, 0), QColor(200, 100, 50));
}

TEST(ColorSwatch, SolidStylesAndUnknownStyles) {
    ServicesApp();
    struct Case {
        QMap<QString, QVariant> stored;
        QColor expected;  // invalid: the brush stays as it was
    };
    // Styles 1 to 3 have fixed colours. Style 4 takes the custom colour and falls back to (0, 255,
    // 255) when that is absent or unreadable. Numbers outside the known styles, tried here with 5
    // and -1, must leave the caller's brush alone.
    const Case cases[] = {
        {{{"Preview Matte", 1}}, QColor(Qt::black)},
        {{{"Preview Matte", 2}}, QColor(Qt::gray)},
        {{{"Preview Matte", 3}}, QColor(Qt::white)},
        {{{"Preview Matte", 4}}, QColor(0, 255, 255)},
        {{{"Preview Matte", 4}, {"Custom Matte Color", "RGB: 12 34 56 "}}, QColor(12, 34, 56)},
        {{{"Preview Matte", 4}, {"Custom Matte Color", "not a colour"}}, QColor(0, 255, 255)},
        {{{"Preview Matte", 5}}, QColor()},
        {{{"Preview Matte", -1}}, QColor()},
    };
    for (const Case& c : cases) {
        Store(c.stored);
        // The brush starts with a colour and pattern that no row expects, so an untouched brush
        // can be told from a rewritten one, and a solid style must replace the pattern as well as
        // the colour.
        QBrush brush(QColor(1, 2, 3), Qt::Dense3Pattern);
        PreferencesDialog::MakeColorSwatch(brush);
        const std::string label = c.stored.value("Preview Matte").toString().toStdString();
        if (!c.expected.isValid()) {
            EXPECT_EQ(brush, QBrush(QColor(1, 2, 3), Qt::Dense3Pattern)) << label;
            continue;
        }
        EXPECT_EQ(brush.style(), Qt::SolidPattern) << label;
        EXPECT_EQ(brush.color(), c.expected) << label;
        EXPECT_EQ(brush.color().alpha(), 255) << label;
    }
}

}  // namespace
