#pragma once
// What the icon-drawing tools share: writing one PNG, with a message when that fails.

#include <QImage>
#include <QString>
#include <cstdio>

inline bool Save(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}
