// The window joined to its neighbours as the program joins them: the Preferences command opens
// the real dialog, the first start's import files a previous version's setting into the
// catalogue, the news button reads a feed served on 127.0.0.1 and opens the news page, and
// notices show in the banner inside the window, and the photo-sharing button runs the upload
// dialog.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "WindowTestSupport.h"
#include "app/AppTestSupport.h"
#include "main/WindowNeighbourHooks.h"
#include "presets/ISettingsScene.h"
#include "presets/SettingsManager.h"
#include "preview/PreviewView.h"
#include "services/NotificationPanel.h"
#include "services/RSSFeed.h"
#include "sharing/ToFlickrDialog.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "system/UsageValues.h"
#include "window/CustomButton.h"
#include "window/WindowNeighbours.h"

namespace {

// Answers every request with one RSS document.
class FeedServer : public QTcpServer {
public:
    explicit FeedServer(QByteArray body) : body(std::move(body)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) {
                        return;
                    }
                    ++requests;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\n"
                        "Connection: close\r\nContent-Length: " +
                        QByteArray::number(this->body.size()) + "\r\n\r\n" + this->body);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    int requests = 0;

private:
    QByteArray body;
};

// Stands in for the web browser.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

// The settings browser's view of the catalogue: the names it was given.
class NamesScene : public ISettingsScene {
public:
    QStringList names;
    void Clear() override { names.clear(); }
    void AddSetting(const QString&, const QString&, const QString& name, const QString&) override {
        names.append(name);
    }
    void RemoveSetting(const QString&, bool) override {}
    void SetSettingData(const QString&, const QString&, const QVariant&) override {}
    void RefreshThumbnail(const QString&) override {}
    QStringList OrderedKeys() const override { return {}; }
    void SelectByKey(const QString&) override {}
    QString SelectedKey() const override { return {}; }
    void showAll() override {}
    void showUser() override {}
};

class NeighbourHooksTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        InstallWindowNeighbours();
        qputenv("EMULSOR_MACHINE_CONFIG", QFile::encodeName(dir_.path() + "/machine"));
        UsageCounters().clear();
    }
    void TearDown() override {
        DropWindow();
        Neighbours() = WindowNeighbours();
        qunsetenv("EMULSOR_MACHINE_CONFIG");
        for (const char* scheme : {"https", "http"}) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
        WindowTest::TearDown();
    }

    // The installation names the loopback feed.
    void UseFeed(const QString& url) {
        QDir().mkpath(dir_.path() + "/machine");
        QFile settings(dir_.path() + "/machine/" + ProductNameWithVersion() + ".ini");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Endpoints]\nNewsFeed=%1\n").arg(url).toUtf8());
    }

    FilterWindow* AttachedWindow() {
        FilterWindow* window = MakeWindow();
        AttachWindowNeighbours(*window);
        return window;
    }
};

// Closes whatever modal window comes up first, remembering it.
class ModalCloser : public QObject {
public:
    QString seen;  // the class of the modal window
    QWidget* parentOfSeen = nullptr;
    QRect geometryOfSeen;  // on the screen, with its frame
    ModalCloser() {
        connect(&poll, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = QString::fromLatin1(modal->metaObject()->className());
                parentOfSeen = modal->parentWidget();
                geometryOfSeen = modal->frameGeometry();
                if (auto* ok = modal->findChild<QPushButton*>("OKButton")) {
                    ok->click();
                } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                }
            }
        });
        poll.start(20);
    }

private:
    QTimer poll;
};

// On a first start with the usage-report question unanswered, a window of the tests imports
// nothing, asks nothing and reads no news while the test looks elsewhere.
TEST_F(NeighbourHooksTest, TheWindowsStartTasksStayOffUnlessATestTurnsThemOn) {
    Preferences().SetUserSettingsImported(false);
    QSettings(CompanyName(), ProductNameWithVersion())
        .remove(QStringLiteral("FilterDialog/AnalyticsEnabled"));
    int imports = 0;
    Neighbours().importUserSettings = [&imports] {
        ++imports;
        return false;
    };
    ModalCloser closer;
    FilterWindow* window = AttachedWindow();
    window->show();
    // The window's start tasks wait 200 ms after it is made.
    ASSERT_TRUE(RunQueuedTimers(200));
    EXPECT_EQ(imports, 0);
    EXPECT_TRUE(closer.seen.isEmpty()) << closer.seen.toStdString();
    EXPECT_EQ(window->findChild<RSSFeed*>(), nullptr);
}

TEST_F(NeighbourHooksTest, PreferencesCommandRunsTheDialogOverTheWindowOnce) {
    FilterWindow* window = AttachedWindow();
    ModalCloser closer;
    window->ShowPreferences();
    EXPECT_EQ(UsageCounters().value("PreferencesInvoked"), 1);
    EXPECT_EQ(closer.seen, "PreferencesDialog");
    EXPECT_EQ(closer.parentOfSeen, window);
    EXPECT_EQ(UsageCounters().value("PreferencesInvoked"), 1);
}

