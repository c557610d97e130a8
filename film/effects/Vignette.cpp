/*
 * Darkens or lightens pixels by a mask that grows with the distance from a centre point.
 * PrepareVignette turns the settings into a VignetteParams once; ApplyVignette then builds the two
 * noise fields and chooses the pass by the sign of the amount. Both passes go through RunPass,
 * which derives the outline from the whole output rectangle, and they differ only in their
 * strength and in the formula applied to a sample.
 */
#include "film/effects/Vignette.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "film/ParameterLookup.h"
#include "model/NumberConversion.h"
#include "model/ParameterKeys.h"

namespace {

constexpr float kGamma = 2.2f;
constexpr float kInverseGamma = 0.45454544f;  // 1 / 2.2 rounded to float

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

inline float Root(float v) {
    const float positive = v > 0.0f ? v : 0.0f;  // below 0 (or NaN) counts as black
    return std::pow(positive, kInverseGamma);
}

// Root(v), from the tables when v is a converted 8-bit or 16-bit sample.
inline float TabledRoot(const VignetteRootTables* roots, float v) {
    // 0.5 gives 16384, a whole number, and is found in root16; 128 / 255 gives about 16448.25, so
    // the 8-bit table is tried and its entry 128 matches. Only an exact match uses a table, which
    // keeps the result equal to that of Root.
    if (roots != nullptr) {
        const float s16 = v * 32768.0f;  // exact: a power of two
        if (s16 >= 0.0f && s16 <= 32768.0f) {
            const auto i16 = static_cast<int>(s16);
            if (static_cast<float>(i16) == s16) {
                return roots->root16[i16];
            }
            const auto i8 = static_cast<int>(v * 255.0f + 0.5f);
            if (i8 <= 255 && roots->value8[i8] == v) {
                return roots->root8[i8];
            }
        }
    }
    return Root(v);
}

std::shared_ptr<const VignetteRootTables> MakeRootTables() {
    auto tables = std::make_shared<VignetteRootTables>();
    for (int k = 0; k < 256; ++k) {
        tables->value8[k] = static_cast<float>(k) / 255.0f;  // as an 8-bit tile converts
        tables->root8[k] = Root(tables->value8[k]);
    }
    for (int k = 0; k <= 32768; ++k) {
        tables->root16[k] = Root(static_cast<float>(k) * 3.0517578125e-05f);
    }
    return tables;
}

// The outline terms shared by both passes.
struct Outline {
    float centerX;
    float centerY;
    float kx;
    float ky;
    float s2;
    float exponent;
    float inverseExponent;
    bool ellipse;  // exponent 2: the radius is a plain Euclidean length
    float inner;   // 1 - u: no effect inside
    float outer;   // 1 + u: full strength outside
};

Outline MakeOutline(const PixelRect& rect, const VignetteShape& shape) {
    Outline o{};
    const float fe = shape.feather > 1e-7f ? shape.feather : 1e-7f;
    // u is at least about 0.02, so outer - inner = 2u never becomes a zero divisor in MaskAt.
    const float u = fe * 0.98f + 0.02f;
    o.inner = 1.0f - u;
    o.outer = 1.0f + u;
    const float q = shape.squareness;
    // Squareness 0 or above gives exactly 2, the ellipse; -0.5 gives 5 and -1 gives 8, closer to a
    // rectangle.
    o.exponent = std::clamp(q < 0.0f ? std::fabs(q) : 0.0f, 0.0f, 1.0f) * 6.0f + 2.0f;
    o.inverseExponent = 1.0f / o.exponent;
    o.ellipse = o.exponent == 2.0f;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    const auto lo = static_cast<float>(std::min(w, h));
    const auto hi = static_cast<float>(std::max(w, h));
    float s1 = 1.0f;
    o.s2 = 1.0f;
    // A 3000 x 2000 picture with q = 1 has s1 = 2/3 and s2 = 1.25. s1 goes to the shorter side, so
    // at size factor 1 both axes scale by 1/1500 and the ellipse becomes a circle; s2 then shrinks
    // its radius to 1200 pixels, between the two half-sides.
    if (q >= 0.0f) {
        s1 = (lo / hi - 1.0f) * std::fabs(q) + 1.0f;
        o.s2 = (hi / lo - 1.0f) * 0.5f * q + 1.0f;
    }
    o.kx = w <= h ? shape.scaleX * s1 : shape.scaleX;
    o.ky = h <= w ? shape.scaleY * s1 : shape.scaleY;
    o.centerX = static_cast<float>(shape.centerX);
    o.centerY = static_cast<float>(shape.centerY);
    return o;
}

inline float MaskAt(const Outline& o, float x, float y) {
    const float dx = std::fabs((x - o.centerX) * o.kx * o.s2);
    const float dy = std::fabs((y - o.centerY) * o.s2 * o.ky);
    const float r = o.ellipse ? std::sqrt(dx * dx + dy * dy)
                              : std::pow(std::pow(dx, o.exponent) + std::pow(dy, o.exponent),
                                         o.inverseExponent);
    if (r < o.inner) {
        return 0.0f;
    }
    if (r > o.outer) {
        return 1.0f;
    }
    // Smooth step from inner to outer: r = 1 is halfway, t = 0.5, and gives 0.25 x 2 = 0.5.
    const float t = (r - o.inner) / (o.outer - o.inner);
    return Clamp01(t * t * (3.0f - 2.0f * t));
}

// Runs `change(samples, keep)` on every pixel whose mask is not 0, where keep = 1 - m x s.
// Pixels with m = 0 stay exactly as they were.
template <typename Change>
void RunPass(Image<float>& buffer, const PixelRect& outputRect, const NoiseField<float>& fieldX,
             const NoiseField<float>& fieldY, const VignetteShape& shape, bool distortion,
             float strength, const KernelControl& control, Change change) {
    const PixelRect& b = buffer.Bounds();
    if (b.IsEmpty()) {
        return;
    }
    const Outline outline = MakeOutline(outputRect, shape);
    const int start = buffer.layout.ColorStart();
    const int channels = buffer.layout.colorChannels;
    const int width = b.Width();
    const double rows = static_cast<double>(b.bottom - b.top);
    // The displacement of a row, sampled at the integer points as SampleClamped does.
    std::unique_ptr<NoiseFieldRowSampler> samplerX;
    std::unique_ptr<NoiseFieldRowSampler> samplerY;
    std::vector<float> shiftX;
    std::vector<float> shiftY;
    if (distortion) {
        samplerX = std::make_unique<NoiseFieldRowSampler>(fieldX, b.left, width);
        samplerY = std::make_unique<NoiseFieldRowSampler>(fieldY, b.left, width);
        shiftX.resize(static_cast<size_t>(width));
        shiftY.resize(static_cast<size_t>(width));
    }
    for (int y = b.top; y < b.bottom; ++y) {
        // An abort leaves the rows above already changed, so the buffer is neither a finished tile
        // nor fit for a second run.
        control.abort.Test();
        if (control.progress != nullptr) {
            control.progress->Update(static_cast<double>(y - b.top) / rows);
        }
        if (distortion) {
            samplerX->SampleClamped(y, shiftX.data());
            samplerY->SampleClamped(y, shiftY.data());
        }
        float* pixel = buffer.Row(y) + start;
        const auto py0 = static_cast<float>(y);
        for (int i = 0; i < width; ++i, pixel += buffer.pixelStride) {
            auto px = static_cast<float>(b.left + i);
            float py = py0;
            if (distortion) {
                // Only the point at which the mask is read moves; the samples stay where they are,
                // so the outline wavers but the picture is not distorted.
                px += shiftX[static_cast<size_t>(i)];
                py += shiftY[static_cast<size_t>(i)];
            }
            const float m = MaskAt(outline, px, py);
            const float effect = m * strength;
            // Skipping is more than a shortcut: the darkening formula clamps, so it would alter
            // samples above 1 or below 0 even at keep = 1.
            if (effect == 0.0f) {
                continue;
            }
            const float keep = 1.0f - effect;
            for (int c = 0; c < channels; ++c) {
                pixel[c] = change(pixel[c], keep);
            }
        }
    }
}

}  // namespace

