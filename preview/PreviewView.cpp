/*
 * Turns mouse, wheel, key and drop input into zooming, panning and comparing on the preview scene.
 * Each zoom path stores the value with Preview::SetZoom, copies it to the view's transform with
 * ApplyZoom, and then announces geometryChanged so that rendering can follow. The fit flag records
 * that the zoom follows the window size; scrolling or choosing another zoom clears it, unless
 * adjusting_ marks the scroll as a side effect. toolMode is the tool in force, while selectedTool
 * is what it returns to when a key is released.
 */
#include "preview/PreviewView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "model/Filter.h"
#include "model/GeneralFilter.h"
#include "resources/EmulsorResources.h"
#include "system/UsageValues.h"

// Must stay in descending order, as both searches below rely on it. The two ends equal the limits
// that SetZoom clamps to.
const double kPreviewZoomSteps[25] = {
    32,     16,   12,    8,     7,      6,      5,    4,    3,    2,    1,     0.6667, 0.5,
    0.3333, 0.25, 0.167, 0.125, 0.0833, 0.0625, 0.05, 0.04, 0.03, 0.02, 0.015, 0.01};

namespace {

// Shared by all views. While it is set, releasing the left button leaves the original image on
// show.
bool g_handKeyDown = false;

void Count(const char* name) {
    UsageCounters()[QString::fromLatin1(name)] += 1;
}

QSize OutputSize() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->OutputSize() : QSize();
}

QCursor ZoomCursor(bool in) {
    const QPixmap pixmap =
        ResourcePixmap(in ? QStringLiteral(":/cursors/magnifying_glass_zoom_in_16_cursor.png")
                          : QStringLiteral(":/cursors/magnifying_glass_zoom_out_16_cursor.png"));
    return QCursor(pixmap, 6, 5);
}

}  // namespace

// Walks from the smallest step upwards, so the first larger one is the nearest: 0.7 gives 1. At 32
// or above it returns 32, which SetZoom then reports as no change.
double NextZoomStepUp(double z) {
    for (int i = 24; i >= 0; --i) {
        if (kPreviewZoomSteps[i] > z) {
            return kPreviewZoomSteps[i];
        }
    }
    return kPreviewZoomSteps[0];
}

// Walks from the largest step downwards, so 0.7 gives 0.6667. At or below 0.01 it stays at 0.01.
double NextZoomStepDown(double z) {
    for (double step : kPreviewZoomSteps) {
        if (step < z) {
            return step;
        }
    }
    return kPreviewZoomSteps[24];
}

bool HandKeyDown() {
    return g_handKeyDown;
}
void SetHandKeyDown(bool down) {
    g_handKeyDown = down;
}

// The scene rectangle is set before InitialZoom because FitZoom divides by its size.
PreviewView::PreviewView(IHostAdapter* imageSource, Preview* scene, QWidget* parent)
    : QGraphicsView(scene, parent), source(imageSource), preview(scene) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    const QSize size = OutputSize();
    preview->setSceneRect(0, 0, size.width(), size.height());
    InitialZoom();
    preview->ResetScene();
    setFocusPolicy(Qt::NoFocus);
    antsTimer.setInterval(100);
    connect(&antsTimer, &QTimer::timeout, preview, [this] { preview->update(QRectF()); });
    antsClock.start();
    antsNextStep = -100;
    SetScrollBars(Qt::ScrollBarAlwaysOff);
}

PreviewView::~PreviewView() {
    antsTimer.stop();
}

