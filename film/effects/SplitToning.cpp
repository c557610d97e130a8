/*
 * Tones pictures with two inks, each weighted by a band over brightness that peaks at the ink's
 * position. The Prepare functions turn ink texts and percentages into an InkToning, which the
 * Apply functions run row by row through a PlanarRow: one reads a gray image and writes RGB, the
 * other recolours RGB in place and keeps its HSL lightness. Both pair a vector body with a scalar
 * body for the pixels left over, and the two must change together, or the last columns would
 * differ from their neighbours. The ramp function sends a gray wedge through the same code.
 */
#include "film/effects/SplitToning.h"

#include <cmath>

#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "film/effects/FloatVectors.h"
#include "film/effects/PlanarRows.h"
#include "model/ColorModels.h"
#include "model/ParameterKeys.h"
#include "model/VLColor.h"

namespace {

// Smoothstep, flat at 0 and at 1, so a band joins its level parts without a kink. It does not
// clamp t; the scalar callers test the range first.
inline float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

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
    // Negative for p below 0.5, so black already carries ink: p = 0.25 at v = 0 gives t = 0.25 /
    // 0.5 = 0.5 and a rise of 0.5.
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
    if (v < 0.0f) {
        return 0.0f;
    }
    // For p = 0.75 and v = 0.375 this gives 0.5, where the gray form gives about 0.16. Since p is
    // at least 0.5 here, it can divide.
    return v <= p ? Smooth(v / p) : 1.0f;
}

// Scales an ink's weight in the colour form: 0.75 at position 0.5, growing to the cap of 1 at
// positions 0.25 and 0.75 and beyond.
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

// The rise reaches 1 just where the fall leaves 0, so the difference is 1 at the position and
// stays within 0..1 on both sides.
float InkBandGray(float position, float i) {
    return RiseGray(position, i) - Fall(position, i);
}

float InkBandColor(float position, float l) {
    return RiseColor(position, l) - Fall(position, l);
}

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

// The caller supplies the strengths as fractions, while the positions are read here as
// percentages. The inks are converted to the destination's mode because they are blended directly
// with its samples.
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
    // Fraction(0) is exactly 0, so the equality test is reliable. Returning here skips parsing the
    // inks and leaves active as the struct initialises it.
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

