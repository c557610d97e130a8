// emulsor-uninstall: removes an installed product after asking (uninstall/Uninstaller.h).

#include <QApplication>
#include <QTranslator>
#include <memory>
#include <string>
#include <vector>

#include "app/MessageBoxPrompt.h"
#include "setup/EmbeddedResources.h"
#include "setup/InstallModel.h"
#include "setup/InstallSteps.h"
#include "setup/StringTable.h"
#include "system/DisplayCheck.h"
#include "uninstall/Uninstaller.h"

int main(int argc, char** argv) {
    // Without a display the windowing system would abort the process with its own text; the
    // question can't be asked, so nothing is removed.
    if (ReportMissingDisplay("emulsor-uninstall")) {
        return 1;
    }
    QApplication application(argc, argv);
    SetPrompt(std::make_unique<MessageBoxPrompt>());
    // The boxes' own buttons in the user's language, from the installed translations.
    QTranslator framework;
    if (setup::UserResourceLanguage() == setup::kLanguageJapanese &&
        framework.load(QString::fromStdString(setup::ProductDataFolder() + "/qt_ja.qm"))) {
        application.installTranslator(&framework);
    }
    // The arguments as given, not as Qt read them.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return setup::UninstallerMain(arguments, CurrentPrompt(), setup::IsUserAdmin);
}
