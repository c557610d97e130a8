#pragma once
// The picture of split toning: SplitToningBar draws the toned ramp (black at the left, white at
// the right) stretched into its ramp rectangle, and Handles is one ink cartridge standing on top
// of the ramp over its ink's position.
//
// Ramp geometry for a bar W pixels wide and H high: the ramp runs from (10, 30) to
// (W - 11, H - 11), W - 20 pixels wide; position p (0..100) lies at x = trunc(p (W - 20) / 100
// + 10). A ramp needs at least two pixels (its grey runs from 0 at the first to 1 at the last):
// a narrower bar shows no ramp. GUI thread only.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class SplitToningBar : public QWidget {
public:
    explicit SplitToningBar(QWidget* parent = nullptr);

    // The ramp pixels; a null image shows no ramp.
    void SetImage(const QImage& image);
    const QImage& Image() const { return image; }

    // The ramp's width for the bar's width; below 2 there is no ramp.
    static int RampWidth(int barWidth) { return barWidth - 20; }
    // The ramp x of a position for the bar's width.
    static int PositionX(int position, int barWidth);
    // The position (0..100) of a bar x.
    static int PositionAt(int x, int barWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image;
};

class Handles : public QWidget {
public:
    explicit Handles(QWidget* parent = nullptr);

    void SetSelected(bool selected);
    bool IsSelected() const { return selected; }
    void SetColor(const QColor& color);
    QColor Color() const { return background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background;
    QPixmap picture;
    bool selected = false;
};
