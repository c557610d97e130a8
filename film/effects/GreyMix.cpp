/*
 * Reduces RGB pixels to one gray value using numbers prepared once from the parameters.
 * PrepareGreyMix turns the weight text into sector coefficients and the colour contrast into a
 * bias curve. For each pixel, GreyMixPixel starts from the largest channel, subtracts a share of
 * each hue sector and then multiplies by two hue band factors. ConvertToBlackAndWhite runs this
 * over the area both images cover.
 */
#include "film/effects/GreyMix.h"

#include <QStringList>
#include <cmath>

#include "film/ParameterLookup.h"
#include "film/effects/HueSectors.h"
#include "model/NumberConversion.h"
#include "model/ParameterKeys.h"

namespace {

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

inline float Bias(const GreyMixParams& p, float x) {
    return Clamp01(p.biasA / (1.0f - x - p.biasZ) + p.biasZ);
}

// The band limits are the decimal values held in single precision.
constexpr float kBlueLow = 0.4583f;
constexpr float kBlueWidth = 0.2917f;
constexpr float kBlueHigh = 0.75f;
constexpr float kYellowLow = 0.15f;
constexpr float kYellowWidth = 0.35f;
constexpr float kYellowHigh = 0.5f;

}  // namespace

// Two blanks in a row already make a seventh, empty part, so such a text is refused as a whole.
bool ParseColorConverterWeights(const QString& text, ColorConverterWeights& weights) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() != 6) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        weights[static_cast<size_t>(i)] = FiniteFloatOrZero(parts.at(i));
    }
    return true;
}

ColorConverterWeights DefaultColorConverterWeights() {
    return {0.0f, 40.0f, -10.0f, 0.0f, -40.0f, 10.0f};
}

GreyMixParams PrepareGreyMix(const ParameterSet& parameters) {
    ColorConverterWeights w = DefaultColorConverterWeights();
    // The result can be ignored: w already holds the defaults, and a refused text leaves them in
    // place.
    ParseColorConverterWeights(GetStringParameter(parameters, Key::BWcc), w);

    GreyMixParams p;
    // A weight of 40 gives 0.1, so a sector amount of 0.5 darkens the gray by only 0.05; a weight
    // of -40 gives 0.9 and takes off 0.45. Above 50 the coefficient turns negative and brightens.
    p.kRed = 0.5f - w[0] * 0.01f;
    p.kYellow = 0.5f - w[1] * 0.01f;
    p.kGreen = 0.5f - w[2] * 0.01f;
    p.kCyan = 0.5f - w[3] * 0.01f;
    p.kBlue = 0.5f - w[4] * 0.01f;
    p.kMagenta = 0.5f - w[5] * 0.01f;

    p.contrast = static_cast<float>(GetIntParameter(parameters, Key::IRco)) * 0.01f;
    const float hb = 0.1f * p.contrast + 0.5f;
    const float delta = hb - 0.5f;
    // Without contrast delta is 0 and the division below would fail; the curve would be a straight
    // line anyway. Contrast 1 gives hb = 0.6, biasZ = 3 and biasA = 6, and an input of 0.5 becomes
    // 6 / -2.5 + 3 = 0.6.
    if (std::fabs(delta) >= 1e-5f) {
        p.biasOn = true;
        p.biasZ = 0.5f * hb / delta;
        p.biasA = (p.biasZ - 1.0f) * p.biasZ;
    }
    return p;
}

float GreyMixPixel(const GreyMixParams& p, float r, float g, float b) {
    HueSectorAmounts split;
    HueSectorSplit(r, g, b, split);
    float gray = split.max;
    gray -= split.red * p.kRed;
    gray -= split.yellow * p.kYellow;
    gray -= split.green * p.kGreen;
    gray -= split.cyan * p.kCyan;
    gray -= split.blue * p.kBlue;
    gray -= split.magenta * p.kMagenta;
    const float a = p.contrast;
    if (a == 0.0f) {
        return Clamp01(gray);  // both band factors are exactly 1 without colour contrast
    }

    double hd, sd, vd;
    HueSaturationValue<double>(r, g, b, hd, sd, vd);
    const auto h = static_cast<float>(hd);
    const auto s = static_cast<float>(sd);
    float j = 1.0f;
    if (h >= kBlueLow && h <= kBlueHigh) {
        const float t = (h - kBlueLow) / kBlueWidth - 0.5f;
        // A parabola that is 1 in the middle of the band and 0 at both limits, so the factor meets
        // the 1 outside the band without a step.
        float l = Clamp01(1.0f - 4.0f * (t * t));
        float n = s;
        if (p.biasOn) {
            l = Bias(p, l);
            n = Bias(p, n);
        }
        // At the band's middle with contrast 1 and saturation 0.5, the bias lifts n to 0.6 and j
        // becomes 0.4.
        j = 1.0f - l * a * n;
    }
    float k = 1.0f;
    if (h >= kYellowLow && h <= kYellowHigh) {
        const float t = (h - kYellowLow) / kYellowWidth - 0.5f;
        float o = Clamp01(1.0f - 4.0f * (t * t));
        float q = s;
        if (p.biasOn) {
            o = Bias(p, o);
            q = Bias(p, q);
        }
        // The doubled contrast makes this band stronger: the same inputs at its middle give k =
        // 2.2.
        k = o * (2.0f * a) * q + 1.0f;
    }
    // Hues from 0.4583 to 0.5 lie in both bands and get both factors. Clamping comes last because
    // k can lift the gray above 1.
    return Clamp01(gray * j * k);
}

[[gnu::flatten]] void ConvertToBlackAndWhite(const GreyMixParams& params,
                                             const Image<float>& source, Image<float>& destination,
                                             const KernelControl& control) {
    // Only this overlap is written; destination pixels outside it keep their values.
    const PixelRect area = source.Bounds().Intersected(destination.Bounds());
    if (area.IsEmpty()) {
        return;
    }
    const int srcColor = source.layout.ColorStart();
    const int dstGray = destination.layout.ColorStart();
    const bool copyAlpha = destination.layout.hasAlpha;
    const int dstAlpha = destination.layout.AlphaPosition();
    const int srcAlpha = source.layout.AlphaPosition();
    const bool srcHasAlpha = source.layout.hasAlpha;
    const int width = area.Width();
    const float rows = static_cast<float>(area.Height());
    for (int y = area.top; y < area.bottom; ++y) {
        control.abort.Test();
        if (control.progress != nullptr) {
            control.progress->Update(static_cast<float>(y - area.top) / rows);
        }
        const float* in = source.PixelAt(area.left, y);
        float* out = destination.PixelAt(area.left, y);
        for (int x = 0; x < width; ++x, in += source.pixelStride, out += destination.pixelStride) {
            // Three colour channels are read without a check, so the source must be RGB.
            const float* c = in + srcColor;
            out[dstGray] = GreyMixPixel(params, c[0], c[1], c[2]);
            if (copyAlpha) {
                // A source without alpha counts as fully opaque.
                out[dstAlpha] = srcHasAlpha ? in[srcAlpha] : 1.0f;
            }
        }
    }
}
