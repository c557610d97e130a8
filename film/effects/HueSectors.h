#pragma once
// HueSectorSplit: a pixel's maximum channel and its six hue-sector amounts (red, yellow, green,
// cyan, blue, magenta). At most two amounts are non-zero, a primary and an adjacent secondary,
// and max - primary - secondary is the pixel's minimum channel. Used by the gray mix, the dye
// strips and the infrared pass.
//
// Also the HSV split and the hue wrap of the per-pixel loops, without library calls.
//
// Single precision except the chroma test and the wrap of a negative hue, which the stored
// renders made in double. Header-only so that the per-pixel callers inline it.

#include <cstdint>

#include "imaging/core/PositiveMod.h"
#include "model/ColorModels.h"

struct HueSectorAmounts {
    float max = 0.0f;
    float red = 0.0f;
    float yellow = 0.0f;
    float green = 0.0f;
    float cyan = 0.0f;
    float blue = 0.0f;
    float magenta = 0.0f;
};

inline void HueSectorSplit(float r, float g, float b, HueSectorAmounts& out) {
    out.red = out.yellow = out.green = out.cyan = out.blue = out.magenta = 0.0f;
    const float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const float chroma = max - min;
    out.max = max;

    float h = 0.0f;
    if (static_cast<double>(chroma) > 1e-7) {
        if (r == max) {
            h = (g - b) / chroma;
        } else if (g == max) {
            h = (b - r) / chroma + 2.0f;
        } else {
            h = (r - g) / chroma + 4.0f;
        }
        h = h / 6.0f;
        if (h < 0.0f) {
            h = static_cast<float>(1.0 + static_cast<double>(h));
        }
    }

    // A pure secondary falls into the sector that starts with it.
    if (h < 1.0f / 6.0f) {
        out.red = r - g;
        out.yellow = g - b;
    } else if (h < 1.0f / 3.0f) {
        out.green = g - r;
        out.yellow = r - b;
    } else if (h < 0.5f) {
        out.green = g - b;
        out.cyan = b - r;
    } else if (h < 2.0f / 3.0f) {
        out.blue = b - g;
        out.cyan = g - r;
    } else if (h < 5.0f / 6.0f) {
        out.blue = b - r;
        out.magenta = r - g;
    } else {
        out.red = r - b;
        out.magenta = b - g;
    }
}

// RgbToHsvF and RgbToHsv (ColorModels.h) for the per-pixel loops: the same operations in the
// same precision, with the maximum and minimum found by comparison instead of library calls.
// Results are equal for every number; only NaN inputs may differ.
template <typename T>
inline void HueSaturationValue(T r, T g, T b, T& h, T& s, T& v) {
    const T max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const T min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const T delta = max - min;
    v = max;
    s = static_cast<double>(max) > 1e-7 ? delta / max : T(0);
    h = static_cast<double>(delta) < 1e-7 ? T(0)
                                          : colormodels_detail::HueOf<T>(r, g, b, max, delta);
}

// PositiveFmod(h, 1) without library calls: fmod by 1 is exact, so it is h minus its integer
// part for every h below 2^31 in magnitude; anything else takes the library route.
inline float WrapHue(float h) {
    if (!(h > -2147483648.0f && h < 2147483648.0f)) {
        return PositiveFmod(h, 1.0f);
    }
    float r = h - static_cast<float>(static_cast<int32_t>(h));
    if (r < 0.0f) {
        r = r + 1.0f;
    }
    return r == 1.0f ? 0.0f : r;
}
