/*
 * Confines the service tests to one temporary folder tree and one application object, and runs a
 * local Python server for them. ServicesApp points the environment at subfolders of the root
 * before it creates the application, so settings, reports and machine configuration all land
 * there. ResetServicesState empties these places between tests. A ReportServer writes its address
 * into the machine folder, so it has to be started after the reset, which deletes that folder.
 * What the server has seen comes back through a JSON file that Stats reads afresh on each call.
 */
#include "ServicesTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include "services/Analytics.h"
#include "system/Preferences.h"

namespace {

QTemporaryDir& Root() {
    // QTemporaryDir removes its folder when destroyed. This one is held by a pointer that is never
    // deleted, so the folder outlasts other static objects that may still use it at exit.
    static QTemporaryDir* root = new QTemporaryDir();
    return *root;
}

}  // namespace

QString ServicesRoot() {
    // A child process of a test shares its parent's root.
    const QString inherited = qEnvironmentVariable("EMULSOR_SERVICES_TEST_ROOT");
    return inherited.isEmpty() ? Root().path() : inherited;
}

QApplication& ServicesApp() {
    static QApplication* app = [] {
        const QString root = ServicesRoot();
        for (const char* folder : {"/share", "/home", "/machine", "/run"}) {
            QDir().mkpath(root + folder);
        }
        // The XDG rules require a runtime folder that only its owner can access, and Qt checks
        // this.
        QFile::setPermissions(root + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("EMULSOR_DATA_DIR", (root + "/share").toUtf8());
        qputenv("XDG_DATA_HOME", (root + "/home").toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + "/home").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (root + "/run").toUtf8());
        qputenv("EMULSOR_MACHINE_CONFIG", (root + "/machine").toUtf8());
        // QApplication keeps references to argc and argv, so both must live as long as it does;
        // hence the statics.
        static int argc = 1;
        static char name[] = "test_services";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString ReportsFolder() {
    return ServicesRoot() + "/home/Velmora/Emulsor 5/reports";
}

QString CompanyDataFolder() {
    return ServicesRoot() + "/share/Velmora";
}

void ResetServicesState() {
    // The environment must be in place before Preferences is created below, or the clearing would
    // hit the user's own settings.
    ServicesApp();
    // The program's reporter read the state of the test before: the next use makes a new one.
    Analytics::DropInstanceForTesting();
    QDir(ReportsFolder()).removeRecursively();
    QDir(CompanyDataFolder()).removeRecursively();
    QDir(ServicesRoot() + "/machine").removeRecursively();
    // The folder is made again because QFile does not create missing folders when the server or a
    // test writes its settings there.
    QDir().mkpath(ServicesRoot() + "/machine");
    Preferences preferences;
    QSettings(preferences.FileName(), QSettings::NativeFormat).clear();
}

// Consent has three states: yes, no and not yet answered. The last is the absence of the key, so
// an empty optional removes it.
void SetConsent(std::optional<bool> enabled) {
    Preferences preferences;
    QSettings store(preferences.FileName(), QSettings::NativeFormat);
    if (enabled.has_value()) {
        store.setValue("FilterDialog/AnalyticsEnabled", *enabled);
    } else {
        store.remove("FilterDialog/AnalyticsEnabled");
    }
}

ReportServer::ReportServer(const QStringList& arguments) {
    // The object's address in the name keeps two servers that run at the same time from sharing
    // one file.
    statsPath_ =
        ServicesRoot() + QStringLiteral("/server-%1.json").arg(reinterpret_cast<quintptr>(this));
    // Python's error messages go to the test's own output, which leaves standard output free for
    // the port number.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("python3", QStringList{EMULSOR_SOURCE_DIR "/tests/services/report_server.py",
                                          "--stats", statsPath_} +
                                  arguments);
    if (!process_.waitForStarted(10000)) {
        return;
    }
    // The server prints its port as its first line. The loop waits for a complete line, since a
    // partial read could cut the number short, and gives up after ten seconds without output.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    port_ = process_.readLine().trimmed().toInt();
    QFile settings(ServicesRoot() + "/machine/Emulsor 5.ini");
    if (settings.open(QIODevice::WriteOnly)) {
        // Both keys get the same address, because arg() replaces each occurrence of %1.
        settings.write(QStringLiteral("[Endpoints]\nUsageReports = %1\nUsageReportsTest=%1\n")
                           .arg(Endpoint())
                           .toUtf8());
    }
}

ReportServer::~ReportServer() {
    process_.kill();
    process_.waitForFinished(5000);
}

QString ReportServer::Endpoint() const {
    return QStringLiteral("http://127.0.0.1:%1/api/json").arg(port_);
}

QString ReportServer::Address(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path);
}

QJsonObject ReportServer::Stats() const {
    QFile file(statsPath_);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList PendingReports() {
    return QDir(ReportsFolder()).entryList({"*.txt"}, QDir::Files | QDir::Hidden, QDir::Name);
}

long StatusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The colon makes the field name match in full. For "VmRSS:   1234 kB" the rest is trimmed to
    // "1234 kB", and its first word gives 1234. An unknown field gives 0.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}
