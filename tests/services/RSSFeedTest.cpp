// The news feed against the loopback server (report_server.py serving feed files): counting new
// items, the notice texts, the failures that show nothing, and opening the news page.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "services/RSSFeed.h"
#include "system/Preferences.h"

namespace {

// The folder the report server serves feed files from.
QString FeedFolder() {
    return ServicesRoot() + "/feeds";
}

// Opening for writing empties the file first, so a test can serve one document after another under
// the same name. The file is closed on return, before a feed asks for it.
void Serve(const QString& name, const QByteArray& body) {
    QDir().mkpath(FeedFolder());
    QFile file(FeedFolder() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
}

// Call this before building an RSSFeed, as the download starts in its constructor. The whole file
// is replaced, including the report addresses that ReportServer wrote there, so it must also come
// after the server has started.
void UseFeed(const QString& url) {
    QFile settings(ServicesRoot() + "/machine/Emulsor 5.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Endpoints]\nNewsFeed=%1\n").arg(url).toUtf8());
}

// The reference point of the date tests: kNewer lies one second after it and kOlder one second
// before.
const QDateTime kLastView(QDate(2026, 1, 10), QTime(12, 0), QTimeZone::utc());

void SetLastView(const QDateTime& when) {
    Preferences preferences;
    preferences.SetLastMessageViewTime(when);
}

// An RSS document of items given as (pubDate text or empty for none).
QByteArray Feed(const QStringList& dates, const QString& channelDate = {},
                const QByteArray& tail = "</channel></rss>") {
    QByteArray text =
        "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>"
        "<title>News</title><link>https://news.example/</link>"
        "<description>About the filter</description>";
    // The channel's date is written ahead of the items, where a parser meets it before any item's
    // own date.
    if (!channelDate.isEmpty()) {
        text += "<pubDate>" + channelDate.toUtf8() + "</pubDate>";
    }
    int number = 0;
    for (const QString& date : dates) {
        ++number;
        text += "<item><title>Item " + QByteArray::number(number) +
                "</title><link>https://news.example/" + QByteArray::number(number) + "</link>";
        if (!date.isEmpty()) {
            text += "<pubDate>" + date.toUtf8() + "</pubDate>";
        }
        text += "<description>ignored</description></item>\n";
    }
    // The tail normally closes the document; a test passes its own to end with broken XML after
    // the good items.
    return text + tail;
}

const QString kNewer = "Sat, 10 Jan 2026 12:00:01 +0000";
const QString kOlder = "Sat, 10 Jan 2026 11:59:59 +0000";

class RSSFeedTest : public ::testing::Test {
protected:
    // The order matters. The reset empties the machine folder and the settings, the server then
    // picks its port and writes its file, and only then is the feed address known. The view time
    // goes last because the reset would clear it.
    void SetUp() override {
        ResetServicesState();
        server = std::make_unique<ReportServer>(QStringList{"--files", FeedFolder()});
        ASSERT_TRUE(server->Started());
        UseFeed(server->Address("files/feed.xml"));
        SetLastView(kLastView);
    }
    // URL handlers belong to the whole process, while the recorder dies with the test. Left
    // installed, they would point at a destroyed object in the next one.
    void TearDown() override {
        for (const char* scheme : {"https", "http", "file"}) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }

    // Builds a feed over the served document and waits for it to become ready.
    std::unique_ptr<RSSFeed> ReadyFeed(const QByteArray& body) {
        Serve("feed.xml", body);
        auto feed = std::make_unique<RSSFeed>();
        // Connecting the spy after the constructor loses no signal, because the reply arrives
        // through the event loop, which first runs in wait(). A timeout is recorded as a failure,
        // but the feed is still returned.
        QSignalSpy ready(feed.get(), &RSSFeed::ReadyForInteraction);
        EXPECT_TRUE(ready.wait(10000));
        EXPECT_EQ(ready.count(), 1);
        return feed;
    }

