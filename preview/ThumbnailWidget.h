#pragma once
// ThumbnailWidget: the navigator. A framed widget showing the whole current image reduced to fit
// (never enlarged), centred on a dark grey ground, with the preview's visible area outlined.
// A left press or drag re-centres the preview on the point under the pointer (viewRecentered,
// fractions 0..1 of the image).
//
// The picture is built by NewImage only, never while painting; it shows the canvas's (or the
// display buffer's) memory directly and shares its ownership. Painting holds the render guard,
// and only asks for another paint while someone else holds it. GUI thread only.

#include <QFrame>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <memory>

#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"
#include "model/IHostAdapter.h"

class ThumbnailWidget : public QFrame {
    Q_OBJECT

public:
    ThumbnailWidget(IHostAdapter* source, int width);
    ~ThumbnailWidget() override;

    // Navigator height for a width: width x 3 x 0.25 + 0.5, truncated.
    static int HeightForWidth(int width);

    IHostAdapter* source = nullptr;
    std::shared_ptr<Image<unsigned char>> canvas;
    std::shared_ptr<Image<unsigned char>> thumbnail;
    std::shared_ptr<QImage> picture;
    std::shared_ptr<unsigned char[]> displayBuffer;
    QRectF viewRect;
    QRect thumbRect;
    PixelRect imageBounds;
    bool hasImage = false;
    QPointF lastCentre{-1.0, -1.0};

signals:
    void viewRecentered(double RelativeX, double RelativeY);

public slots:
    void setCurrentRectangle(QRectF Footprint);
    void NewImage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildPicture();
    void Recentre(QMouseEvent* event);
};
