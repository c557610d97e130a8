#pragma once
// The overlay textures of the factory set, drawn from their recipe and options in
// textures/textures.tsv. Every texture is a fixed function of its row (its own seeded random
// generator, no global state), so a build draws the same pixels every time.
//
// Recipes: roughframe, holder, filmedge, instant, peel (borders: colour plus an alpha mask,
// opaque on the frame); cornerblob, edgestreak, burn (light leaks: light on black, for the
// screen blend); dust, scratches, dustscratch (white dust and scratches on black).

#include <QImage>
#include <QSize>
#include <QString>

#include "content/FactoryTables.h"

struct TextureImages {
    QImage color;  // RGB888
    QImage alpha;  // Grayscale8, null for textures without a mask
};

// The size a texture of this kind is drawn at (landscape).
QSize TextureSize(const TextureEntry& texture);

// Draws the texture; false with the reason when the recipe or an option is unknown.
bool DrawTexture(const TextureEntry& texture, TextureImages& images, QString& error);

// The chooser's thumbnail, within `size`: a border composited over a neutral gray, dust and
// scratches (their brightest marks kept) blended over a mid-gray with the layer's blend mode,
// light leaks as drawn.
QImage TextureThumbnail(const TextureEntry& texture, const TextureImages& images,
                        const QSize& size);

// Writes <base>_rgb.jpg, <base>_alpha.jpg (borders), <base>_thumb.png and <base>.f1s into the
// folder.
bool WriteTextureFiles(const TextureEntry& texture, const QString& folder, QString& error);
