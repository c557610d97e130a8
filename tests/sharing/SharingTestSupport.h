#pragma once
// Shared set-up of the sharing tests: one application object (with the film pipelines), made
// after the installation settings and the preferences were pointed at a temporary folder, the
// loopback service (sharing_server.py), a prompt that records its boxes and a catcher of the web
// pages the program opens.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

#include "support/RecordingPrompt.h"
#include "system/UserPrompt.h"

class QCoreApplication;

// The application (made on first call, after $EMULSOR_MACHINE_CONFIG was set), or the one the
// program made itself.
QCoreApplication& SharingApp();

// The installation settings' folder of the test process, and the home of its preferences.
QString MachineFolder();
QString HomeFolder();

// Writes "Emulsor 5.ini" into the machine folder ("" removes it).
void WriteInstallationSettings(const QString& text);

inline constexpr char kTestApiKey[] = "0123456789abcdef0123456789abcdef";
inline constexpr char kTestApiSecret[] = "fedcba9876543210";
inline constexpr char kTestUploadHost[] = "uploads.sharing.test";
inline constexpr char kTestGroupId[] = "12345@N00";

// The loopback service on 127.0.0.1. Its endpoints, the test key and secret go into the
// installation settings. Stops its own process when destroyed.
class SharingServer {
public:
    explicit SharingServer(const QStringList& arguments = {});
    ~SharingServer();
    bool Started() const { return port_ > 0; }
    QString Base() const;
    // The replies for the next requests, in order.
    void Script(const QJsonArray& replies);
    // What the server saw, one object per request, in arrival order.
    QList<QJsonObject> Requests() const;

private:
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};

// The web pages opened through QDesktopServices, once installed as the http(s) handler.
class UrlCatcher : public QObject {
    Q_OBJECT

public slots:
    void Open(const QUrl& url);

public:
    QList<QUrl> opened;
};
