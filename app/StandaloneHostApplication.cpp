/*
 * Turns the command line into one running session and ends it with a usage report. The constructor
 * queues a start slot, which creates hostAdapter, then filterContext on top of it, and connects
 * their signals. When the editor window closes, onMainWindowClose turns its answer into an
 * accepted or cancelled signal that also reaches the adapter, and the adapter's RenderFiles signal
 * starts a render. The file parameter FUsC links rendering and quitting: a disk render clears it
 * for saved files, and onQuitApp reads it to choose the exit path it reports. exitCode has to be
 * set before onQuitApp, which hands it to exit.
 */
#include "app/StandaloneHostApplication.h"

#include <QFileInfo>
#include <QFileOpenEvent>
#include <QWidget>
#include <exception>
#include <utility>

#include "app/RunSummary.h"
#include "app/ServerHostAdapter.h"
#include "app/StandAloneProgressAbort.h"
#include "app/StandaloneHostAdapter.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "render/Renderer.h"
#include "system/Assertions.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "system/SystemServices.h"
#include "system/UsageReport.h"
#include "system/UsageValues.h"
#include "system/UserPrompt.h"

namespace {

// Falls back to a fixed name because messages can be due before a filter context exists:
// ParseCommandLine reports from within the constructor, and the start slots create the context
// later.
QString FilterTitle() {
    const GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->GetFilter()->FilterName() : QStringLiteral("Emulsor");
}

void ShowCritical(const QString& text, UserPrompt::Owner owner = UserPrompt::Owner::kNone) {
    ShowPromptMessage(UserPrompt::Icon::kCritical, FilterTitle(), text, owner);
}

// The server-mode image source from the installed factory; none without one.
IHostAdapter* MakeServerHostAdapter(const QString& linkName, qint32 clientPid) {
    const ServerHostAdapterFactory& factory = CurrentServerHostAdapterFactory();
    return factory ? factory(linkName, clientPid) : nullptr;
}

}  // namespace

StandaloneHostApplication::StandaloneHostApplication(int& argc, char** argv)
    : BaseGraphicsApplication(argc, argv) {
    // Has to be known before ParseCommandLine, which reads it to decide whether a refusal is
    // reported and sets the exit status.
    windowless = IsWindowlessRun(QCoreApplication::arguments().mid(1));

    if (!ParseCommandLine()) {
        // exit() has no effect before exec runs, so a refusal waits for the loop as well. The
        // lambda reads exitCode only then and so returns the status that ParseCommandLine left.
        QTimer::singleShot(0, this, [this] { exit(exitCode); });
    } else if (serverMode) {
        QTimer::singleShot(0, this, &StandaloneHostApplication::startAsServer);
    } else {
        QTimer::singleShot(0, this, &StandaloneHostApplication::startAsStandAlone);
    }

    setQuitOnLastWindowClosed(false);
    startTime = QDateTime::currentDateTime();
    accepted = false;
    cancelled = false;
}

StandaloneHostApplication::~StandaloneHostApplication() {
    clientCheckTimer.stop();
    // The context was created on hostAdapter, so it goes first, while the adapter still exists.
    // Both are raw pointers owned by this object.
    DestroyGeneralFilter(filterContext);
    filterContext = nullptr;
    delete hostAdapter;
    hostAdapter = nullptr;
    filterWindow.reset();
    handOverBlock.reset();
}

// The major version is part of the key, so two different major versions do not meet in one block.
// With version 5 and an untranslated name the key is "Emulsor 5rt-4x534".
QString StandaloneHostApplication::HandOverKey() {
    return ProductNameWithVersion() + QStringLiteral("rt-4x534");
}

