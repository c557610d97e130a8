/*
 * Turns the grain controls into a GrainParams once, then lays seeded noise over a float image in
 * place, row by row. PrepareGrain folds push processing, grain size and roughness into plain
 * numbers, so ApplyGrain and ApplyColorGrain read no parameters themselves. Each pass builds its
 * own noise tables from the seed, samples a row of noise and scales it per pixel by a tone weight.
 * The gray pass shifts one channel; the colour pass goes through hue, saturation and value and
 * back.
 */
#include "film/effects/Grain.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "film/ParameterLookup.h"
#include "film/effects/GrainSize.h"
#include "film/effects/HueSectors.h"
#include "film/effects/NoiseField.h"
#include "imaging/core/PositiveMod.h"
#include "imaging/core/RandomGenerator.h"
#include "model/ColorModels.h"
#include "model/ParameterKeys.h"

namespace {

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

inline float SmoothStep(float t) {
    t = Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

float PushThird(const ParameterSet& parameters) {
    return static_cast<float>(GetDoubleParameter(parameters, Key::BWpu) / 3.0);
}

// Push is added to the tone before the clamp and the strength multiplies afterwards, so a tone
// already at 100 gains nothing from push and strength 0 stays 0. Strength 50, tone 40 and push 3
// give 0.5 x (0.4 + 0.2) = 0.3.
float ToneAmount(const ParameterSet& parameters, int key) {
    const auto strength = static_cast<float>(GetDoubleParameter(parameters, Key::CGst) * 0.01);
    const auto tone = static_cast<float>(GetDoubleParameter(parameters, key) * 0.01);
    return strength * Clamp01(tone + PushThird(parameters) * 0.2f);
}

std::unique_ptr<GrainNoise> BuildNoise(const GrainParams& params) {
    auto noise = std::make_unique<GrainNoise>();
    FillGrainNoiseTables(*noise, params.seed);
    SetUpGrainNoise(*noise, params.grainSize, params.grainSize, 1.0f, params.seed, 0.5f, 1.0f, 0);
    return noise;
}

}  // namespace

float GrainShadowAmount(const ParameterSet& parameters) {
    return ToneAmount(parameters, Key::CGsh);
}

float GrainMidtoneAmount(const ParameterSet& parameters) {
    return ToneAmount(parameters, Key::CGmi);
}

float GrainHighlightAmount(const ParameterSet& parameters) {
    return ToneAmount(parameters, Key::CGhi);
}

float GrainRoughness(const ParameterSet& parameters) {
    const auto r = static_cast<float>(GetIntParameter(parameters, Key::CGgo) * 0.01);
    return Clamp01(r + PushThird(parameters) * 0.3f);
}

// B is solved so that the curve passes through (0.5, c) as well as (0, 0) and (1, 1). Roughness 1
// gives c = 0.8, B = 1.333 and A = 0.444, and Apply(0.5) = 0.444 / -0.833 + 1.333 = 0.8.
RoughnessCurve RoughnessCurve::FromRoughness(float roughness) {
    RoughnessCurve curve;
    const float c = roughness * 0.6f + 0.2f;
    // At roughness 0.5 the divisor c - 0.5 below would be zero; the default curve, the identity,
    // is the limit there.
    if (std::fabs(c - 0.5f) < 1e-5f) {
        return curve;
    }
    curve.identity = false;
    curve.B = c * 0.5f / (c - 0.5f);
    curve.A = curve.B * (curve.B - 1.0f);
    return curve;
}

GrainParams PrepareGrain(const ParameterSet& parameters, const PixelRect& imageRect,
                         double scaleFactor, int32_t fileSeed, bool color) {
    GrainParams p;
    // Has to run before the three tone amounts: it fills p.subPixelFactor through the reference,
    // and they multiply by it.
    p.grainSize = ComputeGrainSize(parameters, scaleFactor, p.subPixelFactor, imageRect);
    p.shadow = GrainShadowAmount(parameters) * p.subPixelFactor;
    p.midtone = GrainMidtoneAmount(parameters) * p.subPixelFactor;
    p.highlight = GrainHighlightAmount(parameters) * p.subPixelFactor;
    p.roughness = GrainRoughness(parameters);
    // The norm falls as roughness rises, from 0.3 / 0.7 = 0.43 at roughness 0 to 0.3 / 1.3 = 0.23
    // at 1, while the curve lifts medium noise values.
    p.norm = 0.3f / ((p.roughness * 0.29999998f + 0.35f) * 2.0f);
    p.curve = RoughnessCurve::FromRoughness(p.roughness);
    p.active = p.shadow != 0.0f || p.midtone != 0.0f || p.highlight != 0.0f;
    if (color) {
        const float variation = static_cast<float>(GetIntParameter(parameters, Key::CGgc)) * 0.01f;
        // With CGgc at 0 both amounts are 0 and the colour pass changes the value only; CGgc 50
        // gives 0.2 and 0.4.
        p.hueAmount = 0.4f * variation;
        p.saturationAmount = 0.8f * variation;
        p.seed = fileSeed + 31;
        p.grayHueSeed = fileSeed + 101;
    } else {
        p.seed = fileSeed;
    }
    return p;
}

// Each difference of two neighbouring steps is one bump, and between 0 and 1 the bumps add up to
// 1, so equal amounts give an even weight. At v = 0.25 the weight is half shadow and half midtone,
// at 0.5 midtone alone.
float GrainToneWeight(const GrainParams& p, float v) {
    const float k = SmoothStep((v + 0.5f) / 0.5f);
    const float l = SmoothStep(v / 0.5f);
    const float n = SmoothStep((v - 0.5f) / 0.5f);
    const float o = SmoothStep((v - 1.0f) / 0.5f);
    return (k - l) * p.shadow + (l - n) * p.midtone + (n - o) * p.highlight;
}

// The position fills one 64-bit word, x in the upper half and y in the lower; the casts through
// uint32_t keep a negative y from sign-extending over x.
float GrayPixelHue(int32_t seed, int x, int y) {
    // A 64-bit mix of the seed and the position (the splitmix64 finaliser), so neighbouring
    // pixels get unrelated hues and no tile boundary shows.
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(seed)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    // Keeping 31 bits makes the generator's seed non-negative.
    RandomGenerator generator(static_cast<int32_t>(h & 0x7FFFFFFFu));
    return RandomFloat(generator.state);
}

[[gnu::flatten]] void ApplyGrain(const GrainParams& params, Image<float>& buffer,
                                 const KernelControl& control) {
    const PixelRect& b = buffer.Bounds();
    if (!params.active || b.IsEmpty()) {
        return;
    }
    const std::unique_ptr<GrainNoise> noise = BuildNoise(params);
    const int width = b.Width();
    // The sampler is tied to the buffer's absolute left edge, so entry i of a row belongs to
    // column b.left + i.
    const GrainRowSampler sampler(*noise, b.left, width);
    std::vector<float> row(static_cast<size_t>(width));
    const int start = buffer.layout.ColorStart();
    const double rows = static_cast<double>(b.Height());
    for (int y = b.top; y < b.bottom; ++y) {
        // The image is changed in place, so an abort here leaves the rows above with grain and the
        // rest without.
        control.abort.Test();
        if (control.progress != nullptr) {
            control.progress->Update(static_cast<double>(y - b.top) / rows);
        }
        sampler.Sample(y, row.data());
        float* pixel = buffer.Row(y) + start;
        for (int i = 0; i < width; ++i, pixel += buffer.pixelStride) {
            // At roughness 0.5 (norm 0.3, identity curve), v = 0.5 with midtone 0.4 and noise 0.5
            // becomes 0.5 + 0.4 x 0.3 x 0.5 = 0.56.
            const float v = *pixel;
            *pixel = Clamp01(v + GrainToneWeight(params, v) * params.norm *
                                     params.curve.Apply(row[static_cast<size_t>(i)]));
        }
    }
}

[[gnu::flatten]] void ApplyColorGrain(const GrainParams& params, Image<float>& buffer,
                                      const KernelControl& control) {
    const PixelRect& b = buffer.Bounds();
    if (!params.active || b.IsEmpty() || buffer.layout.colorChannels < 3) {
        return;
    }
    const std::unique_ptr<GrainNoise> noise = BuildNoise(params);
    const int width = b.Width();
    const GrainRowSampler sampler(*noise, b.left, width);
    std::vector<float> rows(static_cast<size_t>(width) * 3);
    float* hueNoise = rows.data();
    float* saturationNoise = hueNoise + width;
    float* valueNoise = saturationNoise + width;
    const int start = buffer.layout.ColorStart();
    const double rowCount = static_cast<double>(b.Height());
    for (int y = b.top; y < b.bottom; ++y) {
        control.abort.Test();
        if (control.progress != nullptr) {
            control.progress->Update(static_cast<double>(y - b.top) / rowCount);
        }
        sampler.Sample(y, hueNoise, saturationNoise, valueNoise);
        float* pixel = buffer.Row(y) + start;
        for (int i = 0; i < width; ++i, pixel += buffer.pixelStride) {
            HsvF hsv;
            HueSaturationValue(pixel[0], pixel[1], pixel[2], hsv.h, hsv.s, hsv.v);
            // One weight, taken from the value before any grain, scales all three shifts; only the
            // value shift also gets the norm and the roughness curve.
            const float w = GrainToneWeight(params, hsv.v);
            const float dh = hueNoise[i] * w * params.hueAmount;
            const float ds = saturationNoise[i] * w * params.saturationAmount;
            const float dv = w * params.norm * params.curve.Apply(valueNoise[i]);
            // Added saturation would tint a gray pixel with whatever hue it carries. A hue drawn
            // per pixel, set before the shift, scatters these tints instead of casting all grays
            // in one colour.
            if (hsv.s == 0.0f) {
                hsv.h = GrayPixelHue(params.grayHueSeed, b.left + i, y);
            }
            // Hue is circular and wraps round, whereas saturation and value stop at their ends.
            hsv.h = WrapHue(hsv.h + dh);
            hsv.s = Clamp01(hsv.s + ds);
            hsv.v = Clamp01(hsv.v + dv);
            RgbF rgb{pixel[0], pixel[1], pixel[2]};
            HsvToRgb(hsv, rgb);
            pixel[0] = rgb.r;
            pixel[1] = rgb.g;
            pixel[2] = rgb.b;
        }
    }
}
