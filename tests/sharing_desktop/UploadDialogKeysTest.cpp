// The upload dialog under real keys on a private X server: xdotool's presses go through the X
// server to the window with the input focus, as a user's do. Return presses the default button
// (Upload once authorised, then Cancel during the run and Close at its end); Escape stops a run
// against a stalled service at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "SharingTestSupport.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "sharing/ToFlickrDialog.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "tools/SampleFiles.h"

namespace {

// Each test blocks in the dialog's exec() while a timer-driven list of steps watches the dialog
// and the local server, and sends a key or a click when the awaited state appears. The fixture
// stores an account, hands two sample images to the host and points TMPDIR at a private directory,
// so a test can check that nothing remains there once the dialog is destroyed. Press waits for
// xdotool to exit and reports success only for exit code 0.
bool Press(const QString& keys) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// The inner text goes in unescaped, so it must already be well-formed XML: "<groups/>" gives the
// body <rsp stat="ok"><groups/></rsp>.
QJsonObject Reply(const QString& match, const QString& inner) {
    return {{"match", match}, {"body", "<rsp stat=\"ok\">" + inner + "</rsp>"}};
}

// Steps run one after another from inside the dialog's own loop, each once its condition holds.
class Script : public QObject {
public:
    // ready is polled repeatedly and so must have no side effects; act runs once.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Script(QList<Step> steps) : steps_(std::move(steps)) {
        // At most one step runs per tick. It leaves the list before act runs, so a tick arriving
        // while act is inside a nested event loop looks at the next step and doesn't repeat this
        // one.
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (!steps_.isEmpty() && steps_.first().ready()) {
                const Step step = steps_.takeFirst();
                step.act();
            }
        });
        // Ticks need a running event loop, so a script built before exec() does nothing until the
        // dialog is open.
        poll_.start(20);
    }
    bool Finished() const { return steps_.isEmpty(); }

private:
    QList<Step> steps_;
    QTimer poll_;
};

class UploadDialogKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharingApp();
        QSettings(CompanyName(), ProductNameWithVersion()).remove("Flickr");
        server = std::make_unique<SharingServer>();
        ASSERT_TRUE(server->Started());
        previousTemp_ = qgetenv("TMPDIR");
        // Set before a test builds its dialog, so temporary files made through TMPDIR land in
        // temp_.
        qputenv("TMPDIR", temp_.path().toUtf8());
        context_ = CreateGeneralFilter(&host, 0);
        ASSERT_TRUE(Preferences().SetFlickrAccount("ann", "tok-1"));
        QString error;
        for (const char* name : {"one.jpg", "two.jpg"}) {
            const QString path = files_.filePath(name);
            ASSERT_TRUE(
                WriteSampleImage(path, *MakeSampleScene(48, 32, 1), QByteArray(), 72.0, &error));
            host.AddFiles({path});
        }
    }
    void TearDown() override {
        DestroyGeneralFilter(context_);
        server.reset();
        WriteInstallationSettings({});
        qputenv("TMPDIR", previousTemp_);
        QSettings(CompanyName(), ProductNameWithVersion()).remove("Flickr");
    }
    // Counts upload requests the server has recorded, including one it is still holding; each
    // comparison adds 0 or 1.
    qsizetype Uploads() const {
        qsizetype count = 0;
        for (const QJsonObject& request : server->Requests()) {
            count += request.value("path").toString() == "/services/upload/";
        }
        return count;
    }
    // Guards every key press: xdotool types into whichever window has the focus, so a key sent
    // before the dialog is active would miss it.
    bool Active(QDialog& dialog) const {
        return QApplication::activeWindow() == &dialog && dialog.isActiveWindow();
    }

    std::unique_ptr<SharingServer> server;
    FakeHostAdapter host;
    QTemporaryDir temp_;
    QTemporaryDir files_;

private:
    QByteArray previousTemp_;
    IGeneralFilter* context_ = nullptr;
};

const QJsonArray kAuthorised = {
    Reply("flickr.auth.checkToken", "<auth><perms>write</perms></auth>"),
    Reply("flickr.groups.pools.getGroups", "<groups/>"),
};

TEST_F(UploadDialogKeysTest, ReturnUploadsAndThenCloses) {
    server->Script(kAuthorised);
    auto dialog = std::make_unique<ToFlickrDialog>(nullptr, host.FileIds());
    auto* upload = dialog->findChild<QPushButton*>("uploadButton");
    auto* bar = dialog->findChild<QProgressBar*>("progressBar");
    // The second Return waits for "Done", because during the run the same key would press Cancel.
    Script script({
        {[&] { return upload->isEnabled() && Active(*dialog); }, [] { Press("Return"); }},
        {[&] { return bar->format() == "Done" && Active(*dialog); }, [] { Press("Return"); }},
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_TRUE(script.Finished());
    // One request for each of the two files added in SetUp.
    EXPECT_EQ(Uploads(), 2);
    dialog.reset();
    EXPECT_TRUE(QDir(temp_.path()).isEmpty());
}

TEST_F(UploadDialogKeysTest, EscapeStopsARunAgainstAStalledServiceAtOnce) {
    // The sum is a new array, so kAuthorised stays unchanged for the other test.
    server->Script(kAuthorised + QJsonObject{{"match", "/services/upload/"}, {"stall", true}});
    auto dialog = std::make_unique<ToFlickrDialog>(nullptr, host.FileIds());
    auto* upload = dialog->findChild<QPushButton*>("uploadButton");
    QElapsedTimer clock;
    // One recorded upload shows that the run is under way and waiting on the server, so Escape
    // arrives in the middle of it.
    Script script({
        {[&] { return upload->isEnabled() && Active(*dialog); }, [&] { upload->click(); }},
        {[&] { return Uploads() == 1 && Active(*dialog); },
         [&] {
             clock.start();
             Press("Escape");
         }},
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(dialog->IsAborted());
    // Destroyed before the clock is read, so the limit also covers any waiting done in the
    // destructor.
    dialog.reset();
    // At once: far inside the 20 s the server holds the upload.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(QDir(temp_.path()).isEmpty());
    // Still one: the second file was not sent after the abort.
    EXPECT_EQ(Uploads(), 1);
}

}  // namespace