VignetteParams PrepareVignette(const ParameterSet& parameters, const PixelRect& scaledOutputRect,
                               const PixelRect& fullOutputRect, double scaleFactor) {
    VignetteParams p;
    // Each value within the range its control can set (the lump size from 0, which the formula
    // takes as well): a size or amount beyond it would darken or lighten the whole picture.
    const auto read = [&parameters](int key, int lowest, int highest) {
        return std::clamp(GetIntParameter(parameters, key), lowest, highest);
    };
    const float a = static_cast<float>(read(Key::VGva, -100, 100)) * 0.01f;
    // The setting is a whole number, so only 0 falls in this band; the result then stays inactive
    // with its defaults.
    if (static_cast<double>(a) >= -1e-7 && static_cast<double>(a) <= 1e-7) {
        return p;
    }
    p.active = true;
    const int size = read(Key::VGvs, -100, 100);
    const int feather = read(Key::VGvf, 0, 100);
    const int distortionSize = read(Key::VGds, 0, 100);
    const int distortionAmount = read(Key::VGda, 0, 100);
    const int squareness = read(Key::VGrn, -100, 100);
    PointText centre;
    if (parameters.contains(Key::VGce)) {
        centre = ParsePointText(GetStringParameter(parameters, Key::VGce));
    }
    p.seed = GetIntParameter(parameters, Key::RndS);

    const PixelRect& r = scaledOutputRect;
    VignetteShape& s = p.shape;
    s.centerX = FloorToPixel(static_cast<float>(r.right - r.left) * centre.x + 0.5f) + r.left;
    s.centerY = FloorToPixel(static_cast<float>(r.bottom - r.top) * centre.y + 0.5f) + r.top;
    // Size 100 gives k = 1.8 and -100 gives 0.5, so the scales are divided by 1.8 or doubled: a
    // larger size moves the outline outwards.
    const float k = static_cast<float>(size) * (size > 0 ? 0.008f : 0.005f) + 1.0f;
    const float sizeFactor = 1.0f / std::max(1e-7f, k);
    s.scaleX = (1.0f / (static_cast<float>(r.right - r.left) * 0.5f)) * sizeFactor;
    s.scaleY = sizeFactor * (1.0f / (static_cast<float>(r.bottom - r.top) * 0.5f));
    // Setting 0 gives 0.004 and 100 gives 0.4, which puts the ramp of MakeOutline between 0.588
    // and 1.412.
    s.feather =
        static_cast<float>((static_cast<double>(feather) * 0.01 - 1.0) * 0.99) * 0.4f + 0.4f;
    s.amount = a;
    s.squareness = static_cast<float>(squareness) * 0.01f;

    const auto fullSides = static_cast<float>(fullOutputRect.Width() + fullOutputRect.Height());
    // The cell runs from 1 to 50 per cent of width plus height: 100 to 5000 pixels for 6000 x
    // 4000.
    p.cellSize =
        std::max(1.0f, (static_cast<float>(distortionSize) * 0.01f * 0.49f + 0.01f) * fullSides);
    p.scaleFactor = static_cast<float>(scaleFactor);
    // Up to 0.3 of a cell: amount 100 with a cell of 5000 and scale factor 2 gives 750 render
    // pixels.
    p.noiseAmplitude = static_cast<float>(distortionAmount) * p.cellSize * 0.003f / p.scaleFactor;
    p.distortion = distortionAmount > 0;
    p.outputRect = scaledOutputRect;
    // Lightening takes no roots, so it is spared the roughly 33000 pow calls that fill the tables.
    if (a >= 0.0f) {
        p.roots = MakeRootTables();
    }
    return p;
}

