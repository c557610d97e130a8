/*
 * Turns a prompt request into a modal dialog and its closing into one integer answer. Ask first
 * decides whether anyone could answer a window and otherwise passes the request to the
 * standard-error prompt. A report request gets a text dialog, while the rest go through
 * MakePromptMessageBox, exec and PromptAnswerOf in that order. The last step needs the same
 * request that built the box, because it reads the clicked button by which labels that request had
 * filled in.
 */
#include "app/MessageBoxPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <utility>

#include "app/EditorWindow.h"

namespace {

// A request for the editor window falls back to the active window while no editor window exists.
// The result may still be null, when none is wanted or no window is active; the dialog then has no
// parent.
QWidget* OwnerOf(const UserPrompt::Request& request) {
    switch (request.owner) {
        case UserPrompt::Owner::kNone:
            return nullptr;
        case UserPrompt::Owner::kEditorWindow:
            if (QWidget* window = CurrentEditorWindowWidget()) {
                return window;
            }
            break;
        case UserPrompt::Owner::kActiveWindow:
            break;
    }
    return QApplication::activeWindow();
}

// The answer is kOk however the dialog was closed, as a report asks nothing. The dialog lives on
// the stack and takes the text widget with it when it goes.
int ShowReport(const UserPrompt::Request& request) {
    QDialog dialog(OwnerOf(request), Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setWindowTitle(request.title);
    auto* text = new QTextEdit;
    text->setPlainText(request.text);
    RunReportDialog(dialog, text, QApplication::translate("QObject", "OK"));
    return UserPrompt::kOk;
}

}  // namespace

void RunReportDialog(QDialog& dialog, QTextEdit* text, const QString& okText) {
    auto* layout = new QVBoxLayout(&dialog);
    text->setReadOnly(true);
    text->setMinimumWidth(450);
    // Adding the text to the dialog's layout makes the dialog its parent, so the caller must not
    // delete it afterwards.
    layout->addWidget(text);
    // Below the text and at the right, where every other box has its buttons.
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    dialog.exec();
}

std::unique_ptr<QMessageBox> MakePromptMessageBox(const UserPrompt::Request& request) {
    auto box = std::make_unique<QMessageBox>(OwnerOf(request));
    switch (request.icon) {
        case UserPrompt::Icon::kNone:
            box->setIcon(QMessageBox::NoIcon);
            break;
        case UserPrompt::Icon::kInformation:
            box->setIcon(QMessageBox::Information);
            break;
        case UserPrompt::Icon::kWarning:
            box->setIcon(QMessageBox::Warning);
            break;
        case UserPrompt::Icon::kCritical:
            box->setIcon(QMessageBox::Critical);
            break;
        case UserPrompt::Icon::kQuestion:
            box->setIcon(QMessageBox::Question);
            break;
    }
    box->setWindowTitle(request.title);
    box->setText(request.text);
    if (!request.informativeText.isEmpty()) {
        box->setInformativeText(request.informativeText);
    }
    // One custom label is enough to take this branch, and then request.buttons and
    // request.defaultButton are not looked at. With only acceptButton filled in, the loop skips
    // the empty reject entry and adds a single button.
    if (!request.rejectButton.isEmpty() || !request.acceptButton.isEmpty()) {
        // Added in this order; the one reject-role button is what Escape and the close box press.
        for (const auto& [text, role] :
             {std::pair{request.rejectButton, QMessageBox::RejectRole},
              std::pair{request.acceptButton, QMessageBox::AcceptRole}}) {
            if (text.isEmpty()) {
                continue;
            }
            QPushButton* button = box->addButton(text, role);
            button->setStyleSheet(request.buttonStyleSheet);
            if (role == QMessageBox::RejectRole) {
                box->setEscapeButton(button);
            }
        }
    } else {
        // The request's button bits are used directly as QMessageBox standard button values, so
        // the two sets of numbers must stay equal.
        box->setStandardButtons(QMessageBox::StandardButtons::fromInt(request.buttons));
        if (request.defaultButton != UserPrompt::kNoButton) {
            box->setDefaultButton(static_cast<QMessageBox::StandardButton>(request.defaultButton));
        }
    }
    // The extra button joins either kind of button set. Its ActionRole is what PromptAnswerOf
    // recognises it by, so the role must not change in one place only.
    if (!request.extraButton.isEmpty()) {
        box->addButton(request.extraButton, QMessageBox::ActionRole);
    }
    return box;
}

// Works by role for custom buttons, since what exec returns for them is not a standard button
// value. With the labels "Discard" and "Save", a click on "Save" has AcceptRole and gives kOk, and
// "Discard" gives kCancel. The extra button is tested first, or it would count as a cancel here.
int PromptAnswerOf(const UserPrompt::Request& request, QMessageBox& box, int result) {
    QAbstractButton* clicked = box.clickedButton();
    if (clicked != nullptr) {
        const QMessageBox::ButtonRole role = box.buttonRole(clicked);
        if (role == QMessageBox::ActionRole && !request.extraButton.isEmpty()) {
            return UserPrompt::kExtra;
        }
        if (!request.acceptButton.isEmpty() || !request.rejectButton.isEmpty()) {
            return role == QMessageBox::AcceptRole ? UserPrompt::kOk : UserPrompt::kCancel;
        }
    } else if (!request.acceptButton.isEmpty() || !request.rejectButton.isEmpty()) {
        // Closed without any button: with custom labels this counts as a cancel.
        return UserPrompt::kCancel;
    }
    // Standard buttons only: exec's result already is the value of the button pressed.
    return result;
}

bool MessageBoxPrompt::HasVisibleScreen() {
    // A box on a screen nobody sees can never be answered: it would hold the process for good.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int MessageBoxPrompt::Ask(const Request& request) {
    // The application object is tested before the platform name is asked for. The cast also fails
    // for a null instance and for an application without widgets, where no dialog may be created.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        !HasVisibleScreen()) {
        return StandardErrorPrompt().Ask(request);
    }
    if (request.style == Style::kTextReport) {
        return ShowReport(request);
    }
    std::unique_ptr<QMessageBox> box = MakePromptMessageBox(request);
    const int result = box->exec();
    return PromptAnswerOf(request, *box, result);
}
