/*
 * Reads the folder tree one level at a time and leaves the descent to the caller, which can pass
 * each folder through VisitedFolders first.
 */
#include "presets/PresetListing.h"

#include <QDir>
#include <QFileInfo>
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

FileStamp StampOfFile(const QString& path) {
    // Missing paths and folders both end as the unknown stamp, which matches nothing.
    const QFileInfo info(path);
    if (!info.isFile()) {
        return FileStamp();
    }
    return FileStamp{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool VisitedFolders::Enter(const QString& folder) {
    // Links resolve to their target here, so two routes to one folder give the same string; a
    // missing folder gives an empty one.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || entered.contains(real)) {
        return false;
    }
    entered.insert(real);
    return true;
}
