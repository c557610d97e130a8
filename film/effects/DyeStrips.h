#pragma once
// Dye strips: the three dye layers of a colour film. Each strip records the hue sectors of the
// scene through six filter values and prints its record in a dye colour; the colour system
// combines the three records additively (coloured lights) or subtractively (dyes over white).
//
// PrepareDyeStrips reads everything once per tile; ApplyDyeStrips then rewrites the colour
// samples of a float RGB working image in place (alpha untouched, no allocation). The strip
// response is shared with the infrared pass, which feeds its green and blue from strips 2 and 3.

#include "film/effects/HueSectors.h"
#include "imaging/core/AbortTester.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

// The record of one strip for a pixel split by HueSectorSplit: clamp(max - c[red] A_red -
// c[yellow] A_yellow - ... - c[magenta] A_magenta, 0, 1), taken off in this order.
inline float StripResponse(const float c[6], const HueSectorAmounts& a) {
    const float v = a.max - c[0] * a.red - c[1] * a.yellow - c[2] * a.green - c[3] * a.cyan -
                    c[4] * a.blue - c[5] * a.magenta;
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

// Coefficients 1 - value x 0.01 of one strip's six filter values (red ... magenta).
struct StripCoefficients {
    float c[6] = {};
};

// The filter coefficients of strip 1, 2 or 3 read from the set (missing values read as 0).
StripCoefficients ReadStripCoefficients(const ParameterSet& set, int strip);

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
void ApplyDyeStrips(const DyeStripParams& params, Image<float>& image, const AbortTester& abort,
                    ProgressUpdateSink* progress);
