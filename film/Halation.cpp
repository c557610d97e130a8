/*
 * Adds a glow around bright areas: a copy of the image is reduced to a highlight mask and blurred,
 * and the result is screened back over the image. The image stays unchanged until that last pass,
 * so mask and blur work from the original values. An opacity of zero or less leaves the whole
 * effect inactive.
 */
#include "film/Halation.h"

#include "film/FilmMargin.h"
#include "film/FloatBlur.h"
#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "model/ParameterKeys.h"

HalationParams PrepareHalation(const ParameterSet& set, const PixelRect& imageRect,
                               double scaleFactor) {
    HalationParams p;
    const int opacity = GetIntParameter(set, Key::IRho);
    if (opacity <= 0) {
        return p;
    }
    p.active = true;
    p.opacity = float(opacity * 0.01);
    // Spread 0 gives a threshold of 0.7 and a span of 0.3; spread 100 gives about 0.2 and 0.8, so
    // more of the tones glow.
    const double spread = GetDoubleParameter(set, Key::IRhg);
    // The factor is the double nearest 0.2 - 0.7, not -0.5.
    p.threshold = float(spread * 0.01 * (-0.49999999999999994) + 0.7);
    p.span = 1.0f - p.threshold;
    p.sigma = double(EstimateHalationMargin(set, imageRect)) / scaleFactor;
    return p;
}

namespace {

inline float HighlightMask(float v, float threshold, float span) {
    if (v < threshold) {
        return 0.0f;
    }
    if (v > 1.0f) {
        return 1.0f;
    }
    // Smoothstep from the threshold to 1: with threshold 0.2 and span 0.8, a value of 0.6 gives t
    // = 0.5 and a mask of 0.5.
    const float t = (v - threshold) / span;
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void ApplyHalation(const HalationParams& params, Image<float>& image, const AbortTester& abort,
                   ProgressUpdateSink* progress) {
    if (!params.active) {
        return;
    }
    const PixelRect& r = image.Bounds();
    auto glow = CreateFloatBuffer(image.layout, r);
    glow->CopyFrom(image);
    if (r.IsEmpty()) {
        return;
    }
    const int start = image.layout.ColorStart();
    const int count = image.layout.mode == PixelLayout::kModeRGB ? 3 : 1;
    const int width = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        float* m = glow->Row(y) + start;
        for (int x = 0; x < width; ++x, m += glow->pixelStride) {
            for (int c = 0; c < count; ++c) {
                m[c] = HighlightMask(m[c], params.threshold, params.span);
            }
        }
    }

    GaussianBlurFloat(*glow, params.sigma, abort, true, progress, 0.0, 1.0);

    const float opacity = params.opacity;
    for (int y = r.top; y < r.bottom; ++y) {
        const float* m = glow->Row(y) + start;
        float* px = image.Row(y) + start;
        for (int x = 0; x < width; ++x, m += glow->pixelStride, px += image.pixelStride) {
            for (int c = 0; c < count; ++c) {
                float g = m[c] * opacity;
                g = g < 0.0f ? 0.0f : (g < 1.0f ? g : 1.0f);
                // Screen blend: 0.5 with g = 0.4 becomes 0.7, and a value in 0..1 cannot pass 1.
                px[c] = px[c] + (1.0f - px[c]) * g;
            }
        }
    }
}
