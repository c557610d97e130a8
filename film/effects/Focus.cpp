/*
 * Softens, adds halation to and sharpens a float working image. PrepareFocus reduces the
 * parameters to sigmas, strengths and a lens profile; ApplyFocus then works on premultiplied
 * samples in a fixed order: halation, blur mixed in evenly or by distance from the lens centre,
 * unsharp mask. Both blur stages share one scratch buffer, refilled from the current image. Inner
 * loops come in an AVX2 and a baseline build that return how many items they handled, and a scalar
 * twin finishes the rest, so vector and scalar formulas must change together, down to the places
 * where they round.
 */
#include "film/effects/Focus.h"

#include <immintrin.h>

#include <cmath>
#include <vector>

#include "film/FilmMargin.h"
#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "film/RowBands.h"
#include "film/effects/FloatBlur.h"
#include "film/effects/FloatVectors.h"
#include "film/effects/Premultiply.h"
#include "model/ParameterKeys.h"

namespace {

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v < 1.0f ? v : 1.0f);
}

// Blur Opacity plus the softening of push processing (0.2 per unit), each term rounded to single
// precision before the sum.
float BlurStrength(const ParameterSet& set) {
    const float opacity = float(GetIntParameter(set, Key::CFbo) * 0.01);
    const float push = float(GetDoubleParameter(set, Key::BWpu) / 3.0);
    // Opacity 90 with push 1 gives 0.9 + 0.2 = 1.1, held at 1; a sum of 0 or less turns the blur
    // stage off.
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
    // t runs from 0 to 1 across the band, and the cubic meets the two constant branches without a
    // jump. At x = 0, t is 0.5 and the weight 0.5; at x = 25/255, t is 0.75 and the weight
    // 0.84375.
    const double t = (x + kHalfBand) / kBand;
    return t * t * (3.0 - 2.0 * t);
}

// One sample, sharpened on its own: d = F - b in single precision; the push F + a d in double,
// rounded; then F plus the weighted lift.
inline float SharpenSample(float f, float b, double a, double h) {
    // With f = 0.6, b = 0.5, a = 2 and h = 0, d is 0.1, the weight about 0.849 and sharp 0.8, so
    // the result is 0.6 + 0.2 * 0.849 = 0.77. Nothing is clamped here, so strong edges may leave
    // 0..1.
    const float d = f - b;
    const double w = ThresholdWeight(double(std::fabs(d)) - h);
    const float sharp = float(double(f) + a * double(d));
    return f + float(double(sharp - f) * w);
}

// One RGB pixel, brightness only: the colour scaled by the sharpened luma's ratio.
inline void SharpenLumaPixel(const float* fc, float* bc, double a, double h) {
    // The blurred pixel in bc serves for its luma alone; its colour is then replaced by the scaled
    // unsharpened one.
    const float yo = 0.299f * fc[0] + 0.587f * fc[1] + 0.114f * fc[2];
    const float yb = 0.299f * bc[0] + 0.587f * bc[1] + 0.114f * bc[2];
    const float d = yo - yb;
    const double w = ThresholdWeight(double(std::fabs(d)) - h);
    double k = 1.0;
    // A black pixel has no ratio to scale by, so k stays 1 and the unsharpened colour is written
    // back. Otherwise a luma of 0.5 lifted to 0.6 gives k = 1.2 for all three channels, which
    // keeps their proportions.
    if (yo > 0.0f) {
        const float sharp = float(double(yo) + a * double(d));
        const float lifted = yo + float(double(sharp - yo) * w);
        k = double(lifted) / double(yo);
    }
    for (int c = 0; c < 3; ++c) {
        bc[c] = float(double(fc[c]) * k);
    }
}

using namespace filmsimd;

// Computes the cubic for all lanes and then picks per lane, with the tests in the order of
// ThresholdWeight so that both give the same weight.
__attribute__((always_inline)) inline v4d ThresholdWeightV(const v4d& x) {
    const v4d half = {0.19607843137254902, 0.19607843137254902, 0.19607843137254902,
                      0.19607843137254902};
    const v4d zero = {0.0, 0.0, 0.0, 0.0};
    const v4d one = {1.0, 1.0, 1.0, 1.0};
    const v4d t = (x + half) / 0.39215686274509803;
    const v4d smooth = t * t * (3.0 - 2.0 * t);
    return x < -half ? zero : (x > half ? one : smooth);
}