void PreviewView::SetScrollBars(Qt::ScrollBarPolicy policy) {
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

// Changing the transform can move the scroll bars and so reach scrollContentsBy. The flag stops
// that from being taken for a scroll by the user, which would clear fit.
void PreviewView::ApplyZoom() {
    adjusting_ = true;
    setTransform(QTransform::fromScale(preview->zoom, preview->zoom));
    adjusting_ = false;
}

// Modes 0 to 2 start at 1:1 and mode 3 fitted. Any other value, including the -1 used without a
// filter, leaves the zoom alone.
void PreviewView::InitialZoom() {
    GeneralFilter* context = GeneralFilter::Instance();
    const int mode =
        (context != nullptr && context->GetFilter()) ? context->GetFilter()->InitialZoomMode() : -1;
    if (mode >= 0 && mode <= 2) {
        ZoomOneToOne();
    } else if (mode == 3) {
        ZoomFit();
    }
}

void PreviewView::ResetSceneRect() {
    const QSize size = OutputSize();
    preview->setSceneRect(0, 0, size.width(), size.height());
    InitialZoom();
    // The view keeps the centre it last scrolled to, which for another image is some other
    // place: a later zoom around the view's centre starts from the middle of this image, as
    // it does on the first image.
    adjusting_ = true;
    centerOn(preview->sceneRect().center());
    adjusting_ = false;
    preview->ResetScene();
}

// The transform and signals follow only if the zoom really changed, so stepping on at the end of
// the table does nothing.
void PreviewView::StepZoomBy(bool up) {
    const double z = up ? NextZoomStepUp(preview->zoom) : NextZoomStepDown(preview->zoom);
    if (preview->SetZoom(z)) {
        ApplyZoom();
        fit = false;
        emit geometryChanged(RedrawGeometryChanged);
        emit StepZoom(preview->zoom);
    }
}

void PreviewView::ZoomIn() {
    Count("ZoomedIn");
    StepZoomBy(true);
}

void PreviewView::ZoomOut() {
    Count("ZoomedOut");
    StepZoomBy(false);
}

// Leaves a margin of 20 across, and 25 plus the label's height down, and never enlarges beyond 1.
// A view of 820x625 with a label of 15 and a scene of 1600x2340 gives 0.5 and 0.25, so 0.25 is
// used.
double PreviewView::FitZoom() const {
    const QRectF scene = preview->sceneRect();
    const double fx = (width() - 20) / scene.width();
    const double fy = (height() - preview->LabelSize().height() - 25) / scene.height();
    return std::min({1.0, fx, fy});
}

// Tells whether ResetSceneRect would end at the rectangle and zoom already in use. FitZoom is
// clamped first because SetZoom stores the clamped value; a raw 0.005 would never match.
bool PreviewView::ResetKeepsView() const {
    GeneralFilter* context = GeneralFilter::Instance();
    const int mode =
        (context != nullptr && context->GetFilter()) ? context->GetFilter()->InitialZoomMode() : -1;
    const QSize size = OutputSize();
    return mode == 3 && fit && preview->sceneRect() == QRectF(0, 0, size.width(), size.height()) &&
           std::clamp(FitZoom(), Preview::kMinimumZoom, Preview::kMaximumZoom) == preview->zoom;
}

// Scroll bars are off since the whole image is in view; the other zoom modes allow them as needed.
void PreviewView::ZoomFit() {
    preview->SetZoom(FitZoom());
    ApplyZoom();
    preview->update(QRectF());
    fit = true;
    SetScrollBars(Qt::ScrollBarAlwaysOff);
    emit geometryChanged(RedrawGeometryChanged);
    emit ZoomWasFit(preview->zoom);
}

void PreviewView::ZoomOneToOne() {
    preview->SetZoom(1.0);
    ApplyZoom();
    preview->update(QRectF());
    fit = false;
    SetScrollBars(Qt::ScrollBarAsNeeded);
    emit geometryChanged(RedrawGeometryChanged);
    emit ZoomWasSetToOneToOne();
}

void PreviewView::setZoomLevel(double zoom) {
    preview->SetZoom(zoom);
    ApplyZoom();
    preview->update(QRectF());
    fit = false;
    SetScrollBars(Qt::ScrollBarAsNeeded);
    emit geometryChanged(RedrawGeometryChanged);
}

// The corners are mapped to the scene before the zoom changes, since mapToScene depends on the
// current transform. The smaller ratio wins so that the whole box fits: a view of 800x600 and a
// box of 200x100 scene units give 4 and 6, so 4.
void PreviewView::ZoomInArea(QPoint P0, QPoint P1) {
    Count("ZoomedInArea");
    const QPointF a = mapToScene(P0);
    const QPointF c = mapToScene(P1);
    // A box of no width or height leaves the other axis to decide.
    const auto ratio = [](double extent, double span) {
        return span != 0.0 ? extent / span : std::numeric_limits<double>::infinity();
    };
    preview->SetZoom(std::min(ratio(width(), c.x() - a.x()), ratio(height(), c.y() - a.y())));
    ApplyZoom();
    centerOn((a + c) / 2.0);
    fit = false;
    SetScrollBars(Qt::ScrollBarAsNeeded);
    emit geometryChanged(RedrawGeometryChanged);
    emit BoxZoom(preview->zoom);
}

// Takes fractions of the scene's size: 0.5, 0.5 is the middle of the image.
void PreviewView::recenterView(double RelativeX, double RelativeY) {
    const QRectF scene = preview->sceneRect();
    centerOn(RelativeX * scene.width(), RelativeY * scene.height());
}

void PreviewView::RefreshCursor() {
    switch (toolMode) {
        case ToolHand:
            setDragMode(QGraphicsView::ScrollHandDrag);
            viewport()->setCursor(Qt::OpenHandCursor);
            break;
        case ToolZoomIn:
            setDragMode(QGraphicsView::NoDrag);
            viewport()->setCursor(ZoomCursor(true));
            break;
        case ToolZoomOut:
            setDragMode(QGraphicsView::NoDrag);
            viewport()->setCursor(ZoomCursor(false));
            break;
        case ToolInPreview:
            setDragMode(QGraphicsView::NoDrag);
            viewport()->setCursor(Qt::ArrowCursor);
            break;
        default:
            break;
    }
}

void PreviewView::useHandDrag() {
    selectedTool = toolMode = ToolHand;
    RefreshCursor();
}

void PreviewView::useZoomTool() {
    selectedTool = toolMode = ToolZoomIn;
    RefreshCursor();
}

void PreviewView::useInPreviewTool() {
    selectedTool = toolMode = ToolInPreview;
    RefreshCursor();
}

// Only toolMode changes; selectedTool keeps the user's choice for spaceReleased.
void PreviewView::spacePressed() {
    toolMode = ToolHand;
    RefreshCursor();
}

void PreviewView::spaceReleased() {
    toolMode = selectedTool;
    RefreshCursor();
}

void PreviewView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int notch = delta.y() != 0 ? delta.y() : delta.x();
    event->ignore();
    if (notch == 0) {
        return;  // a touch-pad's phase events carry no step
    }
    const QPointF cursor = event->position();
    // The scene point under the cursor is taken once per run and reused while steps follow within
    // kWheelRunMs of each other. Mapping it anew at each step would add a rounding error every
    // time.
    if (!wheelClock.isValid() || wheelClock.elapsed() > kWheelRunMs) {
        wheelAnchor = mapToScene(cursor.toPoint());
    }
    wheelClock.start();
    // The factors are reciprocals, so one notch in and one out lead back to the same zoom, apart
    // from rounding and the limits.
    const double f = notch < 0 ? 0.9 : 1.1111111111111112;
    if (!preview->SetZoom(preview->zoom * f)) {
        return;
    }
    Count(notch < 0 ? "ZoomOutWheel" : "ZoomInWheel");
    SetScrollBars(Qt::ScrollBarAsNeeded);
    ApplyZoom();
    // The centre that brings wheelAnchor back under the cursor, worked out in floating point at
    // centerOn's own middle (width / 2), so that a run of steps does not drift by rounding.
    const QPointF middle(viewport()->width() / 2.0, viewport()->height() / 2.0);
    // With the middle at 400, the cursor at 600, zoom 2 and the anchor at 500, the centre becomes
    // 400; the anchor then lies 100 units, or 200 pixels, right of the middle, back at 600.
    centerOn(wheelAnchor + (middle - cursor) / preview->zoom);
    fit = false;
    emit geometryChanged(RedrawGeometryChanged);
    emit StepZoom(preview->zoom);
}

