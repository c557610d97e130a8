/*
 * Keeps the sharing tests away from the user's own settings and from the real service: settings
 * live below one temporary root, and a Python process on the loopback address answers the
 * requests. SharingApp points the environment at that root before it builds the application, so
 * code that needs the settings calls it first. The SharingServer constructor starts the process,
 * reads the port it prints and writes installation settings that name that port. From then on test
 * and server talk through two files: Script replaces the replies, Requests reads the log back.
 */
#include "SharingTestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include "film/EmulsorRenderPipeline.h"
#include "system/ProductInfo.h"

namespace {

// Held by a pointer that is never deleted, so no static destructor takes the folder away at exit;
// RootRemoval calls remove() instead.
QTemporaryDir& Root() {
    static QTemporaryDir* root = new QTemporaryDir();
    return *root;
}

// The root goes with everything below it (the test key and secret among it) once every test
// has run; the application and its settings outlive it.
class RootRemoval : public ::testing::Environment {
public:
    void TearDown() override { Root().remove(); }
};
// googletest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kRootRemoval =
    ::testing::AddGlobalTestEnvironment(new RootRemoval);

}  // namespace

QString MachineFolder() {
    return Root().path() + QStringLiteral("/machine");
}

QString HomeFolder() {
    return Root().path() + QStringLiteral("/home");
}

QCoreApplication& SharingApp() {
    // A program of its own (the screenshot tool) may have made its application already.
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        return *existing;
    }
    static QCoreApplication* app = [] {
        QDir().mkpath(MachineFolder());
        QDir().mkpath(HomeFolder());
        QDir().mkpath(Root().path() + QStringLiteral("/share"));
        qputenv("EMULSOR_MACHINE_CONFIG", MachineFolder().toUtf8());
        qputenv("EMULSOR_DATA_DIR", (Root().path() + QStringLiteral("/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", HomeFolder().toUtf8());
        qputenv("XDG_DATA_HOME", HomeFolder().toUtf8());
        // QApplication keeps references to argc and argv as long as it lives, hence the statics.
        static int argc = 1;
        static char name[] = "test_sharing";
        static char* argv[] = {name, nullptr};
        auto* application = new QApplication(argc, argv);
        QCoreApplication::setApplicationName(ProductNameWithVersion());
        InstallEmulsorPipelines();
        return application;
    }();
    return *app;
}

void UrlCatcher::Open(const QUrl& url) {
    opened.append(url);
}

void WriteInstallationSettings(const QString& text) {
    SharingApp();
    const QString path = MachineFolder() + QStringLiteral("/Emulsor 5.ini");
    // Removed in both cases, so an empty text ends with no file at all.
    QFile::remove(path);
    if (text.isEmpty()) {
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
    }
}

SharingServer::SharingServer(const QStringList& arguments) {
    SharingApp();
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(
        QStringLiteral("python3"),
        QStringList{QStringLiteral(EMULSOR_SOURCE_DIR "/tests/sharing/sharing_server.py"),
                    "--secret", kTestApiSecret, "--log", folder_.filePath("log.jsonl"), "--replies",
                    folder_.filePath("replies.json")} +
            arguments);
    if (!process_.waitForStarted(10000)) {
        return;
    }
    // The port is the first line on standard output. The loop also ends after 10 s of silence or
    // when the process exits; readLine then has nothing, toInt gives 0 and Started() is false.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    port_ = process_.readLine().trimmed().toInt();
    WriteInstallationSettings(
        QStringLiteral("[Endpoints]\n"
                       "PhotoSharingRest=%1\n"
                       "PhotoSharingAuth = %1/\n"
                       "PhotoSharingUpload=%1\n"
                       "PhotoSharingUploadHost=%2\n"
                       "[PhotoSharing]\n"
                       "ApiKey=%3\n"
                       "ApiSecret=%4\n"
                       "GroupId=%5\n")
            .arg(Base(), kTestUploadHost, kTestApiKey, kTestApiSecret, kTestGroupId));
}

SharingServer::~SharingServer() {
    // Waiting lets the process end before folder_, which holds its log and replies, is removed
    // with the members.
    process_.kill();
    process_.waitForFinished(5000);
}

QString SharingServer::Base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void SharingServer::Script(const QJsonArray& replies) {
    // Written beside and renamed over, so the server never reads half a file; a new name each
    // time gives the server a new modification time to notice.
    const QString path = folder_.filePath("replies.json");
    const QString fresh = path + QStringLiteral(".new");
    QFile file(fresh);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(replies).toJson());
        file.close();
        // QFile::rename does not replace an existing file, so the old one has to go first.
        QFile::remove(path);
        QFile::rename(fresh, path);
    }
}

QList<QJsonObject> SharingServer::Requests() const {
    QList<QJsonObject> requests;
    QFile file(folder_.filePath("log.jsonl"));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty()) {
                requests.append(QJsonDocument::fromJson(line).object());
            }
        }
    }
    return requests;
}