// Negative zero stays negative, unlike with fabs, but the weight is the same once the half band
// has been added.
__attribute__((always_inline)) inline v4d AbsV(const v4d& x) {
    return x < 0.0 ? -x : x;
}

// Per-channel sharpening of n flat samples: f unsharpened, b blurred in, result out (into b).
__attribute__((always_inline)) inline int SharpenSamples(const float* f, float* b, int n, double a,
                                                         double h) {
    // The count returned is n rounded down to a multiple of eight: for n = 20 it is 16, and the
    // caller must finish samples 16 to 19 with SharpenSample.
    int i = 0;
    for (; i + kWidth <= n; i += kWidth) {
        const v8f F = Load(f + i);
        const v8f d = F - Load(b + i);
        // The weight and the push are computed in double as in SharpenSample, and a double vector
        // holds four lanes, hence the halves.
        const v4d dl = LowHalf(d), dh = HighHalf(d);
        const v4d fl = LowHalf(F), fh = HighHalf(F);
        const v4d wl = ThresholdWeightV(AbsV(dl) - h);
        const v4d wh = ThresholdWeightV(AbsV(dh) - h);
        const v8f sharp = Join(fl + a * dl, fh + a * dh);
        // This difference is taken in single precision after sharp has been rounded, as in the
        // scalar code; staying in double here would change the last bits.
        const v8f lift = sharp - F;
        Store(b + i, F + Join(LowHalf(lift) * wl, HighHalf(lift) * wh));
    }
    return i;
}

// The inlined loop is compiled with AVX2 instructions here, so this may be called only after
// UsesAvx2 has returned true; other processors would fault on it.
__attribute__((target("avx2"))) int SharpenSamplesAvx2(const float* f, float* b, int n, double a,
                                                       double h) {
    return SharpenSamples(f, b, n, a, h);
}
int SharpenSamplesBaseline(const float* f, float* b, int n, double a, double h) {
    return SharpenSamples(f, b, n, a, h);
}

// Brightness-only sharpening of planar rows (unsharpened fr, fg, fb; blurred in and result out
// br, bg, bb), eight pixels at a time.
__attribute__((always_inline)) inline int SharpenLuma(const float* const* f, float* const* b, int n,
                                                      double a, double h) {
    int i = 0;
    for (; i + kWidth <= n; i += kWidth) {
        const v8f fr = Load(f[0] + i), fg = Load(f[1] + i), fb = Load(f[2] + i);
        const v8f yo = 0.299f * fr + 0.587f * fg + 0.114f * fb;
        // Blurred planes are read in full for these eight pixels before the Store calls below
        // replace them with the result.
        const v8f yb = 0.299f * Load(b[0] + i) + 0.587f * Load(b[1] + i) + 0.114f * Load(b[2] + i);
        const v8f d = yo - yb;
        const v4d yl = LowHalf(yo), yh = HighHalf(yo);
        const v4d dl = LowHalf(d), dh = HighHalf(d);
        const v4d wl = ThresholdWeightV(AbsV(dl) - h);
        const v4d wh = ThresholdWeightV(AbsV(dh) - h);
        const v8f sharp = Join(yl + a * dl, yh + a * dh);
        const v8f lift = sharp - yo;
        const v8f lifted = yo + Join(LowHalf(lift) * wl, HighHalf(lift) * wh);
        const v4d one = {1.0, 1.0, 1.0, 1.0};
        // Lanes with a luma of 0 or less also go through the division, but the selection drops
        // their quotient and takes 1, as SharpenLumaPixel does.
        const v4d kl = yl > 0.0 ? LowHalf(lifted) / yl : one;
        const v4d kh = yh > 0.0 ? HighHalf(lifted) / yh : one;
        const v8f* channels[3] = {&fr, &fg, &fb};
        for (int c = 0; c < 3; ++c) {
            Store(b[c] + i, Join(LowHalf(*channels[c]) * kl, HighHalf(*channels[c]) * kh));
        }
    }
    return i;
}

