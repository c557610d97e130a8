#pragma once
// The colour of the one screen pixel at a global position, as the eyedroppers read it: a 1 x 1
// grab of the desktop, falling back to a grab of our own window under the position when the
// desktop cannot be read. At a device pixel ratio above 1 the grab holds several device pixels;
// the top-left one is taken. Black when neither grab gives anything.

#include <QPoint>
#include <QRgb>

QRgb GrabScreenPixel(const QPoint& globalPosition);
