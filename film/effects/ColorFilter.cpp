/*
 * Condenses the filter and saturation settings into a parameter block once, then runs pixels
 * through it in place, row by row. Preparation folds the glass colour and the warming or cooling
 * tint into one transmission per channel, so the pixel kernels never look at the parameter set. In
 * colour mode a pixel is filtered first, and its saturation factor is then measured on the
 * filtered values; in the other mode only the filter runs. The block is only read after
 * preparation, so rows depend on no shared changing state.
 */
#include "film/effects/ColorFilter.h"

#include <algorithm>
#include <cmath>

#include "film/ParameterLookup.h"
#include "model/ParameterKeys.h"
#include "model/VLColor.h"

namespace {

// NaN fails both comparisons and comes out as 1.
inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

inline float Max3(float a, float b, float c) {
    return std::max(a, std::max(b, c));
}

// Runs from 0 to 1 with zero slope at both ends, so bands and colour sectors meet without a kink.
// It does not clamp: callers must keep t within 0..1. For t = 0.25 it gives 0.0625 x 2.5 =
// 0.15625.
inline float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

void ColourOf(const QString& text, float out[3]) {
    VLColor colour;  // an unreadable text keeps the gray RGB 192, 192, 192
    colour.FromString(text);
    colour.ConvertTo(VLColor::ModeRGB, 3, out);
}

// The six sector multipliers add 1 in double precision.
float SectorMultiplier(const ParameterSet& parameters, int key) {
    // A setting of -100 gives a multiplier of 0, 0 gives 1 and 50 gives 1.5.
    const float percent = static_cast<float>(GetIntParameter(parameters, key)) * 0.01f;
    return static_cast<float>(1.0 + static_cast<double>(percent));
}

float PercentOf(const ParameterSet& parameters, int key) {
    return static_cast<float>(GetIntParameter(parameters, key)) * 0.01f;
}

// Tone bands of the saturation step. The divisors are the single-precision differences of the
// band ends (1 - 0.6 and 0.6 - 0.2), not 0.4; the shadow band divides by 0.4 itself.
inline float HighlightBand(float x) {
    // The two early returns keep the argument of Smooth within 0..1. Halfway up the band, x = 0.8
    // gives 0.5.
    if (x < 0.6f) {
        return 0.0f;
    }
    if (x > 1.0f) {
        return 1.0f;
    }
    return Smooth((x - 0.6f) / 0.39999998f);
}

// Stays at 1 above 0.6 instead of falling again; SaturationFactor subtracts the highlight band to
// turn this step into a hump.
inline float MidtoneBand(float x) {
    if (x < 0.2f) {
        return 0.0f;
    }
    if (x > 0.6f) {
        return 1.0f;
    }
    return Smooth((x - 0.2f) / 0.40000004f);
}

// The argument is 1 minus the channel maximum, so the band is full for maxima below 0.2 and zero
// above 0.6. In between it mirrors MidtoneBand, and the two add up to 1 apart from rounding.
inline float ShadowBand(float u) {
    if (u < 0.4f) {
        return 0.0f;
    }
    if (u > 0.8f) {
        return 1.0f;
    }
    return Smooth((u - 0.4f) / 0.4f);
}

}  // namespace

ColorFilterParams PrepareColorFilter(const ParameterSet& parameters) {
    ColorFilterParams p;
    const int mode = GetIntParameter(parameters, Key::FiMO);
    p.colorMode = mode == Code::m7cf;
    const int densityValue = GetIntParameter(parameters, Key::CFfd);
    const int warmingValue = GetIntParameter(parameters, Key::CFwa);
    const auto d = static_cast<float>(densityValue);
    const auto k = static_cast<float>(warmingValue);

    // Stays true outside colour mode, where the saturation settings have no effect and must not
    // prevent the early return.
    bool saturationZero = true;
    if (p.colorMode) {
        for (int key : {Key::CFsb, Key::CSbr, Key::CSby, Key::CSbg, Key::CSbc, Key::CSbb, Key::CSbm,
                        Key::CSsh, Key::CSmi, Key::CShi}) {
            saturationZero = saturationZero && GetIntParameter(parameters, key) == 0;
        }
        p.master = 1.0f + PercentOf(parameters, Key::CFsb);
        p.red = SectorMultiplier(parameters, Key::CSbr);
        p.yellow = SectorMultiplier(parameters, Key::CSby);
        p.green = SectorMultiplier(parameters, Key::CSbg);
        p.cyan = SectorMultiplier(parameters, Key::CSbc);
        p.blue = SectorMultiplier(parameters, Key::CSbb);
        p.magenta = SectorMultiplier(parameters, Key::CSbm);
        p.highlights = PercentOf(parameters, Key::CShi);
        p.midtones = PercentOf(parameters, Key::CSmi);
        p.shadows = PercentOf(parameters, Key::CSsh);
    }
    p.unchanged = d == 0.0f && k == 0.0f && saturationZero;
    if (p.unchanged) {
        return p;
    }

    float warming[3];
    float cooling[3];
    float filterColour[3];
    ColourOf(QStringLiteral("RGB: 255 228 191"), warming);
    ColourOf(QStringLiteral("RGB: 191 243 255"), cooling);
    ColourOf(GetStringParameter(parameters, Key::CFfc), filterColour);

    p.preserve = GetBoolParameter(parameters, Key::CFpb);
    // This is the share of light left untouched by the glass colour. Density 30 gives v = 0.7, so
    // a colour component of 0.5 yields a transmission of 0.5 + 0.5 x 0.7 = 0.85.
    double v = 1.0 - static_cast<double>(d) * 0.01;
    if (p.preserve && mode == Code::m7bw) {
        // The filter colour enters at full strength; the density acts per pixel.
        v = 0.0;
    }
    // The magnitude sets the strength and the sign picks the tint: -40 gives w = 0.6 with the
    // cooling colour. Zero also selects the cooling colour, but w = 1 then cancels it.
    const double w = 1.0 - std::fabs(static_cast<double>(k)) * 0.01;
    const float* tint = k > 0.0f ? warming : cooling;

    // The second blend works on the result of the first, so the two filters multiply like stacked
    // glass. The clamps keep settings beyond 100 from pushing a weight below 0.
    BlendFilterColor(p.transmission, filterColour, std::clamp(v, 0.0, 1.0));
    BlendFilterColor(p.transmission, tint, std::clamp(w, 0.0, 1.0));
    // Kept apart from `unchanged` because saturation alone may be set; the row loop then skips the
    // filter but still scales saturation.
    p.filterActive = densityValue != 0 || warmingValue != 0;
    p.density = static_cast<double>(densityValue) * 0.01;
    return p;
}