bool StandaloneHostApplication::ParseCommandLine() {
    const QStringList arguments = QCoreApplication::arguments();
    // Only the program name is present: the fields keep their defaults, withWindow stays true, and
    // the constructor goes on to open an empty editor.
    if (arguments.size() <= 1) {
        return true;
    }
    CommandLine commandLine;
    const bool ok = ParseArguments(arguments.mid(1), SupportedSuffixes(), commandLine);
    fileArguments = commandLine.fileArguments;
    settingArguments = commandLine.settingArguments;
    withWindow = commandLine.withWindow;
    linkName = commandLine.linkName;
    clientPid = commandLine.clientPid;
    serverMode = commandLine.serverMode;

    // kNoUsableFile is left out here so that the list of wrongly formatted files below is still
    // shown before the command line is refused.
    if (!ok && commandLine.rejection != CommandLine::Rejection::kNoUsableFile) {
        // A refused command line ends quietly, except in a windowless run and
        // for a file that is missing or unreadable, which say why.
        const bool namedFileFails =
            commandLine.rejection == CommandLine::Rejection::kMissingPath ||
            commandLine.rejection == CommandLine::Rejection::kUnreadablePath;
        if (windowless || namedFileFails) {
            ShowCritical(RejectionMessage(commandLine));
            exitCode = 1;
        }
        return false;
    }
    if (!commandLine.wrongFormatText.isEmpty()) {
        ShowCritical(tr("Cannot process these files, they are in the wrong file format:\n\n%1")
                         .arg(commandLine.wrongFormatText));
    }
    // The only refusal that gets this far is kNoUsableFile. A windowless run reports it and ends
    // with 1; a windowed one returns false with exitCode still 0, having shown at most the format
    // message.
    if (!ok && windowless) {
        ShowCritical(RejectionMessage(commandLine));
        exitCode = 1;
    }
    return ok;
}

bool HasUnsavedFiles(IHostAdapter* source) {
    if (source == nullptr) {
        return false;
    }
    for (const int id : source->FileIds()) {
        const ParameterSet parameters = source->FileParameters(id);
        const auto it = parameters.constFind(Key::FUsC);
        // A set without the key counts as unsaved, and testing for the end first also keeps the
        // iterator from being read there. A null source or one without files gives false.
        if (it == parameters.constEnd() || it->toBool()) {
            return true;
        }
    }
    return false;
}

bool StandaloneHostApplication::HasUnsavedFiles() {
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument.
    return ::HasUnsavedFiles(hostAdapter);
}

EditorWindow* StandaloneHostApplication::CurrentFilterWindow() {
    return filterWindow.get();
}

std::shared_ptr<EditorWindow> StandaloneHostApplication::CurrentFilterWindowShared() {
    return filterWindow;
}

// Without an adapter the kind is 1, so callers that go on to use hostAdapter must still test it
// for null, as ShowFileOpenIfNeeded does.
int StandaloneHostApplication::CurrentHostKind() const {
    return hostAdapter != nullptr ? hostAdapter->HostKind() : 1;
}

void StandaloneHostApplication::VLAssertFailed(QString file, uint line, QString function,
                                               void* result) {
    DeliverQueuedAssertion(file, line, function, result);
}

void StandaloneHostApplication::ShowFileOpenIfNeeded() {
    if (filterWindow && CurrentHostKind() == 1 && hostAdapter != nullptr &&
        hostAdapter->FileIds().isEmpty()) {
        filterWindow->showFileOpen();
    }
}

