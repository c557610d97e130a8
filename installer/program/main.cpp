// emulsor-setup: the installer wizard.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "installer/InstallerMain.h"
#include "installer/WizardServices.h"
#include "platform/FileLock.h"
#include "setup/EmbeddedResources.h"
#include "setup/InstallSteps.h"
#include "setup/StringTable.h"
#include "setup/UninstallSteps.h"
#include "system/DisplayCheck.h"

int main(int argc, char** argv) {
    // Without a display the windowing system would abort the process with its own text.
    if (ReportMissingDisplay("emulsor-setup")) {
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("emulsor-setup"));
    installer::UseInterfaceFont();
    // The message boxes' and the folder dialog's own texts in the user's language, from the
    // system's Qt (nothing of ours is installed yet).
    QTranslator framework;
    if (setup::UserResourceLanguage() == setup::kLanguageJapanese &&
        framework.load(QStringLiteral("qt_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&framework);
    }
    // A second setup on the same roots says so and ends before it changes anything.
    platform::FileLock lock;
    if (!installer::HoldSetupLock(lock)) {
        installer::TellSetupAlreadyRunning();
        return 1;
    }
    installer::WizardServices& services = installer::Services();
    services.runInstall = [](setup::InstallContext& context,
                             setup::IInstallProgressEventSink& sink) {
        setup::PerformInstall(context, &sink);
    };
    services.runUninstall = [](setup::InstallContext&, const std::string& product) {
        setup::UninstallInstalledProduct(product);
    };
    return installer::InstallerWinMain();
}
