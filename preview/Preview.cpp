/*
 * Draws the preview scene in two passes and drives the tile renderer that supplies its pixmaps.
 * Zooming, scrolling or a new file only marks needsSetup; the next drawBackground hands the
 * renderer the visible area, and only then may the filter steps run. Renderer signals come back as
 * repaints, progress or errors. The flags needsSetup, rendererReady, errorState and painting are
 * shared by all these paths, so their order of change matters. Failures of steps and passes end in
 * showError, which allows one box at a time.
 */
#include "preview/Preview.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

#include "model/GeneralFilter.h"
#include "preview/ColorSwatch.h"
#include "preview/PreviewMessage.h"
#include "system/Preferences.h"
#include "system/SystemServices.h"
#include "system/UsageValues.h"

namespace {

QSize OutputSize() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->OutputSize() : QSize();
}

// The null test must come first, since the other two call through the pointer. An index of -1
// counts as no image even when files are listed.
bool HasImage(IHostAdapter* source) {
    return source != nullptr && source->FileCount() != 0 && source->CurrentFileIndex() != -1;
}

}  // namespace

// There is no default label, so compilers that check enum switches can point out a mode added
// later. NO_SPLIT and values outside the enum both reach the final return.
QString SplitModeName(SPLITMODE mode) {
    switch (mode) {
        case HORIZONTAL:
            return QStringLiteral("HORIZONTAL");
        case VERTICAL:
            return QStringLiteral("VERTICAL");
        case HORIZONTAL_BA:
            return QStringLiteral("HORIZONTAL_BA");
        case VERTICAL_BA:
            return QStringLiteral("VERTICAL_BA");
        case NO_SPLIT:
            break;
    }
    return QStringLiteral("NO_SPLIT");
}

// The source is stored in the initialiser list because ResetScene, called in the body, already
// reads the file path from it.
Preview::Preview(QObject* parent, IHostAdapter* imageSource)
    : QGraphicsScene(parent), source(imageSource) {
    const QSize size = OutputSize();
    setSceneRect(0, 0, size.width(), size.height());
    needsSetup = true;
    rendererReady = false;
    errorState = false;
    ResetScene();
    connect(&renderer, &TileRenderer::newPixmapAvailable, this, [this] { FullUpdate(); });
    connect(&renderer, &TileRenderer::renderingError, this, &Preview::showError);
    connect(&renderer, &TileRenderer::FullResCompleted, this, &Preview::allDone);
    connect(&renderer, &TileRenderer::forcePipelineRerun, this, &Preview::forwardRerunRequest);
    // A stored text that QColor cannot parse is ignored, which leaves the grey set in the class.
    if (const std::optional<QString> stored = Preferences().PreviewBackground()) {
        const QColor colour(*stored);
        if (colour.isValid()) {
            backgroundColor = colour;
        }
    }
    // This sets the interval only; the timer starts with RunFilterStep2.
    progressTimer.setInterval(100);
    connect(&progressTimer, &QTimer::timeout, this, &Preview::updateProgress);
    MakeDropShadow(shadow);
}

Preview::~Preview() {
    progressTimer.stop();
}

// The 3-pixel floor is applied after the clamp and can lift the zoom above the value asked for. A
// scene 100 wide at 0.01 would be 1 pixel, so zoom becomes 0.03. The height test can only raise it
// further, so the width stays satisfied.
bool Preview::SetZoom(double z) {
    const double clamped = std::clamp(z, kMinimumZoom, kMaximumZoom);
    if (clamped == zoom) {
        return false;
    }
    zoom = clamped;
    // At least 3 screen pixels a side; an empty scene has no side to keep.
    const QRectF scene = sceneRect();
    if (scene.width() > 0 && zoom * scene.width() < 3.0) {
        zoom = 3.0 / scene.width();
    }
    if (scene.height() > 0 && zoom * scene.height() < 3.0) {
        zoom = 3.0 / scene.height();
    }
    needsSetup = true;
    emit CurrentZoomChanged(zoom);
    return true;
}

