// The process entry of emulsor and the program's composition root: installs
// the assertion handler, the message prompt, the usage reporter, the film
// pipelines and the editor window, builds the application object and runs
// the event loop.
// An exception that reaches here ends the process with the error box and
// the exit code -1.

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/CommandLine.h"
#include "app/MessageBoxPrompt.h"
#include "app/ServerHostAdapter.h"
#include "app/StandaloneHostApplication.h"
#include "film/EmulsorRenderPipeline.h"
#include "hostlink/RemoteHostAdapter.h"
#include "hostlink/transport/LinkNames.h"
#include "main/WindowNeighbourHooks.h"
#include "platform/DebugOutput.h"
#include "platform/TerminationCleanup.h"
#include "services/Analytics.h"
#include "system/Assertions.h"
#include "system/DisplayCheck.h"
#include "system/ProductInfo.h"
#include "system/UsageReport.h"
#include "window/EmulsorDialog.h"

namespace {

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// A windowless run shows nothing, so it needs no display and every message
// goes to standard error; so do the runs of the test suite. Every other run
// gets message boxes.
void ChooseMessageOutput(const QStringList& arguments) {
    const bool windowless = IsWindowlessRun(arguments);
    if (windowless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!windowless && qEnvironmentVariableIsEmpty("EMULSOR_TESTING")) {
        SetPrompt(std::make_unique<MessageBoxPrompt>());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList arguments = Arguments(argc, argv);
    if (AsksForHelp(arguments)) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    // Without a display the windowing system would abort the process with its own text.
    if (!IsWindowlessRun(arguments) && ReportMissingDisplay("emulsor")) {
        return 1;
    }
    AssertionRegistry::Instance().SetHandler(&AssertionDialog);
    // A signal that ends the process leaves no half-written file beside the photographs and
    // none of the process's own shared-memory names.
    platform::InstallTerminationCleanup();
    ChooseMessageOutput(arguments);
    SetUsageReporter(&AnalyticsUsageReporter());
    // Filters made from now on render through the film pipelines.
    InstallEmulsorPipelines();
    InstallWindowNeighbours();
    SetEditorWindowFactory(NeighbouredWindowFactory(EmulsorDialogFactory()));
    SetServerHostAdapterFactory([](const QString& linkName, qint32 clientProcessId) {
        return static_cast<IHostAdapter*>(new RemoteHostAdapter(linkName, clientProcessId));
    });

    const QByteArray title = CompanyName().toUtf8();
    // Kept outside the try so that an exception from the event loop still
    // finds the application object for its box.
    std::unique_ptr<StandaloneHostApplication> app;
    try {
        app = std::make_unique<StandaloneHostApplication>(argc, argv);
        const int result = app->exec();
        app->RethrowHandlerFailure();
        app.reset();
        return result;
    } catch (const LinkNameTakenException&) {
        // Nothing to tell the user: the plug-in starts another server on a new link.
        platform::DebugOutput("The names of the server's channel are taken.");
        return kLinkNameTakenExitCode;
    } catch (const std::runtime_error&) {
        ShowErrorBox(title.constData(),
                     QCoreApplication::translate(
                         "main", "A general error occurred at runtime. Please try again.")
                         .toUtf8()
                         .constData());
    } catch (const std::bad_alloc&) {
        ShowErrorBox(title.constData(),
                     QCoreApplication::translate(
                         "main",
                         "Application ran out of memory. Please reduce the size of your image or "
                         "install more memory. If you are using a 32-bit OS, upgrade to a 64-bit "
                         "OS.")
                         .toUtf8()
                         .constData());
    } catch (...) {
        ShowErrorBox(title.constData(),
                     QCoreApplication::translate("main",
                                                 "A general error occurred while starting the "
                                                 "application.  Reinstalling may fix the problem.")
                         .toUtf8()
                         .constData());
    }
    return -1;
}
