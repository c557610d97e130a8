// Filter runs that show the program's window: OK and Cancel pressed with xdotool on the private
// X server, a server killed while its window is open, the new-layer run and its replay, and
// screenshots of the wait dialog and the program's window over it.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <functional>

#include "hostfilter/FilterRunSupport.h"
#include "support/XKeys.h"

namespace {

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "test_hostfilter";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// The wait dialog and the plug-in's error box: its own windows, which name no process.
WindowPick PluginWindow(const QString& title) {
    return {0, title, {}, {}};
}

// Presses the program's OK (Return) or Cancel (Escape), the window's own keys for them, again
// while the window stays on screen (a window still starting under load may miss the first).
void Press(const WindowPick& editor, bool ok) {
    for (int attempt = 0; attempt < 5 && !FindWindows(editor).isEmpty(); ++attempt) {
        PressKeyIn(editor, ok ? "Return" : "Escape", 10000);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000 && !FindWindows(editor).isEmpty()) {
            QThread::msleep(100);
        }
    }
}

// What testhost said so far, for a window that never appeared.
std::string HostState(QProcess& host) {
    return QStringLiteral("testhost %1; out: %2; err: %3")
        .arg(
            host.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("runs"),
            QString::fromUtf8(host.readAllStandardOutput()),
            QString::fromUtf8(host.readAllStandardError()))
        .toStdString();
}

// Saves the screen once the window has drawn itself: its program has handled what the server
// sent it and the window shows more than one colour (a window not yet drawn shows its
// background alone).
void Screenshot(const QString& name, const QString& window) {
    App();
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto drawn = [&] {
        if (!HandledEvents(window)) {
            return false;
        }
        const QImage shown = screen->grabWindow(window.toULongLong()).toImage();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != shown.pixel(0, 0)) {
                    return true;
                }
            }
        }
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (!drawn() && clock.elapsed() < 20000) {
        QThread::msleep(50);
    }
    const QString folder = QStringLiteral(EMULSOR_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    screen->grabWindow(0).save(folder + "/" + name);
}

class WindowRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the private X server";
        }
        root_.MakeImage("photo.tif", 200, 150, 1);
        root_.MakeWarmSetting();
    }

    // Every key pressed here is released on the server, also when its window closed on the
    // press: a key left down repeats into the next run's windows.
    void TearDown() override {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            EXPECT_EQ(HeldKeys(), "") << "a pressed key was never released on the X server";
        }
    }

    // The program's editor window: of the program's process, a normal window with the product's
    // title (never one of its tool tips, pop-ups or dialogs).
    WindowPick Editor() {
        return {root_.LaunchedPid(launchesBefore_),
                QStringLiteral("^Velmora Emulsor 5"),
                QStringLiteral("NORMAL"),
                {}};
    }

    // Starts testhost with its window; the caller ends it.
    void Start(QProcess& host, const QStringList& extra, const QString& language = "C") {
        QProcessEnvironment environment = root_.Environment();
        environment.insert("LANG", language);
        environment.insert("LC_ALL", language);
        host.setProcessEnvironment(environment);
        launchesBefore_ = root_.Launches();
        root_.StartTesthost(
            host, QStringList{"--document", root_.Path("photo.tif"), "--out", root_.Path("out.tif"),
                              "--parameters", root_.Path("setting.rec")} +
                      extra);
        ASSERT_TRUE(host.waitForStarted(10000));
    }

    // A cancelled run: nothing changed and no server left behind.
    void ExpectCancelled(QProcess& host) {
        ASSERT_TRUE(host.waitForFinished(60000));
        EXPECT_EQ(host.exitCode(), 1) << host.readAllStandardError().toStdString();
        const QByteArray facts = host.readAllStandardOutput();
        EXPECT_TRUE(facts.contains("document-changed 0")) << facts.toStdString();
        EXPECT_TRUE(facts.contains("handle-kept 1"));
        EXPECT_TRUE(facts.contains("descriptor-kept 1"));
        EXPECT_TRUE(facts.contains("servers-left 0"));
    }

    // A new-layer run accepted with OK and its replay; answers testhost's facts.
    QByteArray RunNewLayer(const QStringList& extra) {
        {
            QSettings preferences(root_.Path("home/Velmora/Emulsor 5.conf"), QSettings::IniFormat);
            preferences.setValue("FilterDialog/Output On New Layer", 1);
        }
        QProcess host;
        Start(host, QStringList{"--new-layer"} + extra);
        const WindowPick editor = Editor();
        EXPECT_FALSE(WaitForWindow(editor).isEmpty()) << HostState(host);
        Press(editor, true);
        EXPECT_TRUE(host.waitForFinished(90000));
        const QByteArray facts = host.readAllStandardOutput();
        EXPECT_EQ(host.exitCode(), 0)
            << host.readAllStandardError().toStdString() << facts.toStdString();
        EXPECT_TRUE(facts.contains("replay-result 0")) << facts.toStdString();
        EXPECT_TRUE(facts.contains("document-changed 1"));
        hostPid_ = static_cast<int>(host.processId());
        return facts;
    }

    FilterRunRoot root_;
    int hostPid_ = 0;
    int launchesBefore_ = 0;
};

