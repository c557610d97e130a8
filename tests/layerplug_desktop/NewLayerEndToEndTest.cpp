// The new-layer run end to end on a private X server: testhost loads the real filter plug-in
// and layerplug from one plug-in folder, the filter starts the real program, the user accepts
// with output in a new layer, and layerplug replays the run on a new layer inside one history
// step, attached to the server the first run kept alive.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <cstring>

#include "hostfilter/FilterRunSupport.h"
#include "imaging/core/VLImageBuffer.h"
#include "support/XKeys.h"

namespace {

bool SamePixels(const VLImageBuffer& a, const VLImageBuffer& b) {
    if (a.bounds != b.bounds || a.bytesPerSample != b.bytesPerSample || a.channels != b.channels) {
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(a.bounds.Width()) * a.channels *
                            static_cast<std::size_t>(a.bytesPerSample);
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y) {
        if (std::memcmp(a.PixelAddress(a.bounds.left, y), b.PixelAddress(b.bounds.left, y), row) !=
            0) {
            return false;
        }
    }
    return true;
}

struct EditorRun {
    QStringList log;
    std::string shown;  // the log and testhost's errors, for a failure
    int exitCode = -1;
};

// One filter run accepted with OK in the program's window, by testhost with the plug-ins of the
// folder: the filter plug-in, and layerplug when withLayerplug.
void RunAcceptedFilter(FilterRunRoot& root, bool withLayerplug, EditorRun& run) {
    root.MakeImage("photo.tif", 200, 150, 1);
    root.MakeWarmSetting();
    ASSERT_TRUE(QFile::copy(root.Path("photo.tif"), root.Path("reference.tif")));
    ASSERT_TRUE(root.RenderWithoutWindow("reference.tif"));
    {
        QSettings preferences(root.Path("home/Velmora/Emulsor 5.conf"), QSettings::IniFormat);
        preferences.setValue("FilterDialog/Output On New Layer", 1);
    }
    QDir().mkpath(root.Path("plugins/filters"));
    QDir().mkpath(root.Path("plugins/automation"));
    QDir().mkpath(root.Path("out"));
    ASSERT_TRUE(QFile::copy(EMULSOR_HOSTFILTER, root.Path("plugins/filters/hostfilter.so")));
    if (withLayerplug) {
        ASSERT_TRUE(QFile::copy(EMULSOR_LAYERPLUG, root.Path("plugins/automation/layerplug.so")));
    }

    QProcess host;
    QProcessEnvironment environment = root.Environment();
    environment.insert("LANG", "C");
    environment.insert("LC_ALL", "C");
    host.setProcessEnvironment(environment);
    host.start(EMULSOR_TESTHOST,
               {"automation", "--plugins", root.Path("plugins"), "--steps",
                "startup,run-filter,shutdown,unload", "--major", "13", "--layers", "background",
                "--document", root.Path("photo.tif"), "--out", root.Path("out"), "--parameters",
                root.Path("setting.rec"), "--log", root.Path("play.log")});
    ASSERT_TRUE(host.waitForStarted(10000));
    // The editor window of the program the filter started (never one of its pop-ups).
    const WindowPick editor{
        root.LaunchedPid(0), QStringLiteral("^Velmora Emulsor 5"), QStringLiteral("NORMAL"), {}};
    ASSERT_FALSE(WaitForWindow(editor).isEmpty()) << host.readAllStandardError().toStdString();
    for (int attempt = 0; attempt < 5 && host.state() == QProcess::Running; ++attempt) {
        PressKeyIn(editor, "Return", 10000);
        if (host.waitForFinished(3000) || FindWindows(editor).isEmpty()) {
            break;
        }
    }
    const bool ended = host.state() == QProcess::NotRunning || host.waitForFinished(90000);
    if (!ended) {
        host.kill();
        host.waitForFinished(5000);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(HeldKeys(), "") << "OK's Return was never released on the X server";
    QFile logFile(root.Path("play.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    run.log = QString::fromUtf8(logFile.readAll()).split('\n', Qt::SkipEmptyParts);
    run.shown = run.log.join('\n').toStdString() + "\n" + host.readAllStandardError().toStdString();
    run.exitCode = host.exitCode();
}

TEST(NewLayerEndToEnd, TheReplayFiltersANewLayerInOneHistoryStepOnTheKeptServer) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the private X server";
    }
    FilterRunRoot root;
    EditorRun run;
    RunAcceptedFilter(root, true, run);
    const QStringList& log = run.log;
    const std::string& shown = run.shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_EQ(log.count("filter-run 0"), 1) << shown;
    EXPECT_EQ(log.count("history-begin \"Apply Filter in New Layer\""), 1) << shown;
    EXPECT_EQ(log.count("history-steps 1"), 1) << shown;
    EXPECT_EQ(
        log.filter(QRegularExpression("^act replay .* replay-flag 1 filter-result 0$")).size(), 1)
        << shown;
    EXPECT_EQ(log.count("servers-left 0"), 1) << shown;
    EXPECT_EQ(root.Launches(), 1) << "the replay attached to the kept server";

    // The background is untouched; the layer the replay targeted holds the filtered photograph.
    const auto original = LoadImage(root.Path("photo.tif"));
    const auto background = LoadImage(root.Path("out/layer-0.tif"));
    EXPECT_TRUE(SamePixels(*background, *original));
    const QString summary = log.filter(QRegularExpression("^layers ")).value(0);
    const QStringList layers = summary.split("] [");
    int target = -1;
    for (int i = 0; i < layers.size(); ++i) {
        target = layers[i].contains(" target") ? i : target;
    }
    ASSERT_GT(target, 0) << summary.toStdString();
    // It carries the name the run recorded.
    const QString renamed = log.filter(QRegularExpression("^act rename \"")).value(0);
    ASSERT_FALSE(renamed.isEmpty()) << shown;
    const QString name = renamed.mid(12, renamed.size() - 13);
    EXPECT_TRUE(layers[target].contains(name + " 100 target")) << summary.toStdString();
    const auto filtered = LoadImage(root.Path(QString("out/layer-%1.tif").arg(target)));
    EXPECT_LE(ShareBeyond(*filtered, *LoadImage(root.Path("reference.tif")), 1), 0.001)
        << summary.toStdString();
}

TEST(NewLayerEndToEnd, WithoutLayerplugTheFilterOffersNoNewLayerAndRendersInPlace) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the private X server";
    }
    FilterRunRoot root;
    EditorRun run;
    RunAcceptedFilter(root, false, run);
    EXPECT_EQ(run.exitCode, 0) << run.shown;
    EXPECT_EQ(run.log.count("filter-run 0"), 1) << run.shown;
    EXPECT_EQ(run.log.count("history-steps 0"), 1) << run.shown;
    EXPECT_EQ(run.log.filter(QRegularExpression("^(notify|act) ")).size(), 0) << run.shown;
    EXPECT_LE(ShareBeyond(*LoadImage(root.Path("out/layer-0.tif")),
                          *LoadImage(root.Path("reference.tif")), 1),
              0.001);
}

}  // namespace
