// The built program started on three photographs on the private X server, watched from outside:
// its window found with xdotool, its debugger output read for the first full preview frame, and
// the screen grabbed to see the photograph in the preview with the presets pane to its left and
// the parameter pane to its right; and the program against a news feed that never ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <optional>

#include "app/AppTestSupport.h"
#include "support/XKeys.h"
#include "tools/SampleFiles.h"

namespace {

// The program's editor window on screen: its geometry as xdotool tells it.
QRect WindowGeometry(qint64 program) {
    const QStringList windows =
        FindWindows({program, QStringLiteral("^Velmora Emulsor 5"), QStringLiteral("NORMAL"), {}});
    if (windows.isEmpty()) {
        return {};
    }
    const QString& window = windows.first();
    QRect geometry;
    for (const QString& line : Xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith(QLatin1String("X="))) {
            geometry.moveLeft(value.toInt());
        } else if (line.startsWith(QLatin1String("Y="))) {
            geometry.moveTop(value.toInt());
        } else if (line.startsWith(QLatin1String("WIDTH="))) {
            geometry.setWidth(value.toInt());
        } else if (line.startsWith(QLatin1String("HEIGHT="))) {
            geometry.setHeight(value.toInt());
        }
    }
    return geometry;
}

// How many different colours the part of the screen shows: a pane of texts and controls or a
// photograph shows many, an empty area one or two.
int Colours(const QImage& screen, const QRect& part) {
    QSet<QRgb> seen;
    const QRect inside = part.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            seen.insert(screen.pixel(x, y));
        }
    }
    return seen.size();
}

// A place the program named on its debugger output: "<what> at x,y wxh".
struct Place {
    QString name;
    QRect rect;
};

// Reads the program's debugger output until a line "<prefix><name> at x,y wxh" arrived; every
// line read so far stays in `output`.
std::optional<Place> WaitForPlace(QProcess& program, QByteArray& output, const QString& prefix,
                                  int timeoutMs = 60000) {
    const QRegularExpression line(QRegularExpression::escape(prefix) +
                                  QStringLiteral("(\\S*) at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            return Place{match.captured(1),
                         QRect(match.captured(2).toInt(), match.captured(3).toInt(),
                               match.captured(4).toInt(), match.captured(5).toInt())};
        }
        if (clock.elapsed() > timeoutMs || program.state() == QProcess::NotRunning) {
            return std::nullopt;
        }
        program.waitForReadyRead(100);
        output += program.readAllStandardError();
    }
}

// A run of the program with its window on three photographs, in a private root of folders.
class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the private X server";
        }
        environment_ = ProgramEnvironment(root_.path());
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The build's staged factory catalogue, so the presets pane shows what a user's does.
        environment_.remove(QStringLiteral("EMULSOR_DATA_DIR"));
        AnswerUsageReportQuestion(root_.path());
        const auto scene = MakeSampleScene(900, 600, 1, 0.04);
        for (const char* name : {"harbour.jpg", "meadow.jpg", "street.jpg"}) {
            photos_.append(root_.filePath(QString::fromLatin1(name)));
            QString error;
            ASSERT_TRUE(WriteSampleImage(photos_.last(), *scene, {}, 300, &error))
                << error.toStdString();
        }
        program_.setProcessEnvironment(environment_);
        program_.start(ProgramPath(), photos_);
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    void TearDown() override {
        program_.kill();
        program_.waitForFinished(10000);
    }

    QTemporaryDir root_;
    QProcessEnvironment environment_;
    QStringList photos_;
    QProcess program_;
    QByteArray output_;
};

QImage Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

TEST_F(ProgramWindowTest, StartsOnThreePhotographsWithPresetsPreviewAndParameters) {
    const std::optional<Place> frame =
        WaitForPlace(program_, output_, QStringLiteral("Preview: first full frame of "));
    ASSERT_TRUE(frame) << output_.toStdString();
    EXPECT_EQ(frame->name, QStringLiteral("harbour.jpg"));
    EXPECT_TRUE(output_.contains("Editor window shown"));

    const QRect window = WindowGeometry(program_.processId());
    ASSERT_FALSE(window.isEmpty()) << output_.toStdString();
    const QRect& preview = frame->rect;
    EXPECT_TRUE(window.contains(preview))
        << preview.x() << "," << preview.y() << " in " << window.x() << "," << window.y();
    // Without a window manager the window keeps its smallest size, and so does the preview.
    EXPECT_GT(preview.width(), 100);
    EXPECT_GT(preview.height(), 60);

    // The presets pane fills the window's left part, the parameter pane its right part.
    const QImage screen = Screen();
    const QString screenshots = QStringLiteral(EMULSOR_BINARY_DIR "/screenshots");
    QDir().mkpath(screenshots);
    screen.copy(window).save(screenshots + QStringLiteral("/program-window-three-photographs.png"));
    const QRect presets(window.left(), window.top() + 40, preview.left() - window.left() - 20,
                        window.height() - 80);
    const QRect parameters(preview.right() + 20, window.top() + 40,
                           window.right() - preview.right() - 20, window.height() - 80);
    EXPECT_GT(presets.width(), 150);
    EXPECT_GT(parameters.width(), 200);
    EXPECT_GT(Colours(screen, presets), 30);
    EXPECT_GT(Colours(screen, parameters), 30);
    EXPECT_GT(Colours(screen, preview.adjusted(4, 4, -4, -4)), 200);
}