void PressKey(const WindowPick& window, const char* key) {
    EXPECT_TRUE(PressKeyIn(window, key)) << key;
}

TEST_F(WindowRunTest, OkRendersWhatTheWindowlessRunRendersAndRecordsIt) {
    ASSERT_TRUE(QFile::copy(root_.Path("photo.tif"), root_.Path("reference.tif")));
    ASSERT_TRUE(root_.RenderWithoutWindow("reference.tif"));
    QProcess host;
    Start(host, {"--record", root_.Path("recorded.d")});
    const WindowPick editor = Editor();
    const QString window = WaitForWindow(editor);
    ASSERT_FALSE(window.isEmpty()) << HostState(host);
    Screenshot("hostfilter-emulsor-over-testhost.png", window);
    Press(editor, true);
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    const QByteArray facts = host.readAllStandardOutput();
    EXPECT_TRUE(facts.contains("document-changed 1")) << facts.toStdString();
    EXPECT_TRUE(facts.contains("descriptor-kept 0"));
    EXPECT_LE(
        ShareBeyond(*LoadImage(root_.Path("out.tif")), *LoadImage(root_.Path("reference.tif")), 1),
        0.001);
    EXPECT_TRUE(QFile::exists(root_.Path("recorded.d")));
}

// The parameter blocks' names taken before the run, by this user or by another one with mode
// 0644, stop nothing: OK renders what the windowless run renders.
TEST_F(WindowRunTest, NamesOfTheParameterBlocksTakenBeforeTheRunStopNothing) {
    ASSERT_TRUE(QFile::copy(root_.Path("photo.tif"), root_.Path("reference.tif")));
    ASSERT_TRUE(root_.RenderWithoutWindow("reference.tif"));
    const auto reference = LoadImage(root_.Path("reference.tif"));
    for (const bool otherUser : {false, true}) {
        if (otherUser && geteuid() != 0) {
            continue;
        }
        SCOPED_TRACE(otherUser ? "another user's, mode 0644" : "this user's");
        root_.beforeTesthost = PlantParameterBlockNames(otherUser);
        QFile::remove(root_.Path("out.tif"));
        QProcess host;
        Start(host, {});
        const qint64 pid = host.processId();
        const WindowPick editor = Editor();
        EXPECT_FALSE(WaitForWindow(editor).isEmpty()) << HostState(host);
        Press(editor, true);
        EXPECT_TRUE(host.waitForFinished(60000));
        EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
        EXPECT_TRUE(host.readAllStandardOutput().contains("document-changed 1"));
        EXPECT_EQ(RandomParameterBlocksLeft(pid), "");
        RemovePlantedParameterBlockNames(pid);
        if (QFile::exists(root_.Path("out.tif"))) {
            EXPECT_LE(ShareBeyond(*LoadImage(root_.Path("out.tif")), *reference, 1), 0.001);
        } else {
            ADD_FAILURE() << "no result";
        }
    }
    root_.beforeTesthost.clear();
}

TEST_F(WindowRunTest, CancelLeavesDocumentHandleAndDescriptorAsTheyWere) {
    QProcess host;
    Start(host, {});
    const WindowPick editor = Editor();
    ASSERT_FALSE(WaitForWindow(editor).isEmpty()) << HostState(host);
    Press(editor, false);
    ExpectCancelled(host);
}

TEST_F(WindowRunTest, ServerKilledWhileItsWindowIsOpenEndsTheRunWithError) {
    QProcess host;
    Start(host, {});
    ASSERT_FALSE(WaitForWindow(Editor()).isEmpty()) << HostState(host);
    QFile launches(root_.Path("launches"));
    ASSERT_TRUE(launches.open(QIODevice::ReadOnly));
    const int server = launches.readAll().trimmed().toInt();
    ASSERT_GT(server, 0);
    const std::string link = ServerLinkName(server);
    ASSERT_FALSE(link.empty());
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(kill(server, SIGKILL), 0);
    // The plug-in's reaction: from the kill to its answer to the host, not the host's reports
    // and checks after the run nor its own end.
    // It comes within milliseconds (bench_hostlink's BM_KilledPeerNoticed measures the link's
    // part); a plug-in that did not watch its server would sit out its minute's reply wait.
    QByteArray facts;
    while (!facts.contains("result ") && clock.elapsed() < 90000 &&
           host.state() != QProcess::NotRunning) {
        host.waitForReadyRead(100);
        facts += host.readAllStandardOutput();
    }
    EXPECT_LT(clock.elapsed(), 30000) << facts.toStdString();
    ASSERT_TRUE(host.waitForFinished(20000));
    const QByteArray errors = host.readAllStandardError();
    EXPECT_EQ(host.exitCode(), 2) << errors.toStdString();
    EXPECT_TRUE(errors.contains("answered -1"));
    EXPECT_EQ(RunNamesLeft(link, static_cast<int>(host.processId()), server), "")
        << "the plug-in removes what the server left";
}

