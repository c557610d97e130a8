/*
 * Gathers usage events in memory, writes them as Base64-encoded JSON files into a reports folder
 * and posts those files to the report endpoint. AddEventValue() fills the event map,
 * WriteSessionReport() turns it into a file and queues a sending pass, and replyFinished() deletes
 * a file once its post has succeeded, so unsent reports stay on disk. Posting needs
 * CreateNetworkManager() first; until then reports can be collected but not sent. The map of
 * pending posts ties a reply to its file and limits how many posts run at once.
 */
#include "services/Analytics.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "services/AboutBox.h"
#include "system/InstallationSettings.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "system/SystemServices.h"
#include "system/UsageReport.h"

namespace {

const QString kReportPattern = QStringLiteral("*.txt");

QStringList ReportFileNames(const QDir& folder, QDir::SortFlags sort = QDir::NoSort) {
    return folder.entryList({kReportPattern}, QDir::Files | QDir::Hidden, sort);
}

// Looks the instance up on every call instead of keeping a pointer, so it stays usable after
// DropInstanceForTesting().
class ForwardingReporter : public UsageReporter {
public:
    void AddEventValue(const QString& event, const QString& key, const QString& value) override {
        Analytics::Instance()->AddEventValue(event, key, value);
    }
    void WriteSessionReport() override { Analytics::Instance()->WriteSessionReport(); }
    bool IsCollecting() const override { return Analytics::Instance()->IsCollecting(); }
    void CreateNetworkManager() override { Analytics::Instance()->CreateNetworkManager(); }
    void FlushAtExit() override { Analytics::Instance()->FlushAtExit(); }
};

Analytics*& InstanceSlot() {
    static Analytics* instance = nullptr;
    return instance;
}

}  // namespace

Analytics* Analytics::Instance() {
    Analytics*& instance = InstanceSlot();
    if (instance == nullptr) {
        instance = new Analytics();
    }
    return instance;
}

// The slot is emptied before the delete runs; the next Instance() call builds a new object that
// reads the client id and preferences again.
void Analytics::DropInstanceForTesting() {
    delete std::exchange(InstanceSlot(), nullptr);
}

UsageReporter& AnalyticsUsageReporter() {
    static ForwardingReporter reporter;
    return reporter;
}

// Without a readable client id the constructor stops before it creates the folder or seeds the
// name generator. CreateNetworkManager() then refuses too, because clientId is null.
Analytics::Analytics()
    : reportsFolder(UserAppDataPath() + QLatin1Char('/') + CompanyName() + QLatin1Char('/') +
                    ProductNameWithVersion() + QStringLiteral("/reports")) {
    const QString idFile = ClientIdFilePath();
    if (idFile.isEmpty()) {
        return;
    }
    QFile file(idFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    clientId = ParseClientId(file.readAll());
    if (clientId.isNull()) {
        return;
    }

    startTime = QDateTime::currentDateTimeUtc();
    product = ProductNameWithVersion();
    reportEndpoint = UsageReportEndpoint();
    QDir().mkpath(reportsFolder);
    nameGenerator.seed(std::random_device{}());
    if (ProductVersionText().startsWith(QLatin1String("0.0.0.0"))) {
        reportEndpoint = UsageReportTestEndpoint();
    }

    Preferences preferences;
    // Only an explicit "no" stops collecting here. An unset preference still collects, whereas
    // CreateNetworkManager() demands an explicit "yes", so an undecided user's reports wait on
    // disk.
    const std::optional<bool> enabled = preferences.AnalyticsEnabled();
    if (enabled.has_value() && !*enabled) {
        return;
    }
    collecting = true;
    // A full folder stops collecting and is counted in the preferences. CreateNetworkManager()
    // switches collecting on again, since posting can then empty the folder.
    if (ReportFileNames(QDir(reportsFolder)).size() >= kPendingFileLimit) {
        collecting = false;
        preferences.SetReportCountLimitReached(preferences.ReportCountLimitReached() + 1);
    }
}

Analytics::~Analytics() {
    delete networkManager;
}

QString Analytics::ClientIdFilePath() {
    const QDir folder(CommonAppDataPath() + QLatin1Char('/') + CompanyName());
    const QString wanted = QStringLiteral("EntityResolver.guid");
    if (QFileInfo(folder.filePath(wanted)).isFile()) {
        return folder.filePath(wanted);
    }
    // The installer writes the name in lower case; file names here are case-sensitive.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return folder.filePath(name);
        }
    }
    return {};
}