__attribute__((target("avx2"))) int SharpenLumaAvx2(const float* const* f, float* const* b, int n,
                                                    double a, double h) {
    return SharpenLuma(f, b, n, a, h);
}
int SharpenLumaBaseline(const float* const* f, float* const* b, int n, double a, double h) {
    return SharpenLuma(f, b, n, a, h);
}

// The lens weights of a row of pixels x0 .. x0 + n - 1, eight at a time.
__attribute__((always_inline)) inline int LensWeights(const LensProfile& lens, int x0, int y,
                                                      float strength, float* out, int n) {
    const v8f lanes = {0, 1, 2, 3, 4, 5, 6, 7};
    // The vertical distance is the same along the whole row, so it is worked out once.
    const float v = (float(y) - lens.centreY) / lens.radius;
    int i = 0;
    for (; i + kWidth <= n; i += kWidth) {
        // Adding the lane numbers to the converted start gives the same floats as converting each
        // x, as long as coordinates stay below 2^24, where floats hold integers exactly.
        const v8f u = (Splat(float(x0 + i)) + lanes - lens.centreX) / lens.radius;
        const v8f q = u * u + v * v;
        const v4f lo = {q[0], q[1], q[2], q[3]};
        const v4f hi = {q[4], q[5], q[6], q[7]};
        // Vector extensions have no square root operator. The four-lane SSE instruction belongs to
        // baseline x86-64, so both builds can use it, and it rounds correctly, as std::sqrt does
        // under IEEE rules.
        const __m128 rl = _mm_sqrt_ps(reinterpret_cast<const __m128&>(lo));
        const __m128 rh = _mm_sqrt_ps(reinterpret_cast<const __m128&>(hi));
        const v8f r = {rl[0], rl[1], rl[2], rl[3], rh[0], rh[1], rh[2], rh[3]};
        const v8f zero = Splat(0.0f), one = Splat(1.0f);
        v8f w = r * lens.gain + lens.offset;
        w = Select(w < zero, zero, Select(w < one, w, one));
        // The curve and its second clamp must mirror LensProfile::Weight, which computes the
        // pixels left over at the end of the row.
        if (!lens.linear) {
            w = lens.curveA / (1.0f - w - lens.curveB) + lens.curveB;
            w = Select(w < zero, zero, Select(w < one, w, one));
        }
        // Strength is already multiplied in, so MixLensBlur must not apply it again.
        Store(out + i, w * strength);
    }
    return i;
}

__attribute__((target("avx2"))) int LensWeightsAvx2(const LensProfile& lens, int x0, int y,
                                                    float strength, float* out, int n) {
    return LensWeights(lens, x0, y, strength, out, n);
}
int LensWeightsBaseline(const LensProfile& lens, int x0, int y, float strength, float* out, int n) {
    return LensWeights(lens, x0, y, strength, out, n);
}

// image + (blurred - image) x strength over flat samples.
__attribute__((always_inline)) inline int MixSamples(const float* c, float* p, int n,
                                                     float strength) {
    int i = 0;
    for (; i + kWidth <= n; i += kWidth) {
        const v8f pv = Load(p + i);
        // Strength 0 keeps the image and strength 1 gives the blurred sample, up to rounding; 0.8
        // against a blurred 0.4 at 0.25 becomes 0.7.
        Store(p + i, pv + (Load(c + i) - pv) * strength);
    }
    return i;
}

__attribute__((target("avx2"))) int MixSamplesAvx2(const float* c, float* p, int n, float s) {
    return MixSamples(c, p, n, s);
}
int MixSamplesBaseline(const float* c, float* p, int n, float s) {
    return MixSamples(c, p, n, s);
}

}  // namespace