TEST_F(WindowRunTest, NewLayerRunKeepsTheServerAndItsReplayReattaches) {
    const QByteArray facts = RunNewLayer({});
    EXPECT_TRUE(facts.contains("kept-server-ended 1")) << facts.toStdString();
    EXPECT_EQ(root_.Launches(), 1) << "the replay re-attached";
}

TEST_F(WindowRunTest, ReplayWhoseKeptServerIsGoneStartsAFreshOne) {
    const QByteArray facts = RunNewLayer({"--end-kept-server"});
    EXPECT_TRUE(facts.contains("servers-left 0"));
    EXPECT_EQ(root_.Launches(), 2);
    // Nothing of either link is left: not the killed server's names, not the channel the first
    // run handed to it, not the fresh server's.
    const auto fact = [&](const QByteArray& name) {
        return facts.mid(facts.indexOf(name + ' ') + name.size() + 1).split('\n').first();
    };
    const int kept = fact("kept-server").toInt();
    const std::string link = fact("kept-link").toStdString();
    ASSERT_GT(kept, 0) << facts.toStdString();
    ASSERT_FALSE(link.empty()) << facts.toStdString();
    EXPECT_EQ(RunNamesLeft(link, hostPid_, kept), "");
}

TEST_F(WindowRunTest, EnterInTheWaitDialogCancelsTheRun) {
    QProcess host;
    Start(host, {});
    const WindowPick dialog = PluginWindow("^Emulsor 5$");
    ASSERT_FALSE(WaitForWindow(dialog).isEmpty());
    ASSERT_FALSE(WaitForWindow(Editor()).isEmpty()) << HostState(host);
    PressKey(dialog, "Return");
    ExpectCancelled(host);
}

// Servers whose request crosses one of the plug-in's (tests/tools/linkpeer.cpp).
class CrossingRequestTest : public WindowRunTest {
protected:
    void StartProgramDouble(QProcess& host, const char* mode) {
        QFile script(root_.Path("launch.sh"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec '%2' %3 \"$@\"\n")
                         .arg(root_.Path("launches"), EMULSOR_LINKPEER, mode)
                         .toUtf8());
        script.close();
        Start(host, {});
    }

    void ExpectEndedWithoutServer(QProcess& host) {
        const bool ended = host.waitForFinished(60000);
        if (!ended) {
            host.kill();
            host.waitForFinished(5000);
        }
        ASSERT_TRUE(ended) << "plug-in and server wait for each other";
        EXPECT_EQ(host.exitCode(), 1) << host.readAllStandardError().toStdString();
        const QByteArray facts = host.readAllStandardOutput();
        EXPECT_TRUE(facts.contains("servers-left 0")) << facts.toStdString();
        EXPECT_EQ(root_.Launches(), 1);
    }
};

TEST_F(CrossingRequestTest, AServerAskingAfterEnterInTheWaitDialogIsAnsweredAndEnds) {
    QProcess host;
    StartProgramDouble(host, "late-request");
    const WindowPick dialog = PluginWindow("^Emulsor 5$");
    ASSERT_FALSE(WaitForWindow(dialog).isEmpty()) << HostState(host);
    PressKey(dialog, "Return");
    ExpectEndedWithoutServer(host);
}

TEST_F(CrossingRequestTest, AServerAskingRightAfterCancelIsAnsweredAndEnds) {
    QProcess host;
    StartProgramDouble(host, "cancel-crossing");
    ExpectEndedWithoutServer(host);
}

TEST_F(CrossingRequestTest, AServerAskingRightAfterOkIsAnsweredWhileThePluginWaitsForItsReply) {
    QProcess host;
    StartProgramDouble(host, "accept-crossing");
    ExpectEndedWithoutServer(host);
}

TEST_F(WindowRunTest, LockedTransparencyShowsTheErrorBoxAndStops) {
    QProcess host;
    Start(host, {"--transparency", "--locked-transparency"});
    const WindowPick box = PluginWindow("^Error$");
    const QString window = WaitForWindow(box);
    ASSERT_FALSE(window.isEmpty());
    Screenshot("hostfilter-error-box.png", window);
    PressKey(box, "Return");
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_TRUE(host.readAllStandardOutput().contains("document-changed 0"));
}

TEST_F(WindowRunTest, WaitDialogInEnglishAndJapanese) {
    for (const QString& language : {QStringLiteral("C"), QStringLiteral("ja_JP.UTF-8")}) {
        QProcess host;
        Start(host, {}, language);
        const QString dialog = WaitForWindow(PluginWindow("^Emulsor 5$"));
        ASSERT_FALSE(dialog.isEmpty());
        const WindowPick editor = Editor();
        ASSERT_FALSE(WaitForWindow(editor).isEmpty()) << HostState(host);
        // The dialog in front, where the editor's user sees it.
        Xdotool({"windowraise", dialog});
        Screenshot(
            language == "C" ? "hostfilter-wait-dialog-en.png" : "hostfilter-wait-dialog-ja.png",
            dialog);
        Press(editor, false);
        ASSERT_TRUE(host.waitForFinished(60000));
        EXPECT_EQ(host.exitCode(), 1);
    }
}

}  // namespace
