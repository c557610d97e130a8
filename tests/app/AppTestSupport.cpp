/*
 * Gives the tests in one process a single application object and lets them launch the built
 * program as a child process. A static initializer registers an environment with googletest, whose
 * set-up redirects the folder variables to a temporary root before it constructs the application.
 * Child runs don't depend on that object: a caller builds an environment for a root folder,
 * optionally stores the usage-report answer below the same root, then passes both environment and
 * arguments to the runner.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "film/EmulsorRenderPipeline.h"
#include "system/Assertions.h"
#include "window/FilterWindow.h"

TestApplication::TestApplication(int& argc, char** argv) : BaseGraphicsApplication(argc, argv) {}

void TestApplication::VLAssertFailed(QString file, uint line, QString function, void* result) {
    DeliverQueuedAssertion(file, line, function, result);
}

namespace {

// Created on the first call and shared from then on; the folder and its contents are deleted when
// the process exits.
QTemporaryDir& Root() {
    static QTemporaryDir root;
    return root;
}

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const QString root = Root().path();
        QDir().mkpath(root + "/share");
        QDir().mkpath(root + "/home");
        QDir().mkpath(root + "/run");
        // Qt expects the runtime folder to be accessible to its owner alone, so group and other
        // permissions are dropped.
        QFile::setPermissions(root + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("EMULSOR_DATA_DIR", QFile::encodeName(root + "/share"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/run"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // QCoreApplication keeps referring to argc and argv for its whole life, so they are static
        // rather than locals of this method.
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        app_ = new TestApplication(argc, argv);
        InstallEmulsorPipelines();
        SetEditorWindowFactory(FilterWindowFactory());
    }
    // Deleting here destroys the application before static destruction begins, while the temporary
    // root still exists.
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    TestApplication* app_ = nullptr;
};

// The value is only a vehicle for running the lambda before main; googletest takes ownership of
// the environment.
const bool kRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment());
    return true;
}();

}  // namespace

QString TestRoot() {
    return Root().path();
}

QString TestDataFolder() {
    return Root().path() + "/share";
}

QString ProgramPath() {
    return QStringLiteral(EMULSOR_BINARY_DIR "/main/emulsor");
}

QProcessEnvironment ProgramEnvironment(const QString& root) {
    QDir().mkpath(root + "/share");
    QDir().mkpath(root + "/home");
    QDir().mkpath(root + "/run");
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("EMULSOR_DATA_DIR", root + "/share");
    environment.insert("XDG_DATA_HOME", root + "/home");
    environment.insert("XDG_CONFIG_HOME", root + "/home");
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.insert("EMULSOR_TESTING", "1");
    environment.insert("EMULSOR_DEBUG", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The window's news feed stays off: no run of the program reaches out for it.
    QSettings preferences(root + "/home/Velmora/Emulsor 5.conf", QSettings::IniFormat);
    // The local QSettings writes its file when destroyed on return, so the value is on disk before
    // the caller can start the program.
    preferences.setValue("RSSFeed/Allow Network Connection", false);
    return environment;
}

void AnswerUsageReportQuestion(const QString& root) {
    QSettings preferences(root + "/home/Velmora/Emulsor 5.conf", QSettings::IniFormat);
    preferences.setValue("FilterDialog/AnalyticsEnabled", false);
}

ProgramRun RunProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                      int timeoutMs, const QString& workingFolder) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    process.start(ProgramPath(), arguments);
    ProgramRun run;
    // A program that fails to start returns the defaults: finished false and exitCode -1000.
    if (!process.waitForStarted(10000)) {
        return run;
    }
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash gives finished true with -2000, whereas a killed run has finished false.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2000;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}
