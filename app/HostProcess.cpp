/*
 * Classifies the parent process and describes its version. DetectHostProcess gets the parent's
 * image path, cleans it, derives the host kind from it, and then reads the version note for the
 * text. The helpers work on their arguments alone, so they can be used without a real parent
 * process.
 */
#include "app/HostProcess.h"

#include <QFile>
#include <QFileInfo>
#include <string>

#include "platform/ProcessInfo.h"
#include "system/SystemServices.h"

QString DevicePathToDosPath(const char* devicePath) {
    if (devicePath == nullptr || devicePath[0] != '/') {
        return QString();
    }
    std::string path(devicePath);
    static const std::string kDeleted = " (deleted)";
    // "/opt/x/app (deleted)" becomes "/opt/x/app". The size test comes first, since the
    // subtraction would wrap around for a shorter path.
    if (path.size() > kDeleted.size() &&
        path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
        path.resize(path.size() - kDeleted.size());
    }
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QStringList ProgramFolders() {
    return {QStringLiteral("/opt")};
}

int HostKindForParent(const QString& parentPath, const QStringList& programFolders) {
    int kind = 1;
    if (parentPath.contains(QLatin1String("lightroom.exe"))) {
        kind = 2;
    }
    for (QString folder : programFolders) {
        if (folder.isEmpty()) {
            continue;
        }
        // The closing slash makes the match end at a folder name: "/opt/" matches "/opt/x/app" but
        // not "/optional/app".
        if (!folder.endsWith(QLatin1Char('/'))) {
            folder += QLatin1Char('/');
        }
        if (parentPath.startsWith(folder, Qt::CaseInsensitive)) {
            kind = 2;
        }
    }
    // Tested last, so that it overrides a match on a program folder.
    if (parentPath.contains(QLatin1String("msvsmon.exe")) ||
        parentPath.contains(QLatin1String("devenv.exe"))) {
        kind = 1;
    }
    return kind;
}

void DetectHostProcess(int& hostKind, QString& hostNameAndVersion) {
    const int parent = platform::ParentProcessId(platform::CurrentProcessId());
    if (parent < 0) {
        return;
    }
    const std::string image = platform::ProcessImagePath(parent);
    if (image.empty()) {
        return;
    }
    const QString path = DevicePathToDosPath(image.c_str());
    hostKind = HostKindForParent(path, ProgramFolders());
    // The exe link, not the path: the file the parent really runs.
    platform::FixedVersionBlock block;
    // Without a readable version note the text keeps the caller's value, though the host kind is
    // already set.
    if (platform::ReadVersionNote("/proc/" + std::to_string(parent) + "/exe", block)) {
        hostNameAndVersion = HostNameAndVersionText(path, block);
    }
    DebugOutput(QStringLiteral("Host: kind %1, \"%2\"").arg(hostKind).arg(hostNameAndVersion));
}

QString HostNameAndVersionText(const QString& parentPath,
                               const platform::FixedVersionBlock& block) {
    QString name = QFileInfo(parentPath).fileName();
    // A name without a dot stays whole, because left() returns the full string for -1.
    name = name.left(name.indexOf(QLatin1Char('.')));
    if (name.toLower().contains(QLatin1String("lightroom"))) {
        name = QStringLiteral("LR");
    }
    return QStringLiteral("%1 %2.%3")
        .arg(name)
        .arg(block.fileVersionMS >> 16)
        .arg(block.fileVersionMS & 0xFFFFu);
}
