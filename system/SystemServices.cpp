#include "system/SystemServices.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>

#include "platform/DebugOutput.h"
#include "platform/ProcessInfo.h"
#include "system/ProductInfo.h"

#ifndef EMULSOR_INSTALL_DATADIR
#error "EMULSOR_INSTALL_DATADIR must come from the build"
#endif
#ifndef EMULSOR_BUILD_DIR
#error "EMULSOR_BUILD_DIR must come from the build"
#endif
#ifndef EMULSOR_DATADIR_FROM_BINDIR
#error "EMULSOR_DATADIR_FROM_BINDIR must come from the build"
#endif

namespace {

// The folder of this process's program, or the empty text.
QString ProgramFolder() {
    const std::string image = platform::ProcessImagePath(platform::CurrentProcessId());
    if (image.empty()) {
        return QString();
    }
    return QFileInfo(QDir::cleanPath(QString::fromLocal8Bit(image.c_str()))).absolutePath();
}

// The share folder beside an installed program (<prefix>/bin/emulsor finds <prefix>/share), so
// that an install under any prefix or DESTDIR finds its own data; empty when it holds no data of
// ours.
QString InstalledDataPathBesideProgram() {
    const QString folder = ProgramFolder();
    if (folder.isEmpty()) {
        return QString();
    }
    const QString share =
        QDir::cleanPath(folder + QLatin1Char('/') + QStringLiteral(EMULSOR_DATADIR_FROM_BINDIR));
    return QFileInfo(share + QLatin1Char('/') + CompanyName()).isDir() ? share : QString();
}

// The build tree's staged share folder when this process runs a program of the build tree,
// else the empty text.
QString BuildTreeDataPath() {
    // /proc names the program by its real path, so the build folder is compared by its own.
    const QString build = QFileInfo(QStringLiteral(EMULSOR_BUILD_DIR)).canonicalFilePath();
    const std::string image = platform::ProcessImagePath(platform::CurrentProcessId());
    if (build.isEmpty() || image.empty()) {
        return QString();
    }
    const QString program = QDir::cleanPath(QString::fromLocal8Bit(image.c_str()));
    if (!program.startsWith(build + QLatin1Char('/'))) {
        return QString();
    }
    return build + QStringLiteral("/share");
}

}  // namespace

QString CommonAppDataPath() {
    QString folder = qEnvironmentVariable("EMULSOR_DATA_DIR");
    if (folder.isEmpty()) {
        folder = BuildTreeDataPath();
    }
    if (folder.isEmpty()) {
        folder = InstalledDataPathBesideProgram();
    }
    if (folder.isEmpty()) {
        folder = QStringLiteral(EMULSOR_INSTALL_DATADIR);
    }
    if (folder.isEmpty()) {
        return QString();
    }
    folder = QDir::fromNativeSeparators(QDir::cleanPath(folder));
    return folder;
}

QString UserAppDataPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) {
        return QString();
    }
    folder = QDir::fromNativeSeparators(QDir::cleanPath(folder));
    if (!QDir().mkpath(folder)) {
        return QString();
    }
    return folder;
}

QString NormalizeLocaleName(const QString& tag) {
    QString normalized = tag.toLower();
    normalized.replace(QLatin1Char('_'), QLatin1Char('-'));
    return normalized;
}

QString SystemUiLanguage() {
    const QLocale locale;
    const QStringList languages = locale.uiLanguages();
    if (languages.isEmpty()) {
        return QStringLiteral("en-us");
    }
    // Qt lists script-qualified forms ("ja-Jpan-JP") first; setting files name
    // languages by language and country only.
    QStringList parts = NormalizeLocaleName(languages.first()).split(QLatin1Char('-'));
    if (parts.size() >= 3 && parts.at(1).size() == 4) {
        parts.removeAt(1);
    }
    const QString tag = parts.join(QLatin1Char('-'));
    if (tag.isEmpty() || tag == QLatin1String("c") || tag == QLatin1String("posix")) {
        return QStringLiteral("en-us");
    }
    return tag;
}

void DebugOutput(const QString& text) {
    if (qEnvironmentVariableIsEmpty("EMULSOR_DEBUG")) {
        return;
    }
    QByteArray ascii;
    ascii.reserve(text.size() + 1);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        ascii.append(u < 0x80 ? static_cast<char>(u) : '?');
    }
    platform::DebugOutput(std::string_view(ascii.constData(), static_cast<size_t>(ascii.size())));
}
