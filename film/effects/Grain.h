#pragma once
// Film grain: ApplyGrain for the black-and-white chain (adds to the gray value) and
// ApplyColorGrain for the colour-film chain (adds to hue, saturation and value). Both draw
// multi-octave GrainNoise whose cells are the grain size, weight it by the pixel's tone (shadow,
// midtone and highlight amounts), shape it with the roughness curve and add it.
//
// Determinism: the grain is a function of the render coordinates and the seed only (the
// pipeline's seed plus the current file index; colour adds 31), so tiles join without seams and
// a repeated render gives identical pixels. A gray pixel in colour has no hue; the one it gets
// before the hue shift is drawn from the seed and the pixel's position, not from a sequence that
// depends on where a tile starts.
//
// PrepareGrain reads the ParameterSet once per region; the passes touch only their arguments,
// allocate their row arrays once per call, poll the abort tester before each row
// (RenderAbortException) and report (y - top) / (bottom - top). Alpha is left alone.

#include "film/effects/KernelControl.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

float GrainShadowAmount(const ParameterSet& parameters);
float GrainMidtoneAmount(const ParameterSet& parameters);
float GrainHighlightAmount(const ParameterSet& parameters);
float GrainRoughness(const ParameterSet& parameters);

// f(n) = clamp(A / (1 - n - B) + B, 0, 1) for n >= 0, odd for n < 0; the identity when
// c = r x 0.6 + 0.2 is 0.5. Maps 0 to 0 and 1 to 1.
struct RoughnessCurve {
    bool identity = true;
    float A = 0.0f;
    float B = 0.0f;

    static RoughnessCurve FromRoughness(float roughness);
    float Apply(float n) const {
        if (identity) {
            return n;
        }
        if (n >= 0.0f) {
            return Clamp01(A / (1.0f - n - B) + B);
        }
        return -Clamp01(A / (1.0f + n - B) + B);
    }

private:
    static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f); }
};

struct GrainParams {
    bool active = false;  // some tone amount is not 0
    float grainSize = 1.0f;
    float subPixelFactor = 1.0f;
    float shadow = 0.0f;  // tone amounts, times the sub-pixel factor
    float midtone = 0.0f;
    float highlight = 0.0f;
    float roughness = 0.0f;
    float norm = 0.3f;  // strength norm 0.3 / ((r x 0.29999998 + 0.35) x 2)
    RoughnessCurve curve;
    float hueAmount = 0.0f;         // colour: 0.4 x CGgc / 100
    float saturationAmount = 0.0f;  // colour: 0.8 x CGgc / 100
    int32_t seed = 0;               // noise seed
    int32_t grayHueSeed = 0;        // colour: seed of the hues given to gray pixels
};

// imageRect: the full-resolution size reference; scaleFactor: full-resolution pixels per
// rendered pixel; fileSeed: the pipeline's seed plus the current file index.
GrainParams PrepareGrain(const ParameterSet& parameters, const PixelRect& imageRect,
                         double scaleFactor, int32_t fileSeed, bool color);

// The tone weight of a value: three smooth bumps at 0, 0.5 and 1 carrying the three amounts.
float GrainToneWeight(const GrainParams& params, float v);

// The buffer's first colour channel is the gray value.
void ApplyGrain(const GrainParams& params, Image<float>& buffer, const KernelControl& control);
// The buffer's colour channels are red, green and blue.
void ApplyColorGrain(const GrainParams& params, Image<float>& buffer, const KernelControl& control);

// The hue given to a gray pixel at (x, y): RandomFloat of a generator seeded from the seed and
// the position.
float GrayPixelHue(int32_t seed, int x, int y);
