#pragma once
// Runs the current test once more in a child process of the same test binary whose Qt scales
// every window by a factor (QT_SCALE_FACTOR), so that its widgets have that many device pixels
// per logical pixel, as on a HiDPI screen. Qt reads the factor only when the application is
// made, hence the second process.
//
//   TEST_F(Some, Case) {
//       if (!InChildAtScale("2")) {
//           return;  // the child ran the checks below; its result is reported here
//       }
//       ... checks, running with devicePixelRatio 2 ...
//   }
//
// The child inherits the test's environment (platform, test mode) and runs only this test; its
// output is shown when it fails. It is bounded in time, so it never waits forever.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

inline constexpr char kAtScaleVariable[] = "EMULSOR_TEST_AT_SCALE";

inline bool InChildAtScale(const char* factor, int timeoutMs = 240000) {
    if (qEnvironmentVariable(kAtScaleVariable) == QLatin1String(factor)) {
        return true;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
    environment.insert(QString::fromLatin1(kAtScaleVariable), QString::fromLatin1(factor));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), {filter});
    if (!child.waitForStarted(10000)) {
        ADD_FAILURE() << "the test at scale " << factor << " did not start";
        return false;
    }
    const bool finished = child.waitForFinished(timeoutMs);
    if (!finished) {
        child.kill();
        child.waitForFinished(10000);
    }
    const QByteArray output = child.readAll();
    EXPECT_TRUE(finished) << "the test at scale " << factor << " did not end in time\n"
                          << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // It must really have run (and not been filtered out or skipped).
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return false;
}