LensProfile::LensProfile(int channelCount, float lensAmount, const PixelRect& r)
    : channels(channelCount), amount(lensAmount), rect(r) {
    // The offset is the raw weight at the centre: amount 1 gives -0.4, which clamps to 0, while
    // amount 0.1 gives 0.05, a slight blur even there.
    offset = -(lensAmount * 0.5f - 0.1f);
    // The mean of half the width and half the height: a 600 x 400 rectangle has radius 250, and
    // its corners lie at about 1.44 radii.
    radius = float((r.right - r.left) + (r.bottom - r.top)) * 0.25f;
    centreX = float(r.left + r.right) * 0.5f;
    centreY = float(r.top + r.bottom) * 0.5f;
    const float y = lensAmount * 0.55f + 0.05f;
    // At y = 0.5, an amount of about 0.818, the curve is the straight line and z below would
    // divide by zero, so the curve is skipped.
    linear = std::fabs(0.5f - y) < 0.00001f;
    if (!linear) {
        // The curve A / (1 - w - B) + B maps 0 to 0, 1 to 1 and 0.5 to 1 - y. Amount 1 gives y =
        // 0.6, z = -2, A = 6 and B = -2, so w = 0.5 becomes 6 / 2.5 - 2 = 0.4. For amounts from 0
        // to 1 its pole at w = 1 - z stays outside 0..1.
        const float z = (1.0f - y) * 0.5f / (0.5f - y);
        curveA = z * (z - 1.0f);
        curveB = z;
    }
}

