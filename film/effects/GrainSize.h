#pragma once
// The diameter of the film grain in pixels of the image being rendered. With the automatic size
// the grain follows the simulated film format (the short side of the frame) relative to the
// image's own short side, so a setting gives the same look whatever the pixel size.
//
// scaleFactor: full-resolution pixels per rendered pixel (1 at full size). imageRect: the
// full-resolution size reference of the render. subPixelFactor receives min(1, size): grain
// finer than a pixel is drawn with one-pixel cells and proportionally weaker amounts.

#include "imaging/core/PixelRect.h"
#include "model/ParameterSet.h"

// At least 1. Values beyond the controls' ranges give at most WidestGrainSize (divided by the
// scale factor), so no size derived from the grain can overflow.
float ComputeGrainSize(const ParameterSet& set, double scaleFactor, float& subPixelFactor,
                       const PixelRect& imageRect);

// The widest full-size grain the controls can ask for: the larger of the widest absolute size
// and the widest automatic size (smallest film, largest relative size), at full push.
double WidestGrainSize(const PixelRect& imageRect);
