/*
 * Lays texture layers over a tile of float samples, in list order, so a later layer blends with
 * what the earlier ones left. For each layer, ApplySingleLayer settles orientation and mirroring,
 * repeats or resamples the texture onto the tile's area, fades its alpha around a protected
 * centre, matches the tile's colour model and blends. Blend mode, alpha and orientation become
 * template arguments before the pixel loops start. The row kernels exist in an AVX2 and a baseline
 * build of one shared body, chosen at run time.
 */
#include "film/effects/TextureBlend.h"

#include <immintrin.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "film/ParameterLookup.h"
#include "film/effects/FloatVectors.h"
#include "film/effects/PointText.h"
#include "imaging/ScaleImageRegion.h"
#include "imaging/core/PositiveMod.h"
#include "model/NumberConversion.h"
#include "model/ParameterKeys.h"

namespace {

using namespace filmsimd;

// The resampling filter the placement uses (eight-tap Lanczos).
constexpr int kPlacementFilter = 3;

// f is the tile's sample and s the texture's, both on a 0..1 scale. Nothing is clamped, so tile
// samples outside that range go through the formulas as they are. TargetV must follow each change
// made here, because BlendRow uses both within one row.
template <int kMode>
inline float Target(float f, float s) {
    if constexpr (kMode == 0) {
        return s;
    } else if constexpr (kMode == 1) {
        return s * f;
    } else if constexpr (kMode == 2) {
        return 1.0f - (1.0f - s) * (1.0f - f);
    } else if constexpr (kMode == 3) {
        // The tile sample chooses the branch, not the texture. Both branches give s at f = 0.5, so
        // there is no jump between them.
        return f <= 0.5f ? 2.0f * s * f : 1.0f - 2.0f * (1.0f - s) * (1.0f - f);
    } else if constexpr (kMode == 4) {
        return s > f ? s : f;
    } else if constexpr (kMode == 5) {
        // The product s x f and its screen counterpart, mixed with weights 1 - f and f. A texture
        // value of 0.5 leaves the tile as it is; f = 0.5 with s = 1 gives 0.25 + 0.5 = 0.75.
        return f * (1.0f - f) * s + (1.0f - (1.0f - s) * (1.0f - f)) * f;
    } else if constexpr (kMode == 6) {
        return 1.0f - s * (1.0f - f);
    } else if constexpr (kMode == 7) {
        return (1.0f - s) * f;
    } else {
        return 1.0f - s;
    }
}

// Texture samples as floats: v / 255, the very quotient the blend formulas divide out.
struct ByteFractions {
    float value[256];
    ByteFractions() {
        for (int v = 0; v < 256; ++v) {
            value[v] = float(v) / 255.0f;
        }
    }
};
const ByteFractions kByteFraction;

// The targets on eight samples at once, with the scalar formulas' exact arithmetic.
template <int kMode>
__attribute__((always_inline)) inline v8f TargetV(const v8f& f, const v8f& s) {
    const v8f one = Splat(1.0f);
    if constexpr (kMode == 0) {
        return s;
    } else if constexpr (kMode == 1) {
        return s * f;
    } else if constexpr (kMode == 2) {
        return one - (one - s) * (one - f);
    } else if constexpr (kMode == 3) {
        return Select(f <= Splat(0.5f), 2.0f * s * f, one - 2.0f * (one - s) * (one - f));
    } else if constexpr (kMode == 4) {
        return Select(s > f, s, f);
    } else if constexpr (kMode == 5) {
        return f * (one - f) * s + (one - (one - s) * (one - f)) * f;
    } else if constexpr (kMode == 6) {
        return one - s * (one - f);
    } else if constexpr (kMode == 7) {
        return (one - s) * f;
    } else {
        return one - s;
    }
}

// One row of samples: f becomes f + (g - f) x h without alpha, f + w (g - f) with the per-sample
// weights w = a / 255 x h.
template <int kMode, bool kAlpha>
__attribute__((always_inline)) inline void BlendRow(float* f, const float* s, const float* w,
                                                    float opacity, int n) {
    // w is read only when kAlpha is set, and then already contains the opacity; otherwise opacity
    // alone sets how far f moves towards the target.
    int i = 0;
    const v8f h = Splat(opacity);
    for (; i + kWidth <= n; i += kWidth) {
        const v8f fv = Load(f + i);
        const v8f g = TargetV<kMode>(fv, Load(s + i));
        Store(f + i, kAlpha ? fv + Load(w + i) * (g - fv) : fv + (g - fv) * h);
    }
    // The samples left over after the groups of eight: n = 27 makes three groups and leaves three
    // samples for the scalar formula.
    for (; i < n; ++i) {
        const float g = Target<kMode>(f[i], s[i]);
        f[i] = kAlpha ? f[i] + w[i] * (g - f[i]) : f[i] + (g - f[i]) * opacity;
    }
}

// The shared body is inlined here and compiled with AVX2 instructions, so this may run only after
// UsesAvx2() has said yes; BlendLoop makes that choice.
template <int kMode, bool kAlpha>
__attribute__((target("avx2"))) void BlendRowAvx2(float* f, const float* s, const float* w,
                                                  float opacity, int n) {
    BlendRow<kMode, kAlpha>(f, s, w, opacity, n);
}

template <int kMode, bool kAlpha>
void BlendRowBaseline(float* f, const float* s, const float* w, float opacity, int n) {
    BlendRow<kMode, kAlpha>(f, s, w, opacity, n);
}

// One of the 36 loops (mode x alpha x orientation): rows of the texture, gathered with their
// tile samples into flat rows and blended there. Turned, the texture's row r meets the tile's
// column width - 1 - r from the top down.
template <int kMode, bool kAlpha, bool kTurned>
void BlendLoop(Image<float>& tile, const Image<unsigned char>& texture, int channels,
               float opacity) {
    const PixelRect& q = texture.Bounds();
    const PixelRect& t = tile.Bounds();
    // Rows and columns are counted along the texture and cut to what both images hold. Turned, a
    // texture 100 wide and 60 high fills a tile 60 wide and 100 high in 60 rows of 100 pixels.
    const int rows = kTurned ? std::min(q.Height(), t.Width()) : std::min(q.Height(), t.Height());
    const int columns = kTurned ? std::min(q.Width(), t.Height()) : std::min(q.Width(), t.Width());
    if (rows <= 0 || columns <= 0) {
        return;
    }
    const int tileStart = tile.layout.ColorStart();
    const int textureStart = texture.layout.ColorStart();
    const int alpha = texture.layout.AlphaPosition();
    // The distance in floats between tile pixels that are neighbours along a texture row: one tile
    // row down when turned, one pixel to the right otherwise.
    const std::ptrdiff_t step = kTurned ? tile.rowStride : tile.pixelStride;
    const int texStride = texture.pixelStride;
    const int n = columns * channels;
    // Tile samples are used in place when a row of them is already flat.
    const bool direct = !kTurned && tile.pixelStride == channels && tileStart == 0;
    // One allocation serves all rows and holds texture samples, weights and, unless the tile is
    // blended in place, gathered tile samples. With 100 columns of 3 channels each part is 300
    // floats.
    std::vector<float> buffers(size_t(n) * (direct ? 2 : 3));
    float* s = buffers.data();
    float* w = s + n;
    float* gathered = direct ? nullptr : w + n;
    const auto row = UsesAvx2() ? &BlendRowAvx2<kMode, kAlpha> : &BlendRowBaseline<kMode, kAlpha>;
    for (int r = 0; r < rows; ++r) {
        // The two images are matched corner to corner, not by coordinates, so the texture's bounds
        // may lie elsewhere than the tile's.
        const unsigned char* src = texture.Row(q.top + r);
        float* first =
            (kTurned ? tile.PixelAt(t.right - 1 - r, t.top) : tile.PixelAt(t.left, t.top + r)) +
            tileStart;
        for (int c = 0; c < columns; ++c, src += texStride) {
            // The opacity is folded into the weight here, and every channel of the pixel gets the
            // same one: alpha 51 at opacity 0.5 weighs 0.2 x 0.5 = 0.1.
            const float weight = kAlpha ? kByteFraction.value[src[alpha]] * opacity : 0.0f;
            for (int k = 0; k < channels; ++k) {
                s[c * channels + k] = kByteFraction.value[src[textureStart + k]];
                if constexpr (kAlpha) {
                    w[c * channels + k] = weight;
                }
            }
        }
        float* f = direct ? first : gathered;
        if (!direct) {
            const float* p = first;
            for (int c = 0; c < columns; ++c, p += step) {
                for (int k = 0; k < channels; ++k) {
                    gathered[c * channels + k] = p[k];
                }
            }
        }
        row(f, s, w, opacity, n);
        // Gathered samples must go back along the same path they were read from. Just the colour
        // channels are written, so an alpha sample in the tile keeps its value.
        if (!direct) {
            float* p = first;
            for (int c = 0; c < columns; ++c, p += step) {
                for (int k = 0; k < channels; ++k) {
                    p[k] = gathered[c * channels + k];
                }
            }
        }
    }
}

// Resolves the two run-time flags into template arguments, so the row loops carry no test for
// them.
template <int kMode>
void BlendMode(Image<float>& tile, const Image<unsigned char>& texture, int channels, float opacity,
               bool turned) {
    if (texture.layout.hasAlpha) {
        turned ? BlendLoop<kMode, true, true>(tile, texture, channels, opacity)
               : BlendLoop<kMode, true, false>(tile, texture, channels, opacity);
    } else {
        turned ? BlendLoop<kMode, false, true>(tile, texture, channels, opacity)
               : BlendLoop<kMode, false, false>(tile, texture, channels, opacity);
    }
}

// Eases from 0 to 1 with a flat start and end, for t within 0..1: 0.25 gives 0.15625 and 0.5 gives
// 0.5.
inline float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// The placed texture in the tile's colour model: gray spread to red, green and blue, or RGB
// reduced to its luminance; alpha copied.
std::unique_ptr<Image<unsigned char>> ToColorModel(const Image<unsigned char>& placed,
                                                   const PixelLayout& tileLayout) {
    const PixelLayout& from = placed.layout;
    PixelLayout to(tileLayout.mode, tileLayout.colorChannels, from.hasAlpha, from.alphaKind, 1);
    auto out = std::make_unique<Image<unsigned char>>(to, placed.Bounds());
    const PixelRect& r = placed.Bounds();
    const int fromStart = from.ColorStart();
    const int fromAlpha = from.AlphaPosition();
    const int toAlpha = out->layout.AlphaPosition();
    for (int y = r.top; y < r.bottom; ++y) {
        const unsigned char* s = placed.Row(y);
        unsigned char* d = out->Row(y);
        for (int x = r.left; x < r.right; ++x, s += placed.pixelStride, d += out->pixelStride) {
            const unsigned char* c = s + fromStart;
            if (from.colorChannels >= 3) {
                // The three weights add up to 1, so the rounded result stays within a byte: 200,
                // 100, 50 gives 117.65 and is stored as 118.
                const double luminance = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
                const unsigned char v = static_cast<unsigned char>(std::floor(luminance + 0.5));
                for (int k = 0; k < to.colorChannels; ++k) {
                    // If the tile has more colour channels than the texture, the texture's last
                    // one is repeated rather than reading past it.
                    d[k] = to.colorChannels == 1 ? v : c[std::min(k, from.colorChannels - 1)];
                }
            } else {
                for (int k = 0; k < to.colorChannels; ++k) {
                    d[k] = c[0];
                }
            }
            if (from.hasAlpha) {
                d[toAlpha] = s[fromAlpha];
            }
        }
    }
    return out;
}

}  // namespace