float LensProfile::Weight(int x, int y) const {
    const float u = (float(x) - centreX) / radius;
    const float v = (float(y) - centreY) / radius;
    const float r = std::sqrt(u * u + v * v);
    // Clamping before the curve keeps w in the range for which the curve was built.
    float w = Clamp01(r * gain + offset);
    if (!linear) {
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
    // With all three effects off the parameters stay inactive, and ApplyFocus leaves the image
    // alone without premultiplying it.
    if (p.blurStrength <= 0.0f && sharpenAmount <= 0.0 && halationOpacity < 1) {
        return p;
    }
    p.active = true;
    // The margin is divided by the scale factor to get the sigma: a margin of 7 at factor 2 gives
    // 3.5. The floor of 0.35 keeps the sigma positive when the margin is 0.
    const double blur = double(EstimateBlurMargin(set, imageRect)) / scaleFactor;
    p.blurSigma = blur > 0.35 ? blur : 0.35;
    p.lensAmount = float(GetIntParameter(set, Key::CFlb)) * 0.01f;
    p.sharpen = sharpenAmount > 0.001;
    const double sharpen = double(EstimateSharpenMargin(set, imageRect)) / scaleFactor;
    p.sharpenSigma = sharpen > 0.4 ? sharpen : 0.4;
    // A percentage times five: an amount of 40 becomes a push of 2 times the difference from the
    // blurred image.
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
    // When neither image has samples between its pixels, a row is one run of floats. Ten pixels of
    // three channels are 30 samples, 24 mixed as vectors and 6 by the loop below.
    const bool packed = blurred.pixelStride == channels && image.pixelStride == channels;
    const auto mix = UsesAvx2() ? &MixSamplesAvx2 : &MixSamplesBaseline;
    for (int y = r.top; y < r.bottom; ++y) {
        const float* c = blurred.PixelAt(r.left, y);
        float* p = image.PixelAt(r.left, y);
        if (packed) {
            const int n = r.Width() * channels;
            for (int i = mix(c, p, n, strength); i < n; ++i) {
                p[i] = p[i] + (c[i] - p[i]) * strength;
            }
            continue;
        }
        for (int x = 0; x < r.Width(); ++x, c += blurred.pixelStride, p += image.pixelStride) {
            // Samples of the pixel beyond the given channel count are stepped over and keep their
            // values.
            for (int k = 0; k < channels; ++k) {
                p[k] = p[k] + (c[k] - p[k]) * strength;
            }
        }
    }
}

void MixLensBlur(const Image<float>& blurred, Image<float>& image, const LensProfile& lens,
                 float strength) {
    const PixelRect r = blurred.Bounds().Intersected(image.Bounds());
    if (r.IsEmpty()) {
        return;
    }
    const auto weights = UsesAvx2() ? &LensWeightsAvx2 : &LensWeightsBaseline;
    std::vector<float> w(size_t(r.Width()));
    for (int y = r.top; y < r.bottom; ++y) {
        const int done = weights(lens, r.left, y, strength, w.data(), r.Width());
        // Finishes the up to seven pixels the vector loop left, including the factor strength that
        // it multiplied in.
        for (int i = done; i < r.Width(); ++i) {
            w[i] = lens.Weight(r.left + i, y) * strength;
        }
        const float* c = blurred.PixelAt(r.left, y);
        float* p = image.PixelAt(r.left, y);
        for (int i = 0; i < r.Width(); ++i, c += blurred.pixelStride, p += image.pixelStride) {
            // The count comes from the profile, so a profile straight from PrepareFocus, whose
            // count is 0, would mix nothing.
            for (int k = 0; k < lens.channels; ++k) {
                p[k] = (c[k] - p[k]) * w[i] + p[k];
            }
        }
    }
}

namespace {

// The pixel pass of the unsharp mask over the rows of r: image holds the blurred samples and
// receives the sharpened ones; progress runs 0..1 over r.
void SharpenRows(const Image<float>& unsharpened, Image<float>& image, const PixelRect& r,
                 float amount, float threshold, bool luma, ProgressUpdateSink* progress) {
    const PixelLayout& layout = image.layout;
    const int start = layout.ColorStart();
    const int colors = layout.colorChannels;
    const bool hasAlpha = layout.hasAlpha;
    const int alpha = layout.AlphaPosition();
    const double a = amount;
    const double h = threshold;
    const int width = r.Width();
    const double total = double(width) * double(r.Height());
    const bool avx2 = UsesAvx2();
    const auto sharpenSamples = avx2 ? &SharpenSamplesAvx2 : &SharpenSamplesBaseline;
    const auto sharpenLuma = avx2 ? &SharpenLumaAvx2 : &SharpenLumaBaseline;
    // Samples of a row are flat when the pixels hold colour only; otherwise they are gathered.
    const bool flat =
        !luma && !hasAlpha && unsharpened.pixelStride == colors && image.pixelStride == colors;
    // Six rows of scratch for the luma path: the first three planes take the unsharpened colour,
    // the last three the blurred colour and then the result.
    std::vector<float> planes(size_t(width) * 6);
    for (int y = r.top; y < r.bottom; ++y) {
        const float* f = unsharpened.PixelAt(r.left, y);
        float* b = image.PixelAt(r.left, y);
        if (flat) {
            const int n = width * colors;
            for (int i = sharpenSamples(f, b, n, a, h); i < n; ++i) {
                b[i] = SharpenSample(f[i], b[i], a, h);
            }
        } else if (luma) {
            const float* fp[3] = {planes.data(), planes.data() + width, planes.data() + 2 * width};
            float* bp[3] = {planes.data() + 3 * width, planes.data() + 4 * width,
                            planes.data() + 5 * width};
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // The cast is sound because fp points into planes, which is writable; the
                    // const is there for the signature of the kernel.
                    const_cast<float*>(fp[c])[x] = f[x * unsharpened.pixelStride + start + c];
                    bp[c][x] = b[x * image.pixelStride + start + c];
                }
            }
            const int done = sharpenLuma(fp, bp, width, a, h);
            for (int x = 0; x < width; ++x) {
                float* out = b + x * image.pixelStride + start;
                if (x < done) {
                    for (int c = 0; c < 3; ++c) {
                        out[c] = bp[c][x];
                    }
                } else {
                    // Pixels from done onwards still hold their blurred samples in the image,
                    // since the loop has so far written back only earlier ones.
                    SharpenLumaPixel(f + x * unsharpened.pixelStride + start, out, a, h);
                }
                // The blur ran over alpha as well, so the unsharpened alpha is put back.
                if (hasAlpha) {
                    b[x * image.pixelStride + alpha] = f[x * unsharpened.pixelStride + alpha];
                }
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const float* fc = f + x * unsharpened.pixelStride + start;
                float* bc = b + x * image.pixelStride + start;
                for (int c = 0; c < colors; ++c) {
                    bc[c] = SharpenSample(fc[c], bc[c], a, h);
                }
                if (hasAlpha) {
                    b[x * image.pixelStride + alpha] = f[x * unsharpened.pixelStride + alpha];
                }
            }
        }
        if (progress != nullptr) {
            progress->Update(double(y - r.top + 1) * width / total);
        }
    }
}

}  // namespace

