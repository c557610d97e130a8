// The navigator: fitting and centring the picture, re-centring the preview from a press, the
// visible area's mapping, and painting under the render guard.
#include <QSignalSpy>

#include "PreviewTestSupport.h"
#include "preview/ThumbnailWidget.h"
#include "render/PreviewTile.h"

namespace {

using NavigatorTest = PreviewFixture;

TEST_F(NavigatorTest, AWideImageFitsTheWidthAndIsCentredVertically) {
    EXPECT_EQ(ThumbnailWidget::HeightForWidth(200), 150);
    Open(MakePhotoImage(6000, 2000));
    ThumbnailWidget navigator(source.get(), 200);
    navigator.resize(200, 150);
    navigator.NewImage();
    ASSERT_TRUE(navigator.picture);
    EXPECT_EQ(navigator.thumbRect, QRect(0, 41, 198, 66));
    EXPECT_EQ(navigator.picture->size(), QSize(198, 148));
    EXPECT_EQ(navigator.picture->format(), QImage::Format_RGB888);
    // Ground above the picture, the picture's own pixels inside it.
    EXPECT_EQ(navigator.picture->pixelColor(100, 10), QColor(41, 41, 41));
    EXPECT_NE(navigator.picture->pixelColor(100, 70), QColor(41, 41, 41));
}

TEST_F(NavigatorTest, ASmallImageIsShownAtItsOwnSizeAndATransparentOneThroughTheDisplayBuffer) {
    auto picture = std::make_shared<Image<unsigned char>>(
        PixelLayout(PixelLayout::kModeRGB, 3, true), PixelRect(0, 0, 50, 40));
    for (int y = 0; y < 40; ++y) {
        unsigned char* p = picture->Row(y);
        for (int x = 0; x < 50; ++x, p += 4) {
            p[0] = 200;
            p[1] = 30;
            p[2] = 10;
            p[3] = 128;
        }
    }
    Open(picture);
    ThumbnailWidget navigator(source.get(), 200);
    navigator.resize(200, 150);
    navigator.NewImage();
    ASSERT_TRUE(navigator.picture);
    EXPECT_EQ(navigator.thumbRect, QRect(74, 54, 50, 40));
    EXPECT_EQ(navigator.picture->format(), QImage::Format_ARGB32);
    EXPECT_EQ(navigator.picture->pixelColor(80, 60), QColor(200, 30, 10, 255))
        << "alpha is not shown";
    EXPECT_EQ(navigator.picture->pixelColor(10, 10), QColor(41, 41, 41, 255));
}

TEST_F(NavigatorTest, PressesRecentreOncePerNewPoint) {
    Open(MakePhotoImage(6000, 2000));
    ThumbnailWidget navigator(source.get(), 200);
    navigator.resize(200, 150);
    navigator.NewImage();
    QSignalSpy recentred(&navigator, &ThumbnailWidget::viewRecentered);
    // Columns 0..197: the centre column is 98, at x 99 in the widget.
    QTest::mousePress(&navigator, Qt::LeftButton, Qt::NoModifier, QPoint(99, 75));
    QTest::mouseRelease(&navigator, Qt::LeftButton, Qt::NoModifier, QPoint(99, 75));
    QTest::mousePress(&navigator, Qt::LeftButton, Qt::NoModifier, QPoint(99, 75));
    QTest::mouseRelease(&navigator, Qt::LeftButton, Qt::NoModifier, QPoint(99, 75));
    ASSERT_EQ(recentred.count(), 1);
    EXPECT_DOUBLE_EQ(recentred.at(0).at(0).toDouble(), 0.5);
    QTest::mousePress(&navigator, Qt::LeftButton, Qt::NoModifier, QPoint(199, 2));
    ASSERT_EQ(recentred.count(), 2);
    EXPECT_DOUBLE_EQ(recentred.at(1).at(0).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(recentred.at(1).at(1).toDouble(), 0.0);
    QTest::mouseRelease(&navigator, Qt::LeftButton, Qt::NoModifier, QPoint(199, 2));
    QTest::mouseMove(&navigator, QPoint(20, 20));
    EXPECT_EQ(recentred.count(), 2) << "moves without a button emit nothing";
    EXPECT_EQ(UsageCounters().value("NavigatorUsed"), 2);
}

TEST_F(NavigatorTest, TheVisibleAreaMapsIntoTheThumbnailAndEmptyBoundsGiveAZeroRectangle) {
    Open(MakePhotoImage(6000, 2000));
    ThumbnailWidget navigator(source.get(), 200);
    navigator.resize(200, 150);
    navigator.NewImage();
    navigator.setCurrentRectangle(QRectF(3000, 1000, 3000, 1000));
    EXPECT_DOUBLE_EQ(navigator.viewRect.x(), 1 + 99.0);
    EXPECT_DOUBLE_EQ(navigator.viewRect.y(), 1 + 41 + 33.0);
    EXPECT_DOUBLE_EQ(navigator.viewRect.width(), 99.0);
    navigator.setCurrentRectangle(QRectF(3000, 1000, -5, 10));
    EXPECT_EQ(navigator.viewRect.size(), QSizeF(0, 0));

    ThumbnailWidget blank(source.get(), 200);  // no picture yet: no bounds
    blank.setCurrentRectangle(QRectF(10, 10, 100, 100));
    EXPECT_EQ(blank.viewRect, QRectF(1, 1, 0, 0)) << "no division by an empty image";
}

TEST_F(NavigatorTest, ARaisedRenderGuardOnlyReschedulesThePaint) {
    Open(MakePhotoImage(6000, 2000));
    ThumbnailWidget navigator(source.get(), 200);
    navigator.NewImage();
    navigator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    QImage painted(navigator.size(), QImage::Format_RGB32);
    {
        RenderGuardHold held;
        painted.fill(Qt::magenta);
        navigator.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(RenderGuardLevel(), 1);
    }
    EXPECT_EQ(painted.pixelColor(100, 75), QColor(Qt::magenta))
        << "nothing painted while the guard is up";
    painted.fill(Qt::magenta);
    navigator.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NE(painted.pixelColor(100, 75), QColor(Qt::magenta));
    EXPECT_EQ(RenderGuardLevel(), 0);
}

}  // namespace

namespace {

// The outline of a wholly visible image lies on the picture's own edge pixels and never on the
// grey ground beside it, on a plain screen and on screens of 1.5 and 2 device pixels per pixel.
TEST_F(NavigatorTest, TheOutlineOfTheWholeImageStaysOnThePicture) {
    Open(MakePhotoImage(6000, 2000));
    ThumbnailWidget navigator(source.get(), 200);
    navigator.resize(200, 150);
    navigator.NewImage();
    ASSERT_EQ(navigator.thumbRect, QRect(0, 41, 198, 66));  // rows 42..107 of the widget
    const auto white = [](QRgb p) { return qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230; };
    for (const double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image(QSize(200, 150) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        navigator.render(&image);
        const int x = image.width() / 2;
        const auto row = [&](double y) { return static_cast<int>(y * ratio); };
        // The first and last rows of the picture carry the outline...
        bool topWhite = false;
        bool bottomWhite = false;
        for (int y = row(42); y < row(43); ++y) {
            topWhite = topWhite || white(image.pixel(x, y));
        }
        for (int y = row(107); y < row(108); ++y) {
            bottomWhite = bottomWhite || white(image.pixel(x, y));
        }
        EXPECT_TRUE(topWhite);
        EXPECT_TRUE(bottomWhite);
        // ...and the ground above and below it shows none (the frame's own line aside).
        for (int y = row(2); y < row(42); ++y) {
            EXPECT_FALSE(white(image.pixel(x, y))) << "row " << y;
        }
        for (int y = row(108); y < row(148); ++y) {
            EXPECT_FALSE(white(image.pixel(x, y))) << "row " << y;
        }
    }
}

}  // namespace
