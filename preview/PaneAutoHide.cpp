/*
 * Runs a side pane that is either docked next to a narrow button bar or floats over the host
 * widget and hides itself once the mouse has been away for a while. Pressing the bar switches
 * between the two through dock() and unDock(), which move the payload between this widget's layout
 * and the host and save the choice. While floating, mouse events on the bar reach eventFilter(),
 * which calls PopUp(); a repeating timer then polls the cursor and hides the payload when the hide
 * clock runs out. The docked flag, the hide clock and suppressHover are shared by these paths, so
 * their order of updates matters.
 */
#include "preview/PaneAutoHide.h"

#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QLayout>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include <algorithm>
#include <chrono>

#include "model/PresetNaming.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"

namespace {

// Builds the resource path from direction and state: 'L' with hover set gives
// ":/icons/L-Arrow-Side-Hover".
QString ArrowIcon(QChar direction, bool hover) {
    return QStringLiteral(":/icons/%1-Arrow-Side-%2")
        .arg(direction)
        .arg(hover ? "Hover" : "Passive");
}

bool IsMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

}  // namespace

PaneAutoHide::PaneAutoHide(QWidget* parent, int side_, QWidget* payload_, const QString& name,
                           bool animated_)
    : QWidget(parent), payload(payload_), side(side_), animated(animated_) {
    // A steady clock keeps changes to the system time from shortening or stretching the hide
    // delay.
    hideClock = [] {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    };
    suppressHover = false;
    // Must come before dock() or unDock() below, because Store() uses the object name as the
    // preference key.
    setObjectName(name);
    layout_ = new QBoxLayout(side == 3 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    button = new QToolButton(this);
    layout_->addWidget(button);
    button->installEventFilter(this);
    button->setMouseTracking(true);

    QPalette shade = palette();
    shade.setColor(QPalette::Window, Qt::black);
    setPalette(shade);
    setAutoFillBackground(true);
    button->setAutoFillBackground(true);
    button->setStyleSheet(QStringLiteral("QToolButton{background-color:rgba(0, 0, 0, 255)}"));
    button->setAutoRaise(true);
    // The bar is 20 pixels thick and stretches along the other axis: a horizontal strip for side
    // 3, a vertical one otherwise.
    if (side == 3) {
        button->setMinimumHeight(20);
        button->setMaximumHeight(20);
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    } else {
        button->setMinimumWidth(20);
        button->setMaximumWidth(20);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    }

    host = parent;
    payload->installEventFilter(this);
    payload->hide();
    docked = false;

    hideTimer.setInterval(100);
    connect(&hideTimer, &QTimer::timeout, this, &PaneAutoHide::onTimeOut);
    connect(button, &QToolButton::pressed, this, &PaneAutoHide::toggleDock);

    // The payload owns the effect once it is set, while the animation belongs to this widget.
    // Opacity starts at 0 so that the first Fade() rises from fully transparent.
    if (animated) {
        opacityEffect = new QGraphicsOpacityEffect(payload);
        opacityEffect->setOpacity(0.0);
        payload->setGraphicsEffect(opacityEffect);
        fadeAnimation = new QPropertyAnimation(opacityEffect, "opacity", this);
        connect(fadeAnimation, &QPropertyAnimation::finished, this,
                &PaneAutoHide::opacityAnimationFinished);
    }

    // dock() and unDock() do nothing if the pane is already in the requested state, so docked is
    // first set to the opposite of the stored value to force the full setup.
    const bool storedDocked = Preferences().PaneDocked(name);
    if (storedDocked) {
        // dock() shows the payload once it sits in the pane; shown before, a payload without a
        // parent would flash up as a window of its own.
        docked = false;
        dock();
        UiStateValues()[name] = QStringLiteral("Docked");
    } else {
        payload->hide();
        docked = true;
        unDock();
        UiStateValues()[name] = QStringLiteral("Floating");
    }
    // unDock() blocks hovering as if the bar had just been pressed. No press happened here, so the
    // block is lifted and the first hover can open the pane.
    suppressHover = false;
}

PaneAutoHide::~PaneAutoHide() {
    hideTimer.stop();
}

void PaneAutoHide::Store(bool dockedState) {
    Preferences().SetPaneDocked(objectName(), dockedState);
}

void PaneAutoHide::RestartHideClock() {
    hideClockStart = hideClock();
}

void PaneAutoHide::SetIcon(bool dockedIcon) {
    // The arrow points the way the payload moves when the bar is pressed.
    static const QChar docking[] = {QChar('L'), QChar('R'), QChar('D')};
    static const QChar floating[] = {QChar('R'), QChar('L'), QChar('U')};
    // Sides outside 1 to 3 are clamped to the nearest one, so side 0 uses index 0 and side 5 uses
    // index 2.
    const int index = std::clamp(side, 1, 3) - 1;
    const QChar direction = dockedIcon ? docking[index] : floating[index];
    QIcon icon;
    icon.addFile(ArrowIcon(direction, false), QSize(), QIcon::Normal);
    icon.addFile(ArrowIcon(direction, true), QSize(), QIcon::Active);
    button->setIcon(icon);
}

// Starts from the current opacity, so a fade that interrupts another continues without a jump.
// Without animation it does nothing, and callers must show or hide the payload themselves.
void PaneAutoHide::Fade(double to) {
    if (!animated) {
        return;
    }
    fadeAnimation->stop();
    fadeAnimation->setDuration(500);
    fadeAnimation->setStartValue(opacityEffect->opacity());
    fadeAnimation->setEndValue(to);
    fadeAnimation->setEasingCurve(QEasingCurve::OutQuad);
    fadeAnimation->start();
}

void PaneAutoHide::dock() {
    if (!docked && payload) {
        // On side 1 the payload goes after the button, otherwise before it, which leaves the bar
        // on the left, right or bottom edge respectively. Adding it to the layout also reparents
        // it to this widget.
        if (side == 1) {
            layout_->addWidget(payload);
        } else {
            layout_->insertWidget(0, payload);
        }
        SetIcon(true);
        docked = true;
        hideTimer.stop();
        payload->show();
        Fade(1.0);
        Store(true);
    }
    button->setToolTip(
        WrapDescription(tr("Click to un-dock the pane. This will make the central preview bigger. "
                           "You can bring back the "
                           "pane by hovering the mouse pointer over this area.")));
}

void PaneAutoHide::unDock() {
    if (docked && payload) {
        SetIcon(false);
        // Removing the payload from the layout leaves its parent unchanged, so it is then handed
        // to the host, in whose coordinates Place() positions it.
        layout_->removeWidget(payload);
        button->show();
        payload->setParent(host);
        payload->hide();
        // The mouse is still over the bar after the press, and its next move or release would pop
        // the payload up again. Entering or leaving the pane clears this.
        suppressHover = true;
        updateGeometry();
        Place();
        docked = false;
        hideTimer.start();
        RestartHideClock();
        Fade(0.5);
        Store(false);
    }
    button->setToolTip(WrapDescription(
        tr("Click to dock the pane. This will make the controls visible all the time.")));
}

void PaneAutoHide::toggleDock() {
    UsageCounters()[QStringLiteral("%1 Toggled").arg(objectName())] += 1;
    if (docked) {
        unDock();
    } else {
        suppressHover = false;
        dock();
    }
}

void PaneAutoHide::PopUp() {
    Fade(0.5);
    payload->raise();
    payload->show();
    hideTimer.start();
    RestartHideClock();
}

void PaneAutoHide::showPane() {
    if (!docked && payload) {
        PopUp();
    }
    suppressHover = false;
}

void PaneAutoHide::hidePane() {
    if (docked || !payload) {
        return;
    }
    if (animated) {
        Fade(0.0);
    } else {
        payload->hide();
    }
    hideTimer.stop();
}

// Runs every 100 ms while the timer is active. Polling the cursor also covers child widgets of the
// payload, whose mouse events need not reach the event filter. Each tick with the cursor over the
// bar or payload restarts the delay; a negative start time counts as expired.
void PaneAutoHide::onTimeOut() {
    if (!payload) {
        hideTimer.stop();
        return;
    }
    const QPoint p = QCursor::pos();
    if (button->rect().contains(button->mapFromGlobal(p)) ||
        payload->rect().contains(payload->mapFromGlobal(p))) {
        RestartHideClock();
    }
    if (hideClockStart >= 0 && hideClock() - hideClockStart <= kHideAfterMs) {
        return;
    }
    hideTimer.stop();
    if (docked) {
        return;
    }
    if (animated) {
        Fade(0.0);
    } else {
        payload->hide();
    }
}

void PaneAutoHide::autoResizePayload() {
    if (side == 1 || side == 2 || !docked) {
        Place();
    }
}

void PaneAutoHide::opacityAnimationFinished() {
    // Fades to 0.5 and 1.0 end here too, so only one that reached exactly 0 hides the payload.
    if (opacityEffect != nullptr && opacityEffect->opacity() == 0.0 && payload) {
        payload->hide();
    }
}

void PaneAutoHide::Place() {
    if (!payload || host == nullptr) {
        return;
    }
    const QSize hint = payload->sizeHint();
    // The bar's corner is converted to host coordinates because the floating payload is a child of
    // the host. For side 3, a corner at (100, 700), a bar 800 wide and a hint height of 150 give
    // the rectangle (100, 550, 800, 150), directly above the bar.
    const QPoint topLeft = host->mapFromGlobal(button->mapToGlobal(QPoint(0, 0)));
    switch (side) {
        case 1:
            payload->setGeometry(topLeft.x() + button->width(), topLeft.y(), hint.width(),
                                 button->height());
            break;
        case 2:
            payload->setGeometry(topLeft.x() - hint.width(), topLeft.y(), hint.width(),
                                 button->height());
            break;
        default:
            payload->setGeometry(topLeft.x(), topLeft.y() - hint.height(), button->width(),
                                 hint.height());
            break;
    }
}

// Always returns false, so the button and payload still handle their own events.
bool PaneAutoHide::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button && IsMouseEvent(event->type())) {
        if (payload && !payload->isVisible() && !suppressHover) {
            UsageCounters()[QStringLiteral("%1 Shown").arg(objectName())] += 1;
            if (!docked) {
                PopUp();
            }
        }
    } else if (watched == payload) {
        if (event->type() == QEvent::Resize) {
            // Redoes the parent's layout at once, so the surroundings follow the payload's new
            // size without waiting for a posted layout request.
            if (parentWidget() != nullptr && parentWidget()->layout() != nullptr) {
                parentWidget()->layout()->activate();
            }
        } else if (IsMouseEvent(event->type()) && !docked) {
            RestartHideClock();
        }
    }
    return false;
}

void PaneAutoHide::enterEvent(QEnterEvent* event) {
    suppressHover = false;
    QWidget::enterEvent(event);
}

void PaneAutoHide::leaveEvent(QEvent* event) {
    suppressHover = false;
    QWidget::leaveEvent(event);
}

void PaneAutoHide::moveEvent(QMoveEvent* event) {
    // A floating payload is not a child of this widget and does not move with it, so it has to be
    // placed again.
    if (!docked) {
        Place();
    }
    QWidget::moveEvent(event);
}

void PaneAutoHide::resizeEvent(QResizeEvent* event) {
    if (!docked) {
        Place();
    }
    QWidget::resizeEvent(event);
}