// Clearing errorState gives a new image a fresh attempt after a failed one, and clearing
// rendererReady holds back the filter steps until a background pass has set the renderer up again.
// An empty path gives a label of no height, so it takes no room below the image.
void Preview::ResetScene() {
    const QSize size = OutputSize();
    setSceneRect(0, 0, size.width(), size.height());
    needsSetup = true;
    rendererReady = false;
    errorState = false;
    labelFont = QFont(font().family(), 10);
    labelText = source != nullptr ? source->CurrentFilePath() : QString();
    labelSize = labelText.isEmpty() ? QSize(0, 0)
                                    : QFontMetrics(labelFont).size(Qt::TextSingleLine, labelText);
    FullUpdate();
}

// Only marks the set-up as stale and asks for no repaint; the caller's scroll, zoom or resize has
// to bring the next pass.
void Preview::GeometryHasChanged() {
    needsSetup = true;
}

// Refuses while a pass is painting, because that pass may be using the renderer's pixmaps. An
// exception from the check counts as "not valid", so it never reaches the caller.
bool Preview::KeepRenderForNewSource() {
    if (errorState || painting) {
        return false;
    }
    try {
        return renderer.KeepPassesForNewSource();
    } catch (...) {
        return false;
    }
}

void Preview::abortRendering() {
    renderer.Abort();
}

// Without a finished set-up the renderer has no visible area to work on, so this asks for a
// repaint and calls itself again 1 ms later. The image test comes first and ends that retry once
// the files are gone.
void Preview::RunFilterStep1() {
    if (!HasImage(source)) {
        return;
    }
    if (!rendererReady) {
        FullUpdate();
        QTimer::singleShot(1, this, &Preview::RunFilterStep1);
        return;
    }
    progress = 0.0;
    // drawForeground decides about the progress bar only when something repaints, so this gives it
    // a chance 100 ms into the step.
    QTimer::singleShot(100, this, [this] { FullUpdate(); });
    RunStep([this] { renderer.Step1(); });
}

void Preview::RunFilterStep2() {
    if (source == nullptr || source->FileCount() == 0) {
        return;
    }
    if (!rendererReady) {
        FullUpdate();
        QTimer::singleShot(1, this, &Preview::RunFilterStep1);
        return;
    }
    // Each tick goes to updateProgress, which repaints only while the full-resolution pass is slow
    // or a bar is still on screen.
    progressTimer.start(100);
    RunStep([this] { renderer.Step2(); });
}

void Preview::setSplitMode(SPLITMODE mode) {
    splitMode = mode;
    FullUpdate();
}

void Preview::setShowOriginal(bool on) {
    showOriginal = on;
    FullUpdate();
}

// Progress is set to full before the repaint, so the last bar that drawForeground paints is
// complete before it is taken away.
void Preview::allDone() {
    progress = 1.0;
    if (progressShown) {
        FullUpdate();
    }
    emit PreviewProcessingDone();
}

void Preview::forwardRerunRequest() {
    emit forcePipelineRerun();
}

void Preview::updateProgress() {
    if (renderer.IsFullResSlow() || progressShown) {
        FullUpdate();
    }
}

// color.name() yields "#rrggbb" without alpha, so a translucent colour holds for this session but
// is read back opaque by the constructor.
void Preview::setBackgroundColor(const QColor& color) {
    backgroundColor = color;
    Preferences().SetPreviewBackground(color.name());
    FullUpdate();
}

// The message box is modal and runs its own event loop, in which the renderer can report more
// errors. The flag drops those instead of stacking boxes, and is cleared only after the box has
// closed.
void Preview::showError(PreviewErrorException error) {
    if (errorDialogOpen) {
        return;
    }
    errorDialogOpen = true;
    ShowPreviewCritical(error.Message());
    UsageCounters()[QStringLiteral("PreviewErrorDisplayed")] += 1;
    errorDialogOpen = false;
}

