// The automation plug-in's own box on the private X server: it shows over the editor and the
// real keys that close it (Enter, Escape) end it; the message's answer comes only then.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/XKeys.h"

namespace {

// The plug-in's own box: a window that names no process, with the box's title.
const WindowPick kBox{0, QStringLiteral("^Emulsor 5 Layvance$"), {}, {}};

TEST(LayerplugMessageBox, TheBoxWaitsForTheUserAndARealKeyClosesIt) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the private X server";
    }
    for (const char* key : {"Return", "Escape"}) {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + "/plugins");
        ASSERT_TRUE(QFile::copy(EMULSOR_LAYERPLUG, dir.path() + "/plugins/layerplug.so"));
        QProcess host;
        host.start(EMULSOR_TESTHOST,
                   {"automation", "--plugins", dir.path() + "/plugins", "--steps", "startup,menu",
                    "--major", "13", "--log", dir.path() + "/play.log"});
        ASSERT_TRUE(host.waitForStarted(10000));
        const QString box = WaitForWindow(kBox, 30000);
        ASSERT_FALSE(box.isEmpty()) << key;
        // Modal: the run waits while the box is up.
        QThread::msleep(300);
        EXPECT_EQ(host.state(), QProcess::Running) << key;
        EXPECT_TRUE(PressKeyIn(kBox, key)) << key;
        const bool ended = host.waitForFinished(10000);
        if (!ended) {
            host.kill();
            host.waitForFinished(5000);
        }
        EXPECT_TRUE(ended) << key;
        EXPECT_EQ(host.exitCode(), 0) << key;
        QFile log(dir.path() + "/play.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("message 1 PS Photoshop/Do It 0 globals set")) << key;
    }
}

}  // namespace
