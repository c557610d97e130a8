// The preview and the navigator on a screen of two device pixels per logical pixel (the test
// runs again in a process of its own with QT_SCALE_FACTOR 2): the photograph is rendered and
// drawn at the device pixels, while the zoom, the visible area and the navigator's geometry stay
// what they are in logical pixels.
#include <QGraphicsView>
#include <QSignalSpy>

#include "PreviewTestSupport.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "preview/ThumbnailWidget.h"
#include "support/AtScale.h"

namespace {

using DeviceResolutionTest = PreviewFixture;

// Of the even columns of `block` in `image`, the share that equal the column to their right in
// every row: 1 for a picture enlarged from half the resolution, near 0 for a sharp one.
double DoubledColumnShare(const QImage& image, const QRect& block) {
    int doubled = 0;
    int even = 0;
    for (int x = block.left() + (block.left() % 2); x + 1 <= block.right(); x += 2) {
        ++even;
        bool same = true;
        for (int y = block.top(); y <= block.bottom() && same; ++y) {
            same = image.pixel(x, y) == image.pixel(x + 1, y);
        }
        doubled += same ? 1 : 0;
    }
    return even == 0 ? 1.0 : static_cast<double>(doubled) / even;
}

TEST_F(DeviceResolutionTest, TheFittedPhotographIsRenderedAndDrawnAtTheDevicePixels) {
    if (!InChildAtScale("2")) {
        return;
    }
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    Open(MakePhotoImage(2400, 1600));
    ShownPreview preview(source.get(), QSize(620, 440));
    ASSERT_TRUE(preview.Render(/*setUpPass=*/true));

    // The fit is reckoned in logical pixels, as on a plain screen.
    const double fx = (preview.view.width() - 20.0) / 2400.0;
    const double fy = (preview.view.height() - preview.scene.labelSize.height() - 25.0) / 1600.0;
    EXPECT_DOUBLE_EQ(preview.scene.zoom, std::min({1.0, fx, fy}));
    EXPECT_EQ(preview.footprint, QRectF(0, 0, 2400, 1600)) << "the navigator's area";

    // The render holds twice the pixels in each direction and says so.
    const QPixmap& result = preview.scene.renderer.fullResTile.resultPixmap;
    const QSize logical = PreviewTile::ScaledImageSize(preview.scene.zoom);
    EXPECT_EQ(result.devicePixelRatio(), 2.0);
    EXPECT_EQ(result.size(), logical * 2);

    // On screen no column repeats its neighbour: the photograph is not enlarged from half size.
    const QImage shown = preview.Grab();
    ASSERT_EQ(shown.size(), preview.view.viewport()->size() * 2);
    const QPoint o = preview.scene.imageOrigin * 2;
    const QRect block = QRect(o.x() + 10, o.y() + 10, 800, 400)
                            .intersected(QRect(o, result.size()).adjusted(0, 0, -10, -10));
    ASSERT_GE(block.width(), 600);
    ASSERT_GE(block.height(), 300);
    EXPECT_LT(DoubledColumnShare(shown, block), 0.5);
    // And what is drawn is the render itself, pixel for pixel.
    const QImage rendered = result.toImage().convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rendered.height(); y += 97) {
        for (int x = 0; x < rendered.width(); x += 13) {
            ASSERT_EQ(shown.pixel(o.x() + x, o.y() + y), rendered.pixel(x, y)) << x << "," << y;
        }
    }
}

// 1:1 keeps its logical meaning: one image pixel per logical pixel, so each covers two by two
// device pixels, and a pointer position maps to the same image point as on a plain screen.
TEST_F(DeviceResolutionTest, OneToOneShowsOneImagePixelPerLogicalPixel) {
    if (!InChildAtScale("2")) {
        return;
    }
    Open(MakePhotoImage(1200, 900));
    ShownPreview preview(source.get(), QSize(400, 300));
    preview.view.ZoomOneToOne();
    ASSERT_TRUE(preview.Render(/*setUpPass=*/true));
    EXPECT_EQ(preview.scene.zoom, 1.0);
    const QSize viewport = preview.view.viewport()->size();
    EXPECT_NEAR(preview.footprint.width(), viewport.width(), 2.0);
    EXPECT_NEAR(preview.footprint.height(), viewport.height(), 2.0);
    const QPointF origin = preview.view.mapToScene(QPoint(0, 0));
    EXPECT_EQ(preview.view.mapToScene(QPoint(100, 50)), origin + QPointF(100, 50));

    const QPixmap& result = preview.scene.renderer.fullResTile.resultPixmap;
    EXPECT_EQ(result.devicePixelRatio(), 2.0);
    const QImage rendered = result.toImage().convertToFormat(QImage::Format_RGB888);
    // Columns come in equal pairs, whichever column the visible part starts on.
    const double pairs =
        std::max(DoubledColumnShare(rendered, QRect(0, 0, rendered.width() - 1, 40)),
                 DoubledColumnShare(rendered, QRect(1, 0, rendered.width() - 2, 40)));
    EXPECT_EQ(pairs, 1.0);
}

TEST_F(DeviceResolutionTest, TheNavigatorPictureHoldsTheDevicePixels) {
    if (!InChildAtScale("2")) {
        return;
    }
    Open(MakePhotoImage(6000, 2000));
    ThumbnailWidget navigator(source.get(), 200);
    navigator.resize(200, 150);
    navigator.NewImage();
    // Placed in logical pixels exactly as on a plain screen...
    EXPECT_EQ(navigator.thumbRect, QRect(0, 41, 198, 66));
    // ...with twice the pixels in the picture.
    ASSERT_TRUE(navigator.picture);
    EXPECT_EQ(navigator.picture->devicePixelRatio(), 2.0);
    EXPECT_EQ(navigator.picture->size(), QSize(396, 296));
    EXPECT_EQ(navigator.thumbnail->Bounds().Width(), 396);
    EXPECT_EQ(navigator.thumbnail->Bounds().Height(), 132);
    const QImage& picture = *navigator.picture;
    EXPECT_EQ(picture.pixelColor(200, 81), QColor(41, 41, 41));
    EXPECT_NE(picture.pixelColor(200, 82), QColor(41, 41, 41));
    EXPECT_NE(picture.pixelColor(200, 213), QColor(41, 41, 41));
    EXPECT_EQ(picture.pixelColor(200, 214), QColor(41, 41, 41));
    EXPECT_LT(DoubledColumnShare(picture, QRect(0, 90, 396, 100)), 0.5);

    // A press still maps through the logical geometry: the thumbnail's centre column is 0.5.
    QSignalSpy centred(&navigator, &ThumbnailWidget::viewRecentered);
    QTest::mousePress(&navigator, Qt::LeftButton, {}, QPoint(1 + 98, 1 + 74));
    ASSERT_EQ(centred.count(), 1);
    EXPECT_DOUBLE_EQ(centred.at(0).at(0).toDouble(), 0.5);

    // An image that fits whole keeps one image pixel per logical pixel.
    Open(MakePhotoImage(100, 60));
    ThumbnailWidget small(source.get(), 200);
    small.resize(200, 150);
    small.NewImage();
    EXPECT_EQ(small.thumbRect, QRect(49, 44, 100, 60));
    EXPECT_EQ(small.thumbnail->Bounds().Width(), 200);
    EXPECT_EQ(small.picture->pixel(98, 88), small.picture->pixel(99, 89));
    EXPECT_NE(small.picture->pixel(98, 88), small.picture->pixel(100, 88));
}

}  // namespace