namespace {

TextureCentre CentreOf(const ParameterSet& set) {
    TextureCentre centre;
    // Without a stored point the centre keeps the defaults of TextureCentre, and no text is
    // parsed.
    if (set.contains(Key::TLcp)) {
        const PointText point = ParsePointText(GetStringParameter(set, Key::TLcp));
        centre.x = point.x;
        centre.y = point.y;
    }
    return centre;
}

}  // namespace

TexturePass PrepareEffectsTexturePass(const ParameterSet& set) {
    TexturePass pass;
    // Stored percents become fractions: 50 gives 0.5.
    pass.opacity = float(GetIntParameter(set, Key::TLop)) * 0.01f;
    pass.protect = float(GetIntParameter(set, Key::TLpr)) * 0.01f;
    pass.centre = CentreOf(set);
    return pass;
}

TexturePass PrepareBorderTexturePass(const ParameterSet& set) {
    TexturePass pass;
    // Only the centre comes from the set here; opacity and protection keep the defaults of
    // TexturePass.
    pass.centre = CentreOf(set);
    return pass;
}

float BlendTarget(int mode, float tile, float texture) {
    switch (mode) {
        case 0:
            return Target<0>(tile, texture);
        case 1:
            return Target<1>(tile, texture);
        case 2:
            return Target<2>(tile, texture);
        case 3:
            return Target<3>(tile, texture);
        case 4:
            return Target<4>(tile, texture);
        case 5:
            return Target<5>(tile, texture);
        case 6:
            return Target<6>(tile, texture);
        case 7:
            return Target<7>(tile, texture);
        case 8:
            return Target<8>(tile, texture);
        default:
            // An unknown mode returns the tile's own value, which matches BlendTexture leaving the
            // tile untouched.
            return tile;
    }
}

