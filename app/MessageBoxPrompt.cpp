#include "app/MessageBoxPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/EditorWindow.h"

namespace {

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

int ShowReport(const UserPrompt::Request& request) {
    QDialog dialog(OwnerOf(request), Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* ok = new QPushButton(QApplication::translate("QObject", "OK"), &dialog);
    ok->setObjectName(QStringLiteral("OKButton"));
    layout->addWidget(ok, 0, Qt::AlignRight);
    auto* text = new QTextEdit(&dialog);
    text->setReadOnly(true);
    text->setMinimumWidth(450);
    text->setPlainText(request.text);
    layout->addWidget(text);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
    return UserPrompt::kOk;
}

}  // namespace

int MessageBoxPrompt::Ask(const Request& request) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return StandardErrorPrompt().Ask(request);
    }
    if (request.style == Style::kTextReport) {
        return ShowReport(request);
    }
    QMessageBox box(OwnerOf(request));
    switch (request.icon) {
        case Icon::kNone:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::kInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::kWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::kCritical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    box.setWindowTitle(request.title);
    box.setText(request.text);
    if (!request.informativeText.isEmpty()) {
        box.setInformativeText(request.informativeText);
    }
    box.setStandardButtons(QMessageBox::StandardButtons::fromInt(request.buttons));
    if (request.defaultButton != kNoButton) {
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(request.defaultButton));
    }
    QPushButton* extra = nullptr;
    if (!request.extraButton.isEmpty()) {
        extra = box.addButton(request.extraButton, QMessageBox::ActionRole);
    }
    const int answer = box.exec();
    if (extra != nullptr && box.clickedButton() == extra) {
        return kExtra;
    }
    return answer;
}
