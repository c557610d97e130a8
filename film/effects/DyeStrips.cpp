/*
 * Rebuilds pixel colour from three dye layers. PrepareDyeStrips turns the parameters into plain
 * numbers, ApplyDyeStrips picks the additive or subtractive build once per image, and DyeStripRows
 * walks the rows, splitting the colour into hue sectors, weighing those into three strip responses
 * and mixing the dyes by them. The formula exists twice, eight pixels at a time in a lambda and
 * singly in DyePixel; a change to one must be made in the other, or pixels of one row would differ
 * by the path that took them.
 */
#include "film/effects/DyeStrips.h"

#include <cstdint>

#include "film/ParameterLookup.h"
#include "film/effects/PlanarRows.h"
#include "film/effects/StripResponseVector.h"
#include "model/ParameterKeys.h"
#include "model/VLColor.h"

namespace {

const int kEnableKeys[3] = {Key::CFs1, Key::CFs2, Key::CFs3};
const int kDyeKeys[3] = {Key::CFd1, Key::CFd2, Key::CFd3};

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

}  // namespace

DyeStripParams PrepareDyeStrips(const ParameterSet& set) {
    DyeStripParams p;
    for (int i = 0; i < 3; ++i) {
        p.enabled[i] = GetBoolParameter(set, kEnableKeys[i]);
        p.active = p.active || p.enabled[i];
    }
    // With no strip on, coefficients, colour system and dyes keep their defaults, which is enough
    // because ApplyDyeStrips then returns on active alone.
    if (!p.active) {
        return p;
    }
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
            // Additive dyes are kept as light, subtractive ones as the share of light removed: 192
            // becomes 0.753 or 0.247.
            p.dye[i][c] = p.additive ? v : 1.0f - v;
        }
    }
    return p;
}

namespace {

using namespace filmsimd;

// One pixel, the scalar way.
template <bool kAdditive>
void DyePixel(const DyeStripParams& p, float* px) {
    HueSectorAmounts split;
    HueSectorSplit(px[0], px[1], px[2], split);
    // A strip that is off responds with 0: it adds nothing to the additive sum, but leaves the
    // factor 1 - dye in the subtractive product.
    const float f1 = p.enabled[0] ? StripResponse(p.strips[0].c, split) : 0.0f;
    const float f2 = p.enabled[1] ? StripResponse(p.strips[1].c, split) : 0.0f;
    const float f3 = p.enabled[2] ? StripResponse(p.strips[2].c, split) : 0.0f;
    for (int c = 0; c < 3; ++c) {
        if constexpr (kAdditive) {
            // Three lights can pass 1: dyes of 0.753 at full response sum to 2.26 and are held at
            // 1.
            px[c] = Clamp01(p.dye[0][c] * f1 + p.dye[1][c] * f2 + p.dye[2][c] * f3);
        } else {
            // Response 1 leaves white, response 0 lays down the full dye. An absorption of 0.247
            // at response 0.5 gives the factor 0.876.
            px[c] = (1.0f - p.dye[0][c] * (1.0f - f1)) * (1.0f - p.dye[1][c] * (1.0f - f2)) *
                    (1.0f - p.dye[2][c] * (1.0f - f3));
        }
    }
}

// Rows top to bottom through the planar-row scaffold.
template <bool kAdditive>
void DyeStripRows(const DyeStripParams& params, Image<float>& image, const KernelControl& control) {
    const PixelRect& r = image.Bounds();
    const int colorStart = image.layout.ColorStart();
    const int width = r.Width();
    const double total = double(width) * double(r.Height());
    const float threshold = HueChromaThreshold();
    PlanarRow<3> row(width);
    float* planes[3] = {row.Plane(0), row.Plane(1), row.Plane(2)};
    float* reds = planes[0];
    float* greens = planes[1];
    float* blues = planes[2];
    const auto vector = [=](int i) __attribute__((always_inline)) {
        const v8f zero = Splat(0.0f), one = Splat(1.0f);
        SectorSplitV split;
        // The three planes are read before the first Store below overwrites them, so the rows can
        // be rewritten in place.
        SplitHueSectorsV(Load(reds + i), Load(greens + i), Load(blues + i), threshold, split);
        const v8f f1 = params.enabled[0] ? StripResponseV(params.strips[0].c, split) : zero;
        const v8f f2 = params.enabled[1] ? StripResponseV(params.strips[1].c, split) : zero;
        const v8f f3 = params.enabled[2] ? StripResponseV(params.strips[2].c, split) : zero;
        for (int c = 0; c < 3; ++c) {
            v8f out;
            if constexpr (kAdditive) {
                out = params.dye[0][c] * f1 + params.dye[1][c] * f2 + params.dye[2][c] * f3;
                // The same order of tests as Clamp01, so NaN becomes 1 in both paths.
                out = Select(out < zero, zero, Select(out < one, out, one));
            } else {
                out = (1.0f - params.dye[0][c] * (1.0f - f1)) *
                      (1.0f - params.dye[1][c] * (1.0f - f2)) *
                      (1.0f - params.dye[2][c] * (1.0f - f3));
            }
            Store(planes[c] + i, out);
        }
    };
    const auto scalar = [&](int x) {
        float px[3] = {reds[x], greens[x], blues[x]};
        DyePixel<kAdditive>(params, px);
        reds[x] = px[0];
        greens[x] = px[1];
        blues[x] = px[2];
    };
    for (int y = r.top; y < r.bottom; ++y) {
        // Tested between rows, so a stop leaves no row half rewritten.
        control.abort.Test();
        float* px = image.Row(y) + colorStart;
        row.Gather<0, 3>(px, image.pixelStride);
        row.Run(vector, scalar);
        row.Scatter<0, 3>(px, image.pixelStride);
        if (control.progress != nullptr) {
            control.progress->Update(double(y - r.top + 1) * double(width) / total);
        }
    }
}

}  // namespace

void ApplyDyeStrips(const DyeStripParams& params, Image<float>& image,
                    const KernelControl& control) {
    if (!params.active || image.Bounds().IsEmpty()) {
        return;
    }
    if (params.additive) {
        DyeStripRows<true>(params, image, control);
    } else {
        DyeStripRows<false>(params, image, control);
    }
}
