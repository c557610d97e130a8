#include "installer/InstallerMain.h"

#include <QApplication>
#include <memory>

#include "installer/MainWindow.h"
#include "installer/PageStates.h"
#include "installer/WizardServices.h"
#include "setup/StringTable.h"

namespace installer {

int InstallerWinMain() {
    // Closing the window posts the quit request itself (and stops a running install).
    QApplication::setQuitOnLastWindowClosed(false);
    auto model = std::make_unique<setup::InstallModel>();
    auto states = std::make_unique<InstallStateControllerImpl>(Services().startChecks);
    auto controller = std::make_unique<setup::InstallModelController>(*model, *states);
    model->AddListener(controller.get());
    states->AddListener(controller.get());
    auto lists = std::make_unique<MessageLoopLists>();
    auto window = std::make_unique<CMainWnd>(*states, *lists, *model);
    if (window->IsWindow()) {
        lists->AddAccelerators(&InstallerAccelerators(setup::UserResourceLanguage()));
        lists->AddWindow(window->Window(), window.get());
        InstallerMessageLoop(*lists);
    }
    window.reset();
    lists.reset();
    states.reset();
    controller.reset();
    model.reset();
    return 0;
}

}  // namespace installer