void StandaloneHostApplication::startAsServer() {
    hostAdapter = MakeServerHostAdapter(linkName, clientPid);
    // Leaves through exit rather than onQuitApp, so no session is reported for a server that never
    // came up.
    if (hostAdapter == nullptr) {
        ShowCritical(tr("This build cannot serve the filter plug-in."));
        exitCode = 1;
        exit(exitCode);
        return;
    }
    filterContext = CreateGeneralFilter(hostAdapter, 0);

    connect(hostAdapter, &IHostAdapter::exitApplication, this,
            &StandaloneHostApplication::onQuitApp);
    connect(hostAdapter, &IHostAdapter::showUI, this, &StandaloneHostApplication::RunUI);
    // The window exists only between RunUI and onMainWindowClose, so a hide request outside that
    // span has nothing to act on.
    connect(hostAdapter, &IHostAdapter::hideUI, this, [this] {
        if (filterWindow) {
            filterWindow->Window()->hide();
        }
    });
    // Slots run in the order they were connected. onCancel and onOK therefore set their flags
    // before the adapter hears the same signal, and an exitApplication it emits in reply finds
    // them set. Unlike in the standalone start, a cancelled window is not connected to onQuitApp,
    // so closing it does not by itself end the server.
    connect(this, &StandaloneHostApplication::filterDialogCanceled, this,
            &StandaloneHostApplication::onCancel);
    connect(this, &StandaloneHostApplication::filterDialogAccepted, this,
            &StandaloneHostApplication::onOK);
    connect(this, &StandaloneHostApplication::filterDialogCanceled, hostAdapter,
            &IHostAdapter::onCancel);
    connect(this, &StandaloneHostApplication::filterDialogAccepted, hostAdapter,
            &IHostAdapter::onOK);
    connect(hostAdapter, &IHostAdapter::RenderFiles, this,
            &StandaloneHostApplication::RenderFilesToHost);
}

void StandaloneHostApplication::startAsStandAlone() {
    // Only a plain windowed start takes part in the hand-over. A run with settings or without a
    // window does its own work, leaves handOverBlock null and never starts the timer.
    if (settingArguments.isEmpty() && withWindow) {
        handOverBlock = std::make_unique<InstanceHandOver>(HandOverKey());
        switch (handOverBlock->Start(fileArguments)) {
            case InstanceHandOver::Outcome::kHandedOver:
            case InstanceHandOver::Outcome::kUnavailable:
                // quit() is enough here: no adapter or context exists yet, so there is no session
                // to report, and the status is 0.
                quit();
                return;
            case InstanceHandOver::Outcome::kFirstInstance:
            case InstanceHandOver::Outcome::kRunAlongside:
                connect(&clientCheckTimer, &QTimer::timeout, this,
                        &StandaloneHostApplication::CheckForClients);
                // Paths left by later instances are polled for once a second by CheckForClients.
                clientCheckTimer.start(1000);
                break;
        }
    }

    hostAdapter = new StandaloneHostAdapter();
    filterContext = CreateGeneralFilter(hostAdapter, 0);
    hostAdapter->AddFiles(fileArguments);

    connect(this, &StandaloneHostApplication::filterDialogCanceled, this,
            &StandaloneHostApplication::onCancel);
    connect(this, &StandaloneHostApplication::filterDialogAccepted, this,
            &StandaloneHostApplication::onOK);
    // onQuitApp only asks the event loop to end, so the adapter's onCancel, connected further
    // down, still runs within the same emit. The accepted signal has no such connection: that run
    // ends after RenderFilesToDisk or when the adapter emits exitApplication.
    connect(this, &StandaloneHostApplication::filterDialogCanceled, this,
            &StandaloneHostApplication::onQuitApp);
    connect(this, &StandaloneHostApplication::filterDialogAccepted, hostAdapter,
            &IHostAdapter::onOK);
    connect(this, &StandaloneHostApplication::filterDialogCanceled, hostAdapter,
            &IHostAdapter::onCancel);
    connect(hostAdapter, &IHostAdapter::exitApplication, this,
            &StandaloneHostApplication::onQuitApp);
    connect(hostAdapter, &IHostAdapter::RenderFiles, this,
            &StandaloneHostApplication::RenderFilesToDisk);

    if (withWindow) {
        QTimer::singleShot(0, this, &StandaloneHostApplication::RunUI);
    } else {
        QTimer::singleShot(0, this, &StandaloneHostApplication::doCommandLineProcessing);
    }
}

