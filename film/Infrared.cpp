/*
 * Gives a float image an infrared look: a red-weighted luminance, dimmed for blue hues and lifted
 * for green ones, gets a highlight glow and a contrast curve and becomes the red channel, while
 * green and blue come from two strip responses to the pixel's hue sectors. PrepareInfrared turns
 * the settings into plain numbers once; ApplyInfrared then runs luminance, halation and
 * composition in that order. The luminance is read from a separate copy and gathered in its own
 * gray buffer, so the working image is written only in the last pass.
 */
#include "film/Infrared.h"

#include <algorithm>
#include <cmath>

#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "film/Premultiply.h"
#include "model/ColorModels.h"
#include "model/ParameterKeys.h"

BiasCurve BiasCurve::ForMidValue(float m) {
    BiasCurve curve;
    // m = 0.5 would divide by zero, so a value within 0.00001 of it leaves the curve as
    // constructed. Otherwise m = 0.6, for example, gives z = 0.3 / 0.1 = 3 and a = 2 * 3 = 6.
    if (std::fabs(m - 0.5f) < 0.00001f) {
        return curve;
    }
    curve.on = true;
    curve.z = 0.5f * m / (m - 0.5f);
    curve.a = (curve.z - 1.0f) * curve.z;
    return curve;
}

InfraredParams PrepareInfrared(const ParameterSet& set, const PixelRect& imageRect,
                               double scaleFactor) {
    InfraredParams p;
    const int contrast = GetIntParameter(set, Key::IRco);
    if (contrast <= 0) {
        return p;
    }
    p.active = true;
    // Contrast 1 gives a strength of 25.75 and contrast 100 gives 100, so the hue correction
    // starts at about a quarter of its full size.
    p.strength = float(contrast * 0.01 * 75.0 + 25.0);
    // The factor is the single-precision value of -0.2, applied in double.
    const float shift = float(contrast * 0.01 * (-0.19999998807907104));
    const float mid = 0.5f + shift;
    if (!(std::fabs(0.5f - mid) < 0.00001f)) {
        p.contrast.on = true;
        // The same z as ForMidValue(1 - mid): contrast 100 gives mid = 0.3, z = 0.7 * 0.5 / 0.2 =
        // 1.75 and a = 0.75 * 1.75 = 1.3125.
        p.contrast.z = (1.0f - mid) * 0.5f / (0.5f - mid);
        p.contrast.a = (p.contrast.z - 1.0f) * p.contrast.z;
    }
    p.strip2 = ReadStripCoefficients(set, 2);
    p.strip3 = ReadStripCoefficients(set, 3);
    p.halation = PrepareHalation(set, imageRect, scaleFactor);
    return p;
}

namespace {

// NaN fails both comparisons and comes out as 1.
inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

// A parabola over the band [low, low + width]: 1 in its middle, 0 at its ends.
inline float BandParabola(float h, float low, float width) {
    const float t = (h - low) / width - 0.5f;
    return Clamp01(1.0f - 4.0f * (t * t));
}

}  // namespace

