#pragma once
// Last-resort reporting: the process-wide, replaceable assertion handler, the
// two handlers (a plain box that needs no application object, and the
// application's dialog that may be raised on any thread), the debugger
// helpers and the error box that a fatal error reaches the user through.
// Every box goes through the current UserPrompt (UserPrompt.h).
//
// Threads: an assertion may be raised on any thread. AssertionDialog shows
// its question on the GUI thread; a worker thread hands it there through the
// application object's slot VLAssertFailed(QString,uint,QString,void*)
// (a blocking queued call, so the worker waits for the answer) and acts on
// the answer itself. Workers are serialised, so at most one waits at a time.
// Qt Core only.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "system/UserPrompt.h"

// (source file, line, function, result slot or null). The result slot, when
// given, receives the button code that closed the question.
using AssertionHandler =
    std::function<void(const char* file, uint32_t line, const char* function, int32_t* result)>;

class AssertionRegistry {
public:
    // The one registry; made on first use and never destroyed.
    static AssertionRegistry& Instance();

    // Replaces the handler (AssertionHandlerDefault at first).
    void SetHandler(AssertionHandler handler);

    // Calls the installed handler.
    void Raise(const char* file, uint32_t line, const char* function, int32_t* result);

    // Cleared when the user declines further assertions in the default box.
    bool ShowAssertions() const;
    void SetShowAssertions(bool show);

private:
    AssertionRegistry();

    mutable std::mutex mutex_;
    AssertionHandler handler_;
    bool showAssertions_ = true;
};

// Raises an assertion through the registry.
void RaiseAssertion(const char* file, uint32_t line, const char* function);

#define VL_ASSERT(condition)                              \
    do {                                                  \
        if (!(condition)) {                               \
            RaiseAssertion(__FILE__, __LINE__, __func__); \
        }                                                 \
    } while (false)

// The plain box titled "Assertion": Yes goes on, No shows no more assertions
// through this handler, Cancel (offered only under a debugger) breaks into
// it. Works with and without an application object. The result slot is not
// used.
void AssertionHandlerDefault(const char* file, uint32_t line, const char* function,
                             int32_t* result);

// The application's handler (installed by main); see the header comment.
void AssertionDialog(const char* file, uint32_t line, const char* function, int32_t* result);

// Whether AssertionDialog still shows its questions (cleared by No).
bool AssertionDialogShowsAssertions();
void SetAssertionDialogShowsAssertions(bool show);

// What the application object's VLAssertFailed slot does on the GUI thread:
// calls the registry's handler with the file and function in the local 8-bit
// encoding, the line and the result slot.
void DeliverQueuedAssertion(const QString& file, uint32_t line, const QString& function,
                            void* result);

// A debugger is attached to the process.
bool IsDebuggerAttached();
// Stops in the debugger.
void BreakIntoDebugger();

// The error box: title and text are UTF-8; one OK button, no icon. With
// `owner` kActiveWindow it belongs to the application's active window.
void ShowErrorBox(const char* title, const char* text,
                  UserPrompt::Owner owner = UserPrompt::Owner::kNone);

// The UTF-16 form of a UTF-8 byte string; invalid sequences become
// replacement characters, an empty input gives an empty string.
std::u16string Utf8ToWide(const std::string& utf8);
