// make_textures: draws the overlay textures of textures/textures.tsv into the factory
// settings' Textures folder: per texture <base>_rgb.jpg, <base>_alpha.jpg for borders,
// <base>_thumb.png and the setting file <base>.f1s.
//
//   make_textures <content folder> <factory root>
//
// Files of earlier builds that the table no longer names are removed first. Exit status 0 on
// success, 1 with the reason on standard error.

#include <QCoreApplication>
#include <QDir>
#include <QtConcurrent>
#include <cstdio>

#include "content/FactoryTables.h"
#include "content/ProceduralTextures.h"

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "make_textures: %s\n", message.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        return Fail(QStringLiteral("usage: make_textures <content folder> <factory root>"));
    }
    EnsureFilterRegistry();
    QList<TextureEntry> textures;
    QString error;
    if (!LoadTextureTable(args[0], textures, error)) {
        return Fail(error);
    }
    const QString folder = QDir::cleanPath(args[1]) + QStringLiteral("/Textures");
    QDir dir(folder);
    if (dir.exists()) {
        const QStringList stale =
            dir.entryList({QStringLiteral("*_rgb.jpg"), QStringLiteral("*_alpha.jpg"),
                           QStringLiteral("*_thumb.png"), QStringLiteral("*.f1s")},
                          QDir::Files);
        for (const QString& file : stale) {
            if (!dir.remove(file)) {
                return Fail(dir.filePath(file) + QStringLiteral(": cannot be removed"));
            }
        }
    }
    // Each texture is independent; draw them side by side.
    QList<QString> errors(textures.size());
    QList<int> indices;
    for (int i = 0; i < textures.size(); ++i) {
        indices.append(i);
    }
    QtConcurrent::blockingMap(indices, [&](int i) {
        QString own;
        if (!WriteTextureFiles(textures[i], folder, own)) {
            errors[i] = own;
        }
    });
    for (const QString& own : errors) {
        if (!own.isEmpty()) {
            return Fail(own);
        }
    }
    std::printf("make_textures: %lld textures\n", static_cast<long long>(textures.size()));
    return 0;
}
