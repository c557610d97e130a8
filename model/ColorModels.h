#pragma once

// Colour-model conversions used by the image source, the render kernels and the colour dialog.
//
// Conventions: every value is a fraction 0..1 (hue too, as a fraction of the full circle)
// except CIELab, where L is 0..100 and a, b are unbounded. Inputs and outputs are small
// records in the order of the model's name; each function writes its output record and returns
// nothing. The precision of each function (float or double) is part of its contract because the
// kernels that call them are compared against stored renders; the thresholds against 1e-7 are
// tested in double precision even in the float versions, as the stored renders were made so.
//
// No Qt here: the render kernels include this header.

#include <cmath>

struct RgbF {
    float r, g, b;
};
struct RgbD {
    double r, g, b;
};
struct HsvF {
    float h, s, v;
};
struct HsvD {
    double h, s, v;
};
struct HslF {
    float h, s, l;
};
struct CmykD {
    double c, m, y, k;
};
struct LabD {
    double L, a, b;
};

namespace colormodels_detail {

template <typename T>
inline T Clamp01(T t) {
    if (t < T(0))
        return T(0);
    return t < T(1) ? t : T(1);
}

template <typename T>
inline T Clamp(T t, T low, T high) {
    if (t < low)
        return low;
    return t < high ? t : high;
}

constexpr double kTiny = 0.0000001;

// Hue of an RGB triple as a fraction of the circle, given its max and delta (delta >= kTiny).
template <typename T>
inline T HueOf(T r, T g, T b, T max, T delta) {
    T h;
    if (r == max) {
        h = (g - b) / delta;
    } else if (g == max) {
        h = (b - r) / delta + T(2);
    } else {
        h = (r - g) / delta + T(4);
    }
    h = h / T(6);
    if (h < T(0))
        h = h + T(1);
    return h;
}

template <typename T, typename Hsv, typename Rgb>
inline void RgbToHsvImpl(const Rgb& in, Hsv& out) {
    const T max = std::fmax(in.r, std::fmax(in.g, in.b));
    const T min = std::fmin(in.r, std::fmin(in.g, in.b));
    const T delta = max - min;
    out.v = max;
    out.s = double(max) > kTiny ? delta / max : T(0);
    out.h = double(delta) < kTiny ? T(0) : HueOf<T>(in.r, in.g, in.b, max, delta);
}

}  // namespace colormodels_detail

// r = 1 - clamp01(c (1 - k) + k), and likewise g from m and b from y.
inline void CmykToRgb(const CmykD& in, RgbD& out) {
    using colormodels_detail::Clamp01;
    out.r = 1.0 - Clamp01(in.c * (1.0 - in.k) + in.k);
    out.g = 1.0 - Clamp01(in.m * (1.0 - in.k) + in.k);
    out.b = 1.0 - Clamp01(in.y * (1.0 - in.k) + in.k);
}

// A hue of exactly 1 is the same as 0. A hue at or below -1/6 or above 1 (or not a number)
// writes nothing: the output keeps what it held.
inline void HsvToRgb(const HsvF& in, RgbF& out) {
    float h = in.h;
    if (h == 1.0f)
        h = 0.0f;
    const double sector6 = double(h) * 6.0;
    if (!(sector6 > -1.0 && sector6 < 6.0))
        return;
    const int sector = static_cast<int>(sector6);  // toward zero: (-1/6, 0) is sector 0
    const float f = h * 6.0f - float(sector);
    const float v = in.v;
    const float s = in.s;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
        case 0:
            out = {v, t, p};
            break;
        case 1:
            out = {q, v, p};
            break;
        case 2:
            out = {p, v, t};
            break;
        case 3:
            out = {p, q, v};
            break;
        case 4:
            out = {t, p, v};
            break;
        default:
            out = {v, p, q};
            break;
    }
}

inline void RgbToHsvF(const RgbF& in, HsvF& out) {
    colormodels_detail::RgbToHsvImpl<float>(in, out);
}

inline void RgbToHsv(const RgbD& in, HsvD& out) {
    colormodels_detail::RgbToHsvImpl<double>(in, out);
}

