/*
 * Blends 8-bit texture layers over a float tile. For each enabled layer it decides whether to turn
 * the texture, places just the pixels that fall on the tile by repeating or scaling, may weaken
 * their alpha around a protected centre, matches the colour model and blends. A turned layer is
 * placed in the texture's own orientation and only the blend loop maps it back, so the rectangle
 * and centre maths in ApplySingleLayer must describe the same rotation as BlendLoop. The blend
 * mode is a template argument, so it is chosen once per layer and not per pixel.
 */
#include "film/TextureBlend.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/ScaleImageRegion.h"
#include "imaging/core/PositiveMod.h"

namespace {

// The resampling filter the placement uses (eight-tap Lanczos).
constexpr int kPlacementFilter = 3;

template <int kMode>
inline float Target(float f, float s) {
    if constexpr (kMode == 0) {
        return s;
    } else if constexpr (kMode == 1) {
        return s * f;
    } else if constexpr (kMode == 2) {
        return 1.0f - (1.0f - s) * (1.0f - f);
    } else if constexpr (kMode == 3) {
        // Multiply for dark tile samples and screen for light ones; both halves give s at f = 0.5,
        // so there is no jump.
        return f <= 0.5f ? 2.0f * s * f : 1.0f - 2.0f * (1.0f - s) * (1.0f - f);
    } else if constexpr (kMode == 4) {
        return s > f ? s : f;
    } else if constexpr (kMode == 5) {
        // Multiply and screen mixed by the tile sample itself. A texture sample of 0.5 leaves the
        // tile as it is.
        return f * (1.0f - f) * s + (1.0f - (1.0f - s) * (1.0f - f)) * f;
    } else if constexpr (kMode == 6) {
        return 1.0f - s * (1.0f - f);
    } else if constexpr (kMode == 7) {
        return (1.0f - s) * f;
    } else {
        return 1.0f - s;
    }
}

// One of the 36 loops: rows of the texture, its pixels, their colour channels. The turned loops
// start at the tile's right-most column and move one tile row down per texture pixel and one
// column left per texture row.
template <int kMode, bool kAlpha, bool kTurned>
void BlendLoop(Image<float>& tile, const Image<unsigned char>& texture, int channels,
               float opacity) {
    const PixelRect& q = texture.Bounds();
    const PixelRect& t = tile.Bounds();
    // In the turned case a texture row runs down a tile column, so texture rows are limited by the
    // tile's width and texture pixels by its height. Taking the smaller size keeps both images
    // within bounds.
    const int rows = kTurned ? std::min(q.Height(), t.Width()) : std::min(q.Height(), t.Height());
    const int columns = kTurned ? std::min(q.Width(), t.Height()) : std::min(q.Width(), t.Width());
    if (rows <= 0 || columns <= 0) {
        return;
    }
    const int tileStart = tile.layout.ColorStart();
    const int textureStart = texture.layout.ColorStart();
    const int alpha = texture.layout.AlphaPosition();
    // Counted in float samples, since it is added to a float pointer.
    const std::ptrdiff_t step = kTurned ? tile.rowStride : tile.pixelStride;
    const int texStride = texture.pixelStride;
    for (int r = 0; r < rows; ++r) {
        const unsigned char* src = texture.Row(q.top + r);
        // For a tile 3 wide and 2 high, pixel 1 of texture row 0 lands, when turned, in the
        // right-most column on the second row.
        float* dst =
            kTurned ? tile.PixelAt(t.right - 1 - r, t.top) : tile.PixelAt(t.left, t.top + r);
        dst += tileStart;
        for (int c = 0; c < columns; ++c, src += texStride, dst += step) {
            const unsigned char* s = src + textureStart;
            if constexpr (kAlpha) {
                // Texture alpha scales the opacity: an alpha of 128 at opacity 0.5 weighs about
                // 0.25.
                const float weight = float(src[alpha]) / 255.0f * opacity;
                for (int k = 0; k < channels; ++k) {
                    const float f = dst[k];
                    dst[k] = f + weight * (Target<kMode>(f, float(s[k]) / 255.0f) - f);
                }
            } else {
                for (int k = 0; k < channels; ++k) {
                    const float f = dst[k];
                    dst[k] = f + (Target<kMode>(f, float(s[k]) / 255.0f) - f) * opacity;
                }
            }
        }
    }
}

// The most common case, a normal-mode texture without alpha on an untouched orientation, with
// tile and texture pixels both packed: one flat loop per row that the compiler vectorises.
void BlendNormalPacked(Image<float>& tile, const Image<unsigned char>& texture, int channels,
                       float opacity) {
    const PixelRect& q = texture.Bounds();
    const PixelRect& t = tile.Bounds();
    const int rows = std::min(q.Height(), t.Height());
    // Treating a row as one run of samples works only while both pixel strides equal the channel
    // count, which BlendMode checks before calling. For the same reason no colour offset is
    // needed.
    const int samples = std::min(q.Width(), t.Width()) * channels;
    for (int r = 0; r < rows; ++r) {
        const unsigned char* s = texture.Row(q.top + r);
        float* f = tile.PixelAt(t.left, t.top + r);
        for (int i = 0; i < samples; ++i) {
            f[i] = f[i] + (float(s[i]) / 255.0f - f[i]) * opacity;
        }
    }
}

template <int kMode>
void BlendMode(Image<float>& tile, const Image<unsigned char>& texture, int channels, float opacity,
               bool turned) {
    const bool alpha = texture.layout.hasAlpha;
    // The packed loop knows no alpha, turn, padding or other mode, so all of these conditions must
    // hold; everything else takes the general loop.
    if (kMode == 0 && !alpha && !turned && tile.pixelStride == channels &&
        texture.pixelStride == channels) {
        BlendNormalPacked(tile, texture, channels, opacity);
    } else if (alpha) {
        turned ? BlendLoop<kMode, true, true>(tile, texture, channels, opacity)
               : BlendLoop<kMode, true, false>(tile, texture, channels, opacity);
    } else {
        turned ? BlendLoop<kMode, false, true>(tile, texture, channels, opacity)
               : BlendLoop<kMode, false, false>(tile, texture, channels, opacity);
    }
}

inline float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// The placed texture in the tile's colour model: gray spread to red, green and blue, or RGB
// reduced to its luminance; alpha copied.
std::unique_ptr<Image<unsigned char>> ToColorModel(const Image<unsigned char>& placed,
                                                   const PixelLayout& tileLayout) {
    const PixelLayout& from = placed.layout;
    // Colour is written from d[0] on, so the new layout has to keep alpha behind the colour
    // samples. Alpha exists in the result only if the placed texture has it.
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
                // Rec. 709 weights on the stored 8-bit values. They add up to 1, so white stays
                // 255; samples 200, 100 and 50 give 117.65, rounded to 118.
                const double luminance = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
                const unsigned char v = static_cast<unsigned char>(std::floor(luminance + 0.5));
                for (int k = 0; k < to.colorChannels; ++k) {
                    // A one-channel target takes the luminance; a wider one copies the samples,
                    // repeating the last if the source has fewer.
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

// Gives single samples the same formulas as the loops, with the mode chosen at run time. An
// unknown mode returns the tile sample, just as BlendTexture then leaves the tile unchanged.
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
            return tile;
    }
}

// Inversion is expressed by choosing another mode from a table, so the texture's pixels are not
// rewritten; normal becomes 8, for example. With inversion a mode outside 0..8 becomes 8, without
// it the mode passes through as it is.
int EffectiveBlendMode(int mode, bool invert) {
    if (!invert) {
        return mode;
    }
    static const int kInverted[9] = {8, 6, 7, 3, 7, 5, 1, 2, 0};
    return mode >= 0 && mode <= 8 ? kInverted[mode] : 8;
}

// Selects the loop compiled for the mode. The channel count applies to both images, so neither may
// have fewer colour channels than that.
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

// Returns a new image in either case. A texture without alpha gets 255 everywhere, so that
// ProtectCenter, which only scales alpha, starts from full coverage.
std::unique_ptr<Image<unsigned char>> WithAlphaChannel(const Image<unsigned char>& texture) {
    PixelLayout layout = texture.layout;
    layout.hasAlpha = true;
    layout.alphaLast = 1;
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
                d[alpha] = 255;
            }
        }
    }
    return out;
}

