/*
 * Reduces the host's current image to a navigator picture and maps between image coordinates and
 * widget pixels in both directions. BuildPicture does the costly work and leaves behind the
 * geometry the rest depends on: imageBounds and thumbRect give setCurrentRectangle its scale, and
 * thumbRect alone serves Recentre. thumbRect is relative to the contents rectangle, while viewRect
 * is in widget coordinates. NewImage resets viewRect to the whole thumbnail, so the visible area
 * has to be set after it.
 */
#include "preview/ThumbnailWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <new>

#include "imaging/ResamplingFilters.h"
#include "imaging/ScaleImageRegion.h"
#include "preview/ColorSwatch.h"
#include "preview/PreviewMessage.h"
#include "render/PreviewTile.h"
#include "system/UsageValues.h"

namespace {

// The tolerance is relative to the smaller magnitude: around 100 it is 1e-10, but when either
// value is 0 it is 0 and only exact equality passes.
bool NearlyEqual(double a, double b) {
    return std::abs(a - b) <= 1e-12 * std::min(std::abs(a), std::abs(b));
}

constexpr unsigned char kGround = 41;

}  // namespace

int ThumbnailWidget::HeightForWidth(int width) {
    // Adding 0.5 makes the truncation round to nearest: 201 gives 150.75 + 0.5, hence 151.
    return static_cast<int>(static_cast<float>(width) * 3 * 0.25 + 0.5);
}

ThumbnailWidget::ThumbnailWidget(IHostAdapter* imageSource, int width)
    : QFrame(nullptr), source(imageSource) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    const QSize size(width, HeightForWidth(width));
    // Equal minimum and maximum fix the size, so the contents rectangle the picture was built for
    // still holds when painting. A width of 202 gives a height of 152 and, inside the one-pixel
    // frame, contents of 200 x 150.
    setMinimumSize(size);
    setMaximumSize(size);
}

ThumbnailWidget::~ThumbnailWidget() = default;

void ThumbnailWidget::NewImage() {
    BuildPicture();
    update();
}

