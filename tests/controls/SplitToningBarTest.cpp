// Geometry of the split-toning ramp and its cartridges.

#include <gtest/gtest.h>

#include <QImage>

#include "controls/SplitToningBar.h"
#include "support/ControlsTestSupport.h"

namespace {

TEST(SplitToningBar, PositionsMapOntoTheRamp) {
    struct Case {
        int barWidth;
        int position;
        int x;
    };
    // A bar 220 pixels wide has a 200-pixel ramp from x = 10.
    for (const Case& c :
         {Case{220, 0, 10}, Case{220, 50, 110}, Case{220, 100, 210}, Case{221, 33, 76}}) {
        EXPECT_EQ(SplitToningBar::PositionX(c.position, c.barWidth), c.x) << c.barWidth;
    }
    struct Back {
        int x;
        int position;
    };
    for (const Back& b : {Back{-50, 0}, Back{10, 0}, Back{110, 50}, Back{209, 99}, Back{500, 100}})
        EXPECT_EQ(SplitToningBar::PositionAt(b.x, 220), b.position) << b.x;
    // A bar without a ramp gives 0 instead of dividing by a width of 0 or less.
    for (const int width : {0, 15, 20})
        EXPECT_EQ(SplitToningBar::PositionAt(40, width), 0) << width;
}

TEST(SplitToningBar, CartridgesTakeTheirImagesShapeAndColour) {
    Handles handle;
    EXPECT_EQ(handle.size(), QSize(21, 21));
    EXPECT_FALSE(handle.mask().isEmpty());
    EXPECT_FALSE(handle.IsSelected());
    handle.SetSelected(true);
    EXPECT_TRUE(handle.IsSelected());
    EXPECT_FALSE(handle.Color().isValid());
    handle.SetColor(QColor(10, 20, 30));
    EXPECT_EQ(handle.grab().toImage().pixelColor(10, 8), QColor(10, 20, 30));

    SplitToningBar narrow;
    narrow.resize(18, 58);
    narrow.SetImage(QImage(4, 1, QImage::Format_RGB888));
    EXPECT_FALSE(narrow.grab().isNull());  // paints nothing, and does not fail
}

}  // namespace
