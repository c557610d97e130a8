#pragma once
// What the icon-drawing tools share: the scale they draw at and writing one PNG, with a message
// when that fails. Each tool draws every image twice: at scale 1 under its own name, and at
// scale 2 as "<name>@2x.png", the variant that screens with two device pixels per pixel load.
// Drawings use the canvas's logical size; the painter scales them.

#include <QImage>
#include <QString>
#include <cstdio>

inline int& IconScale() {
    static int scale = 1;
    return scale;
}

// A transparent canvas of the logical size at the current scale.
inline QImage NewCanvas(int width, int height) {
    const int scale = IconScale();
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// The file of `path` at the current scale: "x.png" at scale 1, "x@2x.png" at scale 2.
inline QString ScaledPath(const QString& path) {
    const int scale = IconScale();
    if (scale == 1 || !path.endsWith(QLatin1String(".png"))) {
        return path;
    }
    return path.chopped(4) + QStringLiteral("@%1x.png").arg(scale);
}

inline bool Save(const QImage& image, const QString& path) {
    const QString scaled = ScaledPath(path);
    if (!image.save(scaled, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(scaled));
        return false;
    }
    return true;
}
