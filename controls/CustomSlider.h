#pragma once
// CustomSlider: the slider under the slider controls and the hue slider. A left press jumps the
// handle to the pressed position (reported as a value change); every release of the left button
// reports mouseWasReleased() and then AddUndoStep(); a double click reports doubleClicked(). It
// takes no keyboard focus and leaves the wheel to its parent (the page scrolls). A range
// symmetric about zero shows a centre line.

#include <QSlider>

class CustomSlider : public QSlider {
    Q_OBJECT

public:
    CustomSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

signals:
    void AddUndoStep();
    void mouseWasReleased();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
