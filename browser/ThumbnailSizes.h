#pragma once
// The geometry of the preset browser's thumbnails, as plain functions so the scene, its grids
// and the thumbnail items agree on every number.
//
// Units: the base thumbnail size (W0 x H0) is in scene units before the grid scale; a pixel
// extent is what the renderer is asked for and what a delivered pixmap must measure. Both the
// request and the delivery round through PixelExtent, so they can never disagree.

#include <QSizeF>

// Base width of a thumbnail, and base height for images more than twice as tall as wide.
inline constexpr double kThumbBaseWidth = 80.0;
inline constexpr double kThumbBaseHeight = 60.0;
// The least box a thumbnail occupies.
inline constexpr double kThumbMinBoxWidth = 60.0;
inline constexpr double kThumbMinBoxHeight = 15.0;
// Gap between thumbnails and above the first row; the first column starts at 2 gaps.
inline constexpr int kThumbGap = 10;

// W0 x H0 for an image of width x height: images whose width / height lies in [0.5, 2], and
// wider ones, keep the base width; taller ones get the base height. A width or height that is
// not positive (no image, or one not loaded yet) is measured as the 500 x 500 square.
QSizeF BaseThumbnailSize(double width, double height);

// The box W x H of a thumbnail of base size `base`: at least 60 x 15.
QSizeF ThumbnailBox(QSizeF base);

// The scale s of a grid `gridWidth` wide with `columns` columns of boxes `boxWidth` wide, in
// single precision: ((gridWidth - 10) - 10 (columns + 1)) / columns / boxWidth.
float GridScale(int gridWidth, int columns, double boxWidth);

// A length in pixels: rounded to the nearest integer (halves away from zero), 0 becoming 1.
int PixelExtent(double length);
