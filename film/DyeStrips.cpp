/*
 * Turns the strip parameters into coefficients and dye values, then recolours an image with them
 * row by row. For each pixel the hue split gives up to three strip responses, and these weight the
 * dye colours into the new RGB. Preparing and applying must agree on the colour system, because
 * the dye values are stored complemented for the subtractive one.
 */
#include "film/DyeStrips.h"

#include <cstdint>

#include "film/ParameterLookup.h"
#include "model/ParameterKeys.h"
#include "model/VLColor.h"

namespace {

// One row per strip. The columns must follow the HueSlot order, since the slots chosen by
// SplitHueSectors index the coefficients read through this table.
const int kFilterKeys[3][6] = {
    {Key::CFr1, Key::CFy1, Key::CFg1, Key::CFc1, Key::CFb1, Key::CFm1},
    {Key::CFr2, Key::CFy2, Key::CFg2, Key::CFc2, Key::CFb2, Key::CFm2},
    {Key::CFr3, Key::CFy3, Key::CFg3, Key::CFc3, Key::CFb3, Key::CFm3},
};
const int kEnableKeys[3] = {Key::CFs1, Key::CFs2, Key::CFs3};
const int kDyeKeys[3] = {Key::CFd1, Key::CFd2, Key::CFd3};

// Both comparisons fail for NaN, which therefore becomes 1.
inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

}  // namespace

StripCoefficients ReadStripCoefficients(const ParameterSet& set, int strip) {
    StripCoefficients out;
    for (int s = 0; s < 6; ++s) {
        // A filter value of 40 gives 0.6, so pure red (1, 0, 0) with 40 in the red slot is
        // recorded as 1 - 0.6 = 0.4. A value of 100 records it fully, and 0 not at all.
        out.c[s] = 1.0f - float(GetIntParameter(set, kFilterKeys[strip - 1][s])) * 0.01f;
    }
    return out;
}

DyeStripParams PrepareDyeStrips(const ParameterSet& set) {
    DyeStripParams p;
    for (int i = 0; i < 3; ++i) {
        p.enabled[i] = GetBoolParameter(set, kEnableKeys[i]);
        p.active = p.active || p.enabled[i];
    }
    if (!p.active) {
        return p;
    }
    // Strips that are off are read as well: in the subtractive system their dye still counts, with
    // a response of 0.
    for (int i = 0; i < 3; ++i) {
        p.strips[i] = ReadStripCoefficients(set, i + 1);
    }
    p.additive = GetIntParameter(set, Key::CGcs) == Code::CGad;
    for (int i = 0; i < 3; ++i) {
        VLColor dye;  // RGB 192, 192, 192 unless the text parses
        dye.FromString(GetStringParameter(set, kDyeKeys[i]));
        std::uint8_t rgb[3];
        dye.ToRgb8Parts(rgb[0], rgb[1], rgb[2]);
        for (int c = 0; c < 3; ++c) {
            const float v = float(rgb[c]) / 255.0f;
            // For 192 the additive value is about 0.753 and the absorption about 0.247.
            p.dye[i][c] = p.additive ? v : 1.0f - v;
        }
    }
    return p;
}

namespace {

template <bool kAdditive>
void DyeRow(const DyeStripParams& p, float* px, int width, int stride) {
    // A strip that is off records nothing: F = 0.
    const bool on0 = p.enabled[0], on1 = p.enabled[1], on2 = p.enabled[2];
    for (int x = 0; x < width; ++x, px += stride) {
        // The split and all three responses are taken before the loop below overwrites the pixel.
        const HueSectorAmounts split = SplitHueSectors(px[0], px[1], px[2]);
        const float f1 = on0 ? StripResponse(p.strips[0].c, split) : 0.0f;
        const float f2 = on1 ? StripResponse(p.strips[1].c, split) : 0.0f;
        const float f3 = on2 ? StripResponse(p.strips[2].c, split) : 0.0f;
        for (int c = 0; c < 3; ++c) {
            if constexpr (kAdditive) {
                // Sums can pass 1: two full responses with dyes of 0.753 add up to 1.506, which is
                // cut to 1.
                px[c] = Clamp01(p.dye[0][c] * f1 + p.dye[1][c] * f2 + p.dye[2][c] * f3);
            } else {
                // Each factor is the light one dye lets through, 1 at full response and 1 minus
                // the absorption at none. With absorptions and responses within 0..1 the product
                // stays there too, so it needs no clamp.
                px[c] = (1.0f - p.dye[0][c] * (1.0f - f1)) * (1.0f - p.dye[1][c] * (1.0f - f2)) *
                        (1.0f - p.dye[2][c] * (1.0f - f3));
            }
        }
    }
}

}  // namespace

void ApplyDyeStrips(const DyeStripParams& params, Image<float>& image, const AbortTester& abort,
                    ProgressUpdateSink* progress) {
    const PixelRect& r = image.Bounds();
    // Leaving on an empty rectangle also keeps the total below from being a zero divisor.
    if (!params.active || r.IsEmpty()) {
        return;
    }
    const int colorStart = image.layout.ColorStart();
    const int width = r.Width();
    const double total = double(width) * double(r.Height());
    for (int y = r.top; y < r.bottom; ++y) {
        abort.Test();
        float* px = image.Row(y) + colorStart;
        if (params.additive) {
            DyeRow<true>(params, px, width, image.pixelStride);
        } else {
            DyeRow<false>(params, px, width, image.pixelStride);
        }
        if (progress != nullptr) {
            progress->Update(double(y - r.top + 1) * double(width) / total);
        }
    }
}