int EffectiveBlendMode(int mode, bool invert) {
    if (!invert) {
        return mode;
    }
    static const int kInverted[9] = {8, 6, 7, 3, 7, 5, 1, 2, 0};
    // The range test keeps the index inside the nine entries.
    return mode >= 0 && mode <= 8 ? kInverted[mode] : 8;
}

// Both images must already have the same colour model, because channels counts the colour samples
// per pixel in each of them. ApplySingleLayer converts the texture beforehand.
void BlendTexture(Image<float>& tile, const Image<unsigned char>& texture, int channels,
                  float opacity, int mode, bool turned) {
    switch (mode) {
        case 0:
            return BlendMode<0>(tile, texture, channels, opacity, turned);
        case 1:
            return BlendMode<1>(tile, texture, channels, opacity, turned);
        case 2:
            return BlendMode<2>(tile, texture, channels, opacity, turned);
        case 3:
            return BlendMode<3>(tile, texture, channels, opacity, turned);
        case 4:
            return BlendMode<4>(tile, texture, channels, opacity, turned);
        case 5:
            return BlendMode<5>(tile, texture, channels, opacity, turned);
        case 6:
            return BlendMode<6>(tile, texture, channels, opacity, turned);
        case 7:
            return BlendMode<7>(tile, texture, channels, opacity, turned);
        case 8:
            return BlendMode<8>(tile, texture, channels, opacity, turned);
        default:
            return;
    }
}

