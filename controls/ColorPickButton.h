#pragma once
// ColorPickButton: an eyedropper that picks a black, grey or white point from the preview. A click
// switches the preview to the original (ChangeShowOriginal(true)), shows the eyedropper cursor
// (hot spot at its bottom-left pixel) and makes the button the application's event filter. Until
// the next mouse release every press and move is swallowed, so no other control sees them. The
// release ends the pick (ChangeShowOriginal(false)); over a graphics view's drawing area it emits
// the screen pixel under the pointer with the button's point kind, anywhere else nothing.

#include <QRgb>
#include <QToolButton>

class ColorPickButton : public QToolButton {
    Q_OBJECT

public:
    // pointKind: -1 black, 0 grey, 1 white point.
    ColorPickButton(QWidget* parent, int pointKind);
    ~ColorPickButton() override;

    bool IsPicking() const { return m_picking; }
    int PointKind() const { return m_pointKind; }

signals:
    void colorSelected(int pointKind, QRgb color);
    void ChangeShowOriginal(bool showOriginal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void GetColor();

private:
    bool m_picking = false;
    int m_pointKind;
};
