/*
 * Softens and sharpens a float working image. PrepareFocus turns the parameter set into strengths
 * and into sigmas in pixels of the scaled image; ApplyFocus then premultiplies, applies halation,
 * mixes in a blurred copy, sharpens and unpremultiplies, each step working on the result of the
 * one before. The blur is mixed evenly or by a weight that depends on the distance from the lens
 * centre. One scratch image, refilled before each use, serves both the blur and the sharpening.
 */
#include "film/Focus.h"

#include <cmath>

#include "film/FilmMargin.h"
#include "film/FloatBlur.h"
#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "film/Premultiply.h"
#include "model/ParameterKeys.h"

namespace {

// NaN fails both comparisons and comes out as 1, unlike the clamps of the tile conversion, which
// give 0.
inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

// Blur Opacity plus the softening of push processing (0.2 per unit), each term rounded to single
// precision before the sum.
float BlurStrength(const ParameterSet& set) {
    // With CFbo = 30 and BWpu = 1.5 the terms are 0.3 and 0.5 x 0.6 = 0.3, so the strength is 0.6.
    // The sum can pass 1, hence the clamp.
    const float opacity = float(GetIntParameter(set, Key::CFbo) * 0.01);
    const float push = float(GetDoubleParameter(set, Key::BWpu) / 3.0);
    return Clamp01(opacity + push * 0.6f);
}

// The threshold weight: 0 well below the threshold, 1 well above it, a smooth band of 100/255
// around it.
inline double ThresholdWeight(double x) {
    constexpr double kHalfBand = 0.19607843137254902;
    constexpr double kBand = 0.39215686274509803;
    if (x < -kHalfBand) {
        return 0.0;
    }
    if (x > kHalfBand) {
        return 1.0;
    }
    // The cubic starts and ends with slope 0, so the weight joins 0 and 1 without a kink. A
    // difference exactly at the threshold (x = 0) has t = 0.5 and weight 0.5.
    const double t = (x + kHalfBand) / kBand;
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

LensProfile::LensProfile(int channelCount, float lensAmount, const PixelRect& r)
    : channels(channelCount), amount(lensAmount), rect(r) {
    offset = -(lensAmount * 0.5f - 0.1f);
    // A quarter of width plus height is the mean of the two half sides: 50 for 100 x 100, 75 for
    // 200 x 100. Weight divides by it, so the rectangle must not be empty.
    radius = float((r.right - r.left) + (r.bottom - r.top)) * 0.25f;
    centreX = float(r.left + r.right) * 0.5f;
    centreY = float(r.top + r.bottom) * 0.5f;
    const float y = lensAmount * 0.55f + 0.05f;
    linear = std::fabs(0.5f - y) < 0.00001f;
    if (!linear) {
        // Sets up a hyperbola through (0, 0), (0.5, 1 - y) and (1, 1). For lensAmount 1, y = 0.6,
        // z = -2 and curveA = 6, so 0.5 maps to 6 / 2.5 - 2 = 0.4. At y = 0.5 the curve is a
        // straight line and z would divide by zero, hence the linear flag.
        const float z = (1.0f - y) * 0.5f / (0.5f - y);
        curveA = z * (z - 1.0f);
        curveB = z;
    }
}

float LensProfile::Weight(int x, int y) const {
    // Both axes share one radius, so lines of equal weight are circles even in an oblong picture.
    // x and y are in the coordinates of rect, not relative to a tile, so tiles of one picture
    // agree on the weights.
    const float u = (float(x) - centreX) / radius;
    const float v = (float(y) - centreY) / radius;
    const float r = std::sqrt(u * u + v * v);
    float w = Clamp01(r * gain + offset);
    if (!linear) {
        // Relies on w already being within 0..1: for lens amounts from 0 to 1 the pole at w = 1 -
        // curveB lies outside that range.
        w = Clamp01(curveA / (1.0f - w - curveB) + curveB);
    }
    return w;
}

FocusParams PrepareFocus(const ParameterSet& set, const PixelRect& imageRect, double scaleFactor,
                         const PixelRect& outputRect, FocusForm form) {
    FocusParams p;
    p.blurStrength = BlurStrength(set);
    const double sharpenAmount = GetDoubleParameter(set, Key::CFsa);
    const int halationOpacity = GetIntParameter(set, Key::IRho);
    // With blur, sharpening and halation all off, the result goes back before active is set, and
    // ApplyFocus then leaves the image alone.
    if (p.blurStrength <= 0.0f && sharpenAmount <= 0.0 && halationOpacity < 1) {
        return p;
    }
    p.active = true;
    // Dividing by scaleFactor, which must not be 0, gives the sigma in scaled pixels: a margin of
    // 6 at factor 4 gives 1.5. A margin of 1 would give 0.25 and is raised to 0.35, which
    // GaussianBlurFloat handles with its 5 x 5 kernel.
    const double blur = double(EstimateBlurMargin(set, imageRect)) / scaleFactor;
    p.blurSigma = blur > 0.35 ? blur : 0.35;
    p.lensAmount = float(GetIntParameter(set, Key::CFlb)) * 0.01f;
    p.sharpen = sharpenAmount > 0.001;
    const double sharpen = double(EstimateSharpenMargin(set, imageRect)) / scaleFactor;
    p.sharpenSigma = sharpen > 0.4 ? sharpen : 0.4;
    // A parameter of 20 gives an amount of 1, which adds the full difference from the blurred
    // image; 100 gives 5.
    p.sharpenAmount = float(sharpenAmount) * 0.01f * 5.0f;
    p.sharpenThreshold = float(GetDoubleParameter(set, Key::CFst)) * 0.01f;
    p.brightnessOnly = form == FocusForm::kColor && GetBoolParameter(set, Key::CFsl);
    p.halation = PrepareHalation(set, imageRect, scaleFactor);
    // The lens profile's channel count is the working image's, filled in by ApplyFocus.
    p.lens = LensProfile(0, p.lensAmount, outputRect);
    return p;
}

void MixBlur(const Image<float>& blurred, Image<float>& image, int channels, float strength) {
    const PixelRect r = blurred.Bounds().Intersected(image.Bounds());
    if (r.IsEmpty()) {
        return;
    }
    // channels counts alpha too when called from ApplyFocus, so alpha is mixed like the colours,
    // as premultiplied samples require.
    const bool packed = blurred.pixelStride == channels && image.pixelStride == channels;
    for (int y = r.top; y < r.bottom; ++y) {
        const float* c = blurred.PixelAt(r.left, y);
        float* p = image.PixelAt(r.left, y);
        if (packed) {
            const int n = r.Width() * channels;
            for (int i = 0; i < n; ++i) {
                p[i] = p[i] + (c[i] - p[i]) * strength;
            }
            continue;
        }
        for (int x = 0; x < r.Width(); ++x, c += blurred.pixelStride, p += image.pixelStride) {
            for (int k = 0; k < channels; ++k) {
                p[k] = p[k] + (c[k] - p[k]) * strength;
            }
        }
    }
}

void MixLensBlur(const Image<float>& blurred, Image<float>& image, const LensProfile& lens,
                 float strength) {
    const PixelRect r = blurred.Bounds().Intersected(image.Bounds());
    for (int y = r.top; y < r.bottom; ++y) {
        const float* c = blurred.PixelAt(r.left, y);
        float* p = image.PixelAt(r.left, y);
        for (int x = r.left; x < r.right; ++x, c += blurred.pixelStride, p += image.pixelStride) {
            // The loop runs in image coordinates rather than from 0 because Weight measures the
            // distance from the lens centre.
            const float w = lens.Weight(x, y) * strength;
            for (int k = 0; k < lens.channels; ++k) {
                p[k] = (c[k] - p[k]) * w + p[k];
            }
        }
    }
}

// On entry image must hold the same picture as unsharpened: it is blurred in place, and each pixel
// of rect is then rebuilt from the sharp copy plus the weighted difference. Pixels outside rect
// keep their blurred values.
VLResult UnsharpMask(const Image<float>& unsharpened, Image<float>& image, const PixelRect& rect,
                     double sigma, float amount, float threshold, bool brightnessOnly,
                     const AbortTester& abort, ProgressUpdateSink* progress, double from,
                     double to) {
    const double mid = (to - from) * 0.5 + from;
    const VLResult blurred = GaussianBlurFloat(image, sigma, abort, true, progress, from, mid);
    // Reached when the small kernel stops on the abort tester; image is then left partly blurred
    // and unsharpened still holds the picture.
    if (blurred != VLResult::kSuccess) {
        return blurred;
    }
    const PixelRect r = rect.Intersected(image.Bounds()).Intersected(unsharpened.Bounds());
    if (r.IsEmpty()) {
        return VLResult::kSuccess;
    }
    const PixelLayout& layout = image.layout;
    const int start = layout.ColorStart();
    const int colors = layout.colorChannels;
    const bool hasAlpha = layout.hasAlpha;
    const int alpha = layout.AlphaPosition();
    const bool luma = brightnessOnly && layout.mode == PixelLayout::kModeRGB && colors >= 3;
    const double a = amount;
    const double h = threshold;
    const double total = double(r.Width()) * double(r.Height());
    for (int y = r.top; y < r.bottom; ++y) {
        const float* f = unsharpened.PixelAt(r.left, y);
        float* b = image.PixelAt(r.left, y);
        for (int x = 0; x < r.Width(); ++x, f += unsharpened.pixelStride, b += image.pixelStride) {
            const float* fc = f + start;
            float* bc = b + start;
            if (luma) {
                const float yo = 0.299f * fc[0] + 0.587f * fc[1] + 0.114f * fc[2];
                const float yb = 0.299f * bc[0] + 0.587f * bc[1] + 0.114f * bc[2];
                const float d = yo - yb;
                // The threshold applies to the size of the difference, so lightening and darkening
                // edges are treated alike.
                const double w = ThresholdWeight(double(std::fabs(d)) - h);
                double k = 1.0;
                // A luma of 0 cannot be divided by; k stays 1 and the pixel gets its original
                // colour back.
                if (yo > 0.0f) {
                    const float sharp = float(double(yo) + a * double(d));
                    // For yo = 0.5, yb = 0.4, amount 1 and threshold 0: sharp is 0.6, the weight
                    // about 0.85, lifted about 0.585 and k about 1.17. One factor for all colours
                    // keeps their ratios, and so the hue.
                    const float lifted = yo + float(double(sharp - yo) * w);
                    k = double(lifted) / double(yo);
                }
                for (int c = 0; c < colors; ++c) {
                    bc[c] = float(double(fc[c]) * k);
                }
            } else {
                for (int c = 0; c < colors; ++c) {
                    const float d = fc[c] - bc[c];
                    const double w = ThresholdWeight(double(std::fabs(d)) - h);
                    const float sharp = float(double(fc[c]) + a * double(d));
                    bc[c] = fc[c] + float(double(sharp - fc[c]) * w);
                }
            }
            if (hasAlpha) {
                // The recursive blur filters alpha too, so it has to be restored from the sharp
                // copy.
                b[alpha] = f[alpha];
            }
        }
        if (progress != nullptr) {
            progress->Update(mid + (to - mid) * (double(y - r.top + 1) * r.Width() / total));
        }
    }
    return VLResult::kSuccess;
}

void ApplyFocus(const FocusParams& params, Image<float>& image, const AbortTester& abort,
                ProgressUpdateSink* progress) {
    if (!params.active) {
        return;
    }
    ProgressRange firstHalf(progress, 0.0, 0.5);
    ProgressRange secondHalf(progress, 0.5, 1.0);
    // Blurring premultiplied colours weights them by coverage, so the colour of transparent pixels
    // does not bleed into their neighbours. The later steps rely on this form until
    // UnpremultiplyAlpha at the end.
    PremultiplyAlpha(image);
    std::unique_ptr<Image<float>> scratch;
    // Allocates on first use only, then refills the same buffer. A second call overwrites what the
    // first one returned, so the blurred copy must be mixed in before the sharpening asks for its
    // own.
    auto copyOfImage = [&]() -> Image<float>& {
        if (!scratch) {
            scratch = CreateFloatBuffer(image.layout, image.Bounds());
        }
        scratch->layout = image.layout;
        scratch->CopyFrom(image);
        return *scratch;
    };

    ApplyHalation(params.halation, image, abort, &firstHalf);

    if (params.blurStrength > 0.0f) {
        Image<float>& blurred = copyOfImage();
        GaussianBlurFloat(blurred, params.blurSigma, abort, true, &firstHalf, 0.0, 1.0);
        const int channels = image.layout.totalChannels;
        if (params.lensAmount != 0.0f) {
            // params is const and its profile was built with 0 channels, which would mix nothing,
            // so a local copy gets the image's count.
            LensProfile lens = params.lens;
            lens.channels = channels;
            MixLensBlur(blurred, image, lens, params.blurStrength);
        } else {
            MixBlur(blurred, image, channels, params.blurStrength);
        }
    }

    if (params.sharpen) {
        // Taken after the blur has been mixed in, so sharpening starts from the softened picture.
        const Image<float>& unsharpened = copyOfImage();
        UnsharpMask(unsharpened, image, image.Bounds(), params.sharpenSigma, params.sharpenAmount,
                    params.sharpenThreshold, params.brightnessOnly, abort, &secondHalf, 0.0, 1.0);
    }
    UnpremultiplyAlpha(image);
}
