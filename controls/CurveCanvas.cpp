/*
 * Turns mouse gestures and typed percentages into edits of a ToneCurve and paints the result. The
 * curve holds the points and the selection, so the handlers ask Selected() afresh, where -1 means
 * none; the canvas adds only the drag state. A press selects or adds a point, moves relocate or
 * remove it, and the release closes the drag with one undo step. Points are keyed by their x, so
 * moving one means RemovePoint(), SetPoint() and SelectPoint() in that order. The bars share only
 * the orientation flag with the canvases.
 */
#include "controls/CurveCanvas.h"

#include <QCursor>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "model/ToneCurve.h"

namespace {

const QColor kBackground(57, 57, 57);
const QColor kGrid(72, 72, 72);

QColor ChannelColor(int channel) {
    switch (channel) {
        case 1:
            return Qt::red;
        case 2:
            return Qt::green;
        case 3:
            return Qt::blue;
        default:
            return Qt::white;
    }
}

float Clamp01(double value) {
    return float(std::clamp(value, 0.0, 1.0));
}

}  // namespace

// Returning a reference lets callers assign the flag directly. It is read at each use, so a change
// shows at the next paint or mouse event.
bool& CurveOrientationFlipped() {
    static bool flipped = false;
    return flipped;
}

CurveCanvas::CurveCanvas(int extent, bool grayscale, QWidget* parent)
    : QWidget(parent), grayscale_(grayscale), extent_(extent) {
    // Without tracking, moves would arrive only while a button is held, and the hover read-out
    // would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

// Swaps a pixel with the one opposite, so the press and drag code can work in unflipped
// coordinates: in a width of 234, 0 becomes 233.
QPoint CurveCanvas::Mirrored(QPoint position) const {
    if (!CurveOrientationFlipped())
        return position;
    return QPoint(width() - 1 - position.x(), height() - 1 - position.y());
}

QPointF CurveCanvas::PixelToCurve(QPoint position) const {
    const double w = width();
    const double h = height();
    return QPointF(Clamp01((position.x() + grabX_) / w), Clamp01((h - position.y() + grabY_) / h));
}

// Adding 0.5 before floor() rounds to whole pixels. With an extent of 230, x = 0 gives 2, or 232
// when flipped, before the clamp to the widget. Curve y grows upward and widget y downward, hence
// the opposite signs.
QPointF CurveCanvas::CurveToPixel(float x, float y) const {
    const double n = extent_;
    double px, py;
    if (CurveOrientationFlipped()) {
        px = std::floor(n + 2.0 - n * x + 0.5);
        py = std::floor(n * y + 2.0 + 0.5);
    } else {
        px = std::floor(n * x + 2.0 + 0.5);
        py = std::floor(n + 2.0 - n * y + 0.5);
    }
    px = std::clamp(px, 2.0, double(width() - 2));
    py = std::clamp(py, 2.0, double(height() - 2));
    return QPointF(px, py);
}

float CurveCanvas::Selected() const {
    return curve_ ? curve_->SelectedInput(currentChannel_) : -1.0f;
}

bool CurveCanvas::HasPointAt(float x) const {
    return curve_ && curve_->Points(currentChannel_).count(x) != 0;
}

int CurveCanvas::PointCount() const {
    return curve_ ? int(curve_->Points(currentChannel_).size()) : 0;
}

float CurveCanvas::ValueAt(float x) const {
    return curve_ ? curve_->EvaluateCurve(currentChannel_, x) : 0.0f;
}

// Returns the x of the nearest point, which is also its key in the curve. The box test spares
// distant points the square root. The comparisons are strict, so a point exactly hitRadius_ away
// is missed and the first one found wins a tie.
float CurveCanvas::HitTest(QPoint position) const {
    if (!curve_)
        return -1.0f;
    const float w = float(width());
    const float h = float(height());
    float best = -1.0f;
    float bestDistance = 0.0f;
    for (const auto& [x, y] : curve_->Points(currentChannel_)) {
        const float dx = w * x - float(position.x());
        const float dy = (1.0f - y) * h - float(position.y());
        if (std::fabs(dx) >= hitRadius_ || std::fabs(dy) >= hitRadius_)
            continue;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance >= hitRadius_)
            continue;
        if (best == -1.0f || distance < bestDistance) {
            best = x;
            bestDistance = distance;
        }
    }
    return best;
}

