// emulsor-setup: the installer wizard.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "installer/InstallerMain.h"
#include "installer/WizardServices.h"
#include "setup/EmbeddedResources.h"
#include "setup/InstallSteps.h"
#include "setup/StringTable.h"
#include "setup/UninstallSteps.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("emulsor-setup"));
    // The message boxes' and the folder dialog's own texts in the user's language, from the
    // system's Qt (nothing of ours is installed yet).
    QTranslator framework;
    if (setup::UserResourceLanguage() == setup::kLanguageJapanese &&
        framework.load(QStringLiteral("qt_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&framework);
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