// The leading :: in the body selects the free function; the plain name would find this member.
void Preview::DrawDropShadow(QPainter& painter, int x, int y, int w, int h) const {
    ::DrawDropShadow(painter, shadow, x, y, w, h);
}

// Only the first view counts, here and in DeviceRatio and ToScreen. Without a view the rectangle
// is empty and nothing is filled.
QRect Preview::ViewportRect() const {
    const QList<QGraphicsView*> all = views();
    if (all.isEmpty()) {
        return QRect();
    }
    return QRect(QPoint(0, 0), all.first()->viewport()->size());
}

double Preview::DeviceRatio() const {
    const QList<QGraphicsView*> all = views();
    return all.isEmpty() ? 1.0 : all.first()->viewport()->devicePixelRatioF();
}

QPoint Preview::ToScreen(QPoint viewportPoint) const {
    const QList<QGraphicsView*> all = views();
    return all.isEmpty() ? viewportPoint : all.first()->viewport()->mapToGlobal(viewportPoint);
}

// A failed allocation is turned into a PreviewErrorException with code -108, so it takes the same
// way to the user as the renderer's own failures.
void Preview::RunStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const PreviewErrorException& error) {
        FailOutsidePaint(error);
    } catch (const std::bad_alloc&) {
        FailOutsidePaint(PreviewErrorException(-108));
    } catch (...) {
        // Anything else leaves the preview as it is.
    }
}

// needsSetup must go false together with errorState: drawBackground takes a pending set-up as a
// reason to leave the error state, and would try the failing work again on the next repaint.
void Preview::FailOutsidePaint(const PreviewErrorException& error) {
    errorState = true;
    needsSetup = false;
    showError(error);
}

// The lambda captures the error by value, because the caller's exception object is gone by the
// time the timer fires.
void Preview::FailDuringPaint(const PreviewErrorException& error) {
    errorState = true;
    needsSetup = false;
    // A modal box inside a paint pass would run an event loop in the middle of painting.
    QTimer::singleShot(0, this, [this, error] { showError(error); });
}

// Painting happens in viewport pixels under a saved painter state. A zoom of 0 means none has been
// set yet, and the painting flag turns away a nested pass.
void Preview::drawBackground(QPainter* painter, const QRectF& exposed) {
    if (zoom == 0.0 || painting) {
        return;
    }
    if (!HasImage(source)) {
        needsSetup = false;
        rendererReady = true;
        painter->fillRect(exposed, backgroundColor);
        return;
    }
    GeneralFilter* context = GeneralFilter::Instance();
    // The error state is left when a set-up is pending or the parameters differ from those of the
    // failed pass. Otherwise the pass paints nothing, so the same failure is not repeated on every
    // repaint.
    if (errorState) {
        if (needsSetup) {
            errorState = false;
        } else if (context == nullptr || context->CurrentParameters() == lastParameters) {
            return;
        } else {
            errorState = false;
        }
    }
    painting = true;
    bool saved = false;
    try {
        // Recorded before anything can throw, so that after a failure the comparison above is made
        // with the parameters that failed.
        if (context != nullptr) {
            lastParameters = context->CurrentParameters();
        }
        // Kept in a local because needsSetup is cleared at the end, while PaintImage must know
        // whether this pass moved the visible area.
        const bool setup = needsSetup;
        if (setup) {
            const QSize size = OutputSize();
            setSceneRect(0, 0, size.width(), size.height());
            // Renders in flight belong to the previous set-up. Emitting the renderer's own signal
            // passes through forwardRerunRequest, so listeners of this scene are told to start the
            // pipeline again.
            if (renderer.lowResTile.IsRendering() || renderer.fullResTile.IsRendering()) {
                emit renderer.forcePipelineRerun();
            }
            imageOrigin =
                renderer.Setup(exposed, sceneRect(), QRectF(ViewportRect()), zoom, DeviceRatio());
            rendererReady = true;
        }
        painter->save();
        saved = true;
        painter->resetTransform();
        PaintImage(*painter, exposed, setup);
        painter->restore();
        saved = false;
        needsSetup = false;
    } catch (const PreviewErrorException& error) {
        FailDuringPaint(error);
    } catch (const std::bad_alloc&) {
        FailDuringPaint(PreviewErrorException(-108));
    } catch (...) {
    }
    // True only if an exception struck between save and restore. The painter belongs to the view,
    // so its state stack has to be balanced on that path too.
    if (saved) {
        painter->restore();
    }
    painting = false;
}