void CurveCanvas::mousePressEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !curve_) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint m = Mirrored(event->position().toPoint());
    const float hit = HitTest(m);
    if (hit != -1.0f) {
        curve_->SelectPoint(currentChannel_, hit);
        grabX_ = int(hit * width() - m.x());
        grabY_ = int(m.y() - (1.0f - ValueAt(hit)) * height());
        dragging_ = true;
        emit selectionChanged(true);
        update();
    } else if (PointCount() < kMaxPoints) {
        // A new point sits right under the pointer, so offsets from an earlier drag must be
        // cleared before PixelToCurve() runs.
        grabX_ = grabY_ = 0;
        const QPointF p = PixelToCurve(m);
        const float x = float(p.x());
        // A point can share this x and still escape HitTest() by lying far above or below; the new
        // one replaces it.
        if (HasPointAt(x))
            curve_->RemovePoint(currentChannel_, x, false);
        curve_->SetPoint(currentChannel_, x, float(p.y()));
        curve_->SelectPoint(currentChannel_, x);
        dragging_ = true;
        emit selectionChanged(true);
        update();
        // The added point changes the curve even when the mouse does not move before release.
        emit curveChanged();
    }
    if (dragging_) {
        const auto& points = curve_->Points(currentChannel_);
        const float selected = Selected();
        // Judged after the point is added, so a new leftmost or rightmost point counts as an end
        // too.
        endPoint_ = !points.empty() &&
                    (selected == points.begin()->first || selected == points.rbegin()->first);
        if (selected != -1.0f)
            emit mouseMoved(selected, ValueAt(selected), true, false);
    }
    event->accept();
}

void CurveCanvas::mouseMoveEvent(QMouseEvent* event) {
    QToolTip::hideText();
    const QPoint global = event->globalPosition().toPoint();
    const int dx = global.x() - lastGlobal_.x();
    direction_ = (dx > 0) - (dx < 0);
    lastGlobal_ = global;

    const QPoint position = event->position().toPoint();
    const QPoint m = Mirrored(position);
    const bool inside = rect().contains(position);
    // An end point keeps following outside the canvas, held to 0..1 by PixelToCurve(); other
    // points go to the removal branch below.
    if (curve_ && dragging_ && (inside || endPoint_)) {
        const QPointF p = PixelToCurve(m);
        const float x = float(p.x());
        const float selected = Selected();
        if (x != selected && HasPointAt(x)) {
            // Skip the occupied x instead of merging two points.
            if (inside)
                QCursor::setPos(QCursor::pos() + QPoint(direction_, 0));
            return;
        }
        // The old key must go first, or the point would be copied to the new x instead of moved.
        if (selected != -1.0f)
            curve_->RemovePoint(currentChannel_, selected, false);
        curve_->SetPoint(currentChannel_, x, float(p.y()));
        curve_->SelectPoint(currentChannel_, x);
        emit mouseMoved(x, ValueAt(x), true, false);
        update();
        emit curveChanged();
        emit selectionChanged(true);
    } else if (curve_ && dragging_ && Selected() != -1.0f) {
        // The point is removed as soon as the pointer leaves the canvas. dragging_ stays set, so
        // coming back with the button still down can place a point again.
        emit selectionChanged(false);
        curve_->RemovePoint(currentChannel_, Selected(), true);
        emit curveChanged();
        update();
    }
    // With nothing selected the pointer's own place is reported, undoing the drawing scale: at an
    // extent of 230, pixel (117, 117) gives 115 / 230 = 0.5 on both axes.
    if (Selected() == -1.0f) {
        const float n = float(extent_);
        emit mouseMoved(std::max(0.0f, float(position.x() - 2) / n),
                        std::max(0.0f, float(extent_ - position.y() + 2) / n), inside, true);
    }
    setCursor(dragging_ || HitTest(m) != -1.0f ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CurveCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // buttons() lists what is still held, so releasing another button in mid-drag does not end the
    // drag.
    if (event->buttons() & Qt::LeftButton)
        return;
    if (curve_ && dragging_ && !rect().contains(event->position().toPoint()) && !endPoint_ &&
        Selected() != -1.0f) {
        curve_->RemovePoint(currentChannel_, Selected(), true);
        emit selectionChanged(false);
        emit curveChanged();
        update();
    }
    // Sent after any removal, so the curve is already in its final state.
    if (dragging_)
        emit AddUndoStep();
    if (Selected() != -1.0f)
        emit selectionChanged(true);
    dragging_ = false;
    endPoint_ = false;
}

bool CurveCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = HitTest(help->pos()) != -1.0f
                                 ? tr("Drag this point to reposition it or to remove it from the "
                                      "curve")
                                 : tr("Add or remove control points to shape the custom curve");
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    if (event->type() == QEvent::Leave && Selected() == -1.0f)
        emit mouseMoved(-1.0f, -1.0f, false, true);
    return QWidget::event(event);
}

