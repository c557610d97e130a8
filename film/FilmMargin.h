#pragma once
// The film margin: how many pixels of context around a tile the film effects read (blur, push
// softening, sharpening, halation). The stages grow a region's input by it and the main tasks
// grow their working rectangle by it. Sizes are relative to D, the mean side of the full-size
// image rectangle; the margin is not divided by the render's scale factor.

#include "imaging/core/PixelRect.h"
#include "model/ParameterSet.h"

float EstimateBlurMargin(const ParameterSet& set, const PixelRect& imageRect);
float EstimateSharpenMargin(const ParameterSet& set, const PixelRect& imageRect);
float EstimateHalationMargin(const ParameterSet& set, const PixelRect& imageRect);

// ceil(4 x the sum of the three terms) + 2: 2 with every effect off.
int FilmMargin(const ParameterSet& set, const PixelRect& imageRect);