// A field of /proc/<pid>/status in kilobytes; 0 when it cannot be read.
long StatusKilobytes(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory and quarantine alone take about the bound.
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

// The news feed is fetched at every start without a user action: a feed without end and one
// of 300 MB are dropped, the program stays small and its window comes up as usual.
TEST(ProgramNewsFeed, AHostileFeedLeavesTheProgramSmallAndItsWindowWorking) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the private X server";
    }
    constexpr long kMemoryBoundKilobytes = 300 * 1024;
    for (const char* feed : {"endless", "huge/300"}) {
        SCOPED_TRACE(feed);
        QTemporaryDir root;
        QProcessEnvironment environment = ProgramEnvironment(root.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        AnswerUsageReportQuestion(root.path());
        QSettings(root.path() + "/home/Velmora/Emulsor 5.conf", QSettings::IniFormat)
            .setValue("RSSFeed/Allow Network Connection", true);

        QProcess server;
        server.start(QStringLiteral("python3"),
                     {QStringLiteral(EMULSOR_SOURCE_DIR "/tests/services/report_server.py"),
                      "--stats", root.filePath("stats.json"), "--files", root.filePath("feeds")});
        ASSERT_TRUE(server.waitForReadyRead(10000));
        const int port = server.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);
        QDir().mkpath(root.filePath("machine"));
        QFile settings(root.filePath("machine/Emulsor 5.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Endpoints]\nNewsFeed=http://127.0.0.1:%1/%2\n")
                           .arg(port)
                           .arg(QLatin1String(feed))
                           .toUtf8());
        settings.close();
        environment.insert(QStringLiteral("EMULSOR_MACHINE_CONFIG"), root.filePath("machine"));

        const QString photo = root.filePath("harbour.jpg");
        QString error;
        ASSERT_TRUE(WriteSampleImage(photo, *MakeSampleScene(600, 400, 1, 0.04), {}, 300, &error))
            << error.toStdString();
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(ProgramPath(), {photo});
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray output;
        const std::optional<Place> frame =
            WaitForPlace(program, output, QStringLiteral("Preview: first full frame of "));
        EXPECT_TRUE(frame) << output.toStdString();

        const auto stat = [&root](const char* name) {
            QFile stats(root.filePath("stats.json"));
            return stats.open(QIODevice::ReadOnly)
                       ? QJsonDocument::fromJson(stats.readAll())[name].toInt()
                       : 0;
        };
        const auto gets = [&] { return stat("gets"); };
        // Until the program has dropped the download: the server sees it stop reading and close.
        QElapsedTimer clock;
        clock.start();
        long peak = 0;
        while (stat("given_up") == 0 && clock.elapsed() < 120000 &&
               program.state() == QProcess::Running &&
               (!kMeasuresMemory || peak < kMemoryBoundKilobytes)) {
            peak = std::max(peak, StatusKilobytes(program.processId(), "VmHWM"));
            program.waitForReadyRead(100);  // keeps its debugger output flowing
            output += program.readAllStandardError();
        }
        peak = std::max(peak, StatusKilobytes(program.processId(), "VmHWM"));
        EXPECT_GE(gets(), 1) << "the feed was asked for";
        EXPECT_EQ(stat("given_up"), 1) << "the download was dropped";
        EXPECT_EQ(program.state(), QProcess::Running);
        if (kMeasuresMemory) {
            EXPECT_LT(peak, kMemoryBoundKilobytes);
        }
        EXPECT_FALSE(WindowGeometry(program.processId()).isEmpty());
        program.kill();
        program.waitForFinished(10000);
        server.kill();
        server.waitForFinished(5000);
    }
}

}  // namespace