// Repeats the texture in both directions, counted from its own top-left corner in absolute
// coordinates. Neighbouring tiles therefore continue the same pattern without a seam.
void TileTexture(const Image<unsigned char>& texture, Image<unsigned char>& placed) {
    const PixelRect& t = texture.Bounds();
    const PixelRect& p = placed.Bounds();
    if (t.IsEmpty() || p.IsEmpty()) {
        return;
    }
    const int samples = std::min(texture.layout.totalChannels, placed.layout.totalChannels);
    std::vector<int> columnOf(p.Width());
    for (int x = p.left; x < p.right; ++x) {
        // The plain remainder would be negative left of the texture. With a width of 100 and left
        // at 0, column -1 has to read column 99. The mapping is the same for every row, so it is
        // worked out once.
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

// Fades the texture out in a round area so that the tile shows through there. It works on alpha
// alone and does nothing without it, which is why ApplySingleLayer adds an alpha channel first.
void ProtectCenter(Image<unsigned char>& placed, const PixelRect& placement, float protect,
                   TextureCentre centre, float zoom) {
    if (!placed.layout.hasAlpha) {
        return;
    }
    // The fade runs from inner to outer around distance 1. With protect = 0.4, f is 0.75, so it
    // spans 0.25 to 1.75 and strength is 0.8. Above protect = 0.6 inner is negative and the fade
    // has already begun at the centre.
    const float f = 1.25f * protect + 0.25f;
    const float inner = 1.0f - f;
    const float outer = 1.0f + f;
    const float strength = 2.0f * protect;
    const float shorter =
        float(std::min(std::abs(placement.Width()), std::abs(placement.Height())));
    // Distances are measured in halves of the shorter side, which must not be zero. For a 400 x
    // 300 placement at zoom 1 and protect 0.4, a pixel 150 away has distance 1.3. Multiplying by
    // the zoom cancels the enlargement of the placement, so the protected area keeps its size in
    // the picture.
    const float scale = ((1.5f - 0.5f * protect) * zoom) / (shorter * 0.5f);
    // Also right for a mirrored placement, whose width is negative. With edges 400 and 0, a centre
    // of 0.7 gives 400 - 280 = 120, which is 0.3 of the picture counted from its left.
    const int px =
        placement.left + static_cast<int>(std::floor(float(placement.Width()) * centre.x + 0.5f));
    const int py =
        placement.top + static_cast<int>(std::floor(float(placement.Height()) * centre.y + 0.5f));
    const PixelRect& r = placed.Bounds();
    const int alpha = placed.layout.AlphaPosition();
    for (int y = r.top; y < r.bottom; ++y) {
        unsigned char* p = placed.Row(y) + alpha;
        const float dy = float(y - py) * scale;
        for (int x = r.left; x < r.right; ++x, p += placed.pixelStride) {
            const float dx = float(x - px) * scale;
            const float d = std::sqrt(dx * dx + dy * dy);
            float s;
            if (d < inner) {
                s = 0.0f;
            } else if (d > outer) {
                s = 1.0f;
            } else {
                s = Smooth((d - inner) / (outer - inner));
            }
            s = s < 0.0f ? 0.0f : (s < 1.0f ? s : 1.0f);
            // Here s is 0 inside the protected area and 1 outside. At protect = 0.4 the centre
            // keeps about a fifth of its alpha; from 0.5 on strength reaches 1 and the weight
            // could fall below zero, hence the clamp that follows.
            float w = 1.0f - (1.0f - s) * strength;
            w = w > 0.0f ? w : 0.0f;
            float a = std::trunc(float(*p) * w);
            a = a < 0.0f ? 0.0f : (a < 255.0f ? a : 255.0f);
            *p = static_cast<unsigned char>(a);
        }
    }
}

// Draws one layer onto the tile. The picture and tile rectangles share one coordinate system, and
// the centre is a fraction of the picture, 0.5 being the middle. A missing or empty image, tile or
// picture leaves the tile untouched and reports no progress.
void ApplySingleLayer(const SingleLayer& layer, const PixelRect& imageRect, Image<float>& tile,
                      float passOpacity, float protect, TextureCentre centre,
                      ProgressUpdateSink* progress) {
    if (!layer.image || layer.image->Bounds().IsEmpty() || tile.Bounds().IsEmpty() ||
        imageRect.IsEmpty()) {
        return;
    }
    const Image<unsigned char>& texture = *layer.image;
    const PixelRect& textureRect = texture.Bounds();

    // 1. Turn the texture when picture and texture disagree on landscape or portrait.
    const float imageAspect = float(imageRect.Width()) / float(imageRect.Height());
    const float textureAspect = float(textureRect.Width()) / float(textureRect.Height());
    // The comparisons are strict, so a square picture or texture is not turned, and orientation
    // rule 1 switches turning off.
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
        // The centre is measured from the placement's left edge. When the edges are swapped it has
        // to be mirrored too, or the protection would move to the other side of the picture.
        if (layer.flipHorizontal) {
            std::swap(placement.left, placement.right);
            cx = 1.0f - cx;
        }
        if (layer.flipVertical) {
            std::swap(placement.top, placement.bottom);
            cy = 1.0f - cy;
        }
        placedRect = t;
    } else {
        // The axes trade places: the picture's vertical range becomes the placement's horizontal
        // one and the reverse.
        placement = PixelRect(imageRect.top, imageRect.left, imageRect.bottom, imageRect.right);
        const float x = cx;
        const float y = cy;
        // Matches the rotation in BlendLoop: the picture's y becomes the placement's x, and the
        // distance from the right edge becomes its y.
        cx = y;
        cy = 1.0f - x;
        // The picture's horizontal axis is the placement's vertical one here, so a horizontal flip
        // swaps top and bottom.
        if (layer.flipHorizontal) {
            std::swap(placement.top, placement.bottom);
            cy = x;
        }
        if (layer.flipVertical) {
            std::swap(placement.left, placement.right);
            cx = 1.0f - y;
        }
        // Texture row 0 belongs to the tile's right-most column, so rows are counted leftwards
        // from the picture's right edge. For a picture from 0 to 600, tile columns 100 to 200 need
        // rows 400 to 500.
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
        // The wanted rectangle moves by half the growth, so that zooming keeps the middle in view
        // and not a corner. A width of 400 at zoom 1.5 grows to 600, so it moves by 100.
        const int dx = (std::abs(zoomed.Width()) - std::abs(placement.Width())) / 2;
        const int dy = (std::abs(zoomed.Height()) - std::abs(placement.Height())) / 2;
        placedRect.Translate(PixelPoint{dx, dy});
        placed = std::make_unique<Image<unsigned char>>(texture.layout, placedRect);
        // The scaler gets the whole enlarged placement for its geometry but fills just the bounds
        // of the placed image, so the work follows the size of the tile.
        ScaleImageRegion(*placed, texture, textureRect, zoomed, kPlacementFilter);
        placement = zoomed;
    }
    // 8. Protection.
    if (protect != 0.0f) {
        placed = WithAlphaChannel(*placed);
        // Converts the centre from a fraction of the picture to one of the enlarged placement. At
        // zoom 2 a centre of 0.9 becomes 0.7, because the picture shows only the middle half of
        // the placement.
        const TextureCentre moved{(cx - 0.5f) / protectZoom + 0.5f,
                                  (cy - 0.5f) / protectZoom + 0.5f};
        ProtectCenter(*placed, placement, protect, moved, protectZoom);
    }
    if (progress != nullptr) {
        progress->Update(0.3);
    }
    // 10. Colour model.
    if (placed->layout.colorChannels != tile.layout.colorChannels) {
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
    // Copying the shared pointers keeps the layers alive for the whole loop, even if the list
    // drops them later.
    const std::vector<std::shared_ptr<SingleLayer>> list = layers.layers;
    const double n = double(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i] || !list[i]->enabled) {
            continue;
        }
        // Layers are blended in list order, each over the result of those before it. Every entry
        // owns an equal share of the progress, disabled ones included: the second of three reports
        // from 1/3 to 2/3.
        ProgressRange range(progress, double(i) / n, double(i + 1) / n);
        ApplySingleLayer(*list[i], imageRect, tile, passOpacity, protect, centre, &range);
    }
}