void ComputeInfraredLuminance(double weightRed, double weightGreen, double weightBlue,
                              float strength, const Image<float>& source, Image<float>& buffer,
                              const AbortTester& abort, ProgressUpdateSink* progress) {
    // Only the overlap is written; the rest of the buffer keeps its contents, so the caller has to
    // fill it beforehand.
    const PixelRect r = source.Bounds().Intersected(buffer.Bounds());
    if (r.IsEmpty()) {
        return;
    }
    const float d = strength * 0.01f;
    const BiasCurve band = BiasCurve::ForMidValue(0.1f * d + 0.5f);
    const float twiceD = d + d;
    const int srcStart = source.layout.ColorStart();
    const int srcAlpha = source.layout.AlphaPosition();
    const bool copyAlpha = buffer.layout.hasAlpha;
    const int dstStart = buffer.layout.ColorStart();
    const int dstAlpha = buffer.layout.AlphaPosition();
    const int width = r.Width();
    const double total = double(width) * double(r.Height());
    for (int y = r.top; y < r.bottom; ++y) {
        abort.Test();
        const float* s = source.PixelAt(r.left, y);
        float* out = buffer.PixelAt(r.left, y);
        for (int x = 0; x < width; ++x, s += source.pixelStride, out += buffer.pixelStride) {
            const float red = s[srcStart], green = s[srcStart + 1], blue = s[srcStart + 2];
            HsvD hsv;
            RgbToHsv(RgbD{red, green, blue}, hsv);
            const float h = float(hsv.h);
            const float sat = float(hsv.s);
            float j = 1.0f;
            if (h >= 0.4583f && h <= 0.75f) {
                const float l = band(BandParabola(h, 0.4583f, 0.2917f));
                const float n = band(sat);
                // At full strength d is 1, so the luminance drops to 0 where l and n are both 1.
                j = 1.0f - l * d * n;
            }
            float k = 1.0f;
            // This band overlaps the previous one from 0.4583 to 0.5; there both factors apply.
            if (h >= 0.15f && h <= 0.5f) {
                const float o = band(BandParabola(h, 0.15f, 0.35f));
                const float q = band(sat);
                // With d, o and q at 1 the factor is 3; the clamp on the final product cuts the
                // overshoot.
                k = o * twiceD * q + 1.0f;
            }
            const float p = float(red * weightRed + green * weightGreen + blue * weightBlue);
            out[dstStart] = Clamp01(p * j * k);
            if (copyAlpha) {
                // A source without alpha counts as opaque.
                out[dstAlpha] = source.layout.hasAlpha ? s[srcAlpha] : 1.0f;
            }
        }
        if (progress != nullptr) {
            progress->Update(double(y - r.top + 1) * double(width) / total);
        }
    }
}

void ApplyInfrared(const InfraredParams& params, const Image<float>& infraredCopy,
                   Image<float>& working, const AbortTester& abort, ProgressUpdateSink* progress) {
    if (!params.active) {
        return;
    }
    ProgressRange luminanceRange(progress, 0.0, 0.4);
    ProgressRange halationRange(progress, 0.4, 0.7);
    ProgressRange compositionRange(progress, 0.7, 1.0);

    const PixelRect& r = working.Bounds();
    auto infrared =
        CreateFloatBuffer(PixelLayout(PixelLayout::kModeGray, 1, working.layout.hasAlpha,
                                      working.layout.alphaKind, 1),
                          r);
    if (!r.IsEmptyOrInside(infraredCopy.Bounds())) {
        // Pixels the copy does not cover would stay undefined; they read as black.
        for (int y = r.top; y < r.bottom; ++y) {
            std::fill(infrared->Row(y), infrared->Row(y) + r.Width() * infrared->pixelStride, 0.0f);
        }
    }
    ComputeInfraredLuminance(double(0.8f), double(0.1f), double(0.1f), params.strength,
                             infraredCopy, *infrared, abort, &luminanceRange);

    // The blur has to mix premultiplied values, otherwise the gray of transparent pixels would
    // leak into the glow of their visible neighbours. The division afterwards restores plain
    // values for the composition.
    PremultiplyAlpha(*infrared);
    // Leaves the buffer as it is when the halation opacity is zero, even though the infrared
    // effect is on.
    ApplyHalation(params.halation, *infrared, abort, &halationRange);
    UnpremultiplyAlpha(*infrared);

    if (r.IsEmpty()) {
        return;
    }
    const int start = working.layout.ColorStart();
    const int width = r.Width();
    const double total = double(width) * double(r.Height());
    for (int y = r.top; y < r.bottom; ++y) {
        abort.Test();
        float* px = working.Row(y) + start;
        const float* ir = infrared->Row(y);
        for (int x = 0; x < width; ++x, px += working.pixelStride, ir += infrared->pixelStride) {
            // The split and both strip responses are taken before px is overwritten in place;
            // writing red first would change the hue they depend on.
            const HueSectorAmounts split = SplitHueSectors(px[0], px[1], px[2]);
            const float green = StripResponse(params.strip2.c, split);
            const float blue = StripResponse(params.strip3.c, split);
            px[0] = params.contrast(Clamp01(ir[0]));
            px[1] = green;
            px[2] = blue;
        }
        compositionRange.Update(double(y - r.top + 1) * double(width) / total);
    }
}
