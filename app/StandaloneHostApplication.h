#pragma once
// StandaloneHostApplication: the application object of the program. From
// its command line (CommandLine.h) it chooses one course, queued as a
// zero-delay single shot so that it runs inside the event loop:
//   - rejected: quit at once;
//   - server: serve the filter plug-in ("-server:" or "-clientpid:");
//   - standalone editor: hand the files to a running instance
//     (InstanceHandOver.h) or open the editor window;
//   - windowless batch ("-no-ui" with one "-s:" setting): render every file
//     with the setting in place of its source and end.
// It owns the image source, the filter context and the editor window, and
// ends the process: onQuitApp() is the one ordinary way out.
//
// Exit status: 0 on every ordinary end. A windowless run ("-no-ui") that
// renders nothing because of its command line or its setting reports why on
// standard error and ends with 1, as does any start that names a file that
// is missing or unreadable; a windowless run in which a file could not be
// loaded, rendered or saved ends with 2. -1 only when an exception reaches
// main.
//
// GUI thread only; the one entry from other threads is VLAssertFailed,
// reached by a blocking queued call of the assertion dialog.

#include <QDateTime>
#include <QEvent>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <memory>

#include "app/BaseGraphicsApplication.h"
#include "app/CommandLine.h"
#include "app/InstanceHandOver.h"

class IGeneralFilter;
class IHostAdapter;

// The session's unsaved-changes test: an open image's set holds FUsC true or no FUsC.
bool HasUnsavedFiles(IHostAdapter* source);

class StandaloneHostApplication : public BaseGraphicsApplication {
    Q_OBJECT

public:
    StandaloneHostApplication(int& argc, char** argv);
    ~StandaloneHostApplication() override;

    // Parses the process's arguments into the fields below; false when the
    // command line is refused. Files of a wrong format are named in a box.
    bool ParseCommandLine();

    // True when an open file's parameter set holds FUsC true or no FUsC.
    bool HasUnsavedFiles();

    EditorWindow* CurrentFilterWindow() override;
    std::shared_ptr<EditorWindow> CurrentFilterWindowShared() override;

    IHostAdapter* HostAdapter() const { return hostAdapter; }
    // "-no-ui" was given (and no server argument).
    bool IsWindowless() const { return windowless; }

    // The key of the hand-over block: the application name and "rt-4x534".
    static QString HandOverKey();

    // In server mode a failure that leaves an event handler ends the session (see
    // ServerHostAdapter.h) instead of passing through the event loop. Any other failure that
    // leaves a handler never passes through the event loop either: it is kept, every loop is
    // left, and RethrowHandlerFailure raises it again once exec has returned.
    bool notify(QObject* receiver, QEvent* event) override;
    void RethrowHandlerFailure();

signals:
    void filterDialogAccepted();
    void filterDialogCanceled();
    void filterDialogFailed();

public slots:
    void VLAssertFailed(QString file, uint line, QString function, void* result);
    void ShowFileOpenIfNeeded();

private slots:
    void startAsServer();
    void startAsStandAlone();
    void CheckForClients();
    void RunUI();
    void doCommandLineProcessing();
    void RenderFilesToDisk(QList<int> ids);
    void RenderFilesToHost(QList<int> ids);
    void onMainWindowClose();
    void sendSessionSpecs();
    void sendUIUsage();
    void onOK();
    void onCancel();
    void onQuitApp();

protected:
    bool event(QEvent* event) override;

private:
    std::exception_ptr handlerFailure;

    // Ends a windowless run that cannot render: the message on standard
    // error, exit status 1.
    void EndWindowlessRun(const QString& message);
    int CurrentHostKind() const;

    QStringList fileArguments;
    QStringList settingArguments;
    bool withWindow = true;
    QTimer clientCheckTimer;
    std::unique_ptr<InstanceHandOver> handOverBlock;
    IHostAdapter* hostAdapter = nullptr;
    IGeneralFilter* filterContext = nullptr;
    QString linkName;
    qint32 clientPid = 0;
    bool serverMode = false;
    QDateTime startTime;
    std::shared_ptr<EditorWindow> filterWindow;
    bool accepted = false;
    bool cancelled = false;

    bool windowless = false;
    int exitCode = 0;
    bool quitting = false;
};
