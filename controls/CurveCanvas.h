#pragma once
// CurveCanvas: the square on which the control points of one channel of a ToneCurve are added,
// dragged, edited and removed; CanvasBar: the gradient beside it that shows the input or the
// output brightness and flips the orientation of every canvas when clicked.
//
// Conventions:
// - Drawing maps the range 0..1 onto the extent N with a 2-pixel margin; the mouse maps onto the
//   whole widget. The two scales differ slightly and are kept so on purpose: points are grabbed
//   where the user sees them within a pixel or two, and nothing outside depends on it.
// - While CurveOrientationFlipped() is set both axes are mirrored for pressing, dragging and the
//   cursor shape; tool tips and the hover read-out use the unmirrored position.
// - The canvas does not own the curve; the editor sets it before the canvas is shown.
// GUI thread only.

#include <QPoint>
#include <QWidget>

class ToneCurve;

// The orientation every canvas and bar of the process follows; false at start and reset by each
// new CanvasBar.
bool& CurveOrientationFlipped();

class CurveCanvas : public QWidget {
    Q_OBJECT
public:
    // At most this many points can be added by the mouse.
    static constexpr int kMaxPoints = 25;

    CurveCanvas(int extent, bool grayscale, QWidget* parent = nullptr);

    void SetCurve(ToneCurve* curve) { curve_ = curve; }
    void SetCurrentChannel(int channel) { currentChannel_ = channel; }
    int CurrentChannel() const { return currentChannel_; }

    // The point under a (mirrored) canvas position, or -1.
    float HitTest(QPoint position) const;

signals:
    void curveChanged();
    void mouseMoved(float x, float y, bool valid, bool hovering);
    void AddUndoStep();
    void selectionChanged(bool selected);

public slots:
    void changeInput(double value);
    void changeOutput(double value);
    void deleteSelectedPoint();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint Mirrored(QPoint position) const;
    QPointF PixelToCurve(QPoint position) const;
    QPointF CurveToPixel(float x, float y) const;
    float Selected() const;
    bool HasPointAt(float x) const;
    int PointCount() const;
    float ValueAt(float x) const;

    float hitRadius_ = 10.0f;
    ToneCurve* curve_ = nullptr;
    int currentChannel_ = 0;
    int grabX_ = 0;
    int grabY_ = 0;
    bool dragging_ = false;
    QPoint lastGlobal_;
    int direction_ = 0;
    bool grayscale_ = false;
    bool endPoint_ = false;
    int extent_ = 230;
};

class CanvasBar : public QWidget {
    Q_OBJECT
public:
    explicit CanvasBar(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