std::unique_ptr<Image<unsigned char>> WithAlphaChannel(const Image<unsigned char>& texture) {
    PixelLayout layout = texture.layout;
    layout.hasAlpha = true;
    layout.alphaLast = 1;
    // The sample count depends on hasAlpha, so it has to be brought up to date before the image is
    // created from this layout.
    layout.UpdateTotalChannels();
    auto out = std::make_unique<Image<unsigned char>>(layout, texture.Bounds());
    const PixelRect& r = texture.Bounds();
    const int alpha = out->layout.AlphaPosition();
    for (int y = r.top; y < r.bottom; ++y) {
        const unsigned char* s = texture.Row(y);
        unsigned char* d = out->Row(y);
        for (int x = r.left; x < r.right; ++x, s += texture.pixelStride, d += out->pixelStride) {
            if (texture.layout.hasAlpha) {
                std::copy_n(s, out->layout.totalChannels, d);
            } else {
                std::copy_n(s, layout.colorChannels, d);
                // Full alpha gives the same blend weight as having no alpha, so adding the channel
                // changes nothing until ProtectCenter lowers it.
                d[alpha] = 255;
            }
        }
    }
    return out;
}

// Repeats the texture in both directions from its own top left corner. The pattern depends on
// coordinates alone, so tiles placed in one common coordinate system continue each other without a
// seam.
void TileTexture(const Image<unsigned char>& texture, Image<unsigned char>& placed) {
    const PixelRect& t = texture.Bounds();
    const PixelRect& p = placed.Bounds();
    if (t.IsEmpty() || p.IsEmpty()) {
        return;
    }
    const int samples = std::min(texture.layout.totalChannels, placed.layout.totalChannels);
    std::vector<int> columnOf(p.Width());
    for (int x = p.left; x < p.right; ++x) {
        // The remainder must not be negative, since placed may begin left of the texture. On a
        // texture 100 wide starting at 0, x = 250 reads column 50 and x = -30 reads column 70. The
        // columns are worked out once and reused for each row.
        columnOf[x - p.left] = t.left + PositiveMod(x - t.left, t.Width());
    }
    for (int y = p.top; y < p.bottom; ++y) {
        const unsigned char* row = texture.Row(t.top + PositiveMod(y - t.top, t.Height()));
        unsigned char* d = placed.Row(y);
        for (int i = 0; i < p.Width(); ++i, d += placed.pixelStride) {
            std::copy_n(row + (columnOf[i] - t.left) * texture.pixelStride, samples, d);
        }
    }
}

