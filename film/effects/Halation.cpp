#include "film/effects/Halation.h"

#include <algorithm>

#include "film/FilmMargin.h"
#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "film/RowBands.h"
#include "film/effects/FloatBlur.h"
#include "film/effects/FloatVectors.h"
#include "model/ParameterKeys.h"

HalationParams PrepareHalation(const ParameterSet& set, const PixelRect& imageRect,
                               double scaleFactor) {
    HalationParams p;
    // Opacity and spread within their controls' ranges (the spread from 0, which the formula
    // takes as well): a spread beyond them would move the highlight threshold below black and
    // turn the whole picture white.
    const int opacity = std::min(GetIntParameter(set, Key::IRho), 100);
    if (opacity <= 0) {
        return p;
    }
    p.active = true;
    p.opacity = float(opacity * 0.01);
    const double spread = std::clamp(GetDoubleParameter(set, Key::IRhg), 0.0, 100.0);
    // The factor is the double nearest 0.2 - 0.7, not -0.5.
    p.threshold = float(spread * 0.01 * (-0.49999999999999994) + 0.7);
    p.span = 1.0f - p.threshold;
    p.sigma = double(EstimateHalationMargin(set, imageRect)) / scaleFactor;
    return p;
}

namespace {

using namespace filmsimd;

inline float HighlightMask(float v, float threshold, float span) {
    if (v < threshold) {
        return 0.0f;
    }
    if (v > 1.0f) {
        return 1.0f;
    }
    const float t = (v - threshold) / span;
    return t * t * (3.0f - 2.0f * t);
}

inline float Screen(float x, float m, float opacity) {
    float g = m * opacity;
    g = g < 0.0f ? 0.0f : (g < 1.0f ? g : 1.0f);
    return x + (1.0f - x) * g;
}

// Packed rows (every sample a halation channel): the mask written straight into the copy and the
// screen, eight samples at a time with the scalar formulas' exact arithmetic.
__attribute__((always_inline)) inline void MaskRow(const float* in, float* out, int n,
                                                   float threshold, float span) {
    const v8f t0 = Splat(threshold), sp = Splat(span), one = Splat(1.0f), zero = Splat(0.0f);
    int i = 0;
    for (; i + kWidth <= n; i += kWidth) {
        const v8f v = Load(in + i);
        const v8f t = (v - t0) / sp;
        const v8f smooth = t * t * (3.0f - 2.0f * t);
        Store(out + i, Select(v < t0, zero, Select(v > one, one, smooth)));
    }
    for (; i < n; ++i) {
        out[i] = HighlightMask(in[i], threshold, span);
    }
}

__attribute__((always_inline)) inline void ScreenRow(const float* mask, float* px, int n,
                                                     float opacity) {
    const v8f op = Splat(opacity), one = Splat(1.0f), zero = Splat(0.0f);
    int i = 0;
    for (; i + kWidth <= n; i += kWidth) {
        const v8f x = Load(px + i);
        v8f g = Load(mask + i) * op;
        g = Select(g < zero, zero, Select(g < one, g, one));
        Store(px + i, x + (one - x) * g);
    }
    for (; i < n; ++i) {
        px[i] = Screen(px[i], mask[i], opacity);
    }
}

__attribute__((target("avx2"))) void MaskRowAvx2(const float* in, float* out, int n,
                                                 float threshold, float span) {
    MaskRow(in, out, n, threshold, span);
}
void MaskRowBaseline(const float* in, float* out, int n, float threshold, float span) {
    MaskRow(in, out, n, threshold, span);
}
__attribute__((target("avx2"))) void ScreenRowAvx2(const float* mask, float* px, int n,
                                                   float opacity) {
    ScreenRow(mask, px, n, opacity);
}
void ScreenRowBaseline(const float* mask, float* px, int n, float opacity) {
    ScreenRow(mask, px, n, opacity);
}

}  // namespace

void ApplyHalation(const HalationParams& params, Image<float>& image,
                   const KernelControl& control) {
    if (!params.active) {
        return;
    }
    const PixelRect& r = image.Bounds();
    auto glow = CreateFloatBuffer(image.layout, r);
    if (r.IsEmpty()) {
        return;
    }
    const int start = image.layout.ColorStart();
    const int count = image.layout.mode == PixelLayout::kModeRGB ? 3 : 1;
    const int width = r.Width();
    // Rows whose every sample is a halation channel run as flat vectors.
    const bool packed = image.pixelStride == count && glow->pixelStride == count;
    const bool avx2 = UsesAvx2();
    const auto maskRow = avx2 ? &MaskRowAvx2 : &MaskRowBaseline;
    const auto screenRow = avx2 ? &ScreenRowAvx2 : &ScreenRowBaseline;

    // The highlight mask, in a copy of the image (other samples keep their values). Both pixel
    // passes go row by row, in bands on idle threads for large images.
    InRowBands(image, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
        for (int y = band.Bounds().top; y < band.Bounds().bottom; ++y) {
            const float* in = image.Row(y);
            float* m = glow->Row(y);
            if (packed) {
                maskRow(in, m, width * count, params.threshold, params.span);
                continue;
            }
            std::copy_n(in, width * image.pixelStride, m);
            m += start;
            for (int x = 0; x < width; ++x, m += glow->pixelStride) {
                for (int c = 0; c < count; ++c) {
                    m[c] = HighlightMask(m[c], params.threshold, params.span);
                }
            }
        }
    });

    GaussianBlurFloat(*glow, params.sigma, control.abort, true, control.progress, 0.0, 1.0);

    // Screen the spread glow over the image.
    InRowBands(image, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
        for (int y = band.Bounds().top; y < band.Bounds().bottom; ++y) {
            const float* m = glow->Row(y);
            float* px = image.Row(y);
            if (packed) {
                screenRow(m, px, width * count, params.opacity);
                continue;
            }
            m += start;
            px += start;
            for (int x = 0; x < width; ++x, m += glow->pixelStride, px += image.pixelStride) {
                for (int c = 0; c < count; ++c) {
                    px[c] = Screen(px[c], m[c], params.opacity);
                }
            }
        }
    });
}
