#pragma once
// The colour filter step of both main chains: a coloured glass filter (CFfc at density CFfd), a
// warming or cooling filter on top (CFwa: positive warms, negative cools), optional brightness
// preservation (CFpb) and, in colour-film mode, the film's saturation response (CFsb, the six
// sector saturations CSb*, and the shadow, midtone and highlight saturations).
//
// PrepareColorFilter reads the ParameterSet and builds the filter transmission once per region;
// the kernels only touch their arguments (no Qt, no allocation) and may run on many threads.
// Pixels are float RGB, 0..1 on input; `pixel` points at the first colour sample (after a
// leading alpha), and alpha is never changed. ApplyColorFilter walks the image's whole bounds,
// calls the abort tester before each row (RenderAbortException) and reports the fraction of
// pixels done after each row.

#include "film/effects/KernelControl.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

struct ColorFilterParams {
    bool colorMode = false;     // FiMO is m7cf: saturation applies and preservation keeps luma
    bool unchanged = true;      // nothing to do: density, warming and every saturation are 0
    bool filterActive = false;  // CFfd or CFwa is not 0
    bool preserve = false;      // CFpb
    float transmission[3] = {1.0f, 1.0f, 1.0f};  // F
    double density = 0.0;                        // CFfd x 0.01 (black-and-white preservation)
    // Saturation multipliers (colour-film mode).
    float master = 1.0f;
    float red = 1.0f, yellow = 1.0f, green = 1.0f, cyan = 1.0f, blue = 1.0f, magenta = 1.0f;
    float highlights = 0.0f, midtones = 0.0f, shadows = 0.0f;
};

ColorFilterParams PrepareColorFilter(const ParameterSet& parameters);

// F_i <- F_i x colour_i + (F_i - F_i x colour_i) x x: x = 1 keeps F, x = 0 multiplies it by the
// full colour.
void BlendFilterColor(float filter[3], const float colour[3], double x);

// Colour-film filtering of one pixel; with preserve the result keeps the unfiltered luma
// (0.299, 0.587, 0.114) as far as a gain of at most 1.5 allows, mixing the unfiltered colour back
// where it does not.
void FilterPixelColorMode(const float filter[3], bool preserve, float* pixel);

// Black-and-white-mode filtering of one pixel; with preserve the density acts per pixel.
void FilterPixelBlackAndWhiteMode(const float filter[3], bool preserve, double density,
                                  float* pixel);

// The saturation factor of one (filtered) pixel from the master, tone-range and sector terms.
float SaturationFactor(const ColorFilterParams& params, const float* pixel);

// Scales the colour about the channel mean by s, as far as the 0..1 cube allows (hue kept).
void ScaleSaturation(float s, float* pixel);

// One row of `count` pixels, `pixelStride` samples apart.
void ApplyColorFilterRow(const ColorFilterParams& params, float* pixel, int count, int pixelStride);

// ApplyColorFilter over the image's bounds, in place.
void ApplyColorFilter(const ColorFilterParams& params, Image<float>& image,
                      const KernelControl& control);
