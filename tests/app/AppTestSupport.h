#pragma once
// Shared set-up of the application tests: one application object for the
// whole test process (made before the first test, after the data, settings
// and runtime folders were pointed at a temporary folder), a prompt that
// records what would have been shown, and a runner for the built program.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

#include "app/BaseGraphicsApplication.h"
#include "support/RecordingPrompt.h"
#include "system/UserPrompt.h"

// The test process's application object: the product's application class
// with the slot the assertion dialog reaches from worker threads.
class TestApplication : public BaseGraphicsApplication {
    Q_OBJECT

public:
    TestApplication(int& argc, char** argv);

public slots:
    void VLAssertFailed(QString file, uint line, QString function, void* result);
};

// The temporary root the test process's folders point into: the all-users
// data folder is <root>/share, the per-user data and settings <root>/home,
// the runtime folder <root>/run.
QString TestRoot();
QString TestDataFolder();

// A run of the built program.
struct ProgramRun {
    bool finished = false;
    int exitCode = -1000;
    QByteArray standardOutput;
    QByteArray standardError;
};

// The environment for a run: data, settings and runtime folders below
// `root`, messages on standard error, debug output on.
QProcessEnvironment ProgramEnvironment(const QString& root);
// Stores the user's answer to the usage-report question below `root`, so a program run with the
// window shows no consent dialog.
void AnswerUsageReportQuestion(const QString& root);

// Runs emulsor with the arguments and waits at most `timeoutMs`; a run that
// does not end in time is killed (finished stays false).
ProgramRun RunProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                      int timeoutMs = 60000, const QString& workingFolder = QString());

// The built program.
QString ProgramPath();