void Preview::PaintImage(QPainter& painter, const QRectF& exposed, bool setup) {
    const QRect viewport = ViewportRect();
    painter.setPen(Qt::NoPen);
    painter.fillRect(viewport, backgroundColor);

    QBrush matte;
    const bool hasMatte = source->PixelLayout(nullptr).hasAlpha;
    if (hasMatte) {
        MakeColorSwatch(matte);
    }

    const int x = imageOrigin.x();
    const int y = imageOrigin.y();
    int imageBottom = y;
    // OriginalPixmap takes the origin in viewport coordinates, CurrentPixmap the same point in
    // global screen coordinates. If neither yields a pixmap, imageBottom stays at the top edge y.
    QPixmap* pixmap = showOriginal ? renderer.OriginalPixmap(imageOrigin)
                                   : renderer.CurrentPixmap(ToScreen(imageOrigin));
    if (pixmap != nullptr && !pixmap->isNull()) {
        // The logical size is the pixel size divided by the device ratio: 1600x1000 pixels at
        // ratio 2 occupy 800x500 here.
        const QSizeF logical = pixmap->deviceIndependentSize();
        const int w = static_cast<int>(logical.width());
        const int h = static_cast<int>(logical.height());
        if (hasMatte) {
            painter.fillRect(QRect(x, y, w, h), matte);
        }
        // At its own size, so that each of its pixels lands on one device pixel.
        painter.drawPixmap(QRectF(QPointF(x, y), logical), *pixmap,
                           QRectF(QPointF(0, 0), pixmap->size()));
        DrawDropShadow(painter, x, y, w, h);
        imageBottom = y + h;
        if (!showOriginal && !renderer.fullResTile.resultStale && labelText != fullFrameShownFor) {
            fullFrameShownFor = labelText;
            const QPoint at = ToScreen(QPoint(x, y));
            DebugOutput(QStringLiteral("Preview: first full frame of %1 at %2,%3 %4x%5")
                            .arg(QFileInfo(labelText).fileName())
                            .arg(at.x())
                            .arg(at.y())
                            .arg(w)
                            .arg(h));
        }
    }

    // The filtered image is already drawn in full; the split paints the source over one half of it
    // and then a grey line on the border.
    if (splitMode != NO_SPLIT) {
        QPixmap* before = renderer.SourcePixmap(imageOrigin);
        if (before != nullptr && !before->isNull()) {
            const QSizeF logical = before->deviceIndependentSize();
            const int W = static_cast<int>(logical.width());
            const int H = static_cast<int>(logical.height());
            // Integer halves lose a row or column on odd sizes, so the _BA modes take H - h or W -
            // w. With H = 501, h is 250 and the lower part has 251 rows.
            const int h = H / 2;
            const int w = W / 2;
            QRect part;  // of the pixmap, in logical pixels
            QLine divider;
            switch (splitMode) {
                case HORIZONTAL:
                    part = QRect(0, 0, W, h);
                    divider = QLine(x, y + h, x + W, y + h);
                    break;
                case VERTICAL:
                    part = QRect(0, 0, w, H);
                    divider = QLine(x + w, y, x + w, y + H);
                    break;
                case HORIZONTAL_BA:
                    part = QRect(0, h, W, H - h);
                    divider = QLine(x, y + h, x + W, y + h);
                    break;
                case VERTICAL_BA:
                    part = QRect(w, 0, W - w, H);
                    divider = QLine(x + w, y, x + w, y + H);
                    break;
                case NO_SPLIT:
                    break;
            }
            const QRect target = part.translated(x, y);
            if (hasMatte) {
                painter.fillRect(target, matte);
            }
            // The part is in logical pixels but drawPixmap wants its source rectangle in the
            // pixmap's own pixels. At ratio 2, a part of 0,250 800x250 reads 0,500 1600x500.
            const qreal ratio = before->devicePixelRatio();
            const QRectF sourcePart(part.x() * ratio, part.y() * ratio, part.width() * ratio,
                                    part.height() * ratio);
            painter.drawPixmap(QRectF(target), *before, sourcePart);
            painter.setPen(QPen(Qt::gray));
            painter.drawLine(divider);
            painter.setPen(Qt::NoPen);
        }
    }

    const int vh = viewport.height();
    const int vw = viewport.width();
    // The label appears only if it fits wholly below the image. In a viewport 600 high with a
    // label of 15, the image may end at 584 at most.
    if (imageBottom <= (vh - 1) - labelSize.height()) {
        // Keeps the text apart from the background: the default 140 gives 9, black gives 102 and
        // white gives 101.
        const auto labelChannel = [](int c) { return static_cast<int>(std::abs(128 - c) * 0.8); };
        painter.setPen(QColor(labelChannel(backgroundColor.red()),
                              labelChannel(backgroundColor.green()),
                              labelChannel(backgroundColor.blue()), 255));
        painter.setFont(labelFont);
        painter.drawText(QRect(QPoint(0, (vh - 1) - labelSize.height()), QPoint(vw - 1, vh - 1)),
                         Qt::AlignHCenter, labelText);
    }

    // Sent only after a set-up, as other passes show the same area. The visible part is scaled
    // from output to document size: with a document 4000 wide and an output of 1000, x = 100
    // becomes 400. An empty output gives factor 0 instead of a division by zero.
    if (setup) {
        const QRectF visible = exposed.intersected(sceneRect());
        const QSize output = OutputSize();
        const PixelRect bounds = source->DocumentBounds();
        const double sx =
            output.width() > 0 ? static_cast<double>(bounds.Width()) / output.width() : 0.0;
        const double sy =
            output.height() > 0 ? static_cast<double>(bounds.Height()) / output.height() : 0.0;
        emit CurrentRectangleChanged(QRectF(visible.x() * sx, visible.y() * sy,
                                            visible.width() * sx, visible.height() * sy));
    }
}

