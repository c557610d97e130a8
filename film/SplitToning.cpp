/*
 * Tints images with two inks, each weighted by a smooth band around its tone position. The Prepare
 * functions turn ink texts and percentages into an InkToning, which the two Apply functions read
 * for every pixel. ApplyInkToning mixes a gray image into RGB, while ApplyColorInkToning
 * multiplies RGB in place and then restores the lightness. The ramp function sends a gradient
 * through these same two functions, so it follows the same maths as the images.
 */
#include "film/SplitToning.h"

#include <cmath>

#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "model/ColorModels.h"
#include "model/ParameterKeys.h"
#include "model/VLColor.h"

namespace {

// Smoothstep, flat at both ends; callers keep t within 0..1. For example, 0.25 gives 0.15625.
inline float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// The part of the band already lost at tone v: 0 up to p, then rising to 1. For p below 0.5 the
// fall ends at white. From 0.5 on it is always 0.5 long, so at p = 0.8 it would end at 1.3, and
// white loses only Smooth(0.4) = 0.352 of the ink.
inline float Fall(float p, float v) {
    if (v < p) {
        return 0.0f;
    }
    if (p < 0.5f) {
        return v > 1.0f ? 1.0f : Smooth((v - p) / (1.0f - p));
    }
    const float high = p + 0.5f;
    return v > high ? 1.0f : Smooth((v - p) / (high - p));
}

// Rise of the black-and-white form: from p - 0.5 up to p.
inline float RiseGray(float p, float v) {
    // The start can lie below black: for p = 0.3 it is -0.2, so black already has Smooth(0.4) =
    // 0.352 of the ink.
    const float low = p - 0.5f;
    if (v < low) {
        return 0.0f;
    }
    return v <= p ? Smooth((v - low) / (p - low)) : 1.0f;
}

// Rise of the colour form: a high ink fades in from black, a low one as in the gray form.
inline float RiseColor(float p, float v) {
    if (p < 0.5f) {
        return RiseGray(p, v);
    }
    // From here p is at least 0.5, so the division by p below cannot meet zero, and black gets no
    // ink.
    if (v < 0.0f) {
        return 0.0f;
    }
    return v <= p ? Smooth(v / p) : 1.0f;
}

inline float Amplitude(float p) {
    const float a = std::fabs(p - 0.5f) + 0.75f;
    return a < 1.0f ? a : 1.0f;
}

void InkValues(const QString& text, int colorMode, float out[3]) {
    VLColor ink;  // RGB 192, 192, 192 unless the text parses
    ink.FromString(text);
    ink.ConvertTo(colorMode, 3, out);
}

inline float Fraction(int percent) {
    return float(percent) * 0.01f;
}

}  // namespace

// Rise and fall meet at the position, where the band is exactly 1. Below it only the rise counts;
// above it the rise stays 1 and the fall is subtracted.
float InkBandGray(float position, float i) {
    return RiseGray(position, i) - Fall(position, i);
}

float InkBandColor(float position, float l) {
    return RiseColor(position, l) - Fall(position, l);
}

// Strengths and positions are kept as given, without clamping. The inks are converted to the
// colour mode here, once, so the pixel loops only do arithmetic.
InkToning PrepareInkToning(const QString& ink1Text, const QString& ink2Text, float s1, float s2,
                           float p1, float p2, int colorMode) {
    InkToning t;
    InkValues(ink1Text, colorMode, t.ink1);
    InkValues(ink2Text, colorMode, t.ink2);
    t.s1 = s1;
    t.s2 = s2;
    t.p1 = p1;
    t.p2 = p2;
    return t;
}

// The strengths come from the caller already as fractions; only the ink texts and the positions
// are read from the set, a position of 35 becoming 0.35.
InkToning PrepareSplitToning(const ParameterSet& set, float strength1, float strength2,
                             const PixelLayout& destination) {
    return PrepareInkToning(GetStringParameter(set, Key::BW1c), GetStringParameter(set, Key::BW2c),
                            strength1, strength2, Fraction(GetIntParameter(set, Key::BW1p)),
                            Fraction(GetIntParameter(set, Key::BW2p)), destination.mode);
}

ColorSplitToning PrepareColorSplitToning(const ParameterSet& set, const PixelLayout& image) {
    ColorSplitToning out;
    const float s1 = Fraction(GetIntParameter(set, Key::BW1s));
    const float s2 = Fraction(GetIntParameter(set, Key::BW2s));
    // With both strengths at 0 a default object is returned and the ink texts are not parsed.
    if (s1 == 0.0f && s2 == 0.0f) {
        return out;
    }
    out.active = true;
    out.inks =
        PrepareInkToning(GetStringParameter(set, Key::BW1c), GetStringParameter(set, Key::BW2c), s1,
                         s2, Fraction(GetIntParameter(set, Key::BW1p)),
                         Fraction(GetIntParameter(set, Key::BW2p)), image.mode);
    return out;
}