void StandaloneHostApplication::CheckForClients() {
    if (!handOverBlock) {
        return;
    }
    QStringList paths;
    if (!handOverBlock->TakeWaiting(paths) || paths.isEmpty()) {
        return;
    }
    if (hostAdapter != nullptr) {
        hostAdapter->AddFiles(paths);
        QStringList open;
        for (const int id : hostAdapter->FileIds()) {
            open.append(hostAdapter->FilePath(id));
        }
        DebugOutput(QStringLiteral("Hand-over: received %1 file(s); open files: %2")
                        .arg(paths.size())
                        .arg(open.join(QStringLiteral(" | "))));
    }
    if (QWidget* window = activeWindow()) {
        window->activateWindow();
    }
}

void StandaloneHostApplication::RunUI() {
    if (filterContext == nullptr) {
        ShowCritical(
            tr("General error processing image.  Reinstalling the product may fix the problem. "
               "(2)"));
        emit filterDialogFailed();
        return;
    }
    // Whatever is thrown while the window is built stops here. Otherwise it would reach notify,
    // which keeps the exception and leaves every event loop.
    try {
        CurrentUsageReporter().CreateNetworkManager();
        filterWindow = CreateFilterWindow(nullptr, 0);
        if (!filterWindow) {
            throw std::runtime_error("no editor window installed");
        }
        // Window implementations live above the application; their signal is met by name, and
        // a window without it could never end the run.
        if (!connect(filterWindow->Window(), SIGNAL(mainWindowClosed()), this,
                     SLOT(onMainWindowClose()))) {
            throw std::runtime_error("the editor window has no mainWindowClosed() signal");
        }
        // The close signal is connected before the window is initialised and shown, so a close
        // during either step is not missed.
        filterWindow->Initialize();
        filterWindow->Window()->show();
        ShowFileOpenIfNeeded();
    } catch (...) {
        ShowCritical(tr("The operation failed."));
        emit filterDialogFailed();
    }
}

void StandaloneHostApplication::onMainWindowClose() {
    // Several calls can be pending at once, from repeated signals or from the timer below; those
    // that come after the window was dropped end here.
    if (!filterWindow) {
        return;
    }
    // The signal may arrive while the window is still visible. The slot then tries again every 5
    // ms and goes on only once the window is hidden.
    if (filterWindow->Window()->isVisible()) {
        QTimer::singleShot(5, this, &StandaloneHostApplication::onMainWindowClose);
        return;
    }
    // The answer is read before the reset, which may destroy the window. The signals follow the
    // reset, so their slots already find no current window.
    const bool wasCancelled = filterWindow->IsCancelled();
    filterWindow.reset();
    if (wasCancelled) {
        emit filterDialogCanceled();
    } else {
        emit filterDialogAccepted();
    }
}

void StandaloneHostApplication::EndWindowlessRun(const QString& message) {
    ShowCritical(message);
    exitCode = 1;
    onQuitApp();
}

