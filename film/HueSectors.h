#pragma once
// HueSectorSplit: a pixel's maximum channel and its six hue-sector amounts (red, yellow, green,
// cyan, blue, magenta). At most two amounts are non-zero, a primary and an adjacent secondary,
// and max - primary - secondary is the pixel's minimum channel. Used by the gray mix, the dye
// strips and the infrared pass.
//
// Single precision except the chroma test and the wrap of a negative hue, which the stored
// renders made in double. Header-only so that the per-pixel callers inline it.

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