namespace {

using namespace filmsimd;

// The smallest floats past the double thresholds the scalar code compares against, so that a
// float comparison decides exactly as the double one: x < 1e-7 (double) is x < kBelowTiny, and
// x > 1e-7 (double) is x >= kAboveTiny; x < 0.0001 (double) is x < kBelowToning.
float FloatAtOrAbove(double v) {
    float f = float(v);
    // Rounding can land below v: 0.0001 becomes about 0.0000999999975, a float that must itself
    // still count as below the threshold, so the next one up is taken.
    if (double(f) < v) {
        f = std::nextafter(f, 2.0f);
    }
    return f;
}
float FloatAbove(double v) {
    float f = float(v);
    // A float equal to v has to step up as well, because x >= result stands for the strict x > v.
    if (!(double(f) > v)) {
        f = std::nextafter(f, 2.0f);
    }
    return f;
}
const float kBelowTiny = FloatAtOrAbove(0.0000001);
const float kAboveTiny = FloatAbove(0.0000001);
const float kBelowToning = FloatAtOrAbove(0.0001);

__attribute__((always_inline)) inline v8f SmoothV(const v8f& t) {
    return t * t * (3.0f - 2.0f * t);
}

__attribute__((always_inline)) inline v8f Clamp01V(const v8f& t) {
    const v8f zero = Splat(0.0f), one = Splat(1.0f);
    // A NaN fails both comparisons and comes out as 1; RgbToHslV overwrites such lanes for gray
    // pixels.
    return Select(t < zero, zero, Select(t < one, t, one));
}

__attribute__((always_inline)) inline v8f MaxV(const v8f& a, const v8f& b) {
    return Select(a > b, a, b);
}

__attribute__((always_inline)) inline v8f MinV(const v8f& a, const v8f& b) {
    return Select(a < b, a, b);
}

// The band of one ink in vector form; `color` chooses the colour form's rise for high inks.
__attribute__((always_inline)) inline v8f BandV(float p, const v8f& v, bool color) {
    const v8f zero = Splat(0.0f), one = Splat(1.0f), pv = Splat(p);
    v8f rise;
    // p is the same for all eight lanes, so plain branches choose the formula and just the tests
    // on v need a Select. The branches also keep the divisors at about 0.5 or more.
    if (color && !(p < 0.5f)) {
        rise = Select(v < zero, zero, Select(v <= pv, SmoothV(v / pv), one));
    } else {
        const float low = p - 0.5f;
        const v8f lv = Splat(low);
        rise = Select(v < lv, zero, Select(v <= pv, SmoothV((v - lv) / Splat(p - low)), one));
    }
    v8f fall;
    if (p < 0.5f) {
        fall = Select(v > one, one, SmoothV((v - pv) / Splat(1.0f - p)));
    } else {
        const float high = p + 0.5f;
        fall = Select(v > Splat(high), one, SmoothV((v - pv) / Splat(high - p)));
    }
    // This has to come last: below p the curve gets a negative argument and returns a positive
    // value, which the scalar Fall avoids by returning early.
    fall = Select(v < pv, zero, fall);
    return rise - fall;
}

// RgbToHsl of eight pixels, as the scalar conversion does it.
__attribute__((always_inline)) inline void RgbToHslV(const v8f& r, const v8f& g, const v8f& b,
                                                     v8f& h, v8f& s, v8f& l) {
    const v8f zero = Splat(0.0f);
    const v8f mx = MaxV(r, MaxV(g, b));
    const v8f mn = MinV(r, MinV(g, b));
    const v8f delta = mx - mn;
    const v8f sum = mx + mn;
    l = Clamp01V(0.5f * sum);
    // Equal channels make delta 0 and the divisions below meaningless; this mask replaces their
    // results with hue and saturation 0 at the end.
    const v8i gray = delta < Splat(kBelowTiny);
    const v8f sat =
        Select(l < Splat(0.5f), Clamp01V(delta / sum), Clamp01V(delta / (2.0f - mx - mn)));
    // Red is tested first and so wins ties. Magenta (1, 0, 1) gives (0 - 1) / 1 = -1, then -1/6 of
    // a turn, which the wrap below turns into 5/6.
    v8f hue = Select(r == mx, (g - b) / delta,
                     Select(g == mx, (b - r) / delta + 2.0f, (r - g) / delta + 4.0f));
    hue = hue / 6.0f;
    hue = Select(hue < zero, hue + 1.0f, hue);
    h = Select(gray, zero, Clamp01V(hue));
    s = Select(gray, zero, sat);
}

__attribute__((always_inline)) inline v8f HslChannelV(const v8f& m1, const v8f& m2, v8f t) {
    const v8f zero = Splat(0.0f), one = Splat(1.0f);
    // The callers pass a hue in 0..1 shifted by at most a third, so wrapping once is enough.
    t = Select(t < zero, t + 1.0f, t);
    t = Select(t > one, t - 1.0f, t);
    // 6 t < 1 in double is exact, and is t below the float nearest above 1/6.
    const v8f rising = m1 + (m2 - m1) * 6.0f * t;
    const v8f falling = m1 + (m2 - m1) * (2.0f / 3.0f - t) * 6.0f;
    // Over one turn the channel climbs from m1 to m2 in the first sixth, holds m2 up to a half,
    // falls back by two thirds and then stays at m1. The tests depend on this order.
    const v8f v = Select(t < Splat(1.0f / 6.0f), rising,
                         Select(2.0f * t < one, m2, Select(3.0f * t < Splat(2.0f), falling, m1)));
    return Clamp01V(v);
}

__attribute__((always_inline)) inline void HslToRgbV(const v8f& h, const v8f& s, const v8f& l,
                                                     v8f& r, v8f& g, v8f& b) {
    const v8f one = Splat(1.0f);
    const v8i gray = s < Splat(kBelowTiny);
    // m2 and m1 are the highest and lowest channel values, with l midway between. For l = 0.5 and
    // s = 1 they are 1 and 0, so hue 0 gives pure red.
    const v8f m2 = Select(l < Splat(0.5f), l * (one + s), l + s - l * s);
    const v8f m1 = 2.0f * l - m2;
    const float third = 1.0f / 3.0f;
    r = Select(gray, l, HslChannelV(m1, m2, h + third));
    g = Select(gray, l, HslChannelV(m1, m2, h));
    b = Select(gray, l, HslChannelV(m1, m2, h - third));
}

// The inks with their Amplitude factors, which depend on the positions alone and are therefore
// formed once per image.
struct ToningConstants {
    InkToning inks;
    float a1, a2;
};

// One pixel of the black-and-white form, the scalar way.
inline void ToneGray(const InkToning& inks, float i, float* out) {
    const float w1 = InkBandGray(inks.p1, i) * inks.s1;
    const float w = InkBandGray(inks.p2, i) * inks.s2 + w1;
    // The capped total is the opacity, while q below divides by the uncapped one, so overlapping
    // inks keep their proportion.
    const float a = w < 1.0f ? w : 1.0f;
    // Returning here also keeps w1 / w from dividing by zero where neither ink reaches.
    if (double(a) < 0.0001) {
        out[0] = out[1] = out[2] = i;
        return;
    }
    const float lifted = float(double(i) * 0.8);
    const float q = w1 / w;
    for (int c = 0; c < 3; ++c) {
        // The gray lightens the ink towards white. With i = 0.5, an ink value of 0.5 and ink 1
        // alone at full weight, lifted is 0.4 and both t1 and the output are 0.7; at half strength
        // the output is 0.6.
        const float t1 = (1.0f - inks.ink1[c]) * lifted + inks.ink1[c];
        const float t2 = (1.0f - inks.ink2[c]) * lifted + inks.ink2[c];
        out[c] = i + (t2 + (t1 - t2) * q - i) * a;
    }
}

// One pixel of the colour form, the scalar way.
inline void ToneColor(const ToningConstants& k, float* px) {
    const InkToning& inks = k.inks;
    HslF hsl;
    RgbToHsl(RgbF{px[0], px[1], px[2]}, hsl);
    const float l = hsl.l;
    const float d = k.a1 * InkBandColor(inks.p1, l) * inks.s1;
    const float h = k.a2 * InkBandColor(inks.p2, l) * inks.s2;
    float share = 0.0f;
    const float sum = d + h;
    // Where neither ink has weight the share stays 0, and the factors below are then practically
    // 1, so the tint leaves the pixel alone.
    if (double(sum) > 0.0000001) {
        share = d / sum;
        share = share < 1.0f ? share : 1.0f;
    }
    float tinted[3];
    for (int c = 0; c < 3; ++c) {
        // The inks multiply here: the factor is 1 at weight 0 and the ink's own value at weight 1.
        const float t1 = (inks.ink1[c] - 1.0f) * d + 1.0f;
        const float t2 = (inks.ink2[c] - 1.0f) * h + 1.0f;
        tinted[c] = px[c] * (t2 + (t1 - t2) * share);
    }
    HslF toned;
    RgbToHsl(RgbF{tinted[0], tinted[1], tinted[2]}, toned);
    // The tint darkens, so the original lightness is put back. Gray 0.5 tinted to (0.5, 0.3125,
    // 0.3125) has saturation 0.23 and lightness 0.41; at lightness 0.5 it becomes about (0.615,
    // 0.385, 0.385).
    toned.l = l;
    RgbF back;
    HslToRgb(toned, back);
    px[0] = back.r;
    px[1] = back.g;
    px[2] = back.b;
}

}  // namespace