void ApplyInkToning(const InkToning& inks, const Image<float>& gray, Image<float>& rgb) {
    // The images may cover different areas; RGB pixels outside the overlap keep what they hold.
    const PixelRect r = rgb.Bounds().Intersected(gray.Bounds());
    if (r.IsEmpty()) {
        return;
    }
    const bool bothZero = inks.s1 == 0.0f && inks.s2 == 0.0f;
    const int grayStart = gray.layout.ColorStart();
    const int colorStart = rgb.layout.ColorStart();
    const int width = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        const float* g = gray.PixelAt(r.left, y) + grayStart;
        float* out = rgb.PixelAt(r.left, y) + colorStart;
        for (int x = 0; x < width; ++x, g += gray.pixelStride, out += rgb.pixelStride) {
            const float i = *g;
            if (bothZero) {
                out[0] = out[1] = out[2] = i;
                continue;
            }
            const float w1 = InkBandGray(inks.p1, i) * inks.s1;
            // Where the bands overlap w can pass 1. Only the mixing amount a is capped; q below
            // divides by the uncapped w, so the two ink shares still add up to 1.
            const float w = InkBandGray(inks.p2, i) * inks.s2 + w1;
            const float a = w < 1.0f ? w : 1.0f;
            // Leaves pixels with almost no ink plain gray and also keeps w away from zero for the
            // division below.
            if (double(a) < 0.0001) {
                out[0] = out[1] = out[2] = i;
                continue;
            }
            const float lifted = float(double(i) * 0.8);
            const float q = w1 / w;
            for (int c = 0; c < 3; ++c) {
                // Each tint runs from the pure ink at black to a light tint at white. Since the
                // gray is first scaled by 0.8, white keeps a fifth of the ink's colour: an ink
                // sample of 0.5 gives 0.5 at black and 0.9 at white.
                const float t1 = (1.0f - inks.ink1[c]) * lifted + inks.ink1[c];
                const float t2 = (1.0f - inks.ink2[c]) * lifted + inks.ink2[c];
                // Mixes the tints by q, then moves the gray towards the mix by a. With i = 0.5, t1
                // = 0.7, t2 = 1, q = 0.5 and a = 0.5 the mix is 0.85 and the result 0.675.
                out[c] = i + (t2 + (t1 - t2) * q - i) * a;
            }
        }
    }
}

void ApplyColorInkToning(const InkToning& inks, Image<float>& rgb) {
    const PixelRect& r = rgb.Bounds();
    if (r.IsEmpty()) {
        return;
    }
    const float a1 = Amplitude(inks.p1);
    const float a2 = Amplitude(inks.p2);
    const int colorStart = rgb.layout.ColorStart();
    const int width = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        float* px = rgb.Row(y) + colorStart;
        for (int x = 0; x < width; ++x, px += rgb.pixelStride) {
            HslF hsl;
            RgbToHsl(RgbF{px[0], px[1], px[2]}, hsl);
            const float l = hsl.l;
            const float d = a1 * InkBandColor(inks.p1, l) * inks.s1;
            const float h = a2 * InkBandColor(inks.p2, l) * inks.s2;
            float share = 0.0f;
            const float sum = d + h;
            // Avoids dividing by zero. Without ink the share stays 0 and t2 is practically 1, so
            // the colour passes through unchanged.
            if (double(sum) > 0.0000001) {
                share = d / sum;
                share = share < 1.0f ? share : 1.0f;
            }
            float tinted[3];
            for (int c = 0; c < 3; ++c) {
                // The factor goes from 1 without ink to the ink itself at full weight: an ink
                // sample of 0.6 at weight 0.5 gives 0.8.
                const float t1 = (inks.ink1[c] - 1.0f) * d + 1.0f;
                const float t2 = (inks.ink2[c] - 1.0f) * h + 1.0f;
                tinted[c] = px[c] * (t2 + (t1 - t2) * share);
            }
            HslF toned;
            RgbToHsl(RgbF{tinted[0], tinted[1], tinted[2]}, toned);
            // Multiplying by an ink can darken the pixel; putting its own lightness back leaves a
            // change of hue and saturation only.
            toned.l = l;
            RgbF back;
            HslToRgb(toned, back);
            px[0] = back.r;
            px[1] = back.g;
            px[2] = back.b;
        }
    }
}

void RenderSplitToningRamp(SplitToningForm form, int position1, int position2, int strength1,
                           int strength2, const QString& ink1Text, const QString& ink2Text,
                           int count, unsigned char* out) {
    // The caller's buffer must hold 3 x count bytes, written as red, green and blue per step.
    if (count < 1 || out == nullptr) {
        return;
    }
    const PixelRect rect(0, 0, count, 1);
    const PixelLayout rgbLayout(PixelLayout::kModeRGB, 3, false);
    const InkToning inks =
        PrepareInkToning(ink1Text, ink2Text, Fraction(strength1), Fraction(strength2),
                         Fraction(position1), Fraction(position2), PixelLayout::kModeRGB);
    // A single step is black (the steps are i / (count - 1)).
    const float last = count > 1 ? float(count - 1) : 1.0f;
    auto rgb = CreateFloatBuffer(rgbLayout, rect);
    if (form == SplitToningForm::kBlackAndWhite) {
        auto gray = CreateFloatBuffer(PixelLayout(PixelLayout::kModeGray, 1, false), rect);
        for (int i = 0; i < count; ++i) {
            gray->PixelAt(i, 0)[0] = float(i) / last;
        }
        ApplyInkToning(inks, *gray, *rgb);
    } else {
        for (int i = 0; i < count; ++i) {
            float* p = rgb->PixelAt(i, 0);
            p[0] = p[1] = p[2] = float(i) / last;
        }
        ApplyColorInkToning(inks, *rgb);
    }
    for (int i = 0; i < count; ++i) {
        const float* p = rgb->PixelAt(i, 0);
        for (int c = 0; c < 3; ++c) {
            float v = p[c];
            // The order of the tests turns NaN into 0 before the cast, which then truncates: 0.5
            // becomes 127.
            v = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
            out[3 * i + c] = static_cast<unsigned char>(v * 255.0f);
        }
    }
}
