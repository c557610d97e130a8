/*
 * Joins a data folder with one shared relative path, then either looks for the result or creates
 * it, and gives an absolute path with forward slashes. An empty text reports each failure. The
 * containment check works on cleaned path texts.
 */
#include "model/SettingsFolders.h"

#include <QDir>
#include <QFileInfo>

#include "system/ProductInfo.h"
#include "system/SystemServices.h"

namespace {

QString SettingsRelativePath() {
    return CompanyName() + QLatin1Char('/') + ProductNameWithVersion();
}

}  // namespace

QString FactorySettingsRoot() {
    // Only looked up here, whereas UserSettingsRoot creates its folder. A plain file at that path
    // also counts as missing.
    const QString base = CommonAppDataPath();
    if (base.isEmpty()) {
        return QString();
    }
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + SettingsRelativePath());
    const QFileInfo info(path);
    if (!info.isDir()) {
        return QString();
    }
    return QDir::fromNativeSeparators(info.absoluteFilePath());
}

QString UserSettingsRoot() {
    const QString base = UserAppDataPath();
    if (base.isEmpty()) {
        return QString();
    }
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + SettingsRelativePath());
    if (!QDir().mkpath(path)) {
        return QString();
    }
    return QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString ResolveInsideFolder(const QString& folder, const QString& relativePath) {
    if (folder.isEmpty() || relativePath.isEmpty() || relativePath.contains(QChar(u'\0')) ||
        QDir::isAbsolutePath(relativePath)) {
        return QString();
    }
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + relativePath);
    // The closing slash keeps out siblings: with root /a/b, the path /a/bc does not start with
    // /a/b/. A root of "/" already has it.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!path.startsWith(prefix) || path.size() == prefix.size()) {
        return QString();
    }
    return path;
}