    // Waits until the feed has handled the end of its download.
    static bool WaitUntilLoaded(const RSSFeed& feed) {
        // The failure tests poll the loading flag because no ready signal comes for them to wait
        // on.
        return QTest::qWaitFor([&] { return !feed.IsLoading(); }, 20000);
    }

    std::unique_ptr<ReportServer> server;
    UrlRecorder recorder;  // the browser, once a test installs it
};

TEST_F(RSSFeedTest, CountsNewItemsOnlyWhenTheFirstIsNewer) {
    struct Case {
        const char* what;
        QStringList dates;
        QString channelDate;
        int expected;
    };
    // The first item decides: if it is not newer the count is 0, even with a newer third item.
    // Otherwise all newer items count, also those after an older one, so newer, newer, older,
    // newer gives 3. Dates with an offset other than +0000 are left out rather than converted: 11
    // Jan 13:00 +0100 is a full day after the view time, yet that feed counts 2 of its 3 items.
    const Case cases[] = {
        {"first older, third newer", {kOlder, kOlder, kNewer}, {}, 0},
        {"first two and the fourth newer", {kNewer, kNewer, kOlder, kNewer}, {}, 3},
        {"exactly the view time is not newer", {"Sat, 10 Jan 2026 12:00:00 +0000"}, {}, 0},
        {"an offset other than +0000 never counts",
         {"Sat, 10 Jan 2026 13:00:00 +0100", kNewer},
         {},
         0},
        {"a later item with an offset does not count",
         {kNewer, "Sun, 11 Jan 2026 13:00:00 +0100", kNewer},
         {},
         2},
        {"another layout never counts", {"2026-01-11T00:00:00Z"}, {}, 0},
        {"the channel's date becomes the first item's", {QString(), kNewer}, kNewer, 2},
        {"no items", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto feed = ReadyFeed(Feed(c.dates, c.channelDate));
        EXPECT_EQ(feed->CountNewItems(), c.expected);
        // Items without a usable date are still kept in the list; they are merely not counted.
        EXPECT_EQ(feed->Items().size(), c.dates.size());
    }
}

TEST_F(RSSFeedTest, ReadsTheChannelAndItemsAndTellsTheCount) {
    const auto feed = ReadyFeed(Feed({kNewer, kOlder}));
    EXPECT_EQ(feed->ChannelTitle(), "News");
    EXPECT_EQ(feed->ChannelLink(), "https://news.example/");
    // An item's description is not the channel's.
    EXPECT_EQ(feed->ChannelDescription(), "About the filter");
    ASSERT_EQ(feed->Items().size(), 2);
    EXPECT_EQ(feed->Items()[1].title, "Item 2");
    EXPECT_EQ(feed->Items()[1].link, "https://news.example/2");
    EXPECT_EQ(feed->Items()[0].published,
              QDateTime(QDate(2026, 1, 10), QTime(12, 0, 1), QTimeZone::utc()));
    // The text has three forms, for one message, for several and for none; the two feeds below
    // cover the others.
    EXPECT_EQ(feed->NewMessagesText(), "1 new message available. Click to view.");

    const auto two = ReadyFeed(Feed({kNewer, kNewer}));
    EXPECT_EQ(two->NewMessagesText(), "2 new messages available. Click to view.");
    const auto none = ReadyFeed(Feed({kOlder}));
    EXPECT_EQ(none->NewMessagesText(), "Click here to see new messages from Velmora");
}

TEST_F(RSSFeedTest, AnXmlErrorKeepsTheItemsBeforeIt) {
    // The stray "<<" stops the parser inside the third item. The two finished items stay, the
    // unfinished one is dropped, and the feed still reports ready.
    const auto feed = ReadyFeed(Feed({kNewer, kNewer}, {},
                                     "<item><title>broken</title><<</item>"
                                     "</channel></rss>"));
    EXPECT_TRUE(feed->IsReady());
    EXPECT_EQ(feed->Items().size(), 2);
    EXPECT_EQ(feed->CountNewItems(), 2);
}

TEST_F(RSSFeedTest, FailedDownloadsShowNothing) {
    // An HTTP error and a refused connection.
    QTcpServer closed;
    // Listening makes the system hand out a free port. Closing the socket at once leaves a port
    // number where a connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(closed.serverPort());
    closed.close();
    for (const QString& url : {server->Address("status/500"), refused}) {
        SCOPED_TRACE(url.toStdString());
        UseFeed(url);
        const int before = server->Gets();
        RSSFeed feed;
        QSignalSpy ready(&feed, &RSSFeed::ReadyForInteraction);
        ASSERT_TRUE(WaitUntilLoaded(feed));
        // The refused address never reaches the test server, so its count stands still. Status 500
        // adds exactly one, which also shows that the feed does not ask again.
        EXPECT_EQ(server->Gets(), url == refused ? before : before + 1);
        EXPECT_EQ(ready.count(), 0);
        EXPECT_FALSE(feed.IsReady());
        EXPECT_EQ(feed.CountNewItems(), 0);
        EXPECT_EQ(feed.NewMessagesText(), "Click here to see new messages from Velmora");
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory and quarantine outweigh what the feed itself takes.
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

TEST_F(RSSFeedTest, HostileFeedsAreDroppedWithinBoundedMemoryAndTime) {
    // The figures in /proc are in kilobytes, so 300 * 1024 stands for 300 MB. A feed that
    // collected the whole 300 MB document would pass this bound.
    constexpr long kMemoryBoundKilobytes = 300 * 1024;  // a generous sanity bound
    RSSFeed::TransferLimits limits;
    // Three seconds lie well below the 20 seconds the loop allows, so a stalled transfer has to be
    // ended by the feed itself and not by the test.
    limits.maxMilliseconds = 3000;
    struct Case {
        const char* path;
        bool ready;
    };
    // A feed without end, one of 300 MB that announces its length, one that stops sending;
    // one of 3 MB is still read whole.
    for (const Case& c : {Case{"endless", false}, Case{"huge/300", false}, Case{"stall", false},
                          Case{"huge/3", true}}) {
        SCOPED_TRACE(c.path);
        UseFeed(server->Address(c.path));
        RSSFeed feed(limits);
        QSignalSpy ready(&feed, &RSSFeed::ReadyForInteraction);
        QElapsedTimer clock;
        clock.start();
        // A download that piles up ends the wait long before the machine runs out of memory.
        while (feed.IsLoading() && clock.elapsed() < 20000 &&
               (!kMeasuresMemory || StatusKilobytes("VmRSS") < kMemoryBoundKilobytes)) {
            // Waiting through Qt runs the event loop; a plain sleep would stop the download as
            // well.
            QTest::qWait(20);
        }
        EXPECT_FALSE(feed.IsLoading());
        if (kMeasuresMemory) {
            // VmHWM is the highest resident size since the process started and does not fall
            // again. It therefore catches a short peak that the samples of VmRSS in the loop could
            // miss.
            EXPECT_LT(StatusKilobytes("VmHWM"), kMemoryBoundKilobytes);
        }
        EXPECT_EQ(feed.IsReady(), c.ready);
        EXPECT_EQ(ready.count(), c.ready ? 1 : 0);
        if (c.ready) {
            EXPECT_GT(feed.CountNewItems(), 10000);
        } else {
            EXPECT_TRUE(feed.Items().isEmpty());
            EXPECT_EQ(feed.CountNewItems(), 0);
            EXPECT_EQ(feed.NewMessagesText(), "Click here to see new messages from Velmora");
        }
    }
}

TEST_F(RSSFeedTest, NetworkOffSendsNoRequestAndTheDefaultViewTimeIsWritten) {
    // A feed with a new item is ready to be fetched, so the zero requests below come from the
    // switch and not from a lack of content.
    Serve("feed.xml", Feed({kNewer}));
    {
        Preferences preferences;
        preferences.SetAllowNetworkConnection(false);
        // With the key gone, the constructor has to choose a view time itself: one month before
        // now. It reads the clock between the two readings taken around it, and a second of slack
        // on each side allows for rounding.
        preferences.Store().remove("RSSFeed/Last Message View Time");
    }
    const QDateTime before = QDateTime::currentDateTime().addMonths(-1);
    RSSFeed feed;
    const QDateTime after = QDateTime::currentDateTime().addMonths(-1);
    const QDateTime stored = Preferences().LastMessageViewTime();
    EXPECT_TRUE(stored.isValid());
    EXPECT_GE(stored.toSecsSinceEpoch(), before.toSecsSinceEpoch() - 1);
    EXPECT_LE(stored.toSecsSinceEpoch(), after.toSecsSinceEpoch() + 1);
    EXPECT_EQ(feed.LastViewTime(), stored);
    // A download would have started in the constructor.
    EXPECT_FALSE(feed.IsLoading());
    EXPECT_EQ(server->Gets(), 0);

    // The news page still opens and both keys are written, the flag unchanged.
    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    EXPECT_TRUE(feed.OpenMessages("https://blog.example/news"));
    EXPECT_EQ(recorder.urls, QStringList{"https://blog.example/news"});
    EXPECT_FALSE(Preferences().AllowNetworkConnection());
    EXPECT_GT(Preferences().LastMessageViewTime(), stored);
}

TEST_F(RSSFeedTest, OpeningRecordsTheViewOnlyWhenTheBrowserStarted) {
    const auto feed = ReadyFeed(Feed({kNewer}));
    ASSERT_EQ(feed->CountNewItems(), 1);

    // No handler on the offscreen platform: the browser cannot be started.
    EXPECT_FALSE(feed->OpenMessages("https://blog.example/news"));
    EXPECT_EQ(feed->CountNewItems(), 1);
    // A failed start must leave the stored time alone; otherwise the user would lose the notice
    // without having seen the page.
    EXPECT_EQ(Preferences().LastMessageViewTime(), kLastView);

    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    QDesktopServices::setUrlHandler("http", &recorder, "Open");
    // The channel link is used for an empty address.
    EXPECT_TRUE(feed->OpenMessages(QString()));
    EXPECT_EQ(recorder.urls, QStringList{"https://news.example/"});
    // Opening moves the view time to the present, past the item's date, so the same feed object
    // now counts nothing new without another download.
    EXPECT_EQ(feed->CountNewItems(), 0);
    EXPECT_EQ(Preferences().LastMessageViewTime(), feed->LastViewTime());
    EXPECT_EQ(feed->LastViewTime().timeSpec(), Qt::UTC);
    EXPECT_TRUE(Preferences().AllowNetworkConnection());
}

TEST_F(RSSFeedTest, AChannelLinkThatIsNoWebAddressIsNotOpened) {
    QByteArray body = Feed({kNewer});
    // Only the channel's link matches, since the item links have a number before the closing tag.
    body.replace("<link>https://news.example/</link>", "<link>file:///etc/passwd</link>");
    const auto feed = ReadyFeed(body);
    // A handler for "file" is installed on purpose. Without it the call would fail for want of a
    // handler, and the test would not show that the address itself was turned down.
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    EXPECT_FALSE(feed->OpenMessages(QString()));
    EXPECT_TRUE(recorder.urls.isEmpty());
    EXPECT_EQ(feed->CountNewItems(), 1);
}

TEST(RSSFeedDates, ParseUnderAJapaneseLocale) {
    ServicesApp();
    // English day and month names must parse whatever the default locale is. That default is
    // shared by the whole process, so it is set back before the checks.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const QDateTime date = RSSFeed::ParsePublicationDate("Mon, 5 Jan 2026 09:08:07 +0000");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(date, QDateTime(QDate(2026, 1, 5), QTime(9, 8, 7), QTimeZone::utc()));
    // The zone has to be written as +0000; the same moment marked GMT gives an invalid date.
    EXPECT_FALSE(RSSFeed::ParsePublicationDate("Mon, 5 Jan 2026 09:08:07 GMT").isValid());
}

}  // namespace
