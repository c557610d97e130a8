/*
 * Keeps one table of callbacks for the whole process, filled on the first call of Services() and
 * handed out by reference, so a member replaced there is the one later callers run.
 */
#include "installer/WizardServices.h"

#include <QFileDialog>

#include "setup/SetupHelpers.h"

namespace installer {

WizardServices DefaultServices() {
    // runInstall and runUninstall stay empty here; calling an empty std::function throws
    // std::bad_function_call, so both must be set first.
    WizardServices services;
    services.messageBox = [](QWidget* owner, const QString& caption, const QString& text,
                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, caption, text, buttons, owner);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    services.chooseFolder = [](QWidget* owner, const QString& title) {
        return QFileDialog::getExistingDirectory(owner, title, QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    services.openUrl = [](const std::string& address) { setup::OpenUrlInBrowser(address); };
    return services;
}

WizardServices& Services() {
    static WizardServices services = DefaultServices();
    return services;
}

}  // namespace installer
