#pragma once
// Focus: softer or crisper pictures. In this order, on the tile's float working image:
// halation (the glow of bright areas), a Gaussian blur mixed in with the blur strength (push
// processing adds to it), optionally weighted by a lens falloff that blurs the picture's edges
// more than its centre, and an unsharp mask with amount, radius and threshold (in colour mode
// optionally on brightness only). Images with alpha are premultiplied for the whole step.
//
// Radii are fractions of the full-resolution picture (the mean side D of the image rectangle)
// divided by the render's scale factor, so previews, thumbnails and the final render agree; the
// film margin reserves the same extents around each tile.
//
// Working memory per tile (tile plus margin): one scratch copy of the working image, the
// halation's copy, and the blur's line block. The margin each effect needs at its largest:
// blur 4 x 5 % of D (Blur Radius 100), sharpening 4 x 0.25 % of D, halation 4 x 2 % of D, plus 2.

#include "film/effects/Halation.h"
#include "film/effects/KernelControl.h"
#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/Progress.h"
#include "imaging/core/VLResult.h"
#include "model/ParameterSet.h"

// The lens falloff: a weight from 0 (sharp) to 1 (fully blurred) by the distance from the
// centre of the whole picture.
struct LensProfile {
    int channels = 0;
    float amount = 0.0f;
    float offset = 0.0f;
    float gain = 1.4142135f;
    float radius = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    PixelRect rect;
    bool linear = true;
    float curveA = 1.0f;
    float curveB = 1.0f;

    LensProfile() = default;
    // rect: the whole output at the render's scale, in the working image's coordinates.
    LensProfile(int channelCount, float lensAmount, const PixelRect& rect);

    // The weight of pixel (x, y) before the blur strength.
    float Weight(int x, int y) const;
};

struct FocusParams {
    bool active = false;        // anything to do at all
    float blurStrength = 0;     // o: Blur Opacity plus 0.2 per unit of push processing, 0..1
    double blurSigma = 0.35;    // at least 0.35
    float lensAmount = 0;       // L
    LensProfile lens;           // used when lensAmount is not 0
    bool sharpen = false;       // Sharpen Amount > 0.001
    double sharpenSigma = 0.4;  // at least 0.4
    float sharpenAmount = 0;    // 0..5 on the slider's range
    float sharpenThreshold = 0;
    bool brightnessOnly = false;
    HalationParams halation;
};

enum class FocusForm { kBlackAndWhite, kColor };

// imageRect: the full-resolution size reference; scaleFactor: full-resolution pixels per
// rendered pixel; outputRect: the whole output at the render's scale (the lens's reference).
// The black-and-white form never sharpens brightness only.
FocusParams PrepareFocus(const ParameterSet& set, const PixelRect& imageRect, double scaleFactor,
                         const PixelRect& outputRect, FocusForm form);

// In place. Progress: halation and blur each over 0..0.5, sharpening over 0.5..1 (its blur
// 0.5..0.75, its pixel pass 0.75..1); nothing is reported when nothing is to be done. Throws
// RenderAbortException from the blurs and std::bad_alloc.
void ApplyFocus(const FocusParams& params, Image<float>& image, const KernelControl& control);

// image + (blurred - image) x strength for every pixel of the blurred copy's bounds and every
// channel below `channels`.
void MixBlur(const Image<float>& blurred, Image<float>& image, int channels, float strength);

// The same with the strength times the lens weight of each pixel.
void MixLensBlur(const Image<float>& blurred, Image<float>& image, const LensProfile& lens,
                 float strength);

// Sharpens `image` over rect, in place: blurs it (sigma), then pushes each sample of the
// unsharpened copy away from the blurred one by `amount`, weighted smoothly by how far the
// difference exceeds `threshold`. Brightness only (RGB): the colour is scaled by the sharpened
// luma's ratio. Alpha comes back from the copy. Progress: blur from..mid, pixels mid..to.
VLResult UnsharpMask(const Image<float>& unsharpened, Image<float>& image, const PixelRect& rect,
                     double sigma, float amount, float threshold, bool brightnessOnly,
                     const AbortTester& abort, ProgressUpdateSink* progress, double from,
                     double to);
