/*
 * Turns texture files into the 8-bit images that the layers hold. LoadTextures resolves the name
 * of each enabled layer to a path and hands it to LoadLayerImage, which chooses the reading route
 * by file ending and falls back to a placeholder on failure. The routes read through ReadTexture:
 * decode with Qt, bring to a handled format, copy into an Image. A JPEG mask is then merged in as
 * alpha.
 */
#include "film/effects/TextureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <new>

#include "model/SettingsFolders.h"

namespace {

const QString kColourSuffix = QStringLiteral("_rgb.jpg");
const QString kMaskSuffix = QStringLiteral("_alpha.jpg");

// Qt 6 decodes into more formats than the three the texture reader handles directly; the others
// are brought to the nearest of them (a gray 8-bit JPEG mask stays Grayscale8).
QImage NormalisedFormat(const QImage& image) {
    // A conversion that runs out of memory gives a null image, so the caller tests the result.
    // Mono bitmaps become Indexed8 so that their two palette colours are kept.
    switch (image.format()) {
        case QImage::Format_Indexed8:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_Grayscale8:
            return image;
        case QImage::Format_Grayscale16:
            return image.convertToFormat(QImage::Format_Grayscale8);
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return image.convertToFormat(QImage::Format_Indexed8);
        default:
            return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32);
    }
}

// Fills `out` from an image in one of the four handled formats.
bool ConvertPixels(const QImage& image, bool gray, bool alpha, Image<unsigned char>& out) {
    // `out` must start at (0, 0), cover the image's size and have a layout made from the same gray
    // and alpha flags.
    const int width = image.width();
    const int height = image.height();
    const int stride = out.pixelStride;
    const int alphaAt = out.layout.AlphaPosition();
    const QList<QRgb> palette = image.colorTable();
    for (int y = 0; y < height; ++y) {
        unsigned char* d = out.PixelAt(0, y);
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x, d += stride) {
            QRgb c;
            switch (image.format()) {
                case QImage::Format_Grayscale8:
                    d[0] = line[x];
                    if (!gray) {
                        d[1] = d[2] = line[x];
                    }
                    if (alpha) {
                        d[alphaAt] = 255;
                    }
                    // The gray sample is complete here; going on would reach the shared RGB write
                    // below with c unset.
                    continue;
                case QImage::Format_Indexed8:
                    // An index past the end of the palette reads as opaque black instead of
                    // outside the list.
                    c = line[x] < palette.size() ? palette.at(line[x]) : qRgba(0, 0, 0, 255);
                    if (gray) {
                        // The weights add up to 32 and the shift divides by 32, so an equal triple
                        // keeps its value: 200 gives 6400 >> 5 = 200, and 255 stays 255.
                        d[0] = static_cast<unsigned char>(
                            (11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) >> 5);
                        if (alpha) {
                            d[alphaAt] = static_cast<unsigned char>(qAlpha(c));
                        }
                        continue;
                    }
                    break;
                case QImage::Format_RGB32:
                case QImage::Format_ARGB32:
                    c = reinterpret_cast<const QRgb*>(line)[x];
                    if (gray) {
                        // gray means Qt found red, green and blue equal in the picture, so red
                        // alone carries the value.
                        d[0] = static_cast<unsigned char>(qRed(c));
                        if (alpha) {
                            d[alphaAt] = static_cast<unsigned char>(qAlpha(c));
                        }
                        continue;
                    }
                    break;
                default:
                    return false;
            }
            d[0] = static_cast<unsigned char>(qRed(c));
            d[1] = static_cast<unsigned char>(qGreen(c));
            d[2] = static_cast<unsigned char>(qBlue(c));
            if (alpha) {
                d[alphaAt] = static_cast<unsigned char>(qAlpha(c));
            }
        }
    }
    return true;
}

// `holder` is assigned only after every step has succeeded, so a failure leaves the caller's
// earlier image in place.
VLResult ReadTexture(const QString& path, std::shared_ptr<Image<unsigned char>>& holder) {
    QImageReader reader(path);
    const QImage read = reader.read();
    if (read.isNull() || read.sizeInBytes() == 0) {
        return VLResult::kError;
    }
    const bool gray = read.isGrayscale();
    const bool alpha = read.hasAlphaChannel();
    const QImage image = NormalisedFormat(read);
    if (image.isNull()) {
        return VLResult::kError;  // the conversion could not allocate
    }
    const PixelLayout layout(gray ? PixelLayout::kModeGray : PixelLayout::kModeRGB, gray ? 1 : 3,
                             alpha);
    auto loaded = std::make_shared<Image<unsigned char>>(
        layout, PixelRect(0, 0, image.width(), image.height()));
    if (!ConvertPixels(image, gray, alpha, *loaded)) {
        return VLResult::kError;
    }
    holder = std::move(loaded);
    return VLResult::kSuccess;
}