void ApplyVignette(const VignetteParams& params, Image<float>& buffer,
                   const KernelControl& control) {
    if (!params.active) {
        return;
    }
    // Different seeds keep the x and y shifts from being the same, which would move every point
    // along one diagonal.
    NoiseField<float> fieldX(params.seed);
    fieldX.Initialize(params.cellSize, params.cellSize, params.noiseAmplitude, params.seed,
                      params.scaleFactor, true);
    NoiseField<float> fieldY(params.seed + 1);
    fieldY.Initialize(params.cellSize, params.cellSize, params.noiseAmplitude, params.seed + 1,
                      params.scaleFactor, true);
    if (params.shape.amount < 0.0f) {
        ApplyVignetteLighten(buffer, params.outputRect, fieldX, fieldY, params.shape,
                             params.distortion, control);
    } else {
        ApplyVignetteDarken(buffer, params.outputRect, fieldX, fieldY, params.shape,
                            params.distortion, control, params.roots.get());
    }
}

void ApplyVignetteLighten(Image<float>& buffer, const PixelRect& outputRect,
                          const NoiseField<float>& fieldX, const NoiseField<float>& fieldY,
                          const VignetteShape& shape, bool distortion,
                          const KernelControl& control) {
    // Shrinks the distance to 1: v = 0.2 with keep = 0.5 gives -0.8 x 0.5 + 1 = 0.6. Nothing is
    // clamped, and a sample above 1 is drawn down towards 1.
    RunPass(buffer, outputRect, fieldX, fieldY, shape, distortion, std::fabs(shape.amount), control,
            [](float v, float keep) { return (v - 1.0f) * keep + 1.0f; });
}

void ApplyVignetteDarken(Image<float>& buffer, const PixelRect& outputRect,
                         const NoiseField<float>& fieldX, const NoiseField<float>& fieldY,
                         const VignetteShape& shape, bool distortion, const KernelControl& control,
                         const VignetteRootTables* roots) {
    // keep - 1 is minus the effect, so the effect is subtracted from the root. Amount 0.5 gives
    // strength 0.218; at full mask v = 0.25 has root 0.533, leaves 0.315 and returns as about
    // 0.079. A negative remainder becomes black. The amount must not be negative, or pow gives
    // NaN.
    RunPass(buffer, outputRect, fieldX, fieldY, shape, distortion, std::pow(shape.amount, kGamma),
            control, [roots](float v, float keep) {
                return std::pow(Clamp01(TabledRoot(roots, v) + keep - 1.0f), kGamma);
            });
}

// Builds the outline anew on each call and applies no noise shift, so it matches the passes only
// without distortion.
float VignetteMask(const PixelRect& outputRect, const VignetteShape& shape, float x, float y) {
    return MaskAt(MakeOutline(outputRect, shape), x, y);
}
