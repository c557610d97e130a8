// The drop-shadow frame and the matte brush.
#include <QBrush>
#include <QPainter>

#include "PreviewTestSupport.h"
#include "preview/ColorSwatch.h"
#include "preview/ShadowFrame.h"

namespace {

TEST(ShadowFrame, BlackSlicesFadingOutwardsAroundTheRectangleOnly) {
    PreviewApp();
    ShadowFrame frame;
    MakeDropShadow(frame);
    EXPECT_EQ(frame.topLeft.size(), QSize(12, 12));
    // Edge slices are a single pixel along the edge, as the shadow does not vary in that
    // direction; the corners need all 12 x 12.
    EXPECT_EQ(frame.top.size(), QSize(1, 12));
    EXPECT_EQ(frame.left.size(), QSize(12, 1));
    EXPECT_EQ(frame.topLeft.format(), QImage::Format_ARGB32_Premultiplied);
    // Most opaque next to the rectangle, nothing at the outer edge, colour always black.
    const int inner = qAlpha(frame.top.pixel(0, 11));
    // Row 11 of the top slice touches the rectangle and row 0 is the outer edge, so opacity has to
    // grow with y.
    EXPECT_GT(inner, qAlpha(frame.top.pixel(0, 6)));
    EXPECT_GT(inner, 0);
    EXPECT_EQ(qAlpha(frame.topLeft.pixel(0, 0)), 0);
    for (const QImage* image : {&frame.topLeft, &frame.top, &frame.right, &frame.bottomRight}) {
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const QRgb p = image->pixel(x, y);
                // The OR is zero only when all three channels are, and the assertion stops at the
                // first bad pixel.
                ASSERT_EQ(qRed(p) | qGreen(p) | qBlue(p), 0);
            }
        }
    }

    QImage canvas(60, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        // The painter ends with the block, so drawing is finished before the pixels are read.
        QPainter painter(&canvas);
        DrawDropShadow(painter, frame, 20, 20, 20, 10);
    }
    // The rectangle covers columns 20 to 39 and rows 20 to 29. (30, 31) is therefore two rows
    // below its edge and (19, 25) directly beside it, while the 12 pixel shadow starts at column
    // and row 8 and cannot reach (2, 2).
    EXPECT_EQ(canvas.pixelColor(30, 25), QColor(Qt::white))
        << "the rectangle itself is not painted";
    EXPECT_LT(canvas.pixelColor(30, 31).red(), 255) << "shadow below";
    EXPECT_LT(canvas.pixelColor(19, 25).red(), 255) << "shadow left";
    EXPECT_EQ(canvas.pixelColor(2, 2), QColor(Qt::white));

    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        DrawDropShadow(painter, frame, 30, 30, 0, 0);
    }
    EXPECT_LT(canvas.pixelColor(30, 30).red(), 255) << "only the corners, meeting at the point";
}

class MatteTest : public PreviewFixture {};

TEST_F(MatteTest, TheStoredStyleChoosesTheBrush) {
    QBrush brush(Qt::red);
    MakeColorSwatch(brush);
    const QImage texture = brush.textureImage();
    // Nothing is stored yet, so this is the default: a checkerboard tile, sampled once in each
    // quarter, with equal colours on the diagonals.
    ASSERT_EQ(texture.size(), QSize(16, 16));
    EXPECT_EQ(texture.pixelColor(0, 0), QColor(204, 204, 204));
    EXPECT_EQ(texture.pixelColor(12, 2), QColor(255, 255, 255));
    EXPECT_EQ(texture.pixelColor(2, 12), QColor(255, 255, 255));
    EXPECT_EQ(texture.pixelColor(12, 12), QColor(204, 204, 204));

    const std::unique_ptr<QSettings> settings = TestStore();
    struct Case {
        int style;
        QColor colour;
    };
    for (const Case& c : {Case{1, Qt::black}, Case{2, Qt::gray}, Case{3, Qt::white},
                          Case{4, QColor(0, 255, 255)}}) {
        settings->setValue("FilterDialog/Preview Matte", c.style);
        MakeColorSwatch(brush);
        EXPECT_EQ(brush.color(), c.colour) << c.style;
    }
    settings->setValue("FilterDialog/Preview Matte", 9);
    // The loop left the brush cyan. Starting from red again, a colour no style gives, shows that
    // the brush was not touched.
    brush = QBrush(Qt::red);
    MakeColorSwatch(brush);
    EXPECT_EQ(brush.color(), QColor(Qt::red)) << "an unknown style leaves the brush";
}

}  // namespace
