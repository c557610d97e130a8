#pragma once
// The overlay textures of one kind (borders, dust and scratches, light leaks) from the factory
// "Textures" folder, as the texture chooser lists them.
//
// The folder holds per texture <base>_rgb.jpg (with an optional <base>_alpha.jpg) or
// <base>_rgba.png, plus <base>_thumb.png and the setting file <base>.f1s, which names the kind
// (TxMO), the category and name (SEca, SEna, in the user interface's language) and the layer
// text of its kind (TBLy, TLLy or TDLy).
//
// Entries are owned by the catalogue and referred to by identity; they never move. A setting
// file is read once per entry (a failed read is not retried), a thumbnail at its first display.
// GUI thread only.

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "imaging/core/RandomGenerator.h"
#include "model/ParameterSet.h"

struct TextureDef {
    QString imagePath;
    QString thumbnailPath;
    QString settingPath;
    QString type;
    QString category;
    QString name;
    QPixmap thumbnail;
    bool thumbnailLoaded = false;
    bool settingLoaded = false;
    ParameterSet parameters = EmptySettingsRecord();
};

using TextureList = std::vector<std::unique_ptr<TextureDef>>;

// Reads the entry's setting file into its parameters and fills type, category and name from
// it; without a readable file type and category become empty and the name stays. The entry is
// flagged as loaded either way.
void LoadTextureSettingFile(TextureDef& texture);
// Reads the setting file unless that happened already.
void EnsureTextureSetting(TextureDef& texture);
// The square, in logical pixels, that the chooser shows a thumbnail in.
inline constexpr int kTextureIconSide = 100;

// Loads the thumbnail unless that happened already; a missing file leaves a null pixmap. The
// picture is reduced to fit the icon square (never enlarged) at `deviceRatio` device pixels per
// logical pixel, as far as the file has the pixels for it, and carries its ratio: a file with
// twice the pixels stays sharp on a screen of two device pixels per pixel.
void EnsureTextureThumbnail(TextureDef& texture, double deviceRatio = 1.0);

// The entry's value for the key as text; empty when its setting lacks the key.
QString TextureLayerText(TextureDef& texture, int key);

// The textures of the kind in the folder, sorted by name in UTF-16 code units (case counts,
// no locale: "Frame 10" before "Frame 2" before "frame 3").
TextureList ScanTextures(const QString& folder, const QString& kind);

// The first entry whose image file is exactly the given file name (the last path component);
// none when no entry has it. Matching whole names keeps "a_rgb.jpg" from finding "xa_rgb.jpg".
TextureDef* FindTextureByFileName(const TextureList& textures, const QString& fileName);

// The distinct non-empty categories, sorted in UTF-16 code units.
QStringList TextureCategories(const TextureList& textures);

// An entry passes the filter of a category when the category is empty or equals its own.
bool PassesCategory(TextureDef& texture, const QString& category);

// A random other entry of the entry's category (entries without a category are one group);
// none when there is no other. One draw of the generator when there are two or more.
TextureDef* RandomSibling(const TextureList& textures, TextureDef& texture,
                          RandomGenerator& random);
