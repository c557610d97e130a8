// The program in server mode against linkpeer playing the filter plug-in: the silent run renders
// what a windowless run renders and writes it back, the keep-alive deadline ends the process
// cleanly, and a plug-in that dies ends the run with the box.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "hostlink/SettingsRecord.h"
#include "hostlink_transport/ShmNames.h"
#include "imaging/io/ImageIO.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "platform/ObjectNames.h"
#include "platform/SharedMemoryBlock.h"
#include "tools/SampleFiles.h"

namespace {

// The link's rendering equals the file's up to rounding of the two resample paths.
constexpr int kMaxSampleDifference8 = 1;
constexpr int kMaxSampleDifference16 = 160;  // about one 8-bit step

struct PeerRun {
    bool finished = false;
    qint64 pid = 0;
    QStringList lines;
    QString Value(const QString& key) const {
        for (const QString& line : lines) {
            if (line.startsWith(key + ' ')) {
                return line.mid(key.size() + 1);
            }
        }
        return QString();
    }
    QStringList All(const QString& key) const {
        return lines.filter(QRegularExpression('^' + key + ' '));
    }
};

// Names of the link's objects still in /dev/shm.
// The link's objects still in /dev/shm. Link names are short numbers, so another session's
// names can begin with this link's: only names that carry one of this session's processes count.
std::string LinkObjectsLeft(const QString& link, qint64 pluginPid, int serverPid) {
    const std::string l = link.toStdString();
    const std::string plugin = std::to_string(pluginPid);
    const std::string server = std::to_string(serverPid);
    std::vector<std::string> ours;
    for (const char* channel : {"vlipcreq", "vlipcrsp"}) {
        ours.push_back(channel + l + plugin);
        ours.push_back(channel + l + server);
    }
    for (const char* block :
         {"OutData", "CCOutBuffer", "CCInBuffer", "In", "MaskBuffer", "imagecnvcolor"}) {
        ours.push_back(block + l + "_" + server + "_");
    }
    std::string left;
    for (const std::string& prefix : ours) {
        const std::string found = ShmNamesStartingWith(prefix);
        left += found.empty() ? "" : found + " ";
    }
    // The plug-in's parameter blocks carry the bare link name.
    for (const char* block : {"PlugSet", "PlugGet"}) {
        for (const QString& name : QString::fromStdString(ShmNamesStartingWith(block + l))
                                       .split(' ', Qt::SkipEmptyParts)) {
            if (name.endsWith(QString::fromStdString(block + l))) {
                left += name.toStdString() + " ";
            }
        }
    }
    return left;
}

// Running and not yet a zombie: the killed plug-in's child is reaped by whoever adopts it, late.
bool IsRunning(int pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

class ServerModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        environment_ = ProgramEnvironment(folder_.path() + "/root");
        AnswerUsageReportQuestion(folder_.path() + "/root");
        ParameterSet overrides;
        overrides.insert(Key::CGst, 0.0);  // no grain: its seed differs between the two hosts
        settingPath_ =
            WriteFactorySetting(folder_.path() + "/root/share", "Tests", "Plain", 60, overrides);
        ASSERT_FALSE(settingPath_.isEmpty());
    }

    void WriteImage(const VLImageBuffer& image) {
        QFile raw(folder_.path() + "/image.raw");
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(RawImageBytes(image));
    }

    void WriteRecord(const ParameterSet& set) {
        QFile record(folder_.path() + "/setting.rec");
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write(EncodeSettingsRecord(set));
    }

