#pragma once
// PaneAutoHide: wraps one of the editor window's side areas (the payload). Docked, the payload
// sits beside a thin black bar with an arrow button; undocked, it hides, pops up over the window
// (its parent, host) while the pointer rests on the bar, and hides again once the pointer has been
// away from bar and payload for more than a second (checked every 100 ms). Pressing the bar
// toggles; the state is kept as "FilterDialog"/"PaneAutoHide-<object name>".
//
// Sides: 1 left of the window (payload right of the bar), 2 right, 3 bottom (payload above).
// The pane never deletes its payload: it belongs to its current parent. GUI thread only.

#include <QBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class PaneAutoHide : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHideAfterMs = 1000;

    PaneAutoHide(QWidget* parent, int side, QWidget* payload, const QString& objectName,
                 bool animated);
    ~PaneAutoHide() override;

    bool IsDocked() const { return docked; }
    QToolButton* Button() const { return button; }
    QWidget* Payload() const { return payload; }
    const QTimer& HideTimer() const { return hideTimer; }

    // Monotonic milliseconds read by the hide rule; tests install a clock of their own.
    std::function<qint64()> hideClock;

public slots:
    void dock();
    void unDock();
    void autoResizePayload();
    void showPane();
    void hidePane();
    void onTimeOut();
    void toggleDock();
    void opacityAnimationFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_ = nullptr;
    QToolButton* button = nullptr;
    QPointer<QWidget> payload;
    bool docked = false;
    QWidget* host = nullptr;
    QTimer hideTimer;
    // When the pointer was last over the bar or the payload (-1: never, which counts as long ago).
    qint64 hideClockStart = -1;
    QGraphicsOpacityEffect* opacityEffect = nullptr;
    QPropertyAnimation* fadeAnimation = nullptr;
    int side = 1;
    bool animated = false;
    bool suppressHover = false;

    void Place();
    void Fade(double to);
    void SetIcon(bool dockedIcon);
    void PopUp();
    void Store(bool dockedState);
    void RestartHideClock();
};
