#pragma once
// Dye strips: the three dye layers of a colour film. Each strip records the hue sectors of the
// scene through six filter values and prints its record in a dye colour; the colour system
// combines the three records additively (coloured lights) or subtractively (dyes over white).
//
// PrepareDyeStrips reads everything once per tile; ApplyDyeStrips then rewrites the colour
// samples of a float RGB working image in place (alpha untouched, no allocation). The strip
// response is shared with the infrared pass, which feeds its green and blue from strips 2 and 3.

#include "imaging/core/AbortTester.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

// A pixel split into its maximum channel and six hue-sector amounts, of which only the primary
// and the adjacent secondary of the pixel's sector are set; max minus their sum is the minimum.
// Only the two amounts and the coefficient slots they belong to are kept: the sector decides
// which slots, and `first` precedes `second` in the order red, yellow, green, cyan, blue,
// magenta (so sums taken over the six sectors in that order can be formed from them exactly).
struct HueSectorAmounts {
    float max = 0.0f;
    int firstSlot = 0;
    float first = 0.0f;
    int secondSlot = 1;
    float second = 0.0f;
};

// Sector slots, in the order of the filter values and the colour converter weights.
enum HueSlot { kSlotRed = 0, kSlotYellow, kSlotGreen, kSlotCyan, kSlotBlue, kSlotMagenta };

// The hue-sector split of one RGB pixel (red tested first, then green; hue thresholds at the
// single-precision sixths; a pure secondary falls into the sector that starts with it).
inline HueSectorAmounts SplitHueSectors(float r, float g, float b) {
    HueSectorAmounts out;
    const float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const float chroma = max - min;
    out.max = max;
    float h = 0.0f;
    if (double(chroma) > 1e-7) {
        if (r == max) {
            h = (g - b) / chroma;
        } else if (g == max) {
            h = (b - r) / chroma + 2.0f;
        } else {
            h = (r - g) / chroma + 4.0f;
        }
        h = h / 6.0f;
        if (h < 0.0f) {
            h = float(1.0 + double(h));
        }
    }
    if (h < 1.0f / 6.0f) {
        out = {max, kSlotRed, r - g, kSlotYellow, g - b};
    } else if (h < 1.0f / 3.0f) {
        out = {max, kSlotYellow, r - b, kSlotGreen, g - r};
    } else if (h < 0.5f) {
        out = {max, kSlotGreen, g - b, kSlotCyan, b - r};
    } else if (h < 2.0f / 3.0f) {
        out = {max, kSlotCyan, g - r, kSlotBlue, b - g};
    } else if (h < 5.0f / 6.0f) {
        out = {max, kSlotBlue, b - r, kSlotMagenta, r - g};
    } else {
        out = {max, kSlotRed, r - b, kSlotMagenta, b - g};
    }
    return out;
}

// The record of one strip: clamp(max - c[red] A_red - ... - c[magenta] A_magenta, 0, 1), taken
// off in sector order. The four amounts that are zero change nothing, so only the two set ones
// are subtracted.
inline float StripResponse(const float coefficients[6], const HueSectorAmounts& split) {
    const float v = split.max - coefficients[split.firstSlot] * split.first -
                    coefficients[split.secondSlot] * split.second;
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
