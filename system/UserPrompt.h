#pragma once
// UserPrompt: the one way the program puts a message or a question in front
// of the user. Every message box, error box, error report and assertion
// question goes through the current prompt, so a run can choose where they
// appear: real message boxes when the program has windows, standard error in
// windowless runs and in tests, or a recorder in tests.
//
// Answers are the button codes of the framework's standard buttons (Ok 0x400,
// Yes 0x4000, No 0x10000, Cancel 0x400000); an extra button answers kExtra.
//
// Threads: Ask is called on the GUI thread (the assertion path carries calls
// from other threads there first). SetPrompt is called at start-up or in
// tests, while nothing is asking. Qt Core only.

#include <QString>
#include <memory>

class UserPrompt {
public:
    enum Button : int {
        kNoButton = 0,
        kOk = 0x00000400,
        kYes = 0x00004000,
        kNo = 0x00010000,
        kCancel = 0x00400000,
        // The request's extra button (not a standard button).
        kExtra = 0x00000001,
    };

    enum class Icon { kNone, kInformation, kWarning, kCritical, kQuestion };

    // A message box, or a report of several lines (a read-only text beside
    // an OK button).
    enum class Style { kMessageBox, kTextReport };

    // Which window the prompt belongs to.
    // kEditorWindow: the application's open editor window, else the active
    // window.
    enum class Owner { kNone, kActiveWindow, kEditorWindow };

    struct Request {
        QString title;
        QString text;
        QString informativeText;
        Icon icon = Icon::kNone;
        int buttons = kOk;  // an OR of Button values
        int defaultButton = kNoButton;
        QString extraButton;  // shown in the action role when not empty
        // Named buttons in place of the standard ones when not empty: the accept button
        // answers kOk, the reject button (also Escape and the close box) kCancel.
        QString acceptButton;
        QString rejectButton;
        QString buttonStyleSheet;  // given to each named button
        Style style = Style::kMessageBox;
        Owner owner = Owner::kNone;
    };

    virtual ~UserPrompt();

    // Shows the request and waits for the answer.
    virtual int Ask(const Request& request) = 0;
};

// Writes each request to standard error in UTF-8 ("<title>: <text>" and the
// informative text on the next line) and answers without waiting: the
// default button when one is set, else Ok (also for a named accept button),
// Yes or the first button offered.
class StandardErrorPrompt : public UserPrompt {
public:
    int Ask(const Request& request) override;

    // The answer Ask gives without asking.
    static int UnattendedAnswer(const Request& request);
};

// The current prompt; a StandardErrorPrompt until one is set.
UserPrompt& CurrentPrompt();

// Makes `prompt` the current one and hands back the previous one (null puts
// the standard-error prompt back).
std::unique_ptr<UserPrompt> SetPrompt(std::unique_ptr<UserPrompt> prompt);

// Shorthand for a one-button message.
int ShowPromptMessage(UserPrompt::Icon icon, const QString& title, const QString& text,
                      UserPrompt::Owner owner = UserPrompt::Owner::kNone);