// The colour part with the mask's first sample as alpha, over the overlap of both images.
std::shared_ptr<Image<unsigned char>> WithMask(const Image<unsigned char>& colour,
                                               const Image<unsigned char>& mask) {
    // Both images start at (0, 0), so a 1000 x 800 colour part with a 900 x 850 mask gives 900 x
    // 800; the rest is dropped.
    const PixelRect area = colour.Bounds().Intersected(mask.Bounds());
    const PixelLayout layout(colour.layout.mode, colour.layout.colorChannels, true);
    auto combined = std::make_shared<Image<unsigned char>>(layout, area);
    const int channels = colour.layout.colorChannels;
    const int colourStart = colour.layout.ColorStart();
    const int maskStart = mask.layout.ColorStart();
    const int alphaAt = combined->layout.AlphaPosition();
    for (int y = area.top; y < area.bottom; ++y) {
        const unsigned char* c = colour.PixelAt(area.left, y) + colourStart;
        const unsigned char* m = mask.PixelAt(area.left, y) + maskStart;
        unsigned char* d = combined->PixelAt(area.left, y);
        for (int x = area.left; x < area.right; ++x) {
            std::memcpy(d, c, static_cast<size_t>(channels));
            d[alphaAt] = *m;
            c += colour.pixelStride;
            m += mask.pixelStride;
            d += combined->pixelStride;
        }
    }
    return combined;
}

VLResult LoadLayerFile(SingleLayer& layer, const QString& path) {
    if (path.isEmpty()) {
        return VLResult::kError;
    }
    // The lower-case copy serves the ending tests only; the file is opened under its given
    // spelling.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".png"))) {
        return ReadTexture(path, layer.image);
    }
    if (!lower.endsWith(QLatin1String(".jpg"))) {
        return VLResult::kError;  // no reader for it: must not be blended
    }
    std::shared_ptr<Image<unsigned char>> colour;
    VLResult result = ReadTexture(path, colour);
    if (result != VLResult::kSuccess) {
        return result;
    }
    QString maskPath = path;
    // "/t/a_rgb.jpg" becomes "/t/a" and then "/t/a_alpha.jpg". remove() drops every occurrence in
    // the path, folder names included, which is why the folders are compared below. A name without
    // the suffix, such as "/t/a.jpg", looks for "/t/a.jpg_alpha.jpg".
    maskPath.remove(kColourSuffix, Qt::CaseSensitive);
    maskPath += kMaskSuffix;
    if (!QFileInfo::exists(maskPath)) {
        layer.image = std::move(colour);
        return VLResult::kSuccess;
    }
    // The mask must sit beside the colour file, inside the folder the colour file was found in.
    if (QFileInfo(maskPath).absolutePath() != QFileInfo(path).absolutePath()) {
        return VLResult::kError;
    }
    std::shared_ptr<Image<unsigned char>> mask;
    result = ReadTexture(maskPath, mask);
    // A mask that exists but cannot be read fails the whole layer: without alpha the colour part
    // would be blended everywhere with the same weight.
    if (result != VLResult::kSuccess) {
        return result;
    }
    layer.image = WithMask(*colour, *mask);
    return VLResult::kSuccess;
}

}  // namespace

VLResult LoadTextureImage(const QString& path, std::shared_ptr<Image<unsigned char>>& holder) {
    try {
        return ReadTexture(path, holder);
    } catch (const std::bad_alloc&) {
        return VLResult::kOutOfMemory;
    }
}

QString ResolveTexturePath(const QString& folder, const QString& fileName) {
    if (folder.isEmpty() || fileName.isEmpty()) {
        return QString();
    }
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(root).dir().isRoot()) {
        return QString();  // a missing factory settings root leaves "/Textures/"
    }
    if (!QDir::isAbsolutePath(fileName)) {
        return ResolveInsideFolder(root, fileName);
    }
    const QString path = QDir::cleanPath(fileName);
    // The slash after root keeps out sibling folders: with root "/s/Textures",
    // "/s/TexturesOld/a.png" fails. Because the path was cleaned first, "/s/Textures/../a.png" is
    // compared as "/s/a.png" and fails too.
    if (!path.startsWith(root + QLatin1Char('/')) || path.size() == root.size() + 1) {
        return QString();
    }
    return path;
}

std::shared_ptr<Image<unsigned char>> MakeTexturePlaceholder() {
    auto placeholder = std::make_shared<Image<unsigned char>>(
        PixelLayout(PixelLayout::kModeRGB, 3, true), PixelRect(0, 0, 100, 100));
    for (int y = 0; y < 100; ++y) {
        std::memset(placeholder->Row(y), 0,
                    static_cast<size_t>(100 * placeholder->layout.totalChannels));
    }
    return placeholder;
}

void LoadLayerImage(SingleLayer& layer, const QString& path) {
    // A cached image is kept without looking at the path, so a changed file name takes effect only
    // once loaded has been cleared.
    if (layer.loaded) {
        return;
    }
    VLResult result = VLResult::kError;
    try {
        result = LoadLayerFile(layer, path);
    } catch (const std::bad_alloc&) {
        result = VLResult::kOutOfMemory;
    }
    if (result == VLResult::kSuccess) {
        layer.loaded = true;
        return;
    }
    // This allocation can fail as well; the layer then holds no image, and the caller still gets
    // no exception.
    try {
        layer.image = MakeTexturePlaceholder();
    } catch (const std::bad_alloc&) {
        layer.image.reset();
    }
    // Clearing enabled makes LoadTextures pass over the layer; loaded stays false so that the file
    // is read again once enabled is set.
    layer.enabled = false;
    layer.loaded = false;
}

void LoadTextures(TextureLayerList& list) {
    const std::vector<std::shared_ptr<SingleLayer>> layers = list.layers;
    for (const std::shared_ptr<SingleLayer>& layer : layers) {
        if (layer && layer->enabled) {
            // A refused name arrives as an empty path, which LoadLayerFile fails, so it ends in
            // the placeholder like an unreadable file.
            LoadLayerImage(*layer, ResolveTexturePath(list.folder, layer->fileName));
        }
    }
}
