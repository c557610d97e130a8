#pragma once
// Analytics: the process-wide usage reporter. It collects anonymous usage
// events in memory, writes them at the callers' checkpoints as report files
// (Base64 of one UTF-8 JSON document each) into the per-user reports folder,
// and posts those files to the report endpoint once the user has agreed;
// the server's acceptance deletes a file, a decline deletes them all.
//
// Without the per-machine client id file the reporter writes and sends
// nothing for the whole process. "AnalyticsEnabled" absent means: write,
// don't post; false: neither.
//
// Posting is driven by events only (a new file, an accepted post, an empty
// file); at most kMaxPostsInFlight posts run at once, and any failed reply
// blocks posting until a later post succeeds.
//
// GUI thread only. The program reaches the reporter through Instance() (made
// on first use, never destroyed: its network manager must not outlive the
// application object's teardown order); tests make their own.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <random>

class QNetworkAccessManager;
class QNetworkReply;
class UsageReporter;

class Analytics : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxPostsInFlight = 5;
    // Starts that find this many pending files write none.
    static constexpr int kPendingFileLimit = 500;
    static constexpr int kExitWaitMs = 5000;
    // The server's answers are never read: each reply holds at most this much of its body, and
    // a request still running after kReplyTimeoutMs is aborted (a failed reply).
    static constexpr qint64 kReplyBufferBytes = 16 * 1024;
    static constexpr int kReplyTimeoutMs = 30000;

    // The reporter, made and configured on first use.
    static Analytics* Instance();
    // Tests: ends the reporter Instance() made, so that the next call makes one that reads the
    // client id, the consent and the folders of the test now running.
    static void DropInstanceForTesting();

    // Reads the client id, the consent and the pending files now; the
    // program uses Instance() instead.
    Analytics();
    ~Analytics() override;

    // Appends the value under the event and key of the collected events.
    void AddEventValue(QString event, QString key, QString value);

    // Writes the collected events as one report file (when collecting and
    // anything was collected) and empties them.
    void WriteSessionReport();

    // Turns sending on when the user has agreed and a client id was read,
    // and probes the endpoint with a GET whose success unblocks posting.
    void CreateNetworkManager();

    // Stops writing and sending and deletes every pending report file.
    void DiscardPendingReports();

    // Writes the last report file and waits, at most kExitWaitMs, for the
    // posts in flight.
    void FlushAtExit();

    bool IsCollecting() const { return collecting; }
    bool IsSending() const { return sending; }
    bool IsBlocked() const { return blocked; }
    QString ReportsFolder() const { return reportsFolder; }
    QString ReportEndpoint() const { return reportEndpoint; }
    int PostsInFlight() const { return static_cast<int>(pendingPosts.size()); }

    // The header and events as the report file holds them, before Base64.
    QByteArray ReportDocument() const;

    // The text as a JSON string literal: quotes and backslashes escaped,
    // code points below 32 as \u00XX.
    static QString JsonString(const QString& text);

    // The client id file of the machine, whatever the letter case of its
    // name ("EntityResolver.guid" / "entityresolver.guid"); empty when none.
    static QString ClientIdFilePath();

    // The id at the start of the text (36-character form, braces allowed);
    // null when there is none.
    static QUuid ParseClientId(const QByteArray& text);

public slots:
    void replyFinished(QNetworkReply* reply);
    void sendPendingReports();

private:
    void SchedulePass();
    // Bounds a request's answer in size and time.
    static QNetworkReply* Bounded(QNetworkReply* reply);
    // Writes the bytes under a new "<number>.txt" name without replacing
    // an existing file; false leaves no file.
    bool WriteReportFile(const QByteArray& bytes);

    QNetworkAccessManager* networkManager = nullptr;
    // Event -> key -> values (each a JSON string literal); QMap orders its
    // QString keys by UTF-16 code units.
    QMap<QString, QMap<QString, QStringList>> events;
    QHash<QNetworkReply*, QString> pendingPosts;
    QString reportsFolder;
    bool sending = false;
    bool collecting = false;
    QDateTime startTime;
    QUuid clientId;
    QString product;
    QString reportEndpoint;
    bool blocked = true;
    bool exiting = false;
    // Report names come from the reporter's own generator, so the process's
    // C generator is never reseeded.
    std::minstd_rand nameGenerator;
};

// The reporter as the application shell and the renderers see it: forwards
// to Analytics::Instance(), which is made at the first call.
UsageReporter& AnalyticsUsageReporter();
