#pragma once
// The tone-curve lookup images of the set-up stage, with push processing folded in.
//
// A lookup image is one row of 10000 float pixels over (0, 0)-(10000, 1), no alpha, that starts
// as the ramp i / 9999 (MakeSharedFloatImage). After a build, entry i holds the curve's output
// for the input i / 9999: the gray build through the RGB channel, the colour build through each
// colour channel's own curve (Red, Green, Blue) and then the RGB curve. The tone curve is thus
// evaluated 10000 times per region instead of once per pixel, and not at all when it has no
// adjustment.
//
// Push processing (BWpu) adds BWpu / 3 to the RGB channel's contrast level, clamped to -1..1.
//
// Applying a lookup (ApplyCurveLut, ApplyToneCurveChannels) interpolates linearly between the two
// entries around v x 9999; inputs at or above 1 give the last entry, inputs at or below -1/9999
// the first, and inputs just below 0 extrapolate along the first segment. They run in the main
// tasks, many at once, and only read the lookup.
//
// Runs in the single set-up task of a region: a ToneCurve caches its segments on first use and
// is not shared. The builds call the abort tester at the start of the row (RenderAbortException)
// and report 1 to the progress sink after it.

#include "film/effects/KernelControl.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"
#include "model/ToneCurve.h"

inline constexpr int kCurveLookupSize = 10000;

// The curve of CErg, CEre, CEgr and CEbl (channels 0..3); a missing or unreadable text keeps the
// straight line for its channel.
ToneCurve LoadToneCurveParameters(const ParameterSet& parameters);

// The loaded curve with BWpu / 3 added to the RGB contrast (clamped to -1..1).
ToneCurve PrepareToneCurveWithPush(const ParameterSet& parameters);

// Gray build: the first colour sample of every entry through channel 0. Leaves the lookup as it
// is when the curve has no adjustment.
void ApplyToneCurveWithPush(ToneCurve& curve, Image<float>& lookup, const KernelControl& control);

// Colour build: the three colour samples (after a leading alpha) through channels 1, 2, 3, then
// each through channel 0.
void ApplyColorToneCurveWithPush(ToneCurve& curve, Image<float>& lookup,
                                 const KernelControl& control);

// Both in one call from the parameters.
void ApplyToneCurveWithPush(const ParameterSet& parameters, Image<float>& lookup,
                            const KernelControl& control);
void ApplyColorToneCurveWithPush(const ParameterSet& parameters, Image<float>& lookup,
                                 const KernelControl& control);

// A lookup that is still the ramp (its curve has no adjustment) maps 0..1 onto itself only up
// to float rounding, which truncation at write-back turns into a lost level for many 8-bit and
// 16-bit values. The chains therefore apply a neutral lookup as the limits it imposes: values
// at or above 1 become 1, values at or below -1/9999 (and NaN) become 0, others stay as they are.
// Applies to the first `channels` colour samples of every pixel.
void ApplyNeutralCurveLimit(Image<float>& image, int channels);

// The first sample of every pixel of `image` through the lookup's first channel (the gray
// chain). No progress, no abort test; std::bad_alloc for the scratch table.
void ApplyCurveLut(const Image<float>& lookup, Image<float>& image);

// Every colour sample of `image` through the lookup's channel of the same index (the colour
// chain; channels beyond the lookup's are left alone). No progress, no abort test;
// std::bad_alloc for the per-channel tables.
void ApplyToneCurveChannels(const Image<float>& lookup, Image<float>& image);
