#pragma once
// MessageBoxPrompt: the prompt of runs with windows. Messages and questions
// become QMessageBox dialogs, reports a dialog with a read-only text and an
// OK button below it, each modal and owned by the active window when the
// request asks for it. Without a widget application object, or on a platform that shows
// nothing (offscreen, minimal), it answers as the standard-error prompt does.
// GUI thread only.

#include <QMessageBox>
#include <QString>
#include <memory>

#include "system/UserPrompt.h"

class QDialog;
class QTextEdit;

class MessageBoxPrompt : public UserPrompt {
public:
    int Ask(const Request& request) override;
    // Whether the platform shows windows to anyone.
    static bool HasVisibleScreen();
};

// Runs `dialog` as a report: the read-only `text` (at least 450 pixels wide), and below it, at
// the right, one button `okText` (object name "OKButton") that accepts. Takes over the text;
// the dialog must have no layout yet. Returns once the dialog is closed.
void RunReportDialog(QDialog& dialog, QTextEdit* text, const QString& okText);

// The message box of a request (not a report), not yet shown.
std::unique_ptr<QMessageBox> MakePromptMessageBox(const UserPrompt::Request& request);
// The answer a message box made by MakePromptMessageBox gives once closed with `result` (what
// exec answered).
int PromptAnswerOf(const UserPrompt::Request& request, QMessageBox& box, int result);