// Everything is built in locals and handed to the picture members together at the end, so an
// exception on the way leaves the earlier picture and its memory intact.
void ThumbnailWidget::BuildPicture() {
    if (source == nullptr || source->FileCount() == 0 || source->CurrentFileIndex() == -1) {
        hasImage = false;
        return;
    }
    hasImage = true;
    try {
        const QRect contents = contentsRect();
        const int cw = contents.width();
        const int ch = contents.height();
        const PixelRect bounds = source->DocumentBounds();
        const PixelLayout layout = source->PixelLayout(nullptr);
        if (source->FileIds().isEmpty()) {
            return;
        }
        imageBounds = bounds;
        const int W = bounds.Width();
        const int H = bounds.Height();
        // Fitting and centring are decided in the widget's (logical) pixels; the picture holds
        // the screen's device pixels, `ratio` of them per logical pixel.
        const double ratio = devicePixelRatioF() > 0.0 ? devicePixelRatioF() : 1.0;
        const auto device = [ratio](int length) {
            return std::max(1, static_cast<int>(std::lround(length * ratio)));
        };
        std::shared_ptr<Image<unsigned char>> reduced;
        int tw = 0;
        int th = 0;
        if (W <= cw && H <= ch) {
            tw = W;
            th = H;
            reduced = std::make_shared<Image<unsigned char>>(layout, bounds);
            source->ReadScaledPixels(*reduced, QSize(W, H), true);
            if (device(W) != W || device(H) != H) {
                // Shown at one image pixel per logical pixel, so each covers several device
                // pixels.
                auto enlarged = std::make_shared<Image<unsigned char>>(
                    reduced->layout, PixelRect(0, 0, device(W), device(H)));
                ScaleImageRegion(*enlarged, *reduced, reduced->Bounds(), enlarged->Bounds(),
                                 FilterNearest);
                reduced = enlarged;
            }
        } else {
            // The larger of the two ratios makes both sides fit: 4000 x 1000 in 200 x 150 gives s
            // = 20 and a 200 x 50 thumbnail. The clamp keeps a very thin image visible: 10000 x 10
            // would otherwise get height 0.
            const double s = std::max(static_cast<double>(W) / cw, static_cast<double>(H) / ch);
            tw = std::clamp(static_cast<int>(W / s), 1, std::max(1, cw));
            th = std::clamp(static_cast<int>(H / s), 1, std::max(1, ch));
            // Reading at device size keeps the picture sharp: at ratio 2 a 200 x 50 thumbnail is
            // read as 400 x 100 pixels.
            const QSize read(std::min(device(tw), device(cw)), std::min(device(th), device(ch)));
            reduced = std::make_shared<Image<unsigned char>>(
                layout, PixelRect(0, 0, read.width(), read.height()));
            source->ReadScaledPixels(*reduced, read, true);
        }
        // An odd spare pixel ends up on the right or bottom, since the halves are truncated.
        thumbRect = QRect((cw - tw) / 2, (ch - th) / 2, tw, th);
        viewRect = QRectF(thumbRect.translated(contents.topLeft()));

        // The same pixels, placed where they lie in the device canvas.
        const int dcw = device(cw);
        const int dch = device(ch);
        auto newCanvas = std::make_shared<Image<unsigned char>>(layout, PixelRect(0, 0, dcw, dch));
        const int channels = newCanvas->layout.totalChannels;
        for (int y = 0; y < dch; ++y) {
            unsigned char* p = newCanvas->Row(y);
            for (int x = 0; x < dcw; ++x, p += channels) {
                std::fill(p, p + channels, kGround);
                if (layout.hasAlpha) {
                    // Alpha is either the last or the first sample of a pixel; the fill above also
                    // wrote the ground value there, so it must be made opaque afterwards.
                    p[layout.alphaLast != 0 ? channels - 1 : 0] = 255;
                }
            }
        }
        const PixelRect r = reduced->Bounds();
        // Position and size are rounded to device pixels separately, so the clamp keeps the copy
        // inside the canvas whatever the roundings give.
        const int left = std::clamp(static_cast<int>(std::lround(thumbRect.left() * ratio)), 0,
                                    std::max(0, dcw - r.Width()));
        const int top = std::clamp(static_cast<int>(std::lround(thumbRect.top() * ratio)), 0,
                                   std::max(0, dch - r.Height()));
        Image<unsigned char> placed(reduced->layout, reduced->buffer);
        placed.buffer.bounds = PixelRect(left, top, left + r.Width(), top + r.Height());
        newCanvas->CopyRegionFrom(placed, placed.Bounds());

        std::shared_ptr<QImage> newPicture;
        std::shared_ptr<unsigned char[]> newBuffer;
        // Images with alpha and grey images are shown from a separate four-byte buffer; others are
        // shown straight from the canvas rows as three-byte pixels, with the canvas's own row
        // stride.
        if (layout.hasAlpha || layout.mode == PixelLayout::kModeGray) {
            newBuffer.reset(new unsigned char[static_cast<std::size_t>(dcw) * dch * 4]);
            source->ColorCorrectForDisplay(*newCanvas, QPoint(0, 0), newBuffer.get());
            // The picture keeps the buffer alive for as long as it is on screen.
            auto* keep = new std::shared_ptr<unsigned char[]>(newBuffer);
            newPicture = std::make_shared<QImage>(
                newBuffer.get(), dcw, dch, dcw * 4, QImage::Format_ARGB32,
                [](void* info) { delete static_cast<std::shared_ptr<unsigned char[]>*>(info); },
                keep);
        } else {
            source->ColorCorrectForDisplay(*newCanvas, QPoint(0, 0), nullptr);
            // The QImage does not own the rows it views. This heap-held reference is released by
            // its cleanup function, so replacing the canvas member cannot free rows still in use.
            auto* keep = new std::shared_ptr<Image<unsigned char>>(newCanvas);
            newPicture = std::make_shared<QImage>(
                newCanvas->Row(0), dcw, dch, newCanvas->buffer.rowBytes, QImage::Format_RGB888,
                [](void* info) {
                    delete static_cast<std::shared_ptr<Image<unsigned char>>*>(info);
                },
                keep);
        }
        newPicture->setDevicePixelRatio(ratio);
        canvas = newCanvas;
        thumbnail = reduced;
        displayBuffer = newBuffer;
        picture = newPicture;
    } catch (const std::bad_alloc&) {
        ShowPreviewCritical(PreviewOutOfMemoryText());
    } catch (...) {
    }
}

// Footprint is in full-size image pixels, measured from the image's top left corner. With a
// 4000-pixel-wide image shown 200 wide, sx is 0.05: x = 1000 and width 2000 become 50 pixels into
// the thumbnail and 100 wide.
void ThumbnailWidget::setCurrentRectangle(QRectF Footprint) {
    const QRect contents = contentsRect();
    // An empty image or thumbnail has no scale: the area shows as a zero rectangle.
    const double sx = imageBounds.Width() > 0
                          ? static_cast<double>(thumbRect.width()) / imageBounds.Width()
                          : 0.0;
    const double sy = imageBounds.Height() > 0
                          ? static_cast<double>(thumbRect.height()) / imageBounds.Height()
                          : 0.0;
    const double x = contents.left() + thumbRect.left() + Footprint.x() * sx;
    const double y = contents.top() + thumbRect.top() + Footprint.y() * sy;
    double w = Footprint.width() * sx;
    double h = Footprint.height() * sy;
    if (w <= 0 || h <= 0) {
        w = 0;
        h = 0;
    }
    if (NearlyEqual(x, viewRect.x()) && NearlyEqual(y, viewRect.y()) &&
        NearlyEqual(w, viewRect.width()) && NearlyEqual(h, viewRect.height())) {
        return;
    }
    viewRect = QRectF(x, y, w, h);
    // The repaint is requested from the event loop; with the widget as context object, the call is
    // dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] { update(); });
}

