#include "film/effects/GrainSize.h"

#include <algorithm>

#include "film/ParameterLookup.h"
#include "model/ParameterKeys.h"

float ComputeGrainSize(const ParameterSet& set, double scaleFactor, float& subPixelFactor,
                       const PixelRect& imageRect) {
    float size = 0.0f;
    if (GetBoolParameter(set, Key::CGau)) {
        const int format = GetIntParameter(set, Key::CGff);
        const double frame = format == Code::fiF2 ? 56.0 : format == Code::fiF3 ? 101.6 : 24.0;
        const double shortSide = std::min(imageRect.Width(), imageRect.Height());
        const auto g = static_cast<float>(shortSide / frame / 125.0 *
                                          (GetDoubleParameter(set, Key::CGsr) * 2.5));
        size = std::max(1.5f, g);
    } else {
        size = static_cast<float>(GetDoubleParameter(set, Key::CGsa));
    }
    // The push factor is the float just below 0.4.
    const float push = static_cast<float>(GetDoubleParameter(set, Key::BWpu) / 3.0);
    const float d = size * (push * 0.39999998f + 1.0f) / static_cast<float>(scaleFactor);
    subPixelFactor = std::min(1.0f, d);
    return std::max(1.0f, d);
}
