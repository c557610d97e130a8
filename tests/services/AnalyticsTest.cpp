// The usage reporter against the loopback report server: report files and
// their document, the client id, consent, the pending-file limit, posting
// passes, blocking, discarding and the wait at exit.
#include <csignal>
#include <cstdlib>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "services/AboutBox.h"
#include "services/Analytics.h"
#include "system/Preferences.h"

namespace {

// The same id in two forms: in braces and upper case as the id file holds it, then bare and lower
// case as the report header must show it.
constexpr char kClientId[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
constexpr char kClientText[] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

// Writes the text byte for byte under the given name, so a test can vary the letter case of the
// name, add text after the id or damage it.
void WriteClientId(const QString& name, const QByteArray& text = kClientId) {
    QDir().mkpath(CompanyDataFolder());
    QFile file(CompanyDataFolder() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The files are named old0.txt, old1.txt and so on. The reporter names its own files by number
// alone, so the two sorts cannot collide.
void WriteFiles(int count, const QByteArray& content = "x") {
    QDir().mkpath(ReportsFolder());
    for (int i = 0; i < count; ++i) {
        QFile file(ReportsFolder() + QStringLiteral("/old%1.txt").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
}

// Lets every posting pass queued so far run: the reporter queues its passes as zero timers, and
// one queued after them fires after them. A post a pass started is in flight from then on.
bool RunQueuedPasses() {
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    return QTest::qWaitFor([&ran] { return ran; }, 5000);
}

// A report file is the Base64 form of a UTF-8 JSON text. A file that cannot be opened gives an
// empty string, which fails the checks that expect text in it.
QString Decoded(const QString& name) {
    QFile file(ReportsFolder() + "/" + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(QByteArray::fromBase64(file.readAll()));
}

class AnalyticsTest : public ::testing::Test {
protected:
    // Each test starts from a reset state with a valid client id, because the reporter collects
    // nothing without one. Consent is left unset; tests that need it call SetConsent before they
    // create the reporter.
    void SetUp() override {
        ResetServicesState();
        WriteClientId("entityresolver.guid");
    }

    // Sets up the network and waits for the probe's success to unblock posting.
    static bool StartPosting(Analytics& analytics) {
        // Consent and a running server must be in place before this: without consent no probe is
        // sent.
        analytics.CreateNetworkManager();
        return QTest::qWaitFor([&] { return !analytics.IsBlocked(); }, 5000);
    }
};

// Consent that was not given yet stops the sending but not the collecting, so the reports pile up
// as files. A declined consent is a different case, tested at the end.
TEST_F(AnalyticsTest, WithoutConsentFilesCarryTheHeaderInOrderAndNothingIsPosted) {
    ReportServer server;
    ASSERT_TRUE(server.Started());
    Analytics analytics;
    analytics.CreateNetworkManager();
    EXPECT_TRUE(analytics.IsCollecting());
    EXPECT_FALSE(analytics.IsSending());

    // SettingType is added twice with Result between them. The report must gather both values in
    // one list in the order they were added, while the keys themselves come out sorted, Result
    // first.
    analytics.AddEventValue("FinalRender", "SettingType", "UserSetting");
    analytics.AddEventValue("FinalRender", "Result", "0");
    analytics.AddEventValue("FinalRender", "SettingType", "FactorySetting");
    analytics.AddEventValue("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    // The second file is written later: it still carries the session's time.
    const qint64 firstWritten = QDateTime::currentMSecsSinceEpoch();
    // At least one millisecond has to pass between the two writes. Otherwise equal timestamps
    // could come from writing both files at the same moment and would not show that the session's
    // time is used.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > firstWritten; }, 5000));
    analytics.AddEventValue("Session", "SessionLength", "1.5");
    analytics.WriteSessionReport();
    // Nothing collected: no file.
    analytics.WriteSessionReport();
    ASSERT_TRUE(RunQueuedPasses());
    EXPECT_EQ(analytics.PostsInFlight(), 0);

    const QStringList files = PendingReports();
    ASSERT_EQ(files.size(), 2);
    QStringList timestamps;
    // The file names say nothing about which report was written first, so the content decides
    // below which body is expected.
    for (const QString& name : files) {
        EXPECT_TRUE(QFileInfo(name).completeBaseName().toInt() <= 32767) << name.toStdString();
        const QString text = Decoded(name);
        const QJsonObject session = QJsonDocument::fromJson(text.toUtf8())["Session"].toObject();
        timestamps.append(session["timestamp"].toString());
        // The header is compared as text because the order of the members matters here, and
        // parsing into a QJsonObject would lose it. The timestamp is taken from the file itself
        // and checked after the loop.
        const QString header =
            QStringLiteral(
                "{\"Session\":{\"client\":\"%1\",\"timestamp\":\"%2\","
                "\"product\":\"Emulsor 5\",\"version\":\"%3\",\"entries\":{")
                .arg(kClientText, timestamps.last(), AboutBox::ProductVersionString());
        EXPECT_TRUE(text.startsWith(header)) << text.toStdString();
        if (text.contains("FinalRender")) {
            EXPECT_TRUE(text.endsWith(
                "\"entries\":{\"FinalRender\":{\"Result\":[\"0\"],\"SettingType\":"
                "[\"UserSetting\",\"FactorySetting\"]},\"Session\":{\"ExitPath\":[\"OK\"]}}}}"))
                << text.toStdString();
        } else {
            EXPECT_TRUE(text.endsWith("\"entries\":{\"Session\":{\"SessionLength\":[\"1.5\"]}}}}"))
                << text.toStdString();
        }
    }
    EXPECT_EQ(timestamps.first(), timestamps.last());
    // The present time in seconds would be far below this bound, so the check also settles that
    // the timestamp counts milliseconds.
    EXPECT_GT(timestamps.first().toLongLong(), 1600000000000LL);
    EXPECT_EQ(server.Gets(), 0);
    EXPECT_EQ(server.Posts(), 0);
}

// Expected key order: B, Z, a, b, then the emoji, then U+FF21. Sorting by code point or by UTF-8
// bytes would swap the last two, and sorting without regard to case would mix the letters.
TEST_F(AnalyticsTest, EventsAndKeysSortByUtf16CodeUnits) {
    Analytics analytics;
    // U+1F600 is stored as the surrogates D83D DE00, before U+FF21.
    for (const QString& key : {QString("b"), QString("B"), QString("a"), QString("Z"),
                               QString::fromUtf8("\uFF21"), QString::fromUtf8("\U0001F600")}) {
        analytics.AddEventValue("e", key, "1");
    }
    analytics.AddEventValue("lower", "k", "1");
    analytics.AddEventValue("Upper", "k", "1");
    const QString text = QString::fromUtf8(analytics.ReportDocument());
    // The header in front holds a timestamp that changes with each run, so only the part from the
    // entries on is compared.
    const QString entries = text.mid(text.indexOf("\"entries\""));
    EXPECT_EQ(entries,
              QString::fromUtf8("\"entries\":{\"Upper\":{\"k\":[\"1\"]},\"e\":{\"B\":[\"1\"],"
                                "\"Z\":[\"1\"],\"a\":[\"1\"],\"b\":[\"1\"],"
                                "\"\U0001F600\":[\"1\"],\"\uFF21\":[\"1\"]},"
                                "\"lower\":{\"k\":[\"1\"]}}}}"));
}

// The rows vary the file name's letter case, the braces, the id's letter case and text after the
// id, all of which are accepted. No file, text that is no id, an id cut short and a longer file
// name each leave the reporter not collecting.
TEST_F(AnalyticsTest, TheClientIdFileIsFoundInAnyLetterCaseAndMustHoldAnId) {
    struct Case {
        const char* name;  // null: no file
        QByteArray text;
        bool collecting;
    };
    const Case cases[] = {
        {"EntityResolver.guid", kClientId, true},
        {"entityresolver.guid", "6F9619FF-8B86-D011-B42D-00C04FC964FF\r\nmore", true},
        {"ENTITYRESOLVER.GUID", "{6f9619ff-8b86-d011-b42d-00c04fc964ff} trailing", true},
        {nullptr, {}, false},
        {"EntityResolver.guid", "not an id at all, but long enough to look like one", false},
        {"EntityResolver.guid", "6F9619FF-8B86", false},
        {"EntityResolver.guid.bak", kClientId, false},
    };
    for (const Case& c : cases) {
        // SetUp has already written a valid id file. It must be gone before each row, or the rows
        // that expect no usable id would still find one.
        ResetServicesState();
        SetConsent(true);
        if (c.name != nullptr) {
            WriteClientId(c.name, c.text);
        }
        ReportServer server;
        ASSERT_TRUE(server.Started());
        {
            Analytics analytics;
            analytics.CreateNetworkManager();
            analytics.AddEventValue("Session", "ExitPath", "OK");
            analytics.WriteSessionReport();
            EXPECT_EQ(analytics.IsCollecting(), c.collecting) << (c.name ? c.name : "none");
            if (c.collecting) {
                // The probe, then the post of the new file.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return server.Posts() == 1 && analytics.PostsInFlight() == 0; }, 5000));
                // One GET is the probe; the post of the report is counted separately.
                EXPECT_EQ(server.Gets(), 1);
            } else {
                ASSERT_TRUE(RunQueuedPasses());
                EXPECT_EQ(analytics.PostsInFlight(), 0);
                EXPECT_TRUE(PendingReports().isEmpty());
                // A reporter that does not collect must not even create the folder.
                EXPECT_FALSE(QFileInfo::exists(ReportsFolder()));
                EXPECT_EQ(server.Gets() + server.Posts(), 0);
            }
        }
    }
}

// The count is taken when the reporter starts. With 499 files it still collects and writes number
// 500; the next two starts find 500, write nothing and raise the stored counter to 1 and then 2.
TEST_F(AnalyticsTest, FiveHundredPendingFilesStopWritingUntilConsentTurnsItOn) {
    WriteFiles(499);
    {
        Analytics analytics;
        EXPECT_TRUE(analytics.IsCollecting());
        analytics.AddEventValue("Session", "ExitPath", "OK");
        analytics.WriteSessionReport();
    }
    EXPECT_EQ(PendingReports().size(), 500);
    EXPECT_EQ(Preferences().ReportCountLimitReached(), 0);
    for (int start = 1; start <= 2; ++start) {
        Analytics analytics;
        EXPECT_FALSE(analytics.IsCollecting());
        analytics.AddEventValue("Session", "ExitPath", "OK");
        analytics.WriteSessionReport();
        EXPECT_EQ(PendingReports().size(), 500);
        EXPECT_EQ(Preferences().ReportCountLimitReached(), start);
    }
    // Folders do not count.
    ASSERT_TRUE(QDir().mkpath(ReportsFolder() + "/folder.txt"));

    SetConsent(true);
    // The server refuses posts, so none of the files is deleted as accepted and the count at the
    // end can be checked.
    ReportServer server({"--mode", "fail"});
    ASSERT_TRUE(server.Started());
    Analytics analytics;
    // Consent alone does not lift the limit at the start; setting up the network does, since the
    // files can now be sent.
    EXPECT_FALSE(analytics.IsCollecting());
    analytics.CreateNetworkManager();
    EXPECT_TRUE(analytics.IsCollecting());
    analytics.AddEventValue("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    // The 500 files plus the new one. The folder whose name ends in .txt is not among them.
    EXPECT_EQ(PendingReports().size(), 501);
}

TEST_F(AnalyticsTest, AnExistingReportNameIsNeverOverwritten) {
    Analytics analytics;
    // Every name but one is taken after the reporter started.
    QDir().mkpath(ReportsFolder());
    // The reporter has to exist before the files do: starting with this many pending it would be
    // over the limit and collect nothing. The names run from 0 to 32767, which makes 32768 with
    // the free one.
    const int freeNumber = 12345;
    for (int i = 0; i <= 32767; ++i) {
        if (i == freeNumber) {
            continue;
        }
        QFile file(ReportsFolder() + QStringLiteral("/%1.txt").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    analytics.AddEventValue("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    const QDir folder(ReportsFolder());
    EXPECT_EQ(folder.entryList({"*.txt"}, QDir::Files).size(), 32768);
    EXPECT_TRUE(Decoded(QStringLiteral("%1.txt").arg(freeNumber)).contains("ExitPath"));
    // The other files were created empty. If the sizes of all files add up to the size of the one
    // new report, nothing was written into any of the others.
    qint64 written = 0;
    for (const QFileInfo& info : folder.entryInfoList({"*.txt"}, QDir::Files)) {
        written += info.size();
    }
    EXPECT_EQ(written, QFileInfo(folder.filePath(QStringLiteral("%1.txt").arg(freeNumber))).size());
    // With every name taken the report is dropped; the program does not hang.
    analytics.AddEventValue("Session", "ExitPath", "Exited");
    analytics.WriteSessionReport();
    EXPECT_EQ(folder.entryList({"*.txt"}, QDir::Files).size(), 32768);
    EXPECT_FALSE(Decoded(QStringLiteral("%1.txt").arg(freeNumber)).contains("Exited"));
}

// Runs in a child process under a small file-size limit (see below).
TEST(AnalyticsChild, WriteUnderAFileSizeLimit) {
    // Skipped in an ordinary run; the test below sets the variable and starts this same program
    // again. It needs a process of its own because the size limit applies to everything the
    // process writes.
    if (qEnvironmentVariableIsEmpty("EMULSOR_REPORT_CHILD")) {
        GTEST_SKIP() << "runs only as the child of PartialWriteLeavesNoFile";
    }
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and the reporter gets to handle it.
    std::signal(SIGXFSZ, SIG_IGN);
    ServicesApp();
    Analytics analytics;
    // If the reporter were not collecting, it would not try to write, and the parent would find no
    // file for the wrong reason.
    ASSERT_TRUE(analytics.IsCollecting());
    // Base64 turns three bytes into four, so 8000 characters become more than 10,600 bytes, well
    // past the limit.
    analytics.AddEventValue("Session", "Big", QString(8000, QLatin1Char('v')));
    analytics.WriteSessionReport();
}

TEST_F(AnalyticsTest, AWriteThatFailsPartWayLeavesNoFile) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("EMULSOR_REPORT_CHILD", "1");
    // The child works in the same root, so it finds the client id that SetUp wrote and leaves its
    // result where the parent can look.
    environment.insert("EMULSOR_SERVICES_TEST_ROOT", ServicesRoot());
    child.setProcessEnvironment(environment);
    // 2 KiB: room for the settings, not for the 10 KiB report.
    child.start("bash", {"-c", "ulimit -f 2 && exec \"$0\" --gtest_filter=AnalyticsChild.*",
                         QApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(30000));
    // The shell replaces itself with the test program through exec, so this is the test program's
    // own exit code.
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    // The folder shows that the child got as far as writing a report. Without this check, the
    // empty list below could also mean that it never tried.
    EXPECT_TRUE(QFileInfo::exists(ReportsFolder()));
    EXPECT_TRUE(PendingReports().isEmpty());
}

// Follows reports from the probe to their deletion. The delayed answers keep posts open long
// enough to overlap, so the limit on posts in flight is really reached.
TEST_F(AnalyticsTest, WithConsentFilesArePostedAfterTheProbeAndDeletedWhenAccepted) {
    SetConsent(true);
    ReportServer server({"--delay-ms", "300"});
    ASSERT_TRUE(server.Started());
    WriteFiles(9, "eyJhIjoxfQ==");  // {"a":1}
    {
        // An empty file holds nothing to send; the count of posts below shows that it is removed
        // without a request.
        QFile empty(ReportsFolder() + "/empty.txt");
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // Not a .txt file, so it must survive although it lies in the report folder.
    QFile other(ReportsFolder() + "/notes.log");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    Analytics analytics;
    analytics.CreateNetworkManager();
    ASSERT_TRUE(analytics.IsSending());
    // Sending is on, but posting stays blocked until the probe has been answered.
    EXPECT_TRUE(analytics.IsBlocked());
    // Values that need escapes reach the server as valid JSON.
    const QStringList nasty = {"quote \" in", "back\\slash", "tab\tnew\nline\x01\x1f",
                               QString::fromUtf8("ユニコード €")};
    for (const QString& value : nasty) {
        analytics.AddEventValue("Odd \"event\"", "key\\", value);
    }
    analytics.WriteSessionReport();
    int maxInFlight = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Polled, so a short peak may be missed. That is why this value is only held against
            // the upper limit, while the server's own maximum must equal it.
            maxInFlight = std::max(maxInFlight, analytics.PostsInFlight());
            return PendingReports().isEmpty() && analytics.PostsInFlight() == 0;
        },
        20000));
    EXPECT_LE(maxInFlight, Analytics::kMaxPostsInFlight);
    EXPECT_FALSE(analytics.IsBlocked());
    EXPECT_TRUE(QFileInfo::exists(ReportsFolder() + "/notes.log"));

    const QJsonObject stats = server.Stats();
    EXPECT_EQ(stats["gets"].toInt(), 1);
    // Nine old files and the new report; the empty file went without a request.
    EXPECT_EQ(stats["posts"].toInt(), 10);
    EXPECT_EQ(stats["max_in_flight"].toInt(), Analytics::kMaxPostsInFlight);
    EXPECT_TRUE(stats["bad"].toArray().isEmpty());
    for (const QJsonValue& type : stats["content_types"].toArray()) {
        EXPECT_EQ(type.toString(), "text/plain");
    }
    bool found = false;
    for (const QJsonValue& document : stats["documents"].toArray()) {
        const QJsonObject session = document["json"].toObject()["Session"].toObject();
        // The nine old documents have no Session object and give an empty one here, so they are
        // passed over; the new report is the one with entries.
        if (session.contains("entries")) {
            found = true;
            const QJsonArray values =
                session["entries"].toObject()["Odd \"event\""].toObject()["key\\"].toArray();
            // Must hold before the loop reads the values by index.
            ASSERT_EQ(values.size(), nasty.size());
            for (int i = 0; i < nasty.size(); ++i) {
                EXPECT_EQ(values[i].toString(), nasty[i]);
            }
        }
    }
    // Without this, a report that never arrived would leave the loop with nothing to compare and
    // the test would pass.
    EXPECT_TRUE(found);
}

// Each report starts a pass of its own, and with 400 ms per answer the earlier files are still on
// disk and in flight. A pass that picked them up again would bring the server more than four
// posts.
TEST_F(AnalyticsTest, AFileBeingPostedIsNotPostedAgain) {
    SetConsent(true);
    ReportServer server({"--delay-ms", "400"});
    ASSERT_TRUE(server.Started());
    Analytics analytics;
    ASSERT_TRUE(StartPosting(analytics));
    // Each new file starts a pass while the earlier posts are still in flight.
    for (int i = 0; i < 4; ++i) {
        analytics.AddEventValue("Session", "Index", QString::number(i));
        analytics.WriteSessionReport();
        // Runs the pass for this file before the next one is written, so that the passes overlap
        // with open posts instead of finding all the files at once.
        ASSERT_TRUE(RunQueuedPasses());
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return PendingReports().isEmpty() && analytics.PostsInFlight() == 0; }, 10000));
    EXPECT_EQ(server.Posts(), 4);
}

// Of the eight files the first pass sends five. Their failure blocks posting, so the other three
// are never tried, and neither the new report nor the flush at exit sends anything more.
TEST_F(AnalyticsTest, AFailedPostBlocksPostingAndTheFilesStay) {
    SetConsent(true);
    // This mode refuses posts but still answers the probe with success; otherwise not even the
    // first five would be sent.
    ReportServer server({"--mode", "fail"});
    ASSERT_TRUE(server.Started());
    WriteFiles(8);
    Analytics analytics;
    analytics.CreateNetworkManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Posts() == 5; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return analytics.PostsInFlight() == 0; }, 5000));
    EXPECT_TRUE(analytics.IsBlocked());
    analytics.AddEventValue("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    ASSERT_TRUE(RunQueuedPasses());
    EXPECT_EQ(analytics.PostsInFlight(), 0);
    EXPECT_EQ(server.Posts(), 5);
    // The eight old files plus the new report: a refused post does not delete its file.
    EXPECT_EQ(PendingReports().size(), 9);
    analytics.FlushAtExit();
    EXPECT_EQ(server.Posts(), 5);
}

TEST_F(AnalyticsTest, AtExitAStallingServerIsWaitedForAtMostFiveSeconds) {
    SetConsent(true);
    ReportServer server({"--mode", "stall", "--stall-ms", "20000"});
    ASSERT_TRUE(server.Started());
    Analytics analytics;
    ASSERT_TRUE(StartPosting(analytics));
    // Only added, not written: the flush itself has to write the report file and post it.
    analytics.AddEventValue("Session", "ExitPath", "OK");
    QElapsedTimer clock;
    clock.start();
    analytics.FlushAtExit();
    // It waited its time and gave up on the post before the
    // server, stalling four times as long, answered it.
    EXPECT_GE(clock.elapsed(), Analytics::kExitWaitMs - 50);
    // The post is still open, so the flush returned before the server's answer. The file stays as
    // well, since only an accepted post deletes it.
    EXPECT_EQ(analytics.PostsInFlight(), 1);
    EXPECT_EQ(server.Posts(), 1);
    EXPECT_EQ(PendingReports().size(), 1);
}

// The flush sends five of the seven files and waits for their replies. Accepted replies would
// normally make room for more posts, but after the flush they must not start any, so two files are
// left.
TEST_F(AnalyticsTest, AfterTheExitFlushRepliesStartNoNewPass) {
    SetConsent(true);
    ReportServer server({"--delay-ms", "300"});
    ASSERT_TRUE(server.Started());
    Analytics analytics;
    ASSERT_TRUE(StartPosting(analytics));
    WriteFiles(7);
    analytics.FlushAtExit();
    EXPECT_EQ(analytics.PostsInFlight(), 0);
    // A pass queued by one of the replies would run here and show up in the counts below.
    ASSERT_TRUE(RunQueuedPasses());
    EXPECT_EQ(analytics.PostsInFlight(), 0);
    EXPECT_EQ(server.Posts(), 5);
    EXPECT_EQ(PendingReports().size(), 2);
}

TEST_F(AnalyticsTest, DiscardingDeletesThePendingFilesAndStopsWritingAndPosting) {
    SetConsent(true);
    ReportServer server;
    ASSERT_TRUE(server.Started());
    Analytics analytics;
    analytics.CreateNetworkManager();
    WriteFiles(3);
    // Discarding removes the pending .txt files, not the folder's other contents.
    QFile other(ReportsFolder() + "/keep.dat");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    analytics.DiscardPendingReports();
    EXPECT_FALSE(analytics.IsCollecting());
    EXPECT_FALSE(analytics.IsSending());
    EXPECT_TRUE(PendingReports().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(ReportsFolder() + "/keep.dat"));
    analytics.AddEventValue("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    // Gives any pass that was queued before the discard, or by the write after it, its chance to
    // run; it must find sending turned off.
    ASSERT_TRUE(RunQueuedPasses());
    EXPECT_EQ(analytics.PostsInFlight(), 0);
    EXPECT_TRUE(PendingReports().isEmpty());
    EXPECT_EQ(server.Posts(), 0);
}

// Picking a file name must not draw from or reseed std::rand. The first number after seed 7 is
// noted, the seed is set again and a report is written; the next number must still be that first
// one.
TEST_F(AnalyticsTest, TheProcesssCGeneratorIsLeftAlone) {
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    Analytics analytics;
    analytics.AddEventValue("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    EXPECT_EQ(PendingReports().size(), 1);
    EXPECT_EQ(std::rand(), expected);
}

TEST_F(AnalyticsTest, PendingFilesArePostedNewestFirstTiesByName) {
    SetConsent(true);
    // Every post fails, so only the first pass's five are ever sent.
    ReportServer server({"--mode", "fail"});
    ASSERT_TRUE(server.Started());
    QDir().mkpath(ReportsFolder());
    // One moment serves as the base for all the files, so that a and b, both 50 seconds old, get
    // exactly the same time.
    const QDateTime now = QDateTime::currentDateTime();
    struct Pending {
        const char* name;
        int ageSeconds;
    };
    // By age the first four are 9, 8, 7 and 6. The files a and b tie for the fifth place, which
    // goes to a by name. File 0 would come first by name but is the oldest, so it is not sent.
    const Pending files[] = {{"9", 10}, {"8", 20}, {"7", 30}, {"6", 40},
                             {"b", 50}, {"a", 50}, {"0", 60}};
    for (const Pending& f : files) {
        QFile file(ReportsFolder() + "/" + f.name + ".txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"name", f.name}}).toJson().toBase64());
        // The content must be on disk before the time is set; a buffered write at closing would
        // change the modification time again.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(
            file.setFileTime(now.addSecs(-f.ageSeconds), QFileDevice::FileModificationTime));
    }
    Analytics analytics;
    analytics.CreateNetworkManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Posts() == 5; }, 5000));
    // Each failed reply blocks posting: once all five are in, no pass posts again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return analytics.PostsInFlight() == 0; }, 10000));
    ASSERT_TRUE(RunQueuedPasses());
    EXPECT_EQ(analytics.PostsInFlight(), 0);
    EXPECT_EQ(server.Posts(), 5);
    QStringList posted;
    for (const QJsonValue& document : server.Stats()["documents"].toArray()) {
        posted.append(document["json"].toObject()["name"].toString());
    }
    // The posts of a pass are in flight together, so their order of arrival is not fixed. Sorting
    // reduces the check to which five files were chosen.
    posted.sort();
    EXPECT_EQ(posted, QStringList({"6", "7", "8", "9", "a"}));
}

// Each line creates a new reporter, which picks up the endpoint in force at that moment: first the
// default, then the one set by starting the test server.
TEST_F(AnalyticsTest, TheEndpointIsAnInstallationSettingWithAnHttpsDefault) {
    EXPECT_EQ(Analytics().ReportEndpoint(), "https://reports.velmora.example/api/json");
    ReportServer server;
    ASSERT_TRUE(server.Started());
    EXPECT_EQ(Analytics().ReportEndpoint(), server.Endpoint());
}

TEST_F(AnalyticsTest, AHandEditedConsentThatIsNotTrueSendsNothing) {
    ReportServer server;
    ASSERT_TRUE(server.Started());
    // Gives the reporter something it could post, so that silence at the server means sending is
    // off.
    WriteFiles(1);
    // Stored directly, because SetConsent can only express yes or no. A value that is neither must
    // count as no consent.
    Preferences().Store().setValue("FilterDialog/AnalyticsEnabled", "maybe");
    Analytics analytics;
    analytics.CreateNetworkManager();
    EXPECT_FALSE(analytics.IsSending());
    ASSERT_TRUE(RunQueuedPasses());
    EXPECT_EQ(analytics.PostsInFlight(), 0);
    EXPECT_EQ(server.Gets(), 0);
    EXPECT_EQ(server.Posts(), 0);
}

// The answers are never read: one without end is held to a small buffer, not taken in whole.
TEST_F(AnalyticsTest, AnAnswerWithoutEndIsNotTakenIn) {
    SetConsent(true);
    ReportServer server({"--mode", "flood"});
    ASSERT_TRUE(server.Started());
    Analytics analytics;
    analytics.CreateNetworkManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Gets() >= 1; }, 5000));
    QElapsedTimer clock;
    clock.start();
    // Watches for three seconds but stops early at 300 MiB, so a reporter that does take the
    // answer in cannot go on filling the memory.
    while (clock.elapsed() < 3000 && StatusKilobytes("VmRSS") < 300 * 1024) {
        QTest::qWait(20);
    }
    // VmHWM is the peak of the resident memory, so a rise between two polls is caught as well,
    // even if the memory was released again.
    EXPECT_LT(StatusKilobytes("VmHWM"), 300 * 1024);
    EXPECT_TRUE(analytics.IsBlocked());  // the probe has not succeeded
}

// Unlike consent that is still unset, a refusal also stops the collecting, so no file is written
// for later sending.
TEST_F(AnalyticsTest, ADeclinedConsentWritesNothing) {
    SetConsent(false);
    Analytics analytics;
    analytics.CreateNetworkManager();
    EXPECT_FALSE(analytics.IsCollecting());
    analytics.AddEventValue("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    EXPECT_TRUE(PendingReports().isEmpty());
}

}  // namespace
