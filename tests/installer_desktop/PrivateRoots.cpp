#include "PrivateRoots.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <string>
#include <string_view>
#include <utility>

#include "setup/SetupHelpers.h"

RecordedEditors MakePrivateRoots(const QTemporaryDir& root, mode_t mode, bool desktop,
                                 QProcessEnvironment& environment) {
    chmod(root.path().toLocal8Bit().constData(), mode);
    for (const auto& [name, folder] : {std::pair{"EMULSOR_PROGRAMS_DIR", "programs"},
                                       {"EMULSOR_DATA_DIR", "data"},
                                       {"EMULSOR_MACHINE_CONFIG", "machine"},
                                       {"XDG_CONFIG_HOME", "config"},
                                       {"XDG_DATA_HOME", "userdata"},
                                       {"XDG_DESKTOP_DIR", "home/Desktop"},
                                       {"HOME", "home"}}) {
        if (!desktop && std::string_view(name) == "XDG_DESKTOP_DIR") {
            continue;
        }
        const QString path = root.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        environment.insert(QString::fromLatin1(name), path);
        qputenv(name, path.toLocal8Bit());
    }
    // The programs' own runtime folder: an emulsor started here never hands its start over to
    // one that another test runs at the same time.
    const QString runtime = root.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    chmod(runtime.toLocal8Bit().constData(), 0700);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The consent question answered and nothing to import, so an emulsor started here opens its
    // window and no box that would take the keyboard from the setup's window.
    QDir().mkpath(root.filePath(QStringLiteral("config/Velmora")));
    QFile preferences(root.filePath(QStringLiteral("config/Velmora/Emulsor 5.conf")));
    if (preferences.open(QIODevice::WriteOnly)) {
        preferences.write(
            "[FilterDialog]\nAnalyticsEnabled=false\nUser%20Settings%20Imported=true\n");
    }
    const RecordedEditors editors{root.filePath(QStringLiteral("editor/Plug-ins")),
                                  root.filePath(QStringLiteral("lighter/Plug-ins"))};
    QDir().mkpath(editors.editor);
    QDir().mkpath(editors.lighter);
    const std::string key = "SOFTWARE\\Adobe\\Photoshop\\12.0";
    setup::WriteRegistryString(platform::KeyRoot::kMachine, key, "PluginPath",
                               editors.editor.toStdString(), 2);
    setup::WriteRegistryString(platform::KeyRoot::kMachine, key, "ApplicationPath",
                               root.filePath(QStringLiteral("editor")).toStdString(), 2);
    setup::WriteRegistryString(platform::KeyRoot::kMachine,
                               "SOFTWARE\\Adobe\\Photoshop Elements\\10.0\\PluginPath", "",
                               editors.lighter.toStdString(), 2);
    return editors;
}
