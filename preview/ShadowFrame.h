#pragma once
// ShadowFrame: the soft drop shadow around the preview image and the strip's thumbnails, as
// eight unscaled slices (four 12 x 12 corners and four one-pixel edge slices 12 pixels deep)
// cut from one blurred 24 x 24 picture of a dark square. Drawing repeats the edge slices once per
// pixel, so the shadow fits any rectangle; it lies entirely outside the rectangle.
//
// Images are premultiplied ARGB32, pure black with alpha. GUI thread (QPainter).

#include <QImage>

class QPainter;

struct ShadowFrame {
    QImage topLeft;
    QImage topRight;
    QImage bottomLeft;
    QImage bottomRight;
    QImage top;
    QImage left;
    QImage bottom;
    QImage right;
};

// Builds the preview's and the strip's frames (the same picture for both owners).
void MakeDropShadow(ShadowFrame& frame);
void MakeThumbnailShadow(ShadowFrame& frame);

// Draws the frame around (x, y, w, h) in the painter's current coordinates: the corners, then per
// row the left and right slices (when h > 0), then per column the top and bottom ones (w > 0).
void DrawDropShadow(QPainter& painter, const ShadowFrame& frame, int x, int y, int w, int h);
