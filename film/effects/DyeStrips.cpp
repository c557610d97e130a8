#include "film/effects/DyeStrips.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "film/ParameterLookup.h"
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
            p.dye[i][c] = p.additive ? v : 1.0f - v;
        }
    }
    return p;
}

namespace {

using namespace filmsimd;

// Planar rows of red, green and blue, eight pixels at a time; returns the pixels done.
template <bool kAdditive>
__attribute__((always_inline)) inline int DyeRows(const DyeStripParams& p, float chromaThreshold,
                                                  float* r, float* g, float* b, int n) {
    const v8f zero = Splat(0.0f), one = Splat(1.0f);
    float* planes[3] = {r, g, b};
    int i = 0;
    for (; i + kWidth <= n; i += kWidth) {
        SectorSplitV split;
        SplitHueSectorsV(Load(r + i), Load(g + i), Load(b + i), chromaThreshold, split);
        const v8f f1 = p.enabled[0] ? StripResponseV(p.strips[0].c, split) : zero;
        const v8f f2 = p.enabled[1] ? StripResponseV(p.strips[1].c, split) : zero;
        const v8f f3 = p.enabled[2] ? StripResponseV(p.strips[2].c, split) : zero;
        for (int c = 0; c < 3; ++c) {
            v8f out;
            if constexpr (kAdditive) {
                out = p.dye[0][c] * f1 + p.dye[1][c] * f2 + p.dye[2][c] * f3;
                out = Select(out < zero, zero, Select(out < one, out, one));
            } else {
                out = (1.0f - p.dye[0][c] * (1.0f - f1)) * (1.0f - p.dye[1][c] * (1.0f - f2)) *
                      (1.0f - p.dye[2][c] * (1.0f - f3));
            }
            Store(planes[c] + i, out);
        }
    }
    return i;
}

template <bool kAdditive>
__attribute__((target("avx2"))) int DyeRowsAvx2(const DyeStripParams& p, float t, float* r,
                                                float* g, float* b, int n) {
    return DyeRows<kAdditive>(p, t, r, g, b, n);
}

template <bool kAdditive>
int DyeRowsBaseline(const DyeStripParams& p, float t, float* r, float* g, float* b, int n) {
    return DyeRows<kAdditive>(p, t, r, g, b, n);
}

// One pixel, the scalar way.
template <bool kAdditive>
void DyePixel(const DyeStripParams& p, float* px) {
    HueSectorAmounts split;
    HueSectorSplit(px[0], px[1], px[2], split);
    const float f1 = p.enabled[0] ? StripResponse(p.strips[0].c, split) : 0.0f;
    const float f2 = p.enabled[1] ? StripResponse(p.strips[1].c, split) : 0.0f;
    const float f3 = p.enabled[2] ? StripResponse(p.strips[2].c, split) : 0.0f;
    for (int c = 0; c < 3; ++c) {
        if constexpr (kAdditive) {
            px[c] = Clamp01(p.dye[0][c] * f1 + p.dye[1][c] * f2 + p.dye[2][c] * f3);
        } else {
            px[c] = (1.0f - p.dye[0][c] * (1.0f - f1)) * (1.0f - p.dye[1][c] * (1.0f - f2)) *
                    (1.0f - p.dye[2][c] * (1.0f - f3));
        }
    }
}

}  // namespace

void ApplyDyeStrips(const DyeStripParams& params, Image<float>& image, const AbortTester& abort,
                    ProgressUpdateSink* progress) {
    const PixelRect& r = image.Bounds();
    if (!params.active || r.IsEmpty()) {
        return;
    }
    const int colorStart = image.layout.ColorStart();
    const int width = r.Width();
    const double total = double(width) * double(r.Height());
    const bool avx2 = UsesAvx2();
    const auto rows = params.additive ? (avx2 ? &DyeRowsAvx2<true> : &DyeRowsBaseline<true>)
                                      : (avx2 ? &DyeRowsAvx2<false> : &DyeRowsBaseline<false>);
    const auto pixel = params.additive ? &DyePixel<true> : &DyePixel<false>;
    const float threshold = HueChromaThreshold();
    std::vector<float> planes(size_t(width) * 3);
    float* reds = planes.data();
    float* greens = reds + width;
    float* blues = greens + width;
    for (int y = r.top; y < r.bottom; ++y) {
        abort.Test();
        float* px = image.Row(y) + colorStart;
        for (int x = 0; x < width; ++x) {
            const float* p = px + x * image.pixelStride;
            reds[x] = p[0];
            greens[x] = p[1];
            blues[x] = p[2];
        }
        const int done = rows(params, threshold, reds, greens, blues, width);
        for (int x = 0; x < done; ++x) {
            float* p = px + x * image.pixelStride;
            p[0] = reds[x];
            p[1] = greens[x];
            p[2] = blues[x];
        }
        for (int x = done; x < width; ++x) {
            pixel(params, px + x * image.pixelStride);
        }
        if (progress != nullptr) {
            progress->Update(double(y - r.top + 1) * double(width) / total);
        }
    }
}
