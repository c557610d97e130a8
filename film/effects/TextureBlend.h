#pragma once
// Texture overlays: placing a layer's texture over the whole picture and blending it into a
// tile of the float working image.
//
// A layer's texture is turned a quarter turn when the picture and the texture disagree on
// landscape or portrait (unless its orientation rule forbids it), mirrored, enlarged about the
// picture's centre by its zoom or repeated when tiling, weakened around a protected point,
// brought into the tile's colour model (gray <-> RGB) and blended with one of nine modes.
// Only the texture pixels that fall on the tile are resampled, so a tile costs in proportion to
// its own area. Tile samples are not clamped here.
//
// Coordinates: the image rectangle is the whole output at the render's scale (left and top 0);
// the tile is the float working image, in the same coordinates. Working memory per layer and
// tile: the placed texture (8-bit, the tile's size, texture channels, plus alpha when protecting)
// and, when the colour models differ, one converted copy of it.
//
// Textures and layers are only read: tiles may be blended in parallel from one layer list.
// Throws std::bad_alloc.

#include <memory>

#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"
#include "model/SingleLayer.h"
#include "model/TextureLayerList.h"

// The protected point, as fractions of the image width and height.
struct TextureCentre {
    float x = 0.5f;
    float y = 0.5f;
};

// What a texture pass hands every layer: its opacity, the centre protection and the protected
// point. The effects pass takes TLop x 0.01 and TLpr x 0.01; the border pass full opacity and no
// protection; both the centre of TLcp ((0.5, 0.5) when the key is missing).
struct TexturePass {
    float opacity = 1.0f;
    float protect = 0.0f;
    TextureCentre centre;
};

TexturePass PrepareEffectsTexturePass(const ParameterSet& set);
TexturePass PrepareBorderTexturePass(const ParameterSet& set);

// The blend modes: 0 normal, 1 multiply, 2 screen, 3 overlay, 4 lighten, 5 soft light, 6 screen
// with the inverted texture, 7 multiply with the inverted texture, 8 normal with the inverted
// texture; other values leave the tile unchanged.
float BlendTarget(int mode, float tile, float texture);

// The mode a layer blends with: with invert, 0 <-> 8, 1 <-> 6, 2 -> 7, 4 -> 7, 7 -> 2, 3 and 5
// unchanged, anything else 8.
int EffectiveBlendMode(int mode, bool invert);

// Blends texture (8-bit, colour channels of the tile's count, alpha optional after them) into
// the tile's colour samples with opacity h: f + (g - f) h, or f + (a / 255 h)(g - f) with the
// texture's alpha a. Not turned: texture pixel (row r, column c) from its top-left meets tile
// pixel (r, c); turned: tile pixel (c, width - 1 - r). One specialised loop per mode, alpha
// presence and orientation. A mode outside 0..8 changes nothing.
void BlendTexture(Image<float>& tile, const Image<unsigned char>& texture, int channels,
                  float opacity, int mode, bool turned);

// The same texture when it has alpha, else a copy with an alpha sample 255 after the colour.
std::unique_ptr<Image<unsigned char>> WithAlphaChannel(const Image<unsigned char>& texture);

// Fills `placed` by repeating the texture from its own top-left corner.
void TileTexture(const Image<unsigned char>& texture, Image<unsigned char>& placed);

// Scales the placed texture's alpha down around the protected point of the placement rectangle
// (signed width and height: mirrored placements keep the point on the same picture point).
void ProtectCenter(Image<unsigned char>& placed, const PixelRect& placement, float protect,
                   TextureCentre centre, float zoom);

// One layer over the tile, with the pass's opacity and protection (0 skips it). Progress 0, 0.3,
// 0.6, 1 into the sink (may be null). A layer without an image does nothing.
void ApplySingleLayer(const SingleLayer& layer, const PixelRect& imageRect, Image<float>& tile,
                      float passOpacity, float protect, TextureCentre centre,
                      ProgressUpdateSink* progress);

// Every enabled layer in list order, layer i of n reporting over i / n .. (i + 1) / n.
void ApplyTextureLayers(const TextureLayerList& layers, const PixelRect& imageRect,
                        ProgressUpdateSink* progress, Image<float>& tile, float passOpacity,
                        float protect, TextureCentre centre);
