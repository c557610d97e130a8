/*
 * Works out the grain diameter at full resolution, adds push processing, bounds the result and
 * only then divides it by the render's scale. ComputeGrainSize takes the size from the film format
 * or from the absolute control. WidestGrainSize supplies the bound that every intermediate value
 * is held to.
 */
#include "film/effects/GrainSize.h"

#include <algorithm>

#include "film/ParameterLookup.h"
#include "model/ParameterKeys.h"

namespace {

// The controls' ranges: absolute size, relative size and push processing.
constexpr double kMaxAbsoluteSize = 15.0;
constexpr double kMaxRelativeSize = 5.0;
constexpr double kMaxPushFactor = 3.0 / 3.0 * 0.39999998 + 1.0;
constexpr double kSmallestFrame = 24.0;

// A short side of 3000 on a 24 frame at relative size 1 gives 3000 / 24 / 125 x 2.5 = 2.5 pixels.
double AutomaticSize(double shortSide, double frame, double relative) {
    return shortSide / frame / 125.0 * (relative * 2.5);
}

// A float within ±limit, computed from the double (an absurd value would overflow to inf).
float Bounded(double value, double limit) {
    return static_cast<float>(std::clamp(value, -limit, limit));
}

}  // namespace

// The absolute limit of 15 decides up to a short side of 3600; beyond that the automatic size is
// larger.
double WidestGrainSize(const PixelRect& imageRect) {
    const double shortSide = std::min(imageRect.Width(), imageRect.Height());
    const double automatic =
        std::max(1.5, AutomaticSize(shortSide, kSmallestFrame, kMaxRelativeSize));
    return std::max(kMaxAbsoluteSize, automatic) * kMaxPushFactor;
}

float ComputeGrainSize(const ParameterSet& set, double scaleFactor, float& subPixelFactor,
                       const PixelRect& imageRect) {
    const double limit = WidestGrainSize(imageRect);
    float size = 0.0f;
    if (GetBoolParameter(set, Key::CGau)) {
        const int format = GetIntParameter(set, Key::CGff);
        const double frame = format == Code::fiF2 ? 56.0 : format == Code::fiF3 ? 101.6 : 24.0;
        const double shortSide = std::min(imageRect.Width(), imageRect.Height());
        const float g =
            Bounded(AutomaticSize(shortSide, frame, GetDoubleParameter(set, Key::CGsr)), limit);
        // The 1.5 minimum holds for automatic sizes only; the absolute size may be smaller.
        size = std::max(1.5f, g);
    } else {
        size = Bounded(GetDoubleParameter(set, Key::CGsa), limit);
    }
    // The push factor is the float just below 0.4.
    const float push = Bounded(GetDoubleParameter(set, Key::BWpu) / 3.0, limit);
    float pushed = size * (push * 0.39999998f + 1.0f);
    const auto widest = static_cast<float>(limit);
    // Written as a negated comparison so that NaN also ends at the widest size.
    if (!(pushed <= widest)) {
        pushed = widest;
    } else if (!(pushed >= -widest)) {
        pushed = -widest;
    }
    // A size of 4 at scale factor 8 gives d = 0.5: one-pixel cells at half strength.
    const float d = pushed / static_cast<float>(scaleFactor);
    subPixelFactor = std::min(1.0f, d);
    return std::max(1.0f, d);
}