// With the zoom-in tool a left press only starts a box; whether it was a click or a drag is
// decided on release. The timer repaints the view meanwhile so that the outline moves.
void PreviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (toolMode == ToolZoomIn) {
            event->accept();
            boxActive = true;
            boxStart = event->position().toPoint();
            boxEnd = boxStart;
            antsTimer.start(100);
            return;
        }
        if (toolMode == ToolZoomOut) {
            return;
        }
        // The scene's items get the press first. Only if none of them accepts it does the press
        // show the original image.
        if (selectedTool == ToolInPreview) {
            event->ignore();
            QGraphicsView::mousePressEvent(event);
            if (!event->isAccepted()) {
                preview->setShowOriginal(true);
                preview->update(QRectF());
            }
            return;
        }
        preview->setShowOriginal(true);
        preview->update(QRectF());
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (toolMode == ToolZoomIn) {
        event->accept();
        return;
    }
    if (toolMode == ToolZoomOut) {
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

// overItem is refreshed on every move and read by keyPressEvent, so Control does not switch to
// zooming while the pointer is on a scene item. Over an item, moves go to the base class whatever
// the tool.
void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    overItem = itemAt(event->position().toPoint()) != nullptr;
    if (!overItem) {
        if (toolMode == ToolZoomIn) {
            event->accept();
            const QPoint d = event->position().toPoint() - boxStart;
            if (boxActive && (std::abs(d.x()) > kClickSlop || std::abs(d.y()) > kClickSlop)) {
                preview->update(QRectF());
            }
            return;
        }
        if (toolMode == ToolZoomOut) {
            return;
        }
    }
    QGraphicsView::mouseMoveEvent(event);
}

