#pragma once
// Split toning: two inks, each a colour, a strength and a position on the tonal scale, tint the
// tones around their positions; where their bands overlap the inks mix by weight.
//
// Two forms, one per filter mode:
// - black and white: ApplyInkToning reads a gray image and writes the three colour samples of
//   an RGB image, lifting each ink towards white with the gray (no clamping: the tile write-back
//   clamps);
// - colour: ApplyColorInkToning multiplies each pixel by the inks' tint and puts the pixel's HSL
//   lightness back, so only hue and saturation change (each channel clamped to 0..1).
//
// Strengths and positions are fractions (percent x 0.01). The prepare functions parse the ink
// colours once (an unparsable text gives RGB 192, 192, 192) in the colour mode of the image to
// be toned. The kernels take no abort test and report no progress: a pass always completes.
// Alpha is never changed.

#include <QString>

#include "imaging/core/Image.h"
#include "model/ParameterSet.h"

struct InkToning {
    float ink1[3] = {};  // ink colours 0..1 in the toned image's colour mode
    float ink2[3] = {};
    float s1 = 0.0f;  // strengths
    float s2 = 0.0f;
    float p1 = 0.0f;  // positions
    float p2 = 0.0f;
};

// Inks from their colour texts, converted into colorMode (PixelLayout modes) with 3 values.
InkToning PrepareInkToning(const QString& ink1Text, const QString& ink2Text, float s1, float s2,
                           float p1, float p2, int colorMode);

// Black-and-white step: positions and colours from BW1p, BW2p, BW1c, BW2c; the strengths are the
// chain's (BW1s x 0.01 x output intensity, BW2s likewise).
InkToning PrepareSplitToning(const ParameterSet& set, float strength1, float strength2,
                             const PixelLayout& destination);

// Colour step: everything from the set. active is false when both strengths are 0, and the image
// must then be left untouched.
struct ColorSplitToning {
    bool active = false;
    InkToning inks;
};
ColorSplitToning PrepareColorSplitToning(const ParameterSet& set, const PixelLayout& image);

// Black-and-white form over the overlap of both images' bounds.
void ApplyInkToning(const InkToning& inks, const Image<float>& gray, Image<float>& rgb);

// Colour form over the image's bounds.
void ApplyColorInkToning(const InkToning& inks, Image<float>& rgb);

// The band weights (before strength), exposed for the split-toning bar's tests and for callers
// that draw the bands: black-and-white form of gray value i, colour form of lightness l.
float InkBandGray(float position, float i);
float InkBandColor(float position, float l);

enum class SplitToningForm { kBlackAndWhite, kColor };

// A strip of count (>= 2) gray steps from black to white toned with the inks (int percents and
// colour texts as stored), written as count x 3 bytes (red, green, blue) into out, which the
// caller owns. A count below 2 writes nothing. Throws std::bad_alloc.
void RenderSplitToningRamp(SplitToningForm form, int position1, int position2, int strength1,
                           int strength2, const QString& ink1Text, const QString& ink2Text,
                           int count, unsigned char* out);
