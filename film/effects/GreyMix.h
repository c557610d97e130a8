#pragma once
// The gray mix of the black-and-white chain: a float RGB working image becomes a one-channel
// gray image, as if black-and-white film were exposed through coloured filters. Six sector
// weights ("Color Converter", BWcc) say how bright each hue sector renders; the colour contrast
// (IRco) darkens saturated blues and cyans and lightens saturated yellows and greens through two
// hue bands weighted by saturation.
//
// Prepare once per region (PrepareGreyMix reads the ParameterSet); the kernels then touch only
// their arguments and may run on many threads at once. Images use absolute coordinates; the
// kernel writes the destination over the overlap of both images' bounds, copies alpha when the
// destination has it, and calls the abort tester before every row (RenderAbortException).

#include <QString>
#include <array>

#include "film/effects/KernelControl.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

// The six weights in the order red, yellow, green, cyan, blue, magenta, in percent.
using ColorConverterWeights = std::array<float, 6>;

// Splits at every single blank, keeping empty parts; with exactly six parts each is read as a
// decimal number (0 when it is none) and true is returned. Any other count leaves `weights`
// untouched and returns false.
bool ParseColorConverterWeights(const QString& text, ColorConverterWeights& weights);

// The weights of the registered default "0 40 -10 0 -40 10"; a BWcc text that does not split into
// six parts renders with these.
ColorConverterWeights DefaultColorConverterWeights();

struct GreyMixParams {
    // Sector coefficients 0.5 - weight x 0.01: the share of the sector amount taken off the max.
    float kRed = 0.5f, kYellow = 0.5f, kGreen = 0.5f, kCyan = 0.5f, kBlue = 0.5f, kMagenta = 0.5f;
    float contrast = 0.0f;  // a = IRco x 0.01
    // The bias curve clamp(biasA / (1 - x - biasZ) + biasZ, 0, 1) through (0,0), (0.5, hb), (1,1).
    bool biasOn = false;
    float biasA = 0.0f;
    float biasZ = 0.0f;
};

GreyMixParams PrepareGreyMix(const ParameterSet& parameters);

// The gray value (clamped to 0..1) of one RGB pixel.
float GreyMixPixel(const GreyMixParams& params, float r, float g, float b);

// ConvertToBlackAndWhite: writes the destination's gray channel from the source's colour channels
// over the overlap of both bounds; progress (row - top) / (bottom - top) before each row.
void ConvertToBlackAndWhite(const GreyMixParams& params, const Image<float>& source,
                            Image<float>& destination, const KernelControl& control);