namespace {

// inner and outer are radii in scaled units, that is, pixel distances multiplied by scale; px and
// py are the centre in the placed image's pixel coordinates.
struct Protection {
    float inner, outer, strength, scale;
    int px, py;
};

// Gives the factor for a pixel's alpha: 1 beyond outer, falling smoothly to 1 - strength within
// inner, and never below 0. With inner 0.4375, outer 1.5625 and strength 0.5, distance 1 lies
// halfway, so s = 0.5 and the factor is 0.75.
inline float ProtectionWeight(const Protection& p, float dx, float dy) {
    const float d = std::sqrt(dx * dx + dy * dy);
    float s;
    if (d < p.inner) {
        s = 0.0f;
    } else if (d > p.outer) {
        s = 1.0f;
    } else {
        s = Smooth((d - p.inner) / (p.outer - p.inner));
    }
    s = s < 0.0f ? 0.0f : (s < 1.0f ? s : 1.0f);
    const float w = 1.0f - (1.0f - s) * p.strength;
    return w > 0.0f ? w : 0.0f;
}

// The fraction is dropped, not rounded: 255 x 0.75 = 191.25 becomes 191. ProtectRow's integer
// conversion does the same, so both paths agree.
inline unsigned char ScaledAlpha(unsigned char alpha, float w) {
    float a = std::trunc(float(alpha) * w);
    a = a < 0.0f ? 0.0f : (a < 255.0f ? a : 255.0f);
    return static_cast<unsigned char>(a);
}

// Correctly rounded square roots, like std::sqrt, on two halves (SSE in every build).
__attribute__((always_inline)) inline v8f Sqrt(const v8f& x) {
    const __m128 lo = _mm_sqrt_ps(__m128{x[0], x[1], x[2], x[3]});
    const __m128 hi = _mm_sqrt_ps(__m128{x[4], x[5], x[6], x[7]});
    return v8f{lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3]};
}

// One row of alpha samples (stride apart), eight pixels at a time.
__attribute__((always_inline)) inline void ProtectRow(const Protection& p, unsigned char* alpha,
                                                      int stride, int x0, int count, int y) {
    const float dy = float(y - p.py) * p.scale;
    const v8f inner = Splat(p.inner), outer = Splat(p.outer), zero = Splat(0.0f), one = Splat(1.0f),
              full = Splat(255.0f);
    const v8f lanes = {0, 1, 2, 3, 4, 5, 6, 7};
    int i = 0;
    for (; i + kWidth <= count; i += kWidth) {
        // The offset from the centre is formed in integers and scaled afterwards, as in the scalar
        // tail below, so a pixel's result does not depend on which loop handles it.
        const v8f dx = (Splat(float(x0 + i - p.px)) + lanes) * p.scale;
        const v8f d = Sqrt(dx * dx + dy * dy);
        const v8f t = (d - inner) / (outer - inner);
        // Both sides of a Select are computed, so the curve also runs for distances outside
        // inner..outer; those lanes are then replaced by 0 or 1.
        v8f s = Select(d < inner, zero, Select(d > outer, one, t * t * (3.0f - 2.0f * t)));
        s = Select(s < zero, zero, Select(s < one, s, one));
        v8f w = one - (one - s) * p.strength;
        w = Select(w > zero, w, zero);
        v8f a;
        for (int k = 0; k < kWidth; ++k) {
            a[k] = float(alpha[(i + k) * stride]);
        }
        // trunc(alpha x w) within 0..255: w >= 0, so truncation is the conversion to integer.
        a = a * w;
        a = Select(a < full, a, full);
        const v8i bytes = __builtin_convertvector(a, v8i);
        for (int k = 0; k < kWidth; ++k) {
            alpha[(i + k) * stride] = static_cast<unsigned char>(bytes[k]);
        }
    }
    for (; i < count; ++i) {
        unsigned char& a = alpha[i * stride];
        a = ScaledAlpha(a, ProtectionWeight(p, float(x0 + i - p.px) * p.scale, dy));
    }
}

// Same pairing as for the blend rows: this build needs the UsesAvx2() check that ProtectCenter
// makes.
__attribute__((target("avx2"))) void ProtectRowAvx2(const Protection& p, unsigned char* alpha,
                                                    int stride, int x0, int count, int y) {
    ProtectRow(p, alpha, stride, x0, count, y);
}