// Sorts the corners, so a box can be dragged in any direction, and then limits them to the image's
// area in the view.
void PreviewView::BoxCorners(QPoint& p, QPoint& q) const {
    p = QPoint(std::min(boxStart.x(), boxEnd.x()), std::min(boxStart.y(), boxEnd.y()));
    q = QPoint(std::max(boxStart.x(), boxEnd.x()), std::max(boxStart.y(), boxEnd.y()));
    const QRect image = mapFromScene(preview->sceneRect()).boundingRect();
    const auto clamp = [&image](QPoint& point) {
        // An empty QRect has its right edge one less than its left; the inner max keeps
        // std::clamp's upper bound from falling below the lower one, which would be undefined.
        point.setX(std::clamp(point.x(), image.left(), std::max(image.left(), image.right())));
        point.setY(std::clamp(point.y(), image.top(), std::max(image.top(), image.bottom())));
    };
    clamp(p);
    clamp(q);
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
    // buttons() holds what is still pressed after this event, so letting go of another button
    // while the left one is down does not end the box.
    const bool leftReleased = !(event->buttons() & Qt::LeftButton);
    if (leftReleased) {
        if (!HandKeyDown()) {
            preview->setShowOriginal(false);
        }
        preview->update(QRectF());
    }
    if (toolMode == ToolZoomIn && leftReleased && boxActive) {
        event->accept();
        boxActive = false;
        antsTimer.stop();
        boxEnd = event->position().toPoint();
        QPoint p;
        QPoint q;
        BoxCorners(p, q);
        // Exceeding the slop in one direction is enough for a box, so a thin strip still zooms to
        // an area. Anything smaller is a click, which zooms one step and centres on the point.
        if (q.x() - p.x() > kClickSlop || q.y() - p.y() > kClickSlop) {
            ZoomInArea(p, q);
        } else {
            // Mapped before the zoom step; afterwards the same pixel would stand for another scene
            // point.
            const QPointF s = mapToScene(p);
            Count("ZoomedIn");
            StepZoomBy(true);
            centerOn(s);
            emit geometryChanged(RedrawGeometryChanged);
        }
        preview->update(QRectF());
        RefreshCursor();
        return;
    }
    if (toolMode == ToolZoomOut && leftReleased) {
        const QPointF s = mapToScene(event->position().toPoint());
        Count("ZoomedOut");
        StepZoomBy(false);
        centerOn(s);
        emit geometryChanged(RedrawGeometryChanged);
        RefreshCursor();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (toolMode == ToolZoomIn || toolMode == ToolZoomOut) {
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

// Auto-repeats do not set the tool again, so a held key cannot override a change made in the
// meantime.
void PreviewView::keyPressEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        if (event->key() == Qt::Key_Control && !overItem) {
            toolMode = ToolZoomIn;
        } else if (event->key() == Qt::Key_Alt) {
            toolMode = ToolZoomOut;
        }
    }
    RefreshCursor();
}

// Going back to selectedTool ends the temporary zoom tool of Control or Alt.
void PreviewView::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() &&
        (event->key() == Qt::Key_Control || event->key() == Qt::Key_Alt)) {
        if (selectedTool == ToolHand || selectedTool == ToolZoomIn ||
            selectedTool == ToolInPreview) {
            toolMode = selectedTool;
        }
    }
    RefreshCursor();
}