// A GUID has 36 characters, or 38 with braces. Only that many are parsed, so a trailing newline
// does no harm: of 37 bytes without a brace, the first 36 are used. Shorter or malformed text
// gives a null id.
QUuid Analytics::ParseClientId(const QByteArray& text) {
    const qsizetype length = text.startsWith('{') ? 38 : 36;
    if (text.size() < length) {
        return {};
    }
    return QUuid::fromString(QLatin1String(text.left(length)));
}

QString Analytics::JsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 32) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Values are escaped on entry, so ReportDocument() can join them unchanged. Repeated values are
// kept in order. Nothing checks the collecting flag here; WriteSessionReport() does.
void Analytics::AddEventValue(QString event, QString key, QString value) {
    events[event][key].append(JsonString(value));
}

QByteArray Analytics::ReportDocument() const {
    // Written by hand: the server expects the header members in this order,
    // which a sorting JSON writer would not keep.
    QString text = QStringLiteral("{\"Session\":{\"client\":");
    text += JsonString(clientId.toString(QUuid::WithoutBraces));
    text += QStringLiteral(",\"timestamp\":");
    text += JsonString(QString::number(startTime.toMSecsSinceEpoch()));
    text += QStringLiteral(",\"product\":");
    text += JsonString(product);
    text += QStringLiteral(",\"version\":");
    text += JsonString(AboutBox::ProductVersionString());
    text += QStringLiteral(",\"entries\":{");
    bool firstEvent = true;
    for (auto event = events.cbegin(); event != events.cend(); ++event) {
        if (!firstEvent) {
            text += QLatin1Char(',');
        }
        firstEvent = false;
        text += JsonString(event.key()) + QStringLiteral(":{");
        bool firstKey = true;
        for (auto key = event->cbegin(); key != event->cend(); ++key) {
            if (!firstKey) {
                text += QLatin1Char(',');
            }
            firstKey = false;
            text += JsonString(key.key()) + QStringLiteral(":[") + key->join(QLatin1Char(',')) +
                    QLatin1Char(']');
        }
        text += QLatin1Char('}');
    }
    // Closes the entries, the Session and the outer object. With the values a and b under key
    // "tool" of event "open", the entries read {"open":{"tool":["a","b"]}}.
    text += QStringLiteral("}}}");
    return text.toUtf8();
}

void Analytics::WriteSessionReport() {
    if (collecting && !events.isEmpty()) {
        if (WriteReportFile(ReportDocument().toBase64())) {
            SchedulePass();
        }
    }
    // Cleared whether or not a file was written, so the next report starts empty.
    events.clear();
}

bool Analytics::WriteReportFile(const QByteArray& bytes) {
    std::uniform_int_distribution<int> number(0, 32767);
    // From a random name on, each of the 32768 names is tried once: a free name is always found
    // and a folder that holds every name cannot hang the program.
    const int start = number(nameGenerator);
    for (int attempt = 0; attempt < 32768; ++attempt) {
        // The mask wraps the number round: from start 32767, attempt 1 gives 32768 & 0x7fff = 0.
        const QString path =
            QStringLiteral("%1/%2.txt").arg(reportsFolder).arg((start + attempt) & 0x7fff);
        if (QFileInfo::exists(path)) {
            continue;
        }
        QFile file(path);
        // NewOnly: a name taken in the meantime is never overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // If the name exists now, another writer took it and the next one is tried; otherwise
            // the folder itself refuses the file and further names would not help.
            if (QFileInfo::exists(path)) {
                continue;
            }
            return false;
        }
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            // A half-written report would be posted as it is.
            QFile::remove(path);
            return false;
        }
        return true;
    }
    return false;
}

