/*
 * Finds the overlay textures of one kind in a folder and answers questions about them.
 * ScanTextures derives the thumbnail and setting file paths from an image's name, reads the
 * setting file and keeps the textures whose type matches. Thumbnails are loaded later, on the
 * first request, and flags in TextureDef stop repeated reading. The searches return plain pointers
 * into the list, which stay valid while the list keeps those textures.
 */
#include "controls/TextureCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "model/ParameterKeys.h"
#include "model/SettingFile.h"

namespace {

// A missing key gives an empty string, which callers treat like an empty entry.
QString TextValue(const ParameterSet& set, int key) {
    const auto it = set.constFind(key);
    return it == set.constEnd() ? QString() : it.value().toString();
}

// Cuts the image suffix off, so that the companion files can be named: grain_rgba.png in /t gives
// /t/grain, and from it /t/grain_thumb.png and /t/grain.f1s.
QString BasePath(const QString& folder, const QString& fileName) {
    QString base = fileName;
    base.remove(QStringLiteral("_rgba.png"), Qt::CaseSensitive);
    base.remove(QStringLiteral("_rgb.jpg"), Qt::CaseSensitive);
    return folder + QLatin1Char('/') + base;
}

// The picture fitted into the icon square in whole logical pixels, holding as many device pixels
// of it as the screen has and the file gives.
QPixmap ThumbnailForScreen(const QImage& image, double deviceRatio) {
    // A ratio of zero or below would give no usable size, so it counts as 1.
    const double ratio = deviceRatio > 0.0 ? deviceRatio : 1.0;
    QSize logical = image.size();
    if (logical.width() > kTextureIconSide || logical.height() > kTextureIconSide) {
        // The smaller factor makes both sides fit and keeps the proportions. The lower limit of 1
        // keeps a very thin picture from rounding to nothing.
        const double fit = std::min(double(kTextureIconSide) / image.width(),
                                    double(kTextureIconSide) / image.height());
        logical = QSize(std::max(1, int(std::lround(image.width() * fit))),
                        std::max(1, int(std::lround(image.height() * fit))));
    }
    const QSize wanted(std::max(1, int(std::lround(logical.width() * ratio))),
                       std::max(1, int(std::lround(logical.height() * ratio))));
    QImage shown = image;
    if (wanted.width() < image.width() && wanted.height() < image.height())
        shown = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The ratio is taken from the pixels really present, so the picture keeps its logical size.
    // With a logical width of 100 and a screen ratio of 2, 200 pixels are wanted; a file 150 wide
    // stays unscaled and gets ratio 1.5.
    shown.setDevicePixelRatio(double(shown.width()) / logical.width());
    return QPixmap::fromImage(shown);
}

}  // namespace

void LoadTextureSettingFile(TextureDef& texture) {
    if (!texture.settingPath.isEmpty() &&
        ReadSettingFile(texture.settingPath, texture.parameters)) {
        texture.category = TextValue(texture.parameters, Key::SEca);
        texture.name = TextValue(texture.parameters, Key::SEna);
        texture.type = TextValue(texture.parameters, Key::TxMO);
    } else {
        // Without a readable setting file the texture has no type, so ScanTextures drops it for
        // any non-empty kind.
        texture.category.clear();
        texture.type.clear();
    }
    // Set after a failure too, so EnsureTextureSetting does not try the file again.
    texture.settingLoaded = true;
}

void EnsureTextureSetting(TextureDef& texture) {
    if (!texture.settingLoaded)
        LoadTextureSettingFile(texture);
}

// The first call decides: a later one with another device ratio keeps the existing pixmap. A
// missing or unreadable file leaves a null pixmap and is not tried again.
void EnsureTextureThumbnail(TextureDef& texture, double deviceRatio) {
    if (texture.thumbnailLoaded)
        return;
    texture.thumbnail = QPixmap();
    QImage image;
    if (QFileInfo::exists(texture.thumbnailPath) && image.load(texture.thumbnailPath, "PNG"))
        texture.thumbnail = ThumbnailForScreen(image, deviceRatio);
    texture.thumbnailLoaded = true;
}

QString TextureLayerText(TextureDef& texture, int key) {
    EnsureTextureSetting(texture);
    return TextValue(texture.parameters, key);
}

TextureList ScanTextures(const QString& folder, const QString& kind) {
    const QDir dir(folder);
    const QString absolute = dir.absolutePath();
    QStringList files;
    for (const char* pattern : {"*_rgba.png", "*_rgb.jpg"}) {
        // Name filters ignore letter case; hidden files and folders are not listed.
        files += dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Unsorted);
    }
    TextureList textures;
    for (const QString& file : files) {
        auto texture = std::make_unique<TextureDef>();
        texture->imagePath = absolute + QLatin1Char('/') + file;
        const QString base = BasePath(absolute, file);
        texture->thumbnailPath = base + QLatin1String("_thumb.png");
        texture->settingPath = base + QLatin1String(".f1s");
        // Read at once and not on demand, because the type that decides about keeping the texture
        // is in this file.
        LoadTextureSettingFile(*texture);
        if (texture->type == kind)
            textures.push_back(std::move(texture));
    }
    std::sort(textures.begin(), textures.end(), [](const auto& a, const auto& b) {
        return QString::compare(a->name, b->name, Qt::CaseSensitive) < 0;
    });
    return textures;
}

// Matches whole trailing path parts: grain_rgba.png finds /t/grain_rgba.png but not
// /t/fine_grain_rgba.png, where the character before the match is no slash. The size test comes
// first, so at() is not asked for index -1 when both are equally long.
TextureDef* FindTextureByFileName(const TextureList& textures, const QString& fileName) {
    if (fileName.isEmpty())
        return nullptr;
    for (const auto& texture : textures) {
        const QString& path = texture->imagePath;
        if (path.endsWith(fileName, Qt::CaseSensitive) &&
            (path.size() == fileName.size() || path.at(path.size() - fileName.size() - 1) == u'/'))
            return texture.get();
    }
    return nullptr;
}

QStringList TextureCategories(const TextureList& textures) {
    QStringList categories;
    for (const auto& texture : textures) {
        EnsureTextureSetting(*texture);
        if (!texture->category.isEmpty() && !categories.contains(texture->category))
            categories << texture->category;
    }
    std::sort(categories.begin(), categories.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return categories;
}

// An empty category stands for no filter and lets any texture pass.
bool PassesCategory(TextureDef& texture, const QString& category) {
    EnsureTextureSetting(texture);
    return category.isEmpty() || texture.category == category;
}

// Picks another texture of the same category, or null if there is none. Textures without a
// category count as siblings of one another.
TextureDef* RandomSibling(const TextureList& textures, TextureDef& texture,
                          RandomGenerator& random) {
    EnsureTextureSetting(texture);
    std::vector<TextureDef*> candidates;
    for (const auto& other : textures) {
        if (other.get() == &texture)
            continue;
        EnsureTextureSetting(*other);
        if (other->category == texture.category)
            candidates.push_back(other.get());
    }
    if (candidates.empty())
        return nullptr;
    // A single candidate is returned without drawing, so the generator's state does not advance.
    if (candidates.size() == 1)
        return candidates.front();
    return candidates[RandomInRange(random.state, 0, int32_t(candidates.size()))];
}
