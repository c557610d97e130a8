#include "film/FilmMargin.h"

#include <algorithm>
#include <cmath>

#include "film/effects/GrainSize.h"
#include "film/ParameterLookup.h"
#include "model/NumberConversion.h"
#include "model/ParameterKeys.h"

namespace {

float MeanSide(const PixelRect& r) {
    return static_cast<float>((r.right - r.left) + (r.bottom - r.top)) * 0.5f;
}

// The widest extents the controls' ranges give (Blur Opacity and Blur Radius, Sharpen Radius and
// Halation Spread at 100): a term beyond them is cut back, so that settings outside the ranges
// can neither overflow the margin nor make the blurs reserve memory out of all proportion.
float WidestBlur(const PixelRect& imageRect) {
    const auto extent = static_cast<float>(0.05 * MeanSide(imageRect));
    // The term interpolates between its two ends in float: a little room for the rounding.
    return std::max(extent, 0.4f * static_cast<float>(WidestGrainSize(imageRect))) * 1.001f;
}

float WidestSharpen(const PixelRect& imageRect) {
    return static_cast<float>(100.0 * 0.01 * 0.0025 * MeanSide(imageRect));
}

float WidestHalation(const PixelRect& imageRect) {
    return std::max(1.0f, static_cast<float>(100.0 * 0.01 * 0.02 * MeanSide(imageRect)));
}

// The term within 0..widest; NaN gives 0.
float Bounded(float term, float widest) {
    if (!(term > 0.0f)) {
        return 0.0f;
    }
    return std::min(term, widest);
}

}  // namespace

float EstimateBlurMargin(const ParameterSet& set, const PixelRect& imageRect) {
    const int opacity = GetIntParameter(set, Key::CFbo);
    float s = static_cast<float>(opacity * 0.01) +
              static_cast<float>(GetDoubleParameter(set, Key::BWpu) / 3) * 0.6f;
    s = std::clamp(s, 0.0f, 1.0f);
    if (!(s > 0.0f)) {
        return 0.0f;
    }
    const double radius = GetDoubleParameter(set, Key::CFbr);
    const double t = std::clamp(
        0.44444444444444453 / (1 - radius * 0.01 + 0.33333333333333337) - 0.33333333333333337, 0.0,
        1.0);
    float subPixel = 1.0f;
    const float g = ComputeGrainSize(set, 1.0, subPixel, imageRect);
    const auto e = static_cast<float>(static_cast<float>(t) * 0.05 * MeanSide(imageRect));
    return Bounded(0.4f * g + (e - 0.4f * g) * static_cast<float>(opacity * 0.01),
                   WidestBlur(imageRect));
}

float EstimateSharpenMargin(const ParameterSet& set, const PixelRect& imageRect) {
    if (!(GetDoubleParameter(set, Key::CFsa) > 0.0)) {
        return 0.0f;
    }
    return Bounded(static_cast<float>(GetDoubleParameter(set, Key::CFsr) * 0.01 * 0.0025 *
                                      MeanSide(imageRect)),
                   WidestSharpen(imageRect));
}

float EstimateHalationMargin(const ParameterSet& set, const PixelRect& imageRect) {
    if (GetIntParameter(set, Key::IRho) <= 0) {
        return 0.0f;
    }
    return std::max(1.0f, Bounded(static_cast<float>(GetDoubleParameter(set, Key::IRhg) * 0.01 *
                                                     0.02 * MeanSide(imageRect)),
                                  WidestHalation(imageRect)));
}

int FilmMargin(const ParameterSet& set, const PixelRect& imageRect) {
    const float sum = EstimateBlurMargin(set, imageRect) + EstimateSharpenMargin(set, imageRect) +
                      EstimateHalationMargin(set, imageRect);
    // Each term is bounded, so the sum is too; FloorToPixel still keeps the int defined for a
    // size reference far beyond any image.
    return FloorToPixel(std::ceil(static_cast<double>(sum * 4.0f))) + 2;
}
