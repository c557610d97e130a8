#pragma once
// Dye strips: the three dye layers of a colour film. Each strip records the hue sectors of the
// scene through six filter values and prints its record in a dye colour; the colour system
// combines the three records additively (coloured lights) or subtractively (dyes over white).
//
// PrepareDyeStrips reads everything once per tile; ApplyDyeStrips then rewrites the colour
// samples of a float RGB working image in place (alpha untouched, no allocation). The strip
// response (StripResponse.h) is shared with the infrared pass.

#include "film/effects/KernelControl.h"
#include "film/effects/StripResponse.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

struct DyeStripParams {
    bool active = false;  // at least one strip on
    bool additive = true;
    bool enabled[3] = {false, false, false};
    StripCoefficients strips[3];
    // Dye values 0..1 per strip and channel; complemented (absorptions) in the subtractive system.
    float dye[3][3] = {};
};

DyeStripParams PrepareDyeStrips(const ParameterSet& set);

// Rows top to bottom: the abort test before each row, progress (pixels done / pixels) after it.
void ApplyDyeStrips(const DyeStripParams& params, Image<float>& image,
                    const KernelControl& control);
