#pragma once
// The record of one dye strip: a pixel's hue sectors seen through the strip's six filter values.
// The dye strips print three such records; the infrared pass turns strips 2 and 3 into its green
// and blue. StripResponseVector.h holds the same arithmetic on eight pixels at once.

#include "film/effects/HueSectors.h"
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