// Blurs image in place and then sharpens it against the untouched copy, so unsharpened must hold
// the same picture in separate memory. The blur covers the whole image but the pixel pass only
// rect: pixels outside it stay blurred.
VLResult UnsharpMask(const Image<float>& unsharpened, Image<float>& image, const PixelRect& rect,
                     double sigma, float amount, float threshold, bool brightnessOnly,
                     const AbortTester& abort, ProgressUpdateSink* progress, double from,
                     double to) {
    // The blur reports the first half of the progress range and the pixel pass the second.
    const double mid = (to - from) * 0.5 + from;
    const VLResult blurred = GaussianBlurFloat(image, sigma, abort, true, progress, from, mid);
    if (blurred != VLResult::kSuccess) {
        return blurred;
    }
    // Both images are addressed by the same coordinates, so the rectangle must lie inside both.
    const PixelRect r = rect.Intersected(image.Bounds()).Intersected(unsharpened.Bounds());
    if (r.IsEmpty()) {
        return VLResult::kSuccess;
    }
    const bool luma = brightnessOnly && image.layout.mode == PixelLayout::kModeRGB &&
                      image.layout.colorChannels >= 3;
    // The pixel pass goes row by row, in bands on idle threads for large rectangles.
    Image<float> area(image, r);
    ProgressRange pixels(progress, mid, to);
    // A band only tells SharpenRows which rows to take; the samples are read and written through
    // the full images.
    InRowBands(area, progress != nullptr ? &pixels : nullptr,
               [&](Image<float>& band, ProgressUpdateSink* sink) {
                   SharpenRows(unsharpened, image, band.Bounds(), amount, threshold, luma, sink);
               });
    return VLResult::kSuccess;
}

void ApplyFocus(const FocusParams& params, Image<float>& image, const KernelControl& control) {
    if (!params.active) {
        return;
    }
    ProgressRange firstHalf(control.progress, 0.0, 0.5);
    ProgressRange secondHalf(control.progress, 0.5, 1.0);
    // With colour weighted by alpha, transparent pixels do not bleed their hidden colour into
    // neighbours when blurred. The stages below rely on this form, and the last line undoes it.
    PremultiplyAlpha(image);
    std::unique_ptr<Image<float>> scratch;
    auto copyOfImage = [&]() -> Image<float>& {
        // Created on first need and then reused. The next call overwrites the earlier copy, so the
        // reference from the blur stage must not be used once the sharpening stage has begun.
        if (!scratch) {
            scratch = CreateFloatBuffer(image.layout, image.Bounds());
        }
        scratch->layout = image.layout;
        scratch->CopyFrom(image);
        return *scratch;
    };

    // Runs before the blur copy is taken, so the halation is softened and sharpened together with
    // the picture.
    ApplyHalation(params.halation, image, {control.abort, &firstHalf});

    if (params.blurStrength > 0.0f) {
        Image<float>& blurred = copyOfImage();
        GaussianBlurFloat(blurred, params.blurSigma, control.abort, true, &firstHalf, 0.0, 1.0);
        const int channels = image.layout.totalChannels;
        // The parameters are const, so a copy of the profile takes the channel count. It is the
        // total count, so alpha is mixed like the colour and stays in step with the premultiplied
        // samples.
        LensProfile lens = params.lens;
        lens.channels = channels;
        InRowBands(image, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
            const Image<float> blurredBand(blurred, band.Bounds());
            // Amount 0 means the same softness over the whole frame, so no distance weights are
            // computed.
            if (params.lensAmount != 0.0f) {
                MixLensBlur(blurredBand, band, lens, params.blurStrength);
            } else {
                MixBlur(blurredBand, band, channels, params.blurStrength);
            }
        });
    }

    if (params.sharpen) {
        // Taken after the blur has been mixed in, so the mask sharpens the softened picture rather
        // than the one passed in.
        const Image<float>& unsharpened = copyOfImage();
        UnsharpMask(unsharpened, image, image.Bounds(), params.sharpenSigma, params.sharpenAmount,
                    params.sharpenThreshold, params.brightnessOnly, control.abort, &secondHalf, 0.0,
                    1.0);
    }
    UnpremultiplyAlpha(image);
}
