// emulsor-uninstall: removes an installed product after asking (uninstall/Uninstaller.h).

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/MessageBoxPrompt.h"
#include "setup/InstallModel.h"
#include "uninstall/Uninstaller.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    SetPrompt(std::make_unique<MessageBoxPrompt>());
    // The arguments as given, not as Qt read them.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return setup::UninstallerMain(arguments, CurrentPrompt(), setup::IsUserAdmin);
}
