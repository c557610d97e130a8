#pragma once
// Colour infrared: the red channel becomes an infrared record computed from the unprocessed tile
// (yellow to cyan hues bright, cyan to violet dark, the more so the more saturated), optionally
// glowing with halation and lifted by a contrast curve; green and blue become the records of dye
// strips 2 and 3 of the fully processed pixel. "Color Contrast" (IRco) sets the strength of the
// two hue bands and of the contrast curve.
//
// Working memory per call: one gray float image over the working image's bounds (plus alpha when
// the working image has one) and what the halation needs (a copy of that gray image and the
// blur's line buffers). Abort tests before every row of both pixel passes and inside the blur.

#include "film/effects/Halation.h"
#include "film/effects/KernelControl.h"
#include "film/effects/StripResponse.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

// bias(v) = clamp(A / (1 - v - z) + z, 0, 1): through (0, 0), (0.5, m) and (1, 1) for a mid value
// m. When the curve is off it is the identity (not even clamping).
struct BiasCurve {
    bool on = false;
    float z = 0.0f;
    float a = 0.0f;

    // The curve for the mid value m: off when |m - 0.5| < 0.00001.
    static BiasCurve ForMidValue(float m);

    float operator()(float v) const {
        if (!on) {
            return v;
        }
        const float b = a / (1.0f - v - z) + z;
        return b < 0.0f ? 0.0f : (b < 1.0f ? b : 1.0f);
    }
};

struct InfraredParams {
    bool active = false;    // IRco > 0
    float strength = 0.0f;  // E = 25 + 0.75 IRco: 25.75 at 1, 100 at 100
    BiasCurve contrast;     // mid-gray goes to 0.5 + 0.2 IRco / 100
    StripCoefficients strip2;
    StripCoefficients strip3;
    HalationParams halation;
};

InfraredParams PrepareInfrared(const ParameterSet& set, const PixelRect& imageRect,
                               double scaleFactor);

// Fills the buffer's gray (and alpha, copied from the source) over the overlap of both bounds:
// the weighted sum of the source's red, green and blue (in double) times the two hue-band
// factors of strength E. Rows top to bottom; abort test before and progress after each row.
void ComputeInfraredLuminance(double weightRed, double weightGreen, double weightBlue,
                              float strength, const Image<float>& source, Image<float>& buffer,
                              const KernelControl& control);

// infraredCopy: the tile as converted to float, before any effect (only read). working: the
// chain's RGB image, changed in place; alpha is kept. Progress: luminance 0..0.4, halation
// 0.4..0.7, composition 0.7..1. Throws RenderAbortException and std::bad_alloc.
void ApplyInfrared(const InfraredParams& params, const Image<float>& infraredCopy,
                   Image<float>& working, const KernelControl& control);