// Moves the selected point to an input given in percent and keeps its output. If the accepted
// value differs from the typed one, as when 120 becomes 100, mouseMoved() reports it back.
void CurveCanvas::changeInput(double value) {
    if (!curve_)
        return;
    const double a = std::clamp(value, 0.0, 100.0);
    bool corrected = a != value;
    float c = float(a / 100.0);
    const float selected = Selected();
    if (c == selected) {
        if (corrected)
            emit mouseMoved(c, ValueAt(c), true, false);
        return;
    }
    if (selected == -1.0f)
        return;
    // An occupied input is sidestepped by one percent, upward first. The selected point is still
    // in the curve, so its own place counts as occupied: with it at 51 and another point at 50,
    // typing 50 tries 51 and then lands on 49. The strict limits keep such a step from landing on
    // 0 or 100.
    if (HasPointAt(c)) {
        corrected = true;
        const float above = float((a + 1.0) / 100.0);
        const float below = float((a - 1.0) / 100.0);
        if (!HasPointAt(above) && a < 99.0) {
            c = above;
        } else if (!HasPointAt(below) && a > 1.0) {
            c = below;
        } else {
            // Neither neighbour is available, so the old position is reported to reset the typed
            // value.
            emit mouseMoved(selected, curve_->Points(currentChannel_).at(selected), true, false);
            return;
        }
    }
    const float y = curve_->RemovePoint(currentChannel_, selected, false);
    curve_->SetPoint(currentChannel_, c, y);
    curve_->SelectPoint(currentChannel_, c);
    if (corrected)
        emit mouseMoved(c, ValueAt(c), true, false);
    update();
    emit curveChanged();
}

// Takes percent as well. The x does not change, so no other point can be in the way.
void CurveCanvas::changeOutput(double value) {
    if (!curve_)
        return;
    const double a = std::clamp(value, 0.0, 100.0);
    const bool corrected = a != value;
    const float selected = Selected();
    if (selected == -1.0f)
        return;
    curve_->RemovePoint(currentChannel_, selected, false);
    curve_->SetPoint(currentChannel_, selected, float(a / 100.0));
    curve_->SelectPoint(currentChannel_, selected);
    update();
    if (corrected)
        emit mouseMoved(selected, ValueAt(selected), true, false);
    emit curveChanged();
}

// Makes no exception for end points, unlike dragging.
void CurveCanvas::deleteSelectedPoint() {
    const float selected = Selected();
    if (selected == -1.0f)
        return;
    curve_->RemovePoint(currentChannel_, selected, true);
    emit selectionChanged(false);
    emit curveChanged();
    update();
    emit AddUndoStep();
}

void CurveCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), kBackground);

    painter.setPen(kGrid);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(2, 2), QPoint(w - 4, h - 4)));
    // Each pass draws two rectangles that meet at a corner and together form one line each way.
    // drawRect() strokes one pixel past the QRect, so both share row and column u + 2: an extent
    // of 230 gives u = 57, 114 and 171, with lines at 59, 116 and 173.
    for (int i = 1; i <= 3; ++i) {
        const int u = i * (extent_ / 4);
        painter.drawRect(QRect(QPoint(2, 2), QPoint(u + 1, u + 1)));
        painter.drawRect(QRect(QPoint(u + 2, u + 2), QPoint(w - 4, h - 4)));
    }

    if (curve_) {
        // The sample step divides by count - 1, so there must be at least two samples.
        const int count = std::max(2, extent_);
        // Counting down paints channel 0 over the colour channels.
        for (int channel = 3; channel >= 0; --channel) {
            const bool current = channel == currentChannel_;
            bool drawn;
            // A colour channel being edited is shown alone; with channel 0 current, the others
            // join in only if they have an effect.
            if (grayscale_)
                drawn = channel == 0;
            else if (currentChannel_ != 0)
                drawn = current;
            else
                drawn = channel == 0 || curve_->ChannelHasEffect(channel);
            if (!drawn)
                continue;
            if (current) {
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.setPen(kGrid);
                painter.drawLine(CurveToPixel(0.0f, 0.0f), CurveToPixel(1.0f, 1.0f));
            }
            QPolygonF line;
            line.reserve(count);
            for (int j = 0; j < count; ++j) {
                const float x = float(j) / float(count - 1);
                line << CurveToPixel(x, curve_->EvaluateCurve(channel, x));
            }
            painter.setRenderHint(QPainter::Antialiasing, current);
            painter.setPen(QPen(ChannelColor(channel), current ? 2 : 1));
            painter.drawPolyline(line);
            if (current && curve_->ChannelHasLevels(channel)) {
                QPolygonF levels;
                levels.reserve(count);
                for (int j = 0; j < count; ++j) {
                    const float x = float(j) / float(count - 1);
                    levels << CurveToPixel(x, curve_->Evaluate(channel, x));
                }
                painter.setPen(QPen(ChannelColor(channel), 1, Qt::DotLine));
                painter.drawPolyline(levels);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        const float selected = Selected();
        for (const auto& [x, y] : curve_->Points(currentChannel_)) {
            const QPointF p = CurveToPixel(x, y);
            painter.setPen(Qt::white);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(p.x() - 3.0, p.y() - 3.0, 6.0, 6.0));
            if (x == selected) {
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(QRectF(p.x() - 5.0, p.y() - 5.0, 10.0, 10.0));
            }
        }
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // With the extra stroke pixel these frames end at w - 2 and w - 1, giving a two-pixel border
    // over whatever was drawn there.
    painter.drawRect(QRect(QPoint(1, 1), QPoint(w - 3, h - 3)));
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
}

CanvasBar::CanvasBar(QWidget* parent) : QWidget(parent) {
    CurveOrientationFlipped() = false;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CanvasBar::mouseReleaseEvent(QMouseEvent*) {
    // Nothing is repainted here, so receivers of clicked() have to update the bars and canvases.
    CurveOrientationFlipped() = !CurveOrientationFlipped();
    emit clicked();
}

void CanvasBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Stop 0 is the right end of a wide bar and the top of a tall one, so white lies there until
    // the flag swaps the colours.
    QLinearGradient gradient =
        w > h ? QLinearGradient(w, h / 2, 0, h / 2) : QLinearGradient(w / 2, 0, w / 2, h);
    const bool flipped = CurveOrientationFlipped();
    gradient.setColorAt(0.0, flipped ? Qt::black : Qt::white);
    gradient.setColorAt(1.0, flipped ? Qt::white : Qt::black);
    painter.setBrush(gradient);
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
}