void ApplyInkToning(const InkToning& inks, const Image<float>& gray, Image<float>& rgb) {
    // Pixels of rgb outside the gray image's bounds keep their values.
    const PixelRect r = rgb.Bounds().Intersected(gray.Bounds());
    if (r.IsEmpty()) {
        return;
    }
    // Zero strengths would give zero opacity and return the gray anyway, so the rows can be copied
    // without evaluating the bands.
    const bool bothZero = inks.s1 == 0.0f && inks.s2 == 0.0f;
    const int grayStart = gray.layout.ColorStart();
    const int colorStart = rgb.layout.ColorStart();
    const int width = r.Width();
    // Plane 0 takes the gray and planes 1 to 3 the toned colour. The pointers are taken once and
    // stay good, as the row never resizes its storage.
    PlanarRow<4> row(width);
    const float* grays = row.Plane(0);
    float* planes[3] = {row.Plane(1), row.Plane(2), row.Plane(3)};
    // Eight grays into planar red, green and blue.
    const auto vector = [=](int i) __attribute__((always_inline)) {
        const v8f one = Splat(1.0f);
        const v8f v = Load(grays + i);
        const v8f w1 = BandV(inks.p1, v, false) * inks.s1;
        const v8f w = BandV(inks.p2, v, false) * inks.s2 + w1;
        const v8f a = Select(w < one, w, one);
        const v8i plain = a < Splat(kBelowToning);
        // The scalar form multiplies by 0.8 in double and rounds once; a float product could
        // differ in the last bit.
        const v8f x = TimesInDouble(v, 0.8);
        const v8f q = w1 / w;
        for (int c = 0; c < 3; ++c) {
            const v8f t1 = (1.0f - inks.ink1[c]) * x + inks.ink1[c];
            const v8f t2 = (1.0f - inks.ink2[c]) * x + inks.ink2[c];
            // Lanes without ink may hold NaN in q from 0 / 0, so they must take v itself and not
            // the blend.
            Store(planes[c] + i, Select(plain, v, v + (t2 + (t1 - t2) * q - v) * a));
        }
    };
    const auto scalar = [&](int x) {
        float out[3];
        ToneGray(inks, grays[x], out);
        for (int c = 0; c < 3; ++c) {
            planes[c][x] = out[c];
        }
    };
    for (int y = r.top; y < r.bottom; ++y) {
        const float* g = gray.PixelAt(r.left, y) + grayStart;
        float* out = rgb.PixelAt(r.left, y) + colorStart;
        if (bothZero) {
            for (int x = 0; x < width; ++x, g += gray.pixelStride, out += rgb.pixelStride) {
                out[0] = out[1] = out[2] = *g;
            }
            continue;
        }
        row.Gather<0, 1>(g, gray.pixelStride);
        row.Run(vector, scalar);
        row.Scatter<1, 3>(out, rgb.pixelStride);
    }
}

