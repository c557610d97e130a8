/*
 * Starts and ends the wizard. InstallerWinMain creates the objects, connects them as listeners and
 * hands control to the message loop until a quit is posted. The other functions cover the start: a
 * lock in the machine key store's folder, a message when another setup has it, and the application
 * font.
 */
#include "installer/InstallerMain.h"

#include <QApplication>
#include <QFont>
#include <filesystem>
#include <memory>

#include "installer/InstallerText.h"
#include "installer/MainWindow.h"
#include "installer/PageStates.h"
#include "installer/WizardServices.h"
#include "platform/DebugOutput.h"
#include "platform/FileLock.h"
#include "platform/KeyStore.h"
#include "setup/EmbeddedResources.h"
#include "setup/SetupNames.h"
#include "setup/StringTable.h"
#include "system/InterfaceFont.h"

namespace installer {

int InstallerWinMain() {
    // Closing the window posts the quit request itself (and stops a running install).
    QApplication::setQuitOnLastWindowClosed(false);
    auto model = std::make_unique<setup::InstallModel>();
    auto states = std::make_unique<InstallStateControllerImpl>(Services().startChecks);
    auto controller = std::make_unique<setup::InstallModelController>(*model, *states);
    // The controller must listen before the window exists, because the window's constructor
    // already moves the states to the first page.
    model->AddListener(controller.get());
    states->AddListener(controller.get());
    auto lists = std::make_unique<MessageLoopLists>();
    auto window = std::make_unique<CMainWnd>(*states, *lists, *model);
    if (window->IsWindow()) {
        lists->AddAccelerators(&InstallerAccelerators(setup::UserResourceLanguage()));
        lists->AddWindow(window->Window(), window.get());
        InstallerMessageLoop(*lists);
    }
    // The window goes first, since it holds references to the states, the lists and the model.
    window.reset();
    lists.reset();
    states.reset();
    controller.reset();
    model.reset();
    return 0;
}

std::string SetupLockPath() {
    return platform::KeyStoreRoot(platform::KeyRoot::kMachine) + "/setup.lock";
}

bool HoldSetupLock(platform::FileLock& lock) {
    std::error_code error;
    // The error is not looked at: a folder that could not be made shows up as a failing Open
    // below.
    std::filesystem::create_directories(platform::KeyStoreRoot(platform::KeyRoot::kMachine), error);
    if (!lock.Open(SetupLockPath())) {
        platform::DebugOutput("setup lock: can't open " + SetupLockPath());
        return true;
    }
    return lock.TryLock();
}

void TellSetupAlreadyRunning() {
    QString text = Text(setup::kTextSetupAlreadyRunning);
    text.replace(QStringLiteral("%s"), FromUtf8(setup::SetupNames().productName));
    // Logged before the service is checked, so the text leaves a trace even without a message box.
    platform::DebugOutput("message box: " + Text(231).toStdString() + ": " + text.toStdString());
    if (Services().messageBox) {
        Services().messageBox(nullptr, Text(231), text, QMessageBox::Warning, QMessageBox::Ok);
    }
}

void UseInterfaceFont() {
    QFont font = QApplication::font();
    // Every language but Japanese takes the English families.
    font.setFamilies(InterfaceFontFamilies(setup::UserResourceLanguage() == setup::kLanguageJapanese
                                               ? QLocale::Japanese
                                               : QLocale::English));
    QApplication::setFont(font);
}

}  // namespace installer
