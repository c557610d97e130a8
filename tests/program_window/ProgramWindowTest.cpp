// The built program started on three photographs on the private X server, watched from outside:
// its window found with xdotool, its debugger output read for the first full preview frame, and
// the screen grabbed to see the photograph in the preview with the presets pane to its left and
// the parameter pane to its right.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "app/AppTestSupport.h"
#include "tools/SampleFiles.h"

namespace {

QString Xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(20000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The program's window on screen: xdotool's geometry of the first visible emulsor window.
QRect WindowGeometry() {
    const QString window =
        Xdotool({"search", "--onlyvisible", "--class", "emulsor"}).split('\n').first();
    if (window.isEmpty()) {
        return {};
    }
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

struct FirstFrame {
    QString file;
    QRect place;
};

// Reads the program's debugger output until the preview names its first full frame.
std::optional<FirstFrame> WaitForFirstFrame(QProcess& program, QByteArray& output, int timeoutMs) {
    static const QRegularExpression line(
        QStringLiteral("Preview: first full frame of (\\S+) at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        output += program.readAllStandardError();
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            return FirstFrame{match.captured(1),
                              QRect(match.captured(2).toInt(), match.captured(3).toInt(),
                                    match.captured(4).toInt(), match.captured(5).toInt())};
        }
    }
    return std::nullopt;
}

TEST(ProgramWindowTest, StartsOnThreePhotographsWithPresetsPreviewAndParameters) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the private X server";
    }
    QTemporaryDir root;
    QProcessEnvironment environment = ProgramEnvironment(root.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The build's staged factory catalogue, so the presets pane shows what a user's does.
    environment.remove(QStringLiteral("EMULSOR_DATA_DIR"));
    AnswerUsageReportQuestion(root.path());
    const auto scene = MakeSampleScene(900, 600, 1, 0.04);
    QStringList photos;
    for (const char* name : {"harbour.jpg", "meadow.jpg", "street.jpg"}) {
        photos.append(root.filePath(QString::fromLatin1(name)));
        QString error;
        ASSERT_TRUE(WriteSampleImage(photos.last(), *scene, {}, 300, &error))
            << error.toStdString();
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ProgramPath(), photos);
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray output;
    const std::optional<FirstFrame> frame = WaitForFirstFrame(program, output, 60000);
    ASSERT_TRUE(frame) << output.toStdString();
    EXPECT_EQ(frame->file, QStringLiteral("harbour.jpg"));
    EXPECT_TRUE(output.contains("Editor window shown"));

    const QRect window = WindowGeometry();
    ASSERT_FALSE(window.isEmpty()) << output.toStdString();
    const QRect& preview = frame->place;
    EXPECT_TRUE(window.contains(preview))
        << preview.x() << "," << preview.y() << " in " << window.x() << "," << window.y();
    // Without a window manager the window keeps its smallest size, and so does the preview.
    EXPECT_GT(preview.width(), 100);
    EXPECT_GT(preview.height(), 60);

    // The presets pane fills the window's left part, the parameter pane its right part.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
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

    program.kill();
    program.waitForFinished(10000);
}

}  // namespace