void ThumbnailWidget::paintEvent(QPaintEvent* event) {
    if (RenderGuardLevel() != 0) {
        RenderGuardHold hold;
        update();
        return;
    }
    if (!hasImage || !picture) {
        return;
    }
    RenderGuardHold hold;
    const QRect contents = contentsRect();
    // The outline is kept one pixel inside the contents. Each edge is clamped on its own, so
    // contents (1, 1, 200, 150) with a view of (1, 51, 200, 50) give R = (2, 51, 198, 50).
    const QRectF A(contents.left() + 1, contents.top() + 1, contents.width() - 2,
                   contents.height() - 2);
    const double left = std::clamp(viewRect.x(), A.left(), A.right());
    const double right = std::clamp(viewRect.x() + viewRect.width(), A.left(), A.right());
    const double top = std::clamp(viewRect.y(), A.top(), A.bottom());
    const double bottom = std::clamp(viewRect.y() + viewRect.height(), A.top(), A.bottom());
    const QRectF R(left, top, right - left, bottom - top);
    const QRect aligned = R.toAlignedRect();
    if (aligned.isNull() || !contents.contains(aligned)) {
        return;
    }
    {
        // The enclosing block ends this painter before QFrame::paintEvent opens its own; Qt allows
        // only one active painter on a widget.
        QPainter painter(this);
        QBrush matte;
        MakeColorSwatch(matte);
        // The picture can carry alpha, and the swatch shows through wherever it is not opaque.
        painter.fillRect(contents, matte);
        painter.drawImage(contents, *picture);
        // Each outline is stroked through the middle of its own ring of pixels, so that it
        // covers R's edge pixels and not the ones beside them: an outline on R's geometric edge
        // would fall half outside the picture, a whole pixel and more on screens of more than
        // one device pixel per pixel.
        const auto ring = [&painter](const QRectF& r) {
            painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        };
        // A translucent dark ring just inside the white one keeps the outline visible on light
        // images too.
        painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
        ring(QRectF(R.x() + 1, R.y() + 1, R.width() - 2, R.height() - 2));
        painter.setPen(QPen(QColor(255, 255, 255, 255), 1));
        ring(R);
    }
    QFrame::paintEvent(event);
}

void ThumbnailWidget::Recentre(QMouseEvent* event) {
    // For move events button() is always NoButton; only buttons() tells whether the left one is
    // held during a drag.
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    event->accept();
    const QPointF p = event->position() - QPointF(contentsRect().topLeft());
    // At least 1, so a press before any picture exists does not divide by zero.
    const int tw = std::max(1, thumbRect.width());
    const int th = std::max(1, thumbRect.height());
    // The middle pixel, from the first and last pixel of the thumbnail: left 0 and width 200 give
    // 99. A pointer at 149 then yields 50 / 200 + 0.5 = 0.75, and one dragged past the edge stays
    // at 0 or 1.
    const int cx = (thumbRect.left() + thumbRect.left() + thumbRect.width() - 1) / 2;
    const int cy = (thumbRect.top() + thumbRect.top() + thumbRect.height() - 1) / 2;
    const double fx = std::clamp((p.x() - cx) / tw + 0.5, 0.0, 1.0);
    const double fy = std::clamp((p.y() - cy) / th + 0.5, 0.0, 1.0);
    // Exact comparison suffices, because an unchanged or equally clamped position yields the same
    // doubles. The initial (-1, -1) lies outside the range, so the first press always emits. The
    // counter rises with each emitted change, not once per drag.
    if (fx != lastCentre.x() || fy != lastCentre.y()) {
        emit viewRecentered(fx, fy);
        UsageCounters()[QStringLiteral("NavigatorUsed")] += 1;
    }
    lastCentre = QPointF(fx, fy);
}

void ThumbnailWidget::mousePressEvent(QMouseEvent* event) {
    Recentre(event);
}

void ThumbnailWidget::mouseMoveEvent(QMouseEvent* event) {
    Recentre(event);
}