void StandaloneHostApplication::doCommandLineProcessing() {
    if (settingArguments.size() != 1) {
        EndWindowlessRun(tr("A run with '-no-ui' needs exactly one '-s:' setting; %1 given.")
                             .arg(settingArguments.size()));
        return;
    }
    QString setting = settingArguments.first();
    // Quotes that survived the shell are dropped, and empty parts are kept. So "user||Name" has
    // three parts and passes with an empty category, while "user|Name" has two and is refused.
    setting.remove(QLatin1Char('"'));
    const QStringList parts = setting.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (parts.size() != 3) {
        EndWindowlessRun(
            tr("The setting '%1' is not of the form source|category|name.").arg(setting));
        return;
    }
    const QList<int> ids = hostAdapter != nullptr ? hostAdapter->FileIds() : QList<int>();
    if (ids.isEmpty()) {
        EndWindowlessRun(tr("There is no image file to render."));
        return;
    }
    if (filterContext == nullptr) {
        EndWindowlessRun(
            tr("General error processing image.  Reinstalling the product may fix "
               "the problem. (2)"));
        return;
    }
    // The source is compared without regard to case, and any word other than "factory" selects the
    // non-factory settings.
    const bool factory = parts.at(0).toLower() == QLatin1String("factory");
    if (filterContext->LoadSettingByName(factory, parts.at(1), parts.at(2)) != VLResult::kSuccess) {
        EndWindowlessRun(tr("Cannot read the setting '%1'.").arg(setting));
        return;
    }
    ParameterSet parameters = EmptySettingsRecord();
    filterContext->GetParameters(parameters);
    // The setting's names travel with the files (they are not stored parameters), so that the
    // render reports the setting it used.
    if (auto* context = dynamic_cast<GeneralFilter*>(filterContext)) {
        const ParameterSet& loaded = context->CurrentParameters();
        for (const int naming :
             {Key::SEls, Key::SElc, Key::SEld, Key::SEna, Key::SEca, Key::SEde}) {
            if (loaded.contains(naming)) {
                parameters.insert(naming, loaded.value(naming));
            }
        }
    }
    // Set after the copied names, from the command line itself: "factory|Color Negative|Harbor
    // 400" stores SEus false, any other source stores true.
    parameters.insert(Key::SEus, !factory);
    parameters.insert(Key::SEmo, false);
    // The one setting is every file's.
    for (const int id : ids) {
        hostAdapter->SetFileParameters(id, parameters);
    }
    // The call passes only ids, so the parameters have to be stored in the adapter by now. It also
    // ends the run through onQuitApp, so nothing needs to follow.
    RenderFilesToDisk(ids);
}

void StandaloneHostApplication::RenderFilesToDisk(QList<int> ids) {
    const bool several = hostAdapter != nullptr && hostAdapter->HasMultipleFiles();
    auto* dialog = new StandAloneProgressAbort(several, nullptr);
    // The dialog is created even without a window because the delegate takes it; only its display
    // depends on withWindow.
    if (withWindow) {
        dialog->show();
    }
    auto* delegate = new RenderAndSaveToDiskDelegate(dialog, QString(), QString());
    auto* renderer = new Renderer();
    const VLResult result = renderer->RenderFiles(delegate, ids);
    // An image written to disk has no unsaved changes any more.
    for (const int index : std::as_const(delegate->SavedFileIndexes())) {
        // The delegate reports positions in ids, not file ids: with ids {7, 9}, index 1 means file
        // 9. This has to happen before onQuitApp, which would otherwise count the saved files as
        // unsaved and report "Canceled".
        if (hostAdapter != nullptr && index >= 0 && index < ids.size()) {
            ParameterSet set = hostAdapter->FileParameters(ids.at(index));
            set.insert(Key::FUsC, false);
            hostAdapter->SetFileParameters(ids.at(index), set);
        }
    }
    // The overall result and the delegate's error record are tested separately, so either one
    // alone is enough for status 2. A windowed run keeps its exit status.
    if (windowless && (result != VLResult::kSuccess || delegate->HadErrors())) {
        exitCode = 2;
    }
    // exit() returns to its caller, so the deletes below still run. The dialog goes last because
    // the delegate was built with a pointer to it.
    onQuitApp();
    delete renderer;
    delete delegate;
    delete dialog;
}

void StandaloneHostApplication::RenderFilesToHost(QList<int> ids) {
    auto* delegateSource = dynamic_cast<ProgressAbortDelegate*>(hostAdapter);
    auto* delegate = new RemoteRenderDelegate(delegateSource, QString(), QString());
    auto* renderer = new Renderer();
    const VLResult result = renderer->RenderFilesForHost(delegate, ids);
    // One call answers for the whole batch and carries its first id, so an empty list has none to
    // send. The process keeps running afterwards, unlike after a render to disk.
    if (!ids.isEmpty() && hostAdapter != nullptr) {
        hostAdapter->onFinishedRendering(ids.first(), result);
    }
    delete renderer;
    delete delegate;
}

void StandaloneHostApplication::sendUIUsage() {
    AddUiUsage(CurrentUsageReporter(), UsageCounters(), UiStateValues());
}

