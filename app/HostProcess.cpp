#include "app/HostProcess.h"

#include <QFile>
#include <string>

#include "platform/ProcessInfo.h"

QString DevicePathToDosPath(const char* devicePath) {
    if (devicePath == nullptr || devicePath[0] != '/') {
        return QString();
    }
    std::string path(devicePath);
    static const std::string kDeleted = " (deleted)";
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
        if (!folder.endsWith(QLatin1Char('/'))) {
            folder += QLatin1Char('/');
        }
        if (parentPath.startsWith(folder, Qt::CaseInsensitive)) {
            kind = 2;
        }
    }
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
    // No version resource to read: hostNameAndVersion stays as it was.
    (void)hostNameAndVersion;
}