// With filter 0.8, colour 0.5 and x = 0.25, the product and the difference are both 0.4, giving
// 0.4 + 0.1 = 0.5.
void BlendFilterColor(float filter[3], const float colour[3], double x) {
    for (int i = 0; i < 3; ++i) {
        const float product = filter[i] * colour[i];
        const float difference = filter[i] - product;
        filter[i] = product + static_cast<float>(static_cast<double>(difference) * x);
    }
}

void FilterPixelColorMode(const float f[3], bool preserve, float* p) {
    if (!preserve) {
        p[0] *= f[0];
        p[1] *= f[1];
        p[2] *= f[2];
        return;
    }
    const float t[3] = {p[0] * f[0], p[1] * f[1], p[2] * f[2]};
    const float mt = Max3(t[0], t[1], t[2]);
    // The largest gain that keeps the brightest filtered channel at or below 1, capped at 1.5. The
    // switch lies at 2/3, where 1 / mt equals 1.5, so black never causes a division by zero; mt =
    // 0.8 gives 1.25.
    const float gmax = mt > 0.6666667f ? 1.0f / mt : 1.5f;
    const float lp = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    const float lt = 0.299f * t[0] + 0.587f * t[1] + 0.114f * t[2];
    // The gain that would bring the filtered luma back to the original. The floor of 0.001 keeps
    // the division defined for black pixels.
    const float n = lp / std::max(0.001f, lt);
    if (gmax >= n) {
        for (int c = 0; c < 3; ++c) {
            p[c] = Clamp01(t[c] * n);
        }
        return;
    }
    // The threshold keeps the division by lp - lt below from blowing up when the two lumas nearly
    // agree.
    if (lp - lt > 0.001f) {
        // Mix back just enough of the unfiltered colour for the largest gain to restore the luma.
        const float q = (1.0f - 1.0f / gmax) * lp / (lp - lt);
        // Solves for the share of original colour at which gain times mixed luma equals lp. With
        // lp = 0.6, lt = 0.3 and gmax = 1.5, q is 2/3 and the share 1/3: the mixed luma is 0.4,
        // and 0.4 x 1.5 = 0.6.
        const double o = std::clamp(1.0 - static_cast<double>(q), 0.0, 1.0);
        for (int c = 0; c < 3; ++c) {
            p[c] = t[c] + static_cast<float>(static_cast<double>(p[c] - t[c]) * o);
        }
        for (int c = 0; c < 3; ++c) {
            p[c] = Clamp01(gmax * p[c]);
        }
        return;
    }
    // Here the filter lowered the luma by no more than 0.001, so the filtered colour is taken
    // without any gain.
    p[0] = t[0];
    p[1] = t[1];
    p[2] = t[2];
}

void FilterPixelBlackAndWhiteMode(const float f[3], bool preserve, double density, float* p) {
    if (!preserve) {
        p[0] *= f[0];
        p[1] *= f[1];
        p[2] *= f[2];
        return;
    }
    float t[3];
    float a[3];
    for (int c = 0; c < 3; ++c) {
        t[c] = p[c] * f[c];  // the light the filter passes
        a[c] = static_cast<float>((1.0 - static_cast<double>(f[c])) *
                                  static_cast<double>(p[c]));  // and the light it takes away
    }
    // Both maxima are taken before any channel is overwritten, so all three channels see the same
    // pair.
    const float mt = Max3(t[0], t[1], t[2]);
    const float ma = Max3(a[0], a[1], a[2]);
    float b[3];
    for (int c = 0; c < 3; ++c) {
        b[c] = 1.0f - p[c] * ma;
    }
    for (int c = 0; c < 3; ++c) {
        // For p = 0.8 in each channel and f = (1, 0.5, 0.5), mt is 0.8, ma is 0.4 and b is 0.68.
        // The target is (1 - 0.2 x 0.32) x 0.8 = 0.7488, and a density of 0.5 moves p halfway
        // there, to 0.7744.
        const float target = Clamp01(1.0f - (1.0f - p[c]) * (1.0f - b[c])) * mt;
        p[c] = p[c] + static_cast<float>(static_cast<double>(target - p[c]) * density);
    }
}

