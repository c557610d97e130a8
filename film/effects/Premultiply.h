#pragma once
// Alpha premultiplication of float working images. The focus step and the infrared halation
// weight colour by alpha while they spread pixels into their neighbours, so that transparent
// pixels do not bleed their (meaningless) colour; they undo it afterwards.
//
// Both functions work in place over the image's whole bounds, leave images without alpha
// alone, and record the state in the layout's alphaKind (1 straight, 0 premultiplied). The
// alpha sample's position comes from the layout (the film stages always put it last).

#include "imaging/core/Image.h"

// Each colour sample times the pixel's alpha (single precision).
void PremultiplyAlpha(Image<float>& image);

// Each colour sample divided by the pixel's alpha where alpha > 0; pixels with alpha 0 or less
// keep their samples.
void UnpremultiplyAlpha(Image<float>& image);
