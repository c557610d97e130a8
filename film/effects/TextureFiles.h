#pragma once
// Loading the texture images of the texture layers (borders, dust and scratches, light leaks).
//
// Files live in the Textures folder of the factory settings: a colour file "<stem>_rgb.jpg" with
// an optional mask "<stem>_alpha.jpg" beside it, or one ".png". A loaded image is an 8-bit
// Image with 1 (gray) or 3 (RGB) colour channels and optionally one alpha channel after them,
// rows padded to a multiple of 4 bytes.
//
// Caching: a layer keeps its image until its file name changes (SingleLayer::loaded). A failed
// load (missing, unreadable or unsupported file, a file name outside the Textures folder, out of
// memory) leaves the 100 x 100 transparent black placeholder in the layer and clears `enabled`
// and `loaded`, so the passes skip the layer and the next render tries again. Nothing is
// reported: the render goes on without that overlay.
//
// File names come from settings and are refused unless they resolve inside the Textures folder.
// A folder directly below the file-system root (what a missing factory settings root leaves,
// "/Textures/") counts as no folder.
//
// Threads: only the set-up task of a render calls these, before the main tasks read the layers.

#include <QString>
#include <memory>

#include "imaging/core/Image.h"
#include "imaging/core/VLResult.h"
#include "model/SingleLayer.h"
#include "model/TextureLayerList.h"

// Reads one image file with Qt's image reader into `holder`: gray with one colour channel when
// the image is grayscale, else RGB; an alpha channel when the file has one. 0 on success, -1
// when the file cannot be read, -108 when memory runs out.
VLResult LoadTextureImage(const QString& path, std::shared_ptr<Image<unsigned char>>& holder);

// The absolute path of a texture file name inside `folder`, or the empty text when the name
// would leave it (absolute elsewhere, "..", empty) or the folder is missing.
QString ResolveTexturePath(const QString& folder, const QString& fileName);

// The load of one layer from a resolved path (an empty path fails): nothing when the layer is
// already loaded; ".png" read directly; ".jpg" read as the colour part with the "_alpha.jpg"
// mask when one exists; any other ending fails.
void LoadLayerImage(SingleLayer& layer, const QString& path);

// Loads every enabled layer of the list from the list's folder.
void LoadTextures(TextureLayerList& list);

// 100 x 100 RGB with alpha at (0, 0), every sample 0.
std::shared_ptr<Image<unsigned char>> MakeTexturePlaceholder();
