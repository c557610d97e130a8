/*
 * Changes how a QSlider reacts to the mouse and paints itself. A left press jumps to the pointer
 * and carries on as a drag, the release asks for an undo step, and the wheel is left to the
 * parent. The style draws the groove and the handle in separate passes, so a centre mark can go
 * between them.
 */
#include "controls/CustomSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

CustomSlider::CustomSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    setTickPosition(QSlider::TicksAbove);
}

void CustomSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QPoint at = event->position().toPoint();
        int position = 0;
        int start = 0;
        int end = 0;
        if (orientation() == Qt::Horizontal) {
            start = groove.x() + handle.width() / 2;
            end = groove.right() - handle.width() / 2;
            position = at.x();
        } else {
            start = groove.y() + handle.height() / 2;
            end = groove.bottom() - handle.height() / 2;
            position = at.y();
        }
        // The handle's centre stays half a handle inside each groove end. With start 5, end 205
        // and a range of 0 to 100, a press at 105 is 100 of 200 pixels and sets 50. Setting the
        // value first puts the handle under the pointer, so the base class starts a drag instead
        // of a page step.
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), position - start,
                                                 end - start, option.upsideDown));
        event->accept();
    }
    QSlider::mousePressEvent(event);
}

void CustomSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        emit mouseWasReleased();
        emit AddUndoStep();
    }
    QSlider::mouseReleaseEvent(event);
}

// The base class is not called, so the second press leaves the value alone.
void CustomSlider::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    emit doubleClicked();
}

void CustomSlider::wheelEvent(QWheelEvent* event) {
    // An ignored event goes on to the parent, so a surrounding scroll area can scroll.
    event->ignore();
}

void CustomSlider::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    option.tickPosition = QSlider::NoTicks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    // Only a range symmetric about zero, such as -100 to 100, gets the mark.
    if (minimum() == -maximum()) {
        painter.setPen(Qt::black);
        painter.drawLine(width() / 2 - 1, 3, width() / 2 - 1, height() / 2 - 5);
    }
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