void ProtectRowBaseline(const Protection& p, unsigned char* alpha, int stride, int x0, int count,
                        int y) {
    ProtectRow(p, alpha, stride, x0, count, y);
}

}  // namespace

// Lowers the alpha of placed around a centre given as fractions of placement. An image without
// alpha is left alone, so the caller has to add the channel first.
void ProtectCenter(Image<unsigned char>& placed, const PixelRect& placement, float protect,
                   TextureCentre centre, float zoom) {
    if (!placed.layout.hasAlpha) {
        return;
    }
    Protection p;
    // Half the width of the transition around distance 1, at least 0.25 for protect >= 0, which
    // keeps outer above inner and the division in the curve valid. protect = 0.25 gives 0.5625, so
    // radii 0.4375 and 1.5625 and strength 0.5.
    const float f = 1.25f * protect + 0.25f;
    p.inner = 1.0f - f;
    p.outer = 1.0f + f;
    p.strength = 2.0f * protect;
    // A mirrored placement has reversed edges and therefore negative sizes, hence the absolute
    // values.
    const float shorter =
        float(std::min(std::abs(placement.Width()), std::abs(placement.Height())));
    // Converts pixels to radius units. With a shorter side of 1000, protect 0.5 and zoom 1 this is
    // 1.25 / 500 = 0.0025, so distance 1 lies 400 pixels out. The zoom factor cancels the
    // enlargement already contained in placement, so the protected area keeps its size on the
    // picture.
    p.scale = ((1.5f - 0.5f * protect) * zoom) / (shorter * 0.5f);
    // With reversed edges the negative width walks back from the far side: edges 1000 and 0 with
    // centre 0.7 give pixel 300, the same as edges 0 and 1000 with 0.3.
    p.px = placement.left + FloorToPixel(float(placement.Width()) * centre.x + 0.5f);
    p.py = placement.top + FloorToPixel(float(placement.Height()) * centre.y + 0.5f);
    const PixelRect& r = placed.Bounds();
    const int alpha = placed.layout.AlphaPosition();
    const auto row = UsesAvx2() ? &ProtectRowAvx2 : &ProtectRowBaseline;
    for (int y = r.top; y < r.bottom; ++y) {
        row(p, placed.Row(y) + alpha, placed.pixelStride, r.left, r.Width(), y);
    }
}

