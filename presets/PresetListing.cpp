#include "presets/PresetListing.h"

#include <QDir>
#include <algorithm>

namespace {

QStringList Sorted(QStringList names) {
    std::sort(names.begin(), names.end());  // QString's operator< is plain UTF-16 order
    return names;
}

}  // namespace

QStringList ListSettingFiles(const QString& folder) {
    return Sorted(QDir(folder).entryList({QStringLiteral("*.f1s")}, QDir::Files | QDir::Hidden,
                                         QDir::NoSort));
}

QStringList ListSubFolders(const QString& folder) {
    return Sorted(
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort));
}