void ApplyColorInkToning(const InkToning& inks, Image<float>& rgb) {
    const PixelRect& r = rgb.Bounds();
    if (r.IsEmpty()) {
        return;
    }
    const ToningConstants k{inks, Amplitude(inks.p1), Amplitude(inks.p2)};
    const int colorStart = rgb.layout.ColorStart();
    PlanarRow<3> row(r.Width());
    float* reds = row.Plane(0);
    float* greens = row.Plane(1);
    float* blues = row.Plane(2);
    const auto vector = [=](int i) __attribute__((always_inline)) {
        const v8f zero = Splat(0.0f), one = Splat(1.0f);
        const v8f R = Load(reds + i), G = Load(greens + i), B = Load(blues + i);
        v8f h, s, l;
        RgbToHslV(R, G, B, h, s, l);
        const v8f d = k.a1 * BandV(inks.p1, l, true) * inks.s1;
        const v8f e = k.a2 * BandV(inks.p2, l, true) * inks.s2;
        const v8f sum = d + e;
        v8f share = d / sum;
        // The quotient is formed before the test, so lanes with a vanishing sum are replaced by 0
        // here.
        share = Select(sum >= Splat(kAboveTiny), Select(share < one, share, one), zero);
        v8f tinted[3];
        const v8f* in[3] = {&R, &G, &B};
        for (int c = 0; c < 3; ++c) {
            const v8f t1 = (inks.ink1[c] - 1.0f) * d + 1.0f;
            const v8f t2 = (inks.ink2[c] - 1.0f) * e + 1.0f;
            tinted[c] = *in[c] * (t2 + (t1 - t2) * share);
        }
        v8f h2, s2, l2;
        RgbToHslV(tinted[0], tinted[1], tinted[2], h2, s2, l2);
        v8f outR, outG, outB;
        // Takes l of the untinted pixel, not l2, as the scalar form does.
        HslToRgbV(h2, s2, l, outR, outG, outB);
        Store(reds + i, outR);
        Store(greens + i, outG);
        Store(blues + i, outB);
    };
    const auto scalar = [&](int x) {
        float px[3] = {reds[x], greens[x], blues[x]};
        ToneColor(k, px);
        reds[x] = px[0];
        greens[x] = px[1];
        blues[x] = px[2];
    };
    for (int y = r.top; y < r.bottom; ++y) {
        float* px = rgb.Row(y) + colorStart;
        // Alpha, if present, is neither gathered nor scattered and so stays as it was.
        row.Gather<0, 3>(px, rgb.pixelStride);
        row.Run(vector, scalar);
        row.Scatter<0, 3>(px, rgb.pixelStride);
    }
}

void RenderSplitToningRamp(SplitToningForm form, int position1, int position2, int strength1,
                           int strength2, const QString& ink1Text, const QString& ink2Text,
                           int count, unsigned char* out) {
    // For a positive count, out must have room for 3 * count bytes.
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
        // The colour form works in place, so the wedge is written as equal RGB samples.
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
            // A NaN fails both tests and becomes 0, which keeps the cast defined. The cast
            // truncates, so 0.5 gives 127.
            v = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
            out[3 * i + c] = static_cast<unsigned char>(v * 255.0f);
        }
    }
}