    PeerRun RunPeer(const QStringList& arguments, int timeoutMs = 60000) {
        QProcess peer;
        peer.setProcessEnvironment(environment_);
        peer.start(EMULSOR_LINKPEER,
                   QStringList{"plugin", ProgramPath(), folder_.path()} + arguments);
        PeerRun run;
        run.pid = peer.processId();
        run.finished = peer.waitForFinished(timeoutMs);
        if (!run.finished) {
            peer.kill();
            peer.waitForFinished();
        }
        run.lines = QString::fromUtf8(peer.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return run;
    }

    QString ServerErrors() const {
        QFile file(folder_.path() + "/server.err");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir folder_;
    QProcessEnvironment environment_;
    QString settingPath_;
};

TEST_F(ServerModeTest, SilentRunWritesBackWhatAWindowlessRunRenders) {
    for (const int bytesPerSample : {1, 2}) {
        SCOPED_TRACE(bytesPerSample);
        const std::shared_ptr<VLImageBuffer> scene = MakeSampleScene(640, 520, bytesPerSample, 0.2);
        WriteImage(*scene);
        ParameterSet set;
        ASSERT_TRUE(ReadSettingFile(settingPath_, set));
        WriteRecord(set);

        const PeerRun run = RunPeer({"silent"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.Value("exit").section(' ', 0, 0), "0") << ServerErrors().toStdString();
        EXPECT_EQ(run.Value("finished"), "1 0");
        // Source squares bottom row first; only the first reopens the block.
        const QStringList squares = run.All("square");
        ASSERT_EQ(squares.size(), 4);
        EXPECT_EQ(squares.first(), "square 0 500 20 520 1");
        EXPECT_EQ(squares.last(), "square 500 640 0 20 0");
        EXPECT_FALSE(run.All("write").isEmpty());
        EXPECT_EQ(LinkObjectsLeft(run.Value("link"), run.pid, run.Value("server").toInt()), "");

        const QString file = folder_.path() + "/windowless.tif";
        QString error;
        ASSERT_TRUE(WriteSampleImage(file, *scene, QByteArray(), 300, &error))
            << error.toStdString();
        const ProgramRun windowless =
            RunProgram({"-no-ui", "-s:factory|Tests|Plain", file}, environment_);
        ASSERT_EQ(windowless.exitCode, 0) << windowless.standardError.toStdString();
        ImageIO io;
        io.Load(file);
        ASSERT_TRUE(io.image);

        QFile resultFile(folder_.path() + "/result.raw");
        ASSERT_TRUE(resultFile.open(QIODevice::ReadOnly));
        const QByteArray result = resultFile.readAll().mid(16);
        const QByteArray expected = RawImageBytes(*io.image).mid(16);
        ASSERT_EQ(result.size(), expected.size());
        ASSERT_NE(expected, RawImageBytes(*scene).mid(16)) << "the setting changes the image";
        int worst = 0;
        const int samples = static_cast<int>(result.size()) / bytesPerSample;
        for (int i = 0; i < samples; ++i) {
            int a = 0;
            int b = 0;
            std::memcpy(&a, result.constData() + static_cast<qsizetype>(i) * bytesPerSample,
                        static_cast<size_t>(bytesPerSample));
            std::memcpy(&b, expected.constData() + static_cast<qsizetype>(i) * bytesPerSample,
                        static_cast<size_t>(bytesPerSample));
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, bytesPerSample == 1 ? kMaxSampleDifference8 : kMaxSampleDifference16);
    }
}

TEST_F(ServerModeTest, TheWindowShownOnStartAnswersOkOrCancelToThePlugIn) {
    struct Case {
        const char* answer;
        const char* sent;
        const char* notSent;
    };
    for (const Case c : {Case{"ok", "got 5", "got 6"}, Case{"cancel", "got 6", "got 5"}}) {
        SCOPED_TRACE(c.answer);
        WriteImage(*MakeSampleScene(120, 80, 1));
        WriteRecord(ParameterSet());
        // The window presses the button itself once it is shown (the tests' seam).
        environment_.insert("EMULSOR_TEST_ANSWER", c.answer);
        const PeerRun run = RunPeer({"interactive"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.Value("exit").section(' ', 0, 0), "0") << ServerErrors().toStdString();
        EXPECT_TRUE(run.lines.contains(c.sent));
        EXPECT_FALSE(run.lines.contains(c.notSent));
        // Shown on 7, hidden by the answer; after 8 (OK) or at once (Cancel) the run ends on 25.
        const QString errors = ServerErrors();
        const qsizetype shown = errors.indexOf("Editor window shown");
        ASSERT_GE(shown, 0) << errors.toStdString();
        EXPECT_GT(errors.indexOf("Editor window hidden", shown), shown);
        EXPECT_EQ(LinkObjectsLeft(run.Value("link"), run.pid, run.Value("server").toInt()), "");
    }
}

// After its quit the plug-in answers only for a while (its request loop's idle time); a request
// the program posts later is never answered, while the plug-in's host lives on.
TEST_F(ServerModeTest, ARequestThePlugInNoLongerAnswersAfterItsQuitEndsTheServer) {
    struct Case {
        const char* what;
        QStringList options;
    };
    for (const Case& c :
         {Case{"the start's pixel read posted after the quit", {}},
          Case{"the window's display correction unanswered, then the quit", {"hold=34"}}}) {
        SCOPED_TRACE(c.what);
        WriteImage(*MakeSampleScene(120, 80, 1));
        WriteRecord(ParameterSet());
        const PeerRun run = RunPeer(QStringList{"quit-unanswered"} + c.options);
        ASSERT_TRUE(run.finished);
        if (!c.options.isEmpty()) {
            ASSERT_TRUE(run.lines.contains("held 34")) << run.lines.join('\n').toStdString();
        }
        // The double kills a server that outlives its 20 s guard and reports -1000.
        EXPECT_EQ(run.Value("exit").section(' ', 0, 0).toStdString(), "0")
            << run.lines.join('\n').toStdString() << ServerErrors().toStdString();
        const QString errors = ServerErrors();
        EXPECT_TRUE(errors.contains("The remote process has quit and answers no more requests."))
            << errors.toStdString();
        // The user ended the editing: the server closes without a word, as on the quit itself.
        EXPECT_FALSE(errors.contains("An unexpected error has occurred.")) << errors.toStdString();
        EXPECT_FALSE(errors.contains("A general error occurred")) << errors.toStdString();
        EXPECT_EQ(LinkObjectsLeft(run.Value("link"), run.pid, run.Value("server").toInt()), "");
    }
}

TEST_F(ServerModeTest, AMessageWithoutAHandlerEndsTheRunWithTheGeneralError) {
    WriteImage(*MakeSampleScene(64, 48, 1));
    WriteRecord(ParameterSet());
    const PeerRun run = RunPeer({"serve", "send=99"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.Value("exit").section(' ', 0, 0), "255");
    EXPECT_TRUE(ServerErrors().contains("A general error occurred at runtime. Please try again."))
        << ServerErrors().toStdString();
    EXPECT_EQ(LinkObjectsLeft(run.Value("link"), run.pid, run.Value("server").toInt()), "");
}

TEST_F(ServerModeTest, KeepAliveThenSilenceExitsCleanlyAfterItsDeadline) {
    const std::shared_ptr<VLImageBuffer> scene = MakeSampleScene(64, 48, 1);
    WriteImage(*scene);
    WriteRecord(ParameterSet());
    const PeerRun run = RunPeer({"keepalive", "seconds=2"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.Value("exit").section(' ', 0, 0), "0");
    // It ends at its deadline (2 s), not when the plug-in gives up waiting for it (30 s).
    const int kept = run.Value("kept").toInt();
    EXPECT_GE(kept, 2000);
    EXPECT_LT(kept, 20000);
    // Everything of the link is gone, the plug-in's channel the server owned included.
    EXPECT_EQ(LinkObjectsLeft(run.Value("link"), run.pid, run.Value("server").toInt()), "");

    const PeerRun pinged = RunPeer({"keepalive", "seconds=2", "ping-after-ms=500"});
    ASSERT_TRUE(pinged.finished);
    EXPECT_EQ(pinged.Value("outlived"), "1");
    EXPECT_EQ(pinged.Value("exit").section(' ', 0, 0), "0");
}

TEST_F(ServerModeTest, APlugInThatDiesEndsTheRunWithTheBox) {
    const std::shared_ptr<VLImageBuffer> scene = MakeSampleScene(64, 48, 1);
    WriteImage(*scene);
    WriteRecord(ParameterSet());
    QProcess peer;
    peer.setProcessEnvironment(environment_);
    peer.start(EMULSOR_LINKPEER, {"plugin", ProgramPath(), folder_.path(), "hang"});
    int server = 0;
    QString link;
    // Until the double names its server and link; the bound only ends a start that never comes.
    QElapsedTimer clock;
    clock.start();
    while (server == 0 && clock.elapsed() < 60000 && peer.state() != QProcess::NotRunning) {
        peer.waitForReadyRead(50);
        const QString out = QString::fromUtf8(peer.peek(4096));
        if (out.contains("link ")) {
            server = out.section("server ", 1, 1).section('\n', 0, 0).toInt();
            link = out.section("link ", 1, 1).section('\n', 0, 0);
        }
    }
    ASSERT_GT(server, 0);
    const qint64 pluginPid = peer.processId();
    // A parameter block the plug-in had made for a request when it died.
    const std::string parameterBlock =
        platform::PerUserObjectPrefix() + "GetParams" + std::to_string(pluginPid) + "0";
    {
        platform::SharedMemoryBlock made;
        ASSERT_EQ(made.Create(parameterBlock, 64), platform::SharedMemoryBlock::Status::kOk);
        made.SetUnlinkOnClose(false);
    }
    const auto killedAt = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(pluginPid), SIGKILL);
    peer.waitForFinished();
    // It ends once a silence of SessionTimeouts::silenceMs has it test the plug-in, some three
    // seconds; a server that did not watch its plug-in would not end at all.
    while (IsRunning(server) &&
           std::chrono::steady_clock::now() - killedAt < std::chrono::seconds(90)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto took = std::chrono::steady_clock::now() - killedAt;
    EXPECT_FALSE(IsRunning(server));
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_TRUE(
        ServerErrors().contains("An unexpected error has occurred.  The filter will now exit."))
        << ServerErrors().toStdString();
    // The survivor removes the dead plug-in's channel and parameter block as well as its own.
    EXPECT_EQ(LinkObjectsLeft(link, pluginPid, server), "");
    EXPECT_NE(access(("/dev/shm" + parameterBlock).c_str(), F_OK), 0);
}

}  // namespace
