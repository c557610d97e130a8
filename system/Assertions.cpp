/*
 * Routes a failed assertion to whichever handler is installed and turns the user's answer into
 * going on, asking no more or breaking into the debugger. RaiseAssertion reaches the handler
 * through the registry. When AssertionDialog is the handler and runs on a worker, the question
 * crosses to the GUI thread, where DeliverQueuedAssertion raises it again through the same
 * registry, and the answer returns through the result slot. The two handlers keep separate show
 * flags, so silencing one leaves the other asking.
 */
#include "system/Assertions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/ProcessInfo.h"
#include "system/SystemServices.h"

namespace {

// AssertionDialog's own show flag and the lock that serialises workers.
std::atomic<bool> g_dialogShowsAssertions{true};
std::mutex g_dialogMutex;

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Works on UTF-16 units, so the length is kept: "é" becomes one question mark, while a character
// stored as a surrogate pair becomes two.
QString ToAscii(const QString& text) {
    QString ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        ascii.append(c.unicode() < 0x80 ? c : QLatin1Char('?'));
    }
    return ascii;
}

}  // namespace

AssertionRegistry::AssertionRegistry() : handler_(&AssertionHandlerDefault) {}

AssertionRegistry& AssertionRegistry::Instance() {
    // Never destroyed: assertions may be raised while statics go away.
    static AssertionRegistry* registry = new AssertionRegistry();
    return *registry;
}

void AssertionRegistry::SetHandler(AssertionHandler handler) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // An empty function selects the default handler, so Raise never calls an empty std::function,
    // which would throw.
    handler_ = handler ? std::move(handler) : AssertionHandler(&AssertionHandlerDefault);
}

void AssertionRegistry::Raise(const char* file, uint32_t line, const char* function,
                              int32_t* result) {
    // The handler is copied under the lock and called after its release. AssertionHandlerDefault
    // takes the same non-recursive mutex through ShowAssertions and would deadlock otherwise. The
    // copy also keeps the callable alive if SetHandler replaces it during the call.
    AssertionHandler handler;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        handler = handler_;
    }
    handler(file != nullptr ? file : "", line, function != nullptr ? function : "", result);
}

bool AssertionRegistry::ShowAssertions() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return showAssertions_;
}

void AssertionRegistry::SetShowAssertions(bool show) {
    const std::lock_guard<std::mutex> lock(mutex_);
    showAssertions_ = show;
}

void RaiseAssertion(const char* file, uint32_t line, const char* function) {
    AssertionRegistry::Instance().Raise(file, line, function, nullptr);
}

void AssertionHandlerDefault(const char* file, uint32_t line, const char* function,
                             int32_t* /*result*/) {
    AssertionRegistry& registry = AssertionRegistry::Instance();
    if (!registry.ShowAssertions()) {
        return;
    }
    char buffer[1024];
    // A text beyond 1023 characters is cut but still terminated, so the strlen below stays inside
    // the buffer.
    std::snprintf(buffer, sizeof buffer,
                  "Assertion failed on line %u in file %s (function %s). Continue displaying "
                  "assertions?",
                  static_cast<unsigned>(line), file != nullptr ? file : "",
                  function != nullptr ? function : "");
    const bool debugger = IsDebuggerAttached();
    UserPrompt::Request request;
    request.title = QStringLiteral("Assertion");
    request.buttons = UserPrompt::kYes | UserPrompt::kNo;
    if (debugger) {
        const std::size_t used = std::strlen(buffer);
        // Writes over the old terminator: with 200 characters used, 824 bytes remain, the new
        // terminator included. When the buffer is already full the hint is dropped, yet the Cancel
        // button is still offered.
        std::snprintf(buffer + used, sizeof buffer - used, "\n\nPress Cancel to debug.");
        request.buttons |= UserPrompt::kCancel;
    }
    request.text = QString::fromLocal8Bit(buffer);
    const int answer = CurrentPrompt().Ask(request);
    if (answer == UserPrompt::kNo) {
        registry.SetShowAssertions(false);
    } else if (answer == UserPrompt::kCancel) {
        BreakIntoDebugger();
    }
}

bool AssertionDialogShowsAssertions() {
    return g_dialogShowsAssertions.load();
}

void SetAssertionDialogShowsAssertions(bool show) {
    g_dialogShowsAssertions.store(show);
}

