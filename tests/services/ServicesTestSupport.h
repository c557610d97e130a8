#pragma once
// Shared set-up of the services tests: one application object for the test
// process, made after the data, settings and machine folders were pointed at
// a temporary root, and the loopback report server (report_server.py).

#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QApplication;

// The application (made on first call, after the folders were set).
QApplication& ServicesApp();

// The temporary root: <root>/share (all-users data), <root>/home (per-user
// data and settings), <root>/machine (installation settings).
QString ServicesRoot();

// Where the reporter keeps its pending files, and where the client id goes.
QString ReportsFolder();
QString CompanyDataFolder();

// Removes the reports folder, the client id files, the installation
// settings and the preferences of the store, and ends the program's reporter
// (Analytics::Instance), which the next use makes again from that state.
void ResetServicesState();

// Writes "FilterDialog/AnalyticsEnabled" (or removes it for no answer).
void SetConsent(std::optional<bool> enabled);

// The report server on 127.0.0.1; its endpoint is written into the
// installation settings. Stops it (its own process) when destroyed.
class ReportServer {
public:
    explicit ReportServer(const QStringList& arguments = {});
    ~ReportServer();
    bool Started() const { return port_ > 0; }
    QString Endpoint() const;
    // The address of a path on the server ("files/<name>", "status/<code>").
    QString Address(const QString& path) const;
    // The statistics file the server rewrites after every request.
    QJsonObject Stats() const;
    int Gets() const { return Stats().value("gets").toInt(); }
    int Posts() const { return Stats().value("posts").toInt(); }

private:
    QProcess process_;
    QString statsPath_;
    int port_ = 0;
};

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
long StatusKilobytes(const char* field);

// The pending report files' names ("*.txt"), sorted.
QStringList PendingReports();

// Stands in for the browser (QDesktopServices::setUrlHandler(scheme, &recorder, "Open")).
class UrlRecorder : public QObject {
    Q_OBJECT

public slots:
    void Open(const QUrl& url) { urls.append(url.toString()); }

public:
    QStringList urls;
};
