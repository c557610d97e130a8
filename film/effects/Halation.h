#pragma once
// Halation: a glow around the bright parts of the picture. The highlights of each halation
// channel above a threshold are isolated, spread with a Gaussian blur and laid over the image in
// screen fashion, so the glow only brightens samples within 0..1. The spread moves both the
// threshold and the blur radius; the opacity scales the glow.
//
// Halation channels: red, green and blue each on its own in an RGB layout; the first colour
// sample in any other layout (the gray image of the black-and-white chain, the infrared record).
// Alpha is never one of them and is never changed.
//
// Working memory per call: one float copy of the image (tile plus margin, every channel) and the
// blur's line buffers. The caller's margin must cover the halation extent (the film margin does).

#include "film/effects/KernelControl.h"
#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

struct HalationParams {
    bool active = false;     // IRho > 0
    float opacity = 0.0f;    // IRho x 0.01
    float threshold = 0.7f;  // 0.7 at spread 0, 0.6 at 20, 0.2 at 100
    float span = 0.3f;       // 1 - threshold
    double sigma = 0.0;      // extent in full-resolution pixels / scale factor
};

// imageRect: the full-resolution size reference of the render; scaleFactor: full-resolution
// pixels per rendered pixel.
HalationParams PrepareHalation(const ParameterSet& set, const PixelRect& imageRect,
                               double scaleFactor);

// In place. Only the blur tests for abort (RenderAbortException; the image is then left without
// the glow) and reports progress, 0..1 into the sink. Throws std::bad_alloc for the copy.
void ApplyHalation(const HalationParams& params, Image<float>& image, const KernelControl& control);