void AssertionDialog(const char* file, uint32_t line, const char* function, int32_t* result) {
    const QString fileText = QString::fromLatin1(file != nullptr ? file : "");
    const QString functionText = QString::fromLatin1(function != nullptr ? function : "");
    const QString message =
        QCoreApplication::translate("AssertionDialog",
                                    "Assertion failed on line %1 in file %2 (function %3).")
            .arg(line)
            .arg(fileText, functionText);

    QCoreApplication* app = QCoreApplication::instance();
    // Runs before the show flag is tested, so an assertion raised on the GUI thread is logged even
    // after the user declined further questions. A worker logs nothing here; its question is
    // logged when it is raised again on the GUI thread.
    if (app == nullptr || OnGuiThread()) {
        DebugOutput(ToAscii(message));
    }
    if (!g_dialogShowsAssertions.load()) {
        return;
    }
    // With no application object there is no GUI thread to hand the question to, so the plain box
    // asks, subject to the registry's own flag as well.
    if (app == nullptr) {
        AssertionHandlerDefault(file, line, function, result);
        return;
    }

    if (OnGuiThread()) {
        if (!g_dialogShowsAssertions.load()) {
            return;
        }
        UserPrompt::Request request;
        request.owner = UserPrompt::Owner::kActiveWindow;
        request.text = message;
        request.title = QCoreApplication::applicationName();
        request.buttons = UserPrompt::kYes | UserPrompt::kNo;
        request.defaultButton = UserPrompt::kYes;
        request.icon = UserPrompt::Icon::kWarning;
        request.informativeText =
            QCoreApplication::translate("AssertionDialog", "Continue viewing failed assertions?");
        if (IsDebuggerAttached()) {
            request.extraButton = QCoreApplication::translate("AssertionDialog", "Debugger");
        }
        const int answer = CurrentPrompt().Ask(request);
        // A caller that passes a slot decides what the answer means, so neither the flag nor the
        // debugger is touched. A worker's question takes this path, which lets a break happen on
        // the thread that failed.
        if (result != nullptr) {
            *result = answer;
            return;
        }
        if (answer == UserPrompt::kNo) {
            g_dialogShowsAssertions.store(false);
        } else if (answer == UserPrompt::kExtra && IsDebuggerAttached()) {
            BreakIntoDebugger();
        }
        return;
    }

    // A worker thread: the GUI thread asks, this thread waits and acts.
    const std::lock_guard<std::mutex> lock(g_dialogMutex);
    // Tested again because an earlier worker may have been answered No while this one waited for
    // the lock.
    if (!g_dialogShowsAssertions.load()) {
        return;
    }
    // The slot writes into this stack variable through a raw pointer. That works because the
    // blocking call keeps this frame alive until the slot has returned; a plain queued call would
    // leave the pointer dangling.
    int32_t answer = 0;
    const bool delivered = QMetaObject::invokeMethod(
        app, "VLAssertFailed", Qt::BlockingQueuedConnection, Q_ARG(QString, fileText),
        Q_ARG(uint, line), Q_ARG(QString, functionText), Q_ARG(void*, &answer));
    if (!delivered || answer == UserPrompt::kYes) {
        return;
    }
    if (answer == UserPrompt::kNo) {
        g_dialogShowsAssertions.store(false);
    } else if (IsDebuggerAttached()) {
        BreakIntoDebugger();
    }
}

void DeliverQueuedAssertion(const QString& file, uint32_t line, const QString& function,
                            void* result) {
    // Named arrays keep the constData pointers valid for the whole call to the handler.
    const QByteArray fileBytes = file.toLocal8Bit();
    const QByteArray functionBytes = function.toLocal8Bit();
    AssertionRegistry::Instance().Raise(fileBytes.constData(), line, functionBytes.constData(),
                                        static_cast<int32_t*>(result));
}

bool IsDebuggerAttached() {
    return platform::IsDebuggerAttached();
}

void BreakIntoDebugger() {
    platform::BreakIntoDebugger();
}

void ShowErrorBox(const char* title, const char* text, UserPrompt::Owner owner) {
    UserPrompt::Request request;
    request.title = QString::fromStdU16String(Utf8ToWide(title != nullptr ? title : ""));
    request.text = QString::fromStdU16String(Utf8ToWide(text != nullptr ? text : ""));
    request.owner = owner;
    CurrentPrompt().Ask(request);
}

std::u16string Utf8ToWide(const std::string& utf8) {
    if (utf8.empty()) {
        return std::u16string();
    }
    // The size is passed explicitly, so an embedded zero byte does not end the text. The three
    // bytes of "€" become one UTF-16 unit.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}