float SaturationFactor(const ColorFilterParams& q, const float* p) {
    const float r = p[0];
    const float g = p[1];
    const float b = p[2];
    const float mx = Max3(r, g, b);
    const float mn = std::min(r, std::min(g, b));
    const float chroma = mx - mn;
    // The tone-range terms add to the master value first; the sector factor then multiplies the
    // sum.
    float s = q.master;
    if (q.highlights != 0.0f) {
        s = s + HighlightBand(mx) * q.highlights;
    }
    if (q.midtones != 0.0f) {
        // The difference rises from maximum 0.2 to a peak at 0.6 and returns to 0 at 1.
        s = s + (MidtoneBand(mx) - HighlightBand(mx)) * q.midtones;
    }
    if (q.shadows != 0.0f) {
        s = s + ShadowBand(1.0f - mx) * q.shadows;
    }
    // A gray pixel has no hue, so it skips the sector factor, which would divide by zero.
    if (chroma > 0.0f) {
        float factor;
        // The maximum is tested in the order R, G, B, so a tie goes to the earlier channel.
        if (r == mx) {
            // The middle channel decides how far the hue lies from the primary towards its
            // neighbour. For (0.8, 0.5, 0.2), (g - b) / chroma is 0.5, so red = 1 and yellow = 1.5
            // give 1.25.
            factor = g > b ? q.red + Smooth((g - b) / chroma) * (q.yellow - q.red)
                           : q.red + Smooth((b - g) / chroma) * (q.magenta - q.red);
        } else if (g == mx) {
            factor = b > r ? q.green + Smooth((b - r) / chroma) * (q.cyan - q.green)
                           : q.green + Smooth((r - b) / chroma) * (q.yellow - q.green);
        } else {
            factor = r > g ? q.blue + Smooth((r - g) / chroma) * (q.magenta - q.blue)
                           : q.blue + Smooth((g - r) / chroma) * (q.cyan - q.blue);
        }
        s = s * factor;
    }
    return s;
}

void ScaleSaturation(float s, float* p) {
    const float mean = (p[0] + p[1] + p[2]) / 3.0f;
    // Lowers s to the tightest limit of the three channels, so one common factor serves them all.
    // For (0.9, 0.5, 0.1) and s = 2, both outer channels allow 1.25, and the result is (1, 0.5,
    // 0).
    for (int c = 0; c < 3; ++c) {
        const float x = p[c];
        if (x > mean) {
            s = std::min(s, (1.0f - mean) / (x - mean));
        } else if (x < mean) {
            s = std::min(s, (0.0f - mean) / (x - mean));
        }
    }
    for (int c = 0; c < 3; ++c) {
        p[c] = Clamp01(mean + (p[c] - mean) * s);
    }
}

// Flattened: the per-pixel steps are inlined into the row loop.
[[gnu::flatten]] void ApplyColorFilterRow(const ColorFilterParams& params, float* pixel, int count,
                                          int pixelStride) {
    if (params.colorMode) {
        for (int i = 0; i < count; ++i, pixel += pixelStride) {
            if (params.filterActive) {
                FilterPixelColorMode(params.transmission, params.preserve, pixel);
            }
            // A negative factor would turn colours into their opposites around the mean; limiting
            // it to 0 stops at gray.
            ScaleSaturation(std::max(0.0f, SaturationFactor(params, pixel)), pixel);
        }
        return;
    }
    if (!params.filterActive) {
        return;
    }
    for (int i = 0; i < count; ++i, pixel += pixelStride) {
        FilterPixelBlackAndWhiteMode(params.transmission, params.preserve, params.density, pixel);
    }
}

void ApplyColorFilter(const ColorFilterParams& params, Image<float>& image,
                      const KernelControl& control) {
    const PixelRect& bounds = image.Bounds();
    // The kernels access three consecutive colour samples, so pixels with fewer must not reach
    // them.
    if (params.unchanged || bounds.IsEmpty() || image.layout.colorChannels < 3) {
        return;
    }
    const int start = image.layout.ColorStart();
    const int width = bounds.Width();
    const double total = static_cast<double>(width) * bounds.Height();
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        // An abort leaves the rows already processed changed, since the work is done in place.
        control.abort.Test();
        ApplyColorFilterRow(params, image.Row(y) + start, width, image.pixelStride);
        if (control.progress != nullptr) {
            control.progress->Update(static_cast<double>(width) * (y + 1 - bounds.top) / total);
        }
    }
}