TEST_F(NeighbourHooksTest, FirstStartImportFilesThePreviousSettingsIntoTheCatalogue) {
    const std::shared_ptr<Filter> filter = context_->GetFilter();
    ASSERT_FALSE(filter->CompatibleFilterNames().isEmpty());
    const QString old = filter->LegacySettingsPath(filter->CompatibleFilterNames().first());
    ASSERT_TRUE(QDir().mkpath(old));
    QFile preset(old + "/warm.f1s");
    ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
    preset.write(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setting set=\"Emulsor 4\" "
                       "filter=\"%1\" vlxml_version=\"1\"><languages><lang locale=\"en_US\" "
                       "name=\"Old Warm\" category=\"Classic\" desc=\"From before\"/></languages>"
                       "<parameters></parameters></setting>\n")
            .arg(filter->FilterName())
            .toUtf8());
    preset.close();

    ModalCloser closer;  // the import's result window
    FilterWindow* window = AttachedWindow();
    ASSERT_FALSE(Preferences().UserSettingsImported());
    // The catalogue rescans for a browser that shows it.
    NamesScene scene;
    SettingsManager::Instance()->AttachScene(&scene);
    ASSERT_FALSE(scene.names.contains("Old Warm"));
    window->runUserSettingsImport();
    EXPECT_EQ(closer.seen, "QDialog");  // the import's result window
    // It opens over the editor window, not at a corner of the screen.
    EXPECT_EQ(closer.parentOfSeen, window);
    EXPECT_TRUE(window->frameGeometry().contains(closer.geometryOfSeen.center()))
        << closer.geometryOfSeen.x() << "," << closer.geometryOfSeen.y();
    EXPECT_TRUE(Preferences().UserSettingsImported());
    EXPECT_TRUE(scene.names.contains("Old Warm"));
    SettingsManager::Instance()->AttachScene(nullptr);
    QDir(old).removeRecursively();
}

TEST_F(NeighbourHooksTest, NewsButtonCountsTheServedFeedAndOpensTheNewsPage) {
    Preferences().SetLastMessageViewTime(QDateTime::currentDateTimeUtc().addDays(-2));
    const QString recent = QLocale::c().toString(QDateTime::currentDateTimeUtc().addDays(-1),
                                                 QStringLiteral("ddd, d MMM yyyy hh:mm:ss +0000"));
    FeedServer server(
        "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>"
        "<link>https://news.example/</link><description>d</description>"
        "<item><title>One</title><link>https://news.example/1</link><pubDate>" +
        recent.toUtf8() +
        "</pubDate></item><item><title>Two</title><link>https://news.example/2</link><pubDate>" +
        recent.toUtf8() + "</pubDate></item></channel></rss>");
    ASSERT_TRUE(server.isListening());
    UseFeed(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(server.serverPort()));

    StartTasks().newsFeed = true;
    FilterWindow* window = AttachedWindow();
    // The news button as the tool bar makes it.
    auto* button = new NotifierButton(window);
    window->newsButton = button;
    ASSERT_TRUE(WaitFor([&] { return button->badgeText == "2"; }));
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(button->isChecked());
    EXPECT_FALSE(button->toolTip().isEmpty());

    Browser browser;
    QDesktopServices::setUrlHandler("https", &browser, "Open");
    QDesktopServices::setUrlHandler("http", &browser, "Open");
    window->OnRSSFeedClicked(false);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl(BlogUrl()));
    EXPECT_TRUE(button->badgeText.isEmpty());
    EXPECT_FALSE(button->isChecked());
    for (const char* scheme : {"https", "http"}) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

TEST_F(NeighbourHooksTest, NoticesShowAndHideInTheBannerInsideTheWindow) {
    FilterWindow* window = AttachedWindow();
    window->show();
    window->ShowNotifyPanel(1, "Low disk space", 0);
    auto* panel = window->notificationsWidget->findChild<NotificationPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(window->notificationsWidget->isVisible());
    EXPECT_EQ(panel->Type(), 1);
    bool shown = false;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        shown = shown || label->text().contains("Low disk space");
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(window->previewView->isVisible());

    window->ShowNotifyPanel(2, "Second", 1, "https://news.example/x");
    EXPECT_EQ(window->notificationsWidget->findChildren<NotificationPanel*>().size(), 1);
    EXPECT_EQ(panel->Url(), "https://news.example/x");

    window->HideNotifyPanel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(window->notificationsWidget->isVisible());
    EXPECT_TRUE(window->previewView->isVisible());
}

}  // namespace

namespace {

TEST_F(NeighbourHooksTest, ThePhotoSharingButtonRunsTheUploadDialogOverTheOpenImages) {
    // An installation without the service's key: the dialog says so in one box and closes.
    FilterWindow* window = AttachedWindow();
    OpenImages(WriteImages(2, "jpg"));
    ScopedRecordingPrompt prompt;
    window->OnToFlickrClicked(false);
    ASSERT_EQ(prompt->entries.size(), 1);
    EXPECT_EQ(prompt->entries[0].request.title, "Emulsor: Upload to Flickr");
    EXPECT_EQ(prompt->entries[0].request.icon, UserPrompt::Icon::kCritical);
    // The dialog was a local of the run: nothing of it is left.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<ToFlickrDialog*>(widget), nullptr);
    }
}

}  // namespace

#include "NeighbourHooksTest.moc"