// progressShown outlives the slow phase by one pass. That pass draws the bar with the last
// progress value, clears the flag and schedules a repaint 100 ms later, which removes it.
void Preview::drawForeground(QPainter* painter, const QRectF& /*rect*/) {
    const bool slow = renderer.IsFullResSlow();
    if (slow || progressShown) {
        progressShown = true;
        painter->save();
        painter->resetTransform();
        if (slow) {
            progress = renderer.FullResProgress();
        }
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect viewport = ViewportRect();
        const int vw = viewport.width();
        const int vh = viewport.height();
        // In a 1000x500 viewport the bar sits at 400,450 and measures 200x10 with radius 3. The
        // fill is inset by that radius, so at progress 0.5 it is 97 of 194 pixels wide. The
        // minimum thickness of 2 keeps the bar visible in low windows.
        const int top = static_cast<int>(0.9 * vh);
        const int thickness = std::max(2, static_cast<int>(0.02 * vh));
        const int left = static_cast<int>(0.4 * vw);
        const int barWidth = static_cast<int>(0.2 * vw);
        const int radius = static_cast<int>(thickness * 0.33);
        painter->setBrush(Qt::black);
        painter->setPen(QPen(Qt::black));
        painter->drawRoundedRect(QRect(left, top, barWidth, thickness), radius, radius,
                                 Qt::AbsoluteSize);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::gray);
        painter->drawRect(QRect(left + radius, top + radius,
                                static_cast<int>((barWidth - 2 * radius) * progress),
                                thickness - 2 * radius));
        painter->restore();
    }
    if (!slow && progressShown) {
        progressShown = false;
        QTimer::singleShot(100, this, [this] { FullUpdate(); });
    }
}