// All three outputs are clamped to 0..1.
inline void RgbToHsl(const RgbF& in, HslF& out) {
    using colormodels_detail::Clamp01;
    const float max = std::fmax(in.r, std::fmax(in.g, in.b));
    const float min = std::fmin(in.r, std::fmin(in.g, in.b));
    const float delta = max - min;
    const float sum = max + min;
    out.l = Clamp01(0.5f * sum);
    if (double(delta) < colormodels_detail::kTiny) {
        out.h = 0.0f;
        out.s = 0.0f;
        return;
    }
    out.s = out.l < 0.5f ? Clamp01(delta / sum) : Clamp01(delta / (2.0f - max - min));
    out.h = Clamp01(colormodels_detail::HueOf<float>(in.r, in.g, in.b, max, delta));
}

namespace colormodels_detail {

inline float HslChannel(float m1, float m2, float t) {
    if (t < 0.0f)
        t = t + 1.0f;
    if (t > 1.0f)
        t = t - 1.0f;
    float value;
    if (6.0 * double(t) < 1.0) {
        value = m1 + (m2 - m1) * 6.0f * t;
    } else if (2.0f * t < 1.0f) {
        value = m2;
    } else if (3.0f * t < 2.0f) {
        value = m1 + (m2 - m1) * (2.0f / 3.0f - t) * 6.0f;
    } else {
        value = m1;
    }
    return Clamp01(value);
}

}  // namespace colormodels_detail

inline void HslToRgb(const HslF& in, RgbF& out) {
    const float h = in.h, s = in.s, l = in.l;
    if (double(s) < colormodels_detail::kTiny) {
        out = {l, l, l};
        return;
    }
    const float m2 = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    const float third = 1.0f / 3.0f;
    out.r = colormodels_detail::HslChannel(m1, m2, h + third);
    out.g = colormodels_detail::HslChannel(m1, m2, h);
    out.b = colormodels_detail::HslChannel(m1, m2, h - third);
}

// sRGB to CIELab with the D50 matrix but a reference white of (1, 1, 1): white comes out as
// L 100, a about -6.04, b about 12.41. The colour dialog's stored values depend on this.
inline void RgbToLab(const RgbD& in, LabD& out) {
    using colormodels_detail::Clamp;
    auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double R = linear(in.r), G = linear(in.g), B = linear(in.b);
    const double X = Clamp(0.4360747 * R + 0.3850649 * G + 0.1430804 * B, 0.0, 1.0);
    const double Y = Clamp(0.2225045 * R + 0.7168786 * G + 0.0606169 * B, 0.0, 1.0);
    const double Z = Clamp(0.0139322 * R + 0.0971045 * G + 0.7141733 * B, 0.0, 1.0);
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : (903.3 * t + 16.0) / 116.0; };
    const double fx = f(X), fy = f(Y), fz = f(Z);
    out.L = Clamp(116.0 * fy - 16.0, 0.0, 100.0);
    out.a = 500.0 * (fx - fy);
    out.b = 200.0 * (fy - fz);
}

// The inverse of RgbToLab with the same reference white; results are clamped to 0..1.
inline void LabToRgb(const LabD& in, RgbD& out) {
    using colormodels_detail::Clamp;
    constexpr double kKappa = 903.3;
    constexpr double kEpsilon = 0.008856;
    constexpr double kKappaEpsilon = 7.9996248;
    const double yr = in.L > kKappaEpsilon ? std::pow((in.L + 16.0) / 116.0, 3.0) : in.L / kKappa;
    const double fy = yr > kEpsilon ? (in.L + 16.0) / 116.0 : (kKappa * yr + 16.0) / 116.0;
    const double fx = in.a / 500.0 + fy;
    const double fz = fy - in.b / 200.0;
    auto inverse = [](double t) {
        const double cube = t * t * t;
        return cube > kEpsilon ? cube : (116.0 * t - 16.0) / kKappa;
    };
    const double X = Clamp(inverse(fx), 0.0, 1.0);
    const double Y = Clamp(yr, 0.0, 1.0);
    const double Z = Clamp(inverse(fz), 0.0, 1.0);
    const double R = 3.1338561 * X - 1.6168667 * Y - 0.4906146 * Z;
    const double G = -0.9787684 * X + 1.9161415 * Y + 0.033454 * Z;
    const double B = 0.0719453 * X - 0.2289914 * Y + 1.4052427 * Z;
    auto encode = [](double c) {
        const double e = c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
        return Clamp(e, 0.0, 1.0);
    };
    out.r = encode(R);
    out.g = encode(G);
    out.b = encode(B);
}