// The pass runs from the event loop, not inside the caller. Extra passes do no harm, because files
// already being posted are skipped.
void Analytics::SchedulePass() {
    QTimer::singleShot(0, this, &Analytics::sendPendingReports);
}

// The first request is a plain GET to the endpoint. When it succeeds, replyFinished() lifts the
// block and queues the first pass.
void Analytics::CreateNetworkManager() {
    if (networkManager != nullptr || clientId.isNull()) {
        return;
    }
    const std::optional<bool> enabled = Preferences().AnalyticsEnabled();
    if (!enabled.value_or(false)) {
        return;
    }
    sending = true;
    collecting = true;
    networkManager = new QNetworkAccessManager();
    connect(networkManager, &QNetworkAccessManager::finished, this, &Analytics::replyFinished);
    // Not a pending post: its success only unblocks posting.
    Bounded(networkManager->get(QNetworkRequest(QUrl(reportEndpoint))));
}

void Analytics::sendPendingReports() {
    if (pendingPosts.size() >= kMaxPostsInFlight || !sending || blocked ||
        networkManager == nullptr) {
        return;
    }
    const QDir folder(reportsFolder);
    QFileInfoList files =
        folder.entryInfoList({kReportPattern}, QDir::Files | QDir::Hidden, QDir::Name);
    // Newest first; ties keep the name order.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    for (const QFileInfo& info : files) {
        if (pendingPosts.size() >= kMaxPostsInFlight) {
            break;
        }
        const QString path = folder.absolutePath() + QLatin1Char('/') + info.fileName();
        // A file stays on disk while its post is running, so without this test a later pass would
        // send it twice.
        if (std::find(pendingPosts.cbegin(), pendingPosts.cend(), path) != pendingPosts.cend()) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes.isEmpty()) {
            QFile::remove(path);
            SchedulePass();
            continue;
        }
        QNetworkRequest request{QUrl(reportEndpoint)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
        // The reply is registered before control returns to the event loop, so replyFinished() can
        // find its file.
        pendingPosts.insert(Bounded(networkManager->post(request, bytes)), path);
    }
}

QNetworkReply* Analytics::Bounded(QNetworkReply* reply) {
    reply->setReadBufferSize(kReplyBufferBytes);
    // Bound to the reply: gone with it once it has finished.
    QTimer::singleShot(kReplyTimeoutMs, reply, [reply] { reply->abort(); });
    return reply;
}

void Analytics::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    // The file is kept for a later attempt, and no pass posts anything until some other reply
    // succeeds.
    if (reply->error() != QNetworkReply::NoError) {
        pendingPosts.remove(reply);
        blocked = true;
        return;
    }
    const auto post = pendingPosts.constFind(reply);
    if (post != pendingPosts.cend()) {
        QFile::remove(*post);
        pendingPosts.erase(post);
    }
    if (!exiting) {
        // Queued, so the pass runs after the block has been lifted below.
        SchedulePass();
    }
    blocked = false;
}

// Removes the files of running posts as well. Events still in memory are dropped by the next
// WriteSessionReport(), as collecting is now off.
void Analytics::DiscardPendingReports() {
    sending = false;
    collecting = false;
    QDir folder(reportsFolder);
    if (!folder.exists()) {
        return;
    }
    for (const QString& name : ReportFileNames(folder)) {
        folder.remove(name);
    }
}

void Analytics::FlushAtExit() {
    exiting = true;
    WriteSessionReport();
    if (!sending || blocked) {
        return;
    }
    // Called directly because the pass queued by WriteSessionReport() has not run yet, and the
    // test below needs the posts to be under way.
    sendPendingReports();
    if (pendingPosts.isEmpty()) {
        return;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the posts get their full time.
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(networkManager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    deadline.start(kExitWaitMs);
    // Each finished reply ends exec(). replyFinished() was connected earlier and has already
    // removed its entry, so the condition sees the current number of posts. Reports still unsent
    // at the deadline remain on disk.
    while (deadline.isActive() && !pendingPosts.isEmpty()) {
        loop.exec();
    }
}