void PreviewView::enterEvent(QEnterEvent* event) {
    emit previewEntered(event);
}

void PreviewView::leaveEvent(QEvent* event) {
    emit previewLeft(event);
}

void PreviewView::paintEvent(QPaintEvent* event) {
    QGraphicsView::paintEvent(event);
    if (!boxActive) {
        return;
    }
    // The free corner is read from the cursor at each repaint, so it follows the pointer without
    // being stored in mouseMoveEvent.
    boxEnd = viewport()->mapFromGlobal(QCursor::pos());
    QPoint p;
    QPoint q;
    BoxCorners(p, q);
    // Mouse moves cause extra repaints; the clock limits the dashes to one step per 100 ms
    // regardless. The phase wraps at 8, the length of one dash and one gap.
    if (antsClock.elapsed() >= antsNextStep) {
        antsPhase = (antsPhase + 1) % 8;
        antsNextStep = antsClock.elapsed() + 100;
    }
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    pen.setDashPattern({4, 4});
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    const QRect box(p, q);
    pen.setDashOffset(7 - antsPhase);
    painter.setPen(pen);
    painter.drawRect(box);
    pen.setColor(Qt::white);
    // The offset differs from the black one by 4, one dash length, so white fills the gaps that
    // black leaves.
    pen.setDashOffset(11 - antsPhase);
    painter.setPen(pen);
    painter.drawRect(box);
}

// A fitted view is fitted again to the new size first. The base class may then scroll, and
// adjusting_ keeps that from clearing fit.
void PreviewView::resizeEvent(QResizeEvent* event) {
    if (fit) {
        ZoomFit();
    }
    emit geometryChanged(RedrawGeometryChanged);
    preview->GeometryHasChanged();
    adjusting_ = true;
    QGraphicsView::resizeEvent(event);
    adjusting_ = false;
}

void PreviewView::contextMenuEvent(QContextMenuEvent* event) {
    if (contextMenu != nullptr) {
        contextMenu->exec(event->globalPos());
    }
}

void PreviewView::dragEnterEvent(QDragEnterEvent* event) {
    if (source != nullptr && source->HostKind() == 1 && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PreviewView::dragMoveEvent(QDragMoveEvent* event) {
    if (source != nullptr && source->HostKind() == 1 && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PreviewView::dropEvent(QDropEvent* event) {
    if (source != nullptr && source->HostKind() == 1 && event->mimeData()->hasUrls()) {
        emit droppedData(event->mimeData()->urls());
    }
}

// Any scroll changes the visible area, so the renderer needs a new set-up even when the zoom stays
// the same.
void PreviewView::scrollContentsBy(int dx, int dy) {
    preview->GeometryHasChanged();
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolls that the zoom or a resize cause keep a fitted zoom fitted.
    if (!adjusting_) {
        fit = false;
    }
    emit geometryChanged(RedrawGeometryChanged);
}
