/*
 * Builds a colour infrared picture in three passes. The settings are first reduced to plain
 * numbers and curves. The first pass weighs the untouched copy into a gray buffer, raising or
 * lowering each pixel by its hue; halation then works on that buffer; the last pass puts it into
 * red and fills green and blue from the strip responses of the processed pixel. Vector and scalar
 * versions repeat the same arithmetic, so a change to one has to be made in the other.
 */
#include "film/effects/Infrared.h"

#include <algorithm>
#include <cmath>

#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "film/RowBands.h"
#include "film/effects/PlanarRows.h"
#include "film/effects/Premultiply.h"
#include "film/effects/StripResponseVector.h"
#include "model/ColorModels.h"
#include "model/ParameterKeys.h"

// Solves the curve for the z that takes 0.5 to m, with a chosen so that 0 and 1 stay put. For m =
// 0.6, z = 0.3 / 0.1 = 3 and a = 2 x 3 = 6, and 0.5 then gives 6 / (1 - 0.5 - 3) + 3 = 0.6.
BiasCurve BiasCurve::ForMidValue(float m) {
    BiasCurve curve;
    // The divisor of z is m - 0.5, so z grows without bound near 0.5; the default curve, which is
    // off, is returned there instead.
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
    p.strength = float(contrast * 0.01 * 75.0 + 25.0);
    // The factor is the single-precision value of -0.2, applied in double.
    const float shift = float(contrast * 0.01 * (-0.19999998807907104));
    // z is written for the mirror value 1 - mid, so lowering mid makes the record lighter. At IRco
    // 100 mid is 0.3, z = 0.7 x 0.5 / 0.2 = 1.75 and a = 0.75 x 1.75 = 1.3125, which takes 0.5 to
    // 0.7.
    const float mid = 0.5f + shift;
    if (!(std::fabs(0.5f - mid) < 0.00001f)) {
        p.contrast.on = true;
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

namespace {

using namespace filmsimd;

// d is the strength divided by 100. Brightening uses it doubled, so at d = 1 a pixel can be raised
// up to three times or darkened down to 0.
struct LuminanceConstants {
    double weightRed, weightGreen, weightBlue;
    float d, twiceD;
    BiasCurve band;
};

__attribute__((always_inline)) inline v8f Clamp01V(const v8f& t) {
    const v8f zero = Splat(0.0f), one = Splat(1.0f);
    return Select(t < zero, zero, Select(t < one, t, one));
}

__attribute__((always_inline)) inline v8f BiasV(const BiasCurve& curve, const v8f& v) {
    if (!curve.on) {
        return v;
    }
    return Clamp01V(curve.a / (1.0f - v - curve.z) + curve.z);
}

__attribute__((always_inline)) inline v8f ParabolaV(const v8f& h, float low, float width) {
    const v8f t = (h - low) / Splat(width) - 0.5f;
    return Clamp01V(1.0f - 4.0f * (t * t));
}

// Hue and saturation of four pixels in double, as RgbToHsv computes them.
__attribute__((always_inline)) inline void HueSaturation(const v4d& r, const v4d& g, const v4d& b,
                                                         v4d& h, v4d& s) {
    const v4d zero = {0.0, 0.0, 0.0, 0.0};
    const v4d gb = g > b ? g : b;
    const v4d max = r > gb ? r : gb;
    const v4d gbMin = g < b ? g : b;
    const v4d min = r < gbMin ? r : gbMin;
    const v4d delta = max - min;
    const v4d tiny = {1e-7, 1e-7, 1e-7, 1e-7};
    s = max > tiny ? delta / max : zero;
    // All lanes go through the division, so a gray pixel divides by zero here; the last select
    // puts 0 in its place. Red is tested first, then green, which settles ties between channels.
    v4d hue =
        r == max ? (g - b) / delta : (g == max ? (b - r) / delta + 2.0 : (r - g) / delta + 4.0);
    hue = hue / 6.0;
    hue = hue < zero ? hue + 1.0 : hue;
    h = delta < tiny ? zero : hue;
}

// One pixel of the record, the scalar way.
float LuminancePixel(const LuminanceConstants& k, float red, float green, float blue) {
    // With weights 0.8, 0.1, 0.1 and strength 100, pure green has hue 1/3, kk is about 3 and its
    // weighted sum rises from 0.1 to about 0.3. Pure blue, hue 2/3, gets a j of about 0.13 and
    // falls from 0.1 to about 0.013. Gray has hue 0, lies in neither band and keeps its weighted
    // sum.
    HsvD hsv;
    RgbToHsv(RgbD{red, green, blue}, hsv);
    const float h = float(hsv.h);
    const float sat = float(hsv.s);
    float j = 1.0f;
    if (h >= 0.4583f && h <= 0.75f) {
        const float l = k.band(BandParabola(h, 0.4583f, 0.2917f));
        const float n = k.band(sat);
        j = 1.0f - l * k.d * n;
    }
    float kk = 1.0f;
    // The bands overlap from 0.4583 to 0.5; both factors apply there and work against each other.
    if (h >= 0.15f && h <= 0.5f) {
        const float o = k.band(BandParabola(h, 0.15f, 0.35f));
        const float q = k.band(sat);
        kk = o * k.twiceD * q + 1.0f;
    }
    const float p = float(red * k.weightRed + green * k.weightGreen + blue * k.weightBlue);
    return Clamp01(p * j * kk);
}

}  // namespace

void ComputeInfraredLuminance(double weightRed, double weightGreen, double weightBlue,
                              float strength, const Image<float>& source, Image<float>& buffer,
                              const KernelControl& control) {
    // Buffer pixels outside the overlap are not written, so the caller has to fill them
    // beforehand.
    const PixelRect r = source.Bounds().Intersected(buffer.Bounds());
    if (r.IsEmpty()) {
        return;
    }
    LuminanceConstants k;
    k.weightRed = weightRed;
    k.weightGreen = weightGreen;
    k.weightBlue = weightBlue;
    k.d = strength * 0.01f;
    // The curve lifts the middle of both the hue falloff and the saturation: its mid value is 0.6
    // at strength 100 and 0.52575 at 25.75.
    k.band = BiasCurve::ForMidValue(0.1f * k.d + 0.5f);
    k.twiceD = k.d + k.d;
    const int srcStart = source.layout.ColorStart();
    const int srcAlpha = source.layout.AlphaPosition();
    const bool copyAlpha = buffer.layout.hasAlpha;
    const int dstStart = buffer.layout.ColorStart();
    const int dstAlpha = buffer.layout.AlphaPosition();
    const int width = r.Width();
    const double total = double(width) * double(r.Height());
    PlanarRow<4> row(width);
    const float* reds = row.Plane(0);
    const float* greens = row.Plane(1);
    const float* blues = row.Plane(2);
    float* records = row.Plane(3);
    const auto vector = [=](int i) __attribute__((always_inline)) {
        const v8f one = Splat(1.0f);
        const v8f R = Load(reds + i), G = Load(greens + i), B = Load(blues + i);
        const v4d rl = LowHalf(R), gl = LowHalf(G), bl = LowHalf(B);
        const v4d rh = HighHalf(R), gh = HighHalf(G), bh = HighHalf(B);
        v4d hueLow, satLow, hueHigh, satHigh;
        HueSaturation(rl, gl, bl, hueLow, satLow);
        HueSaturation(rh, gh, bh, hueHigh, satHigh);
        const v8f h = Join(hueLow, hueHigh);
        const v8f sat = Join(satLow, satHigh);
        // Both factors are computed for all eight lanes, and the masks then put 1 where the hue
        // lies outside the band. The limits are compared in float, as in LuminancePixel.
        const v8i blue = (h >= Splat(0.4583f)) & (h <= Splat(0.75f));
        const v8f l = BiasV(k.band, ParabolaV(h, 0.4583f, 0.2917f));
        const v8f j = Select(blue, 1.0f - l * k.d * BiasV(k.band, sat), one);
        const v8i yellowGreen = (h >= Splat(0.15f)) & (h <= Splat(0.5f));
        const v8f o = BiasV(k.band, ParabolaV(h, 0.15f, 0.35f));
        const v8f kk = Select(yellowGreen, o * k.twiceD * BiasV(k.band, sat) + 1.0f, one);
        const v8f p = Join(rl * k.weightRed + gl * k.weightGreen + bl * k.weightBlue,
                           rh * k.weightRed + gh * k.weightGreen + bh * k.weightBlue);
        Store(records + i, Clamp01V(p * j * kk));
    };
    const auto scalar = [&](int x) {
        records[x] = LuminancePixel(k, reds[x], greens[x], blues[x]);
    };
    for (int y = r.top; y < r.bottom; ++y) {
        control.abort.Test();
        const float* s = source.PixelAt(r.left, y);
        row.Gather<0, 3>(s + srcStart, source.pixelStride);
        row.Run(vector, scalar);
        float* out = buffer.PixelAt(r.left, y);
        for (int x = 0; x < width; ++x, out += buffer.pixelStride) {
            out[dstStart] = records[x];
            if (copyAlpha) {
                out[dstAlpha] =
                    source.layout.hasAlpha ? s[x * source.pixelStride + srcAlpha] : 1.0f;
            }
        }
        if (control.progress != nullptr) {
            control.progress->Update(double(y - r.top + 1) * double(width) / total);
        }
    }
}

void ApplyInfrared(const InfraredParams& params, const Image<float>& infraredCopy,
                   Image<float>& working, const KernelControl& control) {
    if (!params.active) {
        return;
    }
    ProgressRange luminanceRange(control.progress, 0.0, 0.4);
    ProgressRange halationRange(control.progress, 0.4, 0.7);
    ProgressRange compositionRange(control.progress, 0.7, 1.0);

    const PixelRect& r = working.Bounds();
    // The record needs a buffer of its own because the last pass still reads the processed red for
    // the strip responses.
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
    // The per-pixel passes run in bands on idle threads for large images.
    InRowBands(*infrared, &luminanceRange, [&](Image<float>& band, ProgressUpdateSink* sink) {
        ComputeInfraredLuminance(double(0.8f), double(0.1f), double(0.1f), params.strength,
                                 infraredCopy, band, {control.abort, sink});
    });

    // Premultiplied, a fully transparent pixel adds no light to the blur. Halation leaves alpha as
    // it is, so the division afterwards uses the same alpha as this step.
    PremultiplyAlpha(*infrared);
    ApplyHalation(params.halation, *infrared, {control.abort, &halationRange});
    UnpremultiplyAlpha(*infrared);

    if (r.IsEmpty()) {
        return;
    }
    const int start = working.layout.ColorStart();
    const int width = r.Width();
    const float threshold = HueChromaThreshold();
    InRowBands(working, &compositionRange, [&](Image<float>& band, ProgressUpdateSink* sink) {
        const PixelRect& lines = band.Bounds();
        const double total = double(width) * double(lines.Height());
        // The row buffer belongs to one band, since bands can run at the same time. The record is
        // shared, but from here on it is only read.
        PlanarRow<4> row(width);
        float* reds = row.Plane(0);
        float* greens = row.Plane(1);
        float* blues = row.Plane(2);
        const float* records = row.Plane(3);
        // The record through the contrast curve into red, the strip responses of the processed
        // pixel into green and blue.
        const auto vector = [=](int i) __attribute__((always_inline)) {
            // The sectors have to be split before red is overwritten, or the strips would respond
            // to the infrared record instead of the processed pixel.
            SectorSplitV split;
            SplitHueSectorsV(Load(reds + i), Load(greens + i), Load(blues + i), threshold, split);
            const v8f green = StripResponseV(params.strip2.c, split);
            const v8f blue = StripResponseV(params.strip3.c, split);
            // The clamp comes before the curve because the curve's divisor reaches zero below the
            // range, at v = -0.75 for z = 1.75.
            Store(reds + i, BiasV(params.contrast, Clamp01V(Load(records + i))));
            Store(greens + i, green);
            Store(blues + i, blue);
        };
        const auto scalar = [&](int x) {
            HueSectorAmounts split;
            HueSectorSplit(reds[x], greens[x], blues[x], split);
            const float green = StripResponse(params.strip2.c, split);
            const float blue = StripResponse(params.strip3.c, split);
            reds[x] = params.contrast(Clamp01(records[x]));
            greens[x] = green;
            blues[x] = blue;
        };
        for (int y = lines.top; y < lines.bottom; ++y) {
            control.abort.Test();
            // y counts in image coordinates, and the record has the same bounds as working, so
            // both are indexed with it. Three colour samples per pixel are written back, which
            // leaves alpha untouched.
            float* px = working.Row(y) + start;
            row.Gather<0, 3>(px, working.pixelStride);
            row.Gather<3, 1>(infrared->Row(y), infrared->pixelStride);
            row.Run(vector, scalar);
            row.Scatter<0, 3>(px, working.pixelStride);
            if (sink != nullptr) {
                sink->Update(double(y - lines.top + 1) * double(width) / total);
            }
        }
    });
}
