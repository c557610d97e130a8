// Filter runs whose peer dies: testhost with the real plug-in and the real program, one of the
// two killed while the program renders or shows its window (offscreen). Whoever survives ends
// the run with one clear message and removes the link's shared names; nothing in the test
// cleans up, so the names counted afterwards are what the product left.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <string>

#include "hostfilter/FilterRunSupport.h"
#include "hostlink_transport/LinkTestSupport.h"
#include "hostlink_transport/ShmNames.h"

namespace {

// Running and not a zombie: a killed host's server is adopted and reaped by someone else, late.
bool IsRunning(int pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

enum class Victim { kServer, kHost };
// When the signal comes: with the window open (offscreen), once the program reads the document's
// pixels, or once it hands the result back (its result block has grown for it).
enum class Moment { kWindowOpen, kReading, kWritingBack };

struct CrashCase {
    const char* name;
    Victim victim;
    int signal;
    Moment moment;
    int runs;
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.name;
}

class CrashRunTest : public ::testing::TestWithParam<CrashCase> {};

// One run: testhost started without a display, its standard error (and the program's, which
// inherits it) in a file.
class LiveRun {
public:
    LiveRun(FilterRunRoot& root, const QString& tag, bool window) : root_(root), tag_(tag) {
        QProcessEnvironment environment = root.Environment();
        environment.remove("DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("EMULSOR_DEBUG", "1");
        // The program's own message boxes, as a user's run has them: with no screen to show
        // them on they must go to standard error.
        environment.remove("EMULSOR_TESTING");
        host_.setProcessEnvironment(environment);
        host_.setStandardErrorFile(Errors());
        QStringList arguments = {"filter",
                                 "--plugin",
                                 root.plugin,
                                 "--document",
                                 root.Path("photo.tif"),
                                 "--out",
                                 root.Path(tag + ".tif")};
        if (!window) {
            arguments << "--silent";
        }
        QFile::remove(root.Path("launches"));
        host_.start(EMULSOR_TESTHOST, arguments);
    }

    ~LiveRun() {
        if (host_.state() != QProcess::NotRunning) {
            host_.kill();
            host_.waitForFinished(10000);
        }
    }

    QString Errors() const { return root_.Path(tag_ + ".err"); }
    QString ErrorText() const {
        QFile file(Errors());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The program, once its end of the link exists: its process and the link's name.
    bool WaitForServer() {
        return WaitUntil(
            [&] {
                QFile launches(root_.Path("launches"));
                if (!launches.open(QIODevice::ReadOnly)) {
                    return false;
                }
                server_ = launches.readAll().trimmed().toInt();
                link_ = ServerLinkName(server_);
                return !link_.empty() && !ChannelObjectsLeft(link_, server_).empty();
            },
            60000);
    }

    // A block of the program's appears: its render is under way.
    bool WaitForBlock(const std::string& prefix, const std::string& number = "") {
        const std::string block = prefix + link_ + "_" + std::to_string(server_) + "_" + number;
        QElapsedTimer clock;
        clock.start();
        while (ShmNamesStartingWith(block).empty()) {
            if (clock.elapsed() > 60000 || host_.state() == QProcess::NotRunning) {
                return false;
            }
            QThread::usleep(500);
        }
        return true;
    }

    bool WaitForText(const QString& text) {
        return WaitUntil([&] { return ErrorText().contains(text); }, 60000);
    }

    QProcess& Host() { return host_; }
    int HostId() const { return static_cast<int>(host_.processId()); }
    int Server() const { return server_; }
    const std::string& Link() const { return link_; }

private:
    FilterRunRoot& root_;
    QString tag_;
    QProcess host_;
    int server_ = 0;
    std::string link_;
};

TEST_P(CrashRunTest, TheSurvivorEndsTheRunWithOneMessageAndLeavesNoName) {
    const CrashCase& c = GetParam();
    FilterRunRoot root;
    // Large enough that the render is under way for a while at 16 bits.
    root.MakeImage("photo.tif", 4000, 3000, 2);
    root.MakeWarmSetting();
    for (int run = 0; run < c.runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const QString tag = QStringLiteral("run%1").arg(run);
        LiveRun live(root, tag, c.moment == Moment::kWindowOpen);
        ASSERT_TRUE(live.WaitForServer()) << live.ErrorText().toStdString();
        switch (c.moment) {
            case Moment::kWindowOpen:
                ASSERT_TRUE(live.WaitForText("Editor window shown"))
                    << live.ErrorText().toStdString();
                break;
            case Moment::kReading:
                ASSERT_TRUE(live.WaitForBlock("In")) << live.ErrorText().toStdString();
                break;
            case Moment::kWritingBack:
                ASSERT_TRUE(live.WaitForBlock("OutData", "1")) << live.ErrorText().toStdString();
                break;
        }
        const int host = live.HostId();
        const int server = live.Server();
        const bool midRender = c.moment != Moment::kWindowOpen;
        if (midRender) {
            // The whole run after the first square takes well under a tenth of a second on a
            // fast machine, less than a loaded test's sleep: the program is held where the block
            // showed it to be, so the signal lands there however fast it renders. Meanwhile the
            // host goes on for a while of a different length each run, and is met at different
            // points of its own waiting.
            ASSERT_EQ(kill(server, SIGSTOP), 0);
            QThread::msleep(static_cast<unsigned long>(run * 53 % 120));
        }
        ASSERT_EQ(kill(c.victim == Victim::kServer ? server : host, c.signal), 0);
        if (midRender) {
            // A survivor goes on; a terminated program takes its signal once it runs again.
            kill(server, SIGCONT);
        }

        // The host's run ends (or the host is gone), and so does the program: a program whose
        // plug-in is gone notices within about three seconds of silence, whatever it was doing.
        // The bound is ten times that, for a loaded machine; one that never noticed would stay.
        EXPECT_TRUE(live.Host().waitForFinished(60000));
        EXPECT_TRUE(WaitUntil([&] { return !IsRunning(server); }, 30000))
            << "the program outlived the run";
        const QString errors = live.ErrorText();
        if (c.victim == Victim::kServer) {
            EXPECT_EQ(live.Host().exitCode(), 2) << errors.toStdString();
            EXPECT_TRUE(errors.contains("answered -1")) << errors.toStdString();
        } else {
            EXPECT_EQ(errors.count("An unexpected error has occurred.  The filter will now exit."),
                      1)
                << errors.toStdString();
            EXPECT_FALSE(errors.contains("A general error occurred at runtime."))
                << errors.toStdString();
        }
        EXPECT_FALSE(QFile::exists(root.Path(tag + ".tif"))) << "nothing is written";
        EXPECT_EQ(RunNamesLeft(live.Link(), host, server), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, CrashRunTest,
    ::testing::Values(
        CrashCase{"ServerKilledWhileRendering", Victim::kServer, SIGKILL, Moment::kReading, 10},
        CrashCase{"ServerTerminatedWhileRendering", Victim::kServer, SIGTERM, Moment::kReading, 2},
        CrashCase{"ServerKilledWhileWritingBack", Victim::kServer, SIGKILL, Moment::kWritingBack,
                  2},
        CrashCase{"ServerKilledWithItsWindowOpen", Victim::kServer, SIGKILL, Moment::kWindowOpen,
                  2},
        CrashCase{"ServerTerminatedWithItsWindowOpen", Victim::kServer, SIGTERM,
                  Moment::kWindowOpen, 2},
        CrashCase{"HostKilledWithTheWindowOpen", Victim::kHost, SIGKILL, Moment::kWindowOpen, 10},
        CrashCase{"HostKilledWhileRendering", Victim::kHost, SIGKILL, Moment::kReading, 10},
        CrashCase{"HostKilledWhileTheResultIsHandedBack", Victim::kHost, SIGKILL,
                  Moment::kWritingBack, 2}),
    [](const ::testing::TestParamInfo<CrashCase>& param) { return std::string(param.param.name); });

}  // namespace
