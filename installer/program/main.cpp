// emulsor-setup: the installer wizard.
#include <QApplication>

#include "installer/InstallerMain.h"
#include "installer/WizardServices.h"
#include "setup/InstallSteps.h"
#include "setup/UninstallSteps.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("emulsor-setup"));
    installer::WizardServices& services = installer::Services();
    services.runInstall = [](setup::InstallContext& context,
                             setup::IInstallProgressEventSink& sink) {
        setup::PerformInstall(context, &sink);
    };
    services.runUninstall = [](setup::InstallContext&, const std::string& product) {
        setup::UninstallProduct(product);
    };
    return installer::InstallerWinMain();
}