void ApplySingleLayer(const SingleLayer& layer, const PixelRect& imageRect, Image<float>& tile,
                      float passOpacity, float protect, TextureCentre centre,
                      ProgressUpdateSink* progress) {
    // Leaves before the aspect ratios below divide by a height of zero; nothing is reported to
    // progress in that case.
    if (!layer.image || layer.image->Bounds().IsEmpty() || tile.Bounds().IsEmpty() ||
        imageRect.IsEmpty()) {
        return;
    }
    const Image<unsigned char>& texture = *layer.image;
    const PixelRect& textureRect = texture.Bounds();

    // 1. Turn the texture when picture and texture disagree on landscape or portrait.
    const float imageAspect = float(imageRect.Width()) / float(imageRect.Height());
    const float textureAspect = float(textureRect.Width()) / float(textureRect.Height());
    // Rule 1 forbids turning. The comparisons are strict, so a square picture or texture is not
    // turned either.
    const bool turned =
        layer.orientationRule != 1 && ((imageAspect > 1.0f && textureAspect < 1.0f) ||
                                       (imageAspect < 1.0f && textureAspect > 1.0f));
    // 2. Opacity.
    const float opacity = layer.opacity * passOpacity;
    // 3. The picture and the tile in the texture's orientation; mirroring by reversed edges.
    const PixelRect& t = tile.Bounds();
    PixelRect placement;
    PixelRect placedRect;
    float cx = centre.x;
    float cy = centre.y;
    if (!turned) {
        placement = imageRect;
        if (layer.flipHorizontal) {
            std::swap(placement.left, placement.right);
            // Mirroring the centre along with the edges keeps the protected spot at the same place
            // on the picture, while the texture flips beneath it.
            cx = 1.0f - cx;
        }
        if (layer.flipVertical) {
            std::swap(placement.top, placement.bottom);
            cy = 1.0f - cy;
        }
        placedRect = t;
    } else {
        // The picture's vertical axis becomes the texture's horizontal one, and its horizontal
        // axis runs backwards along the texture's rows, hence cx = y and cy = 1 - x. The flips are
        // still meant as seen on the picture, so each one swaps the other pair of edges here.
        placement = PixelRect(imageRect.top, imageRect.left, imageRect.bottom, imageRect.right);
        const float x = cx;
        const float y = cy;
        cx = y;
        cy = 1.0f - x;
        if (layer.flipHorizontal) {
            std::swap(placement.top, placement.bottom);
            cy = x;
        }
        if (layer.flipVertical) {
            std::swap(placement.left, placement.right);
            cx = 1.0f - y;
        }
        // Counted from the picture's right edge, to agree with BlendLoop's turned order: with the
        // edge at 1000, tile columns 200 to 300 take texture rows 700 to 800, and row 700 meets
        // column 299.
        placedRect =
            PixelRect(t.top, imageRect.right - t.right, t.bottom, imageRect.right - t.left);
    }
    // 4. Mode.
    const int mode = EffectiveBlendMode(layer.mode, layer.invert);
    // 5. - 7. Place exactly the texture pixels that fall on the tile.
    if (progress != nullptr) {
        progress->Update(0.0);
    }
    float protectZoom = layer.zoom;
    std::unique_ptr<Image<unsigned char>> placed;
    if (layer.tile) {
        placed = std::make_unique<Image<unsigned char>>(texture.layout, placedRect);
        TileTexture(texture, *placed);
        // Tiling does not enlarge the placement, so the protection keeps its own scale.
        protectZoom = 1.0f;
    } else {
        const PixelRect zoomed = placement.Scaled(layer.zoom);
        // Half of the growth, so that the tile looks at the middle of the enlarged texture: 1000
        // pixels at zoom 1.5 become 1500, and the shift is 250.
        const int dx = (std::abs(zoomed.Width()) - std::abs(placement.Width())) / 2;
        const int dy = (std::abs(zoomed.Height()) - std::abs(placement.Height())) / 2;
        placedRect.Translate(PixelPoint{dx, dy});
        placed = std::make_unique<Image<unsigned char>>(texture.layout, placedRect);
        ScaleImageRegion(*placed, texture, textureRect, zoomed, kPlacementFilter);
        // ProtectCenter works in the coordinates of the placed image, so it needs the enlarged
        // rectangle from here on.
        placement = zoomed;
    }
    // 8. Protection.
    if (protect != 0.0f) {
        if (!placed->layout.hasAlpha) {
            placed = WithAlphaChannel(*placed);
        }
        // Re-expresses the centre as a fraction of the enlarged placement. At zoom 2 on a width of
        // 1000, 0.3 becomes 0.4, which is pixel 800 of 2000; less the shift of 500 that is 300
        // again.
        const TextureCentre moved{(cx - 0.5f) / protectZoom + 0.5f,
                                  (cy - 0.5f) / protectZoom + 0.5f};
        ProtectCenter(*placed, placement, protect, moved, protectZoom);
    }
    if (progress != nullptr) {
        progress->Update(0.3);
    }
    // 10. Colour model.
    if (placed->layout.colorChannels != tile.layout.colorChannels) {
        // This comes after the protection because the conversion copies the alpha, faded or not,
        // along with the colours.
        placed = ToColorModel(*placed, tile.layout);
    }
    if (progress != nullptr) {
        progress->Update(0.6);
    }
    // 12. Blend.
    BlendTexture(tile, *placed, placed->layout.colorChannels, opacity, mode, turned);
    if (progress != nullptr) {
        progress->Update(1.0);
    }
}

void ApplyTextureLayers(const TextureLayerList& layers, const PixelRect& imageRect,
                        ProgressUpdateSink* progress, Image<float>& tile, float passOpacity,
                        float protect, TextureCentre centre) {
    // The copied list shares ownership of the layers, so they stay alive until the pass is over
    // even if the original list changes.
    const std::vector<std::shared_ptr<SingleLayer>> list = layers.layers;
    const double n = double(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i] || !list[i]->enabled) {
            continue;
        }
        // Each position in the list owns an equal share, skipped layers included: the second of
        // four reports from 0.25 to 0.5.
        ProgressRange range(progress, double(i) / n, double(i + 1) / n);
        ApplySingleLayer(*list[i], imageRect, tile, passOpacity, protect, centre, &range);
    }
}
