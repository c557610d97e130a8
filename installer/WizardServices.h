#pragma once
// What the wizard asks of the world outside its window, replaceable so that tests drive it
// without blocking: message boxes, the folder dialog, opening web addresses, the install and
// uninstall runs, and the facts the first page state reads. The installer's entry sets the
// real ones; the defaults here show real boxes and dialogs and run nothing.

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

#include "installer/PageStates.h"
#include "setup/InstallContext.h"

namespace installer {

struct WizardServices {
    // The button pressed (QMessageBox::Yes, No or Ok).
    std::function<QMessageBox::StandardButton(QWidget* owner, const QString& caption,
                                              const QString& text, QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons)>
        messageBox;
    // An existing folder, or empty when the dialog was cancelled.
    std::function<QString(QWidget* owner, const QString& title)> chooseFolder;
    // Opens a web address in the user's browser, as the invoking user.
    std::function<void(const std::string& address)> openUrl;
    // The whole install run of the copying page.
    std::function<void(setup::InstallContext& context, setup::IInstallProgressEventSink& sink)>
        runInstall;
    // Removes the installed product.
    std::function<void(setup::InstallContext& context, const std::string& productName)>
        runUninstall;
    StartChecks startChecks;
};

// The process's services; tests replace members for their lifetime.
WizardServices& Services();
// The real boxes, dialog and opener (the install runs stay as they are).
WizardServices DefaultServices();

}  // namespace installer