void StandaloneHostApplication::sendSessionSpecs() {
    Preferences preferences;
    sendUIUsage();
    UsageReporter& analytics = CurrentUsageReporter();
    AddSessionSpecs(analytics, analytics.IsCollecting(), hostAdapter, startTime,
                    QDateTime::currentDateTime(), preferences);
}

void StandaloneHostApplication::onOK() {
    accepted = true;
}

void StandaloneHostApplication::onCancel() {
    cancelled = true;
}

void StandaloneHostApplication::onQuitApp() {
    // Several routes lead here, such as a cancelled window followed by the adapter's
    // exitApplication. The flag lets the first one through, so the session is reported once.
    if (quitting) {
        return;
    }
    quitting = true;
    bool report = true;
    const int kind = CurrentHostKind();
    // A kind 3 host that never started has no session to report, but the flush and the exit below
    // still take place.
    if (kind == 3) {
        report = hostAdapter != nullptr && hostAdapter->HasStarted();
    }
    // For kind 1 the state of the files replaces the window's answer. A cancelled window with
    // every file saved is reported as "OK", and one file still unsaved makes it "Canceled".
    // Exactly one flag is set afterwards, so "Exited" is left to the other kinds.
    if (kind == 1) {
        if (filterContext != nullptr && HasUnsavedFiles()) {
            cancelled = true;
            accepted = false;
        } else {
            cancelled = false;
            accepted = true;
        }
    }
    UsageReporter& analytics = CurrentUsageReporter();
    if (report) {
        sendSessionSpecs();
        const QString session = QStringLiteral("Session");
        const QString exitPath = QStringLiteral("ExitPath");
        if (cancelled) {
            analytics.AddEventValue(session, exitPath, QStringLiteral("Canceled"));
        }
        if (accepted) {
            analytics.AddEventValue(session, exitPath, QStringLiteral("OK"));
        }
        if (!cancelled && !accepted) {
            analytics.AddEventValue(session, exitPath, QStringLiteral("Exited"));
        }
    }
    analytics.FlushAtExit();
    exit(exitCode);
}

bool StandaloneHostApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return BaseGraphicsApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        DebugOutput(QString::fromLocal8Bit(error.what()));
        // When this returns true the event loops are left running and nothing is stored for
        // RethrowHandlerFailure.
        if (EndServerSessionAfterFailure()) {
            return false;
        }
        // The first failure is kept; one raised later, while nested loops are being left, does not
        // replace it.
        if (!handlerFailure) {
            handlerFailure = std::current_exception();
        }
    } catch (...) {
        if (!handlerFailure) {
            handlerFailure = std::current_exception();
        }
    }
    // Nested loops too: nothing of the run goes on after it.
    exit(-1);
    return false;
}

void StandaloneHostApplication::RethrowHandlerFailure() {
    if (handlerFailure) {
        // The stored pointer is cleared before the throw, so a second call finds nothing to raise.
        std::rethrow_exception(std::exchange(handlerFailure, nullptr));
    }
}

bool StandaloneHostApplication::event(QEvent* event) {
    if (event->type() != QEvent::FileOpen) {
        return BaseGraphicsApplication::event(event);
    }
    if (hostAdapter == nullptr) {
        return true;
    }
    if (CurrentHostKind() == 3) {
        return BaseGraphicsApplication::event(event);
    }
    const QString path = static_cast<QFileOpenEvent*>(event)->file();
    const QFileInfo info(path);
    QStringList list;
    if (info.isDir()) {
        AddFolderImages(list, path);
    } else if (SupportedSuffixes().contains(info.suffix().toLower())) {
        list.append(path);
    } else {
        ShowCritical(tr("Cannot process this file, wrong file format:\n\n%1").arg(info.fileName()),
                     UserPrompt::Owner::kActiveWindow);
    }
    hostAdapter->AddFiles(list);
    return true;
}
