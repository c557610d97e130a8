#pragma once
// The entry of emulsor-setup: builds the install model and its controller, the page-state
// controller, the loop's lists and the main window, runs the loop until the wizard ends, and
// tears everything down in the reverse order. Needs a QApplication.
//
// One setup at a time installs into a set of roots: each holds a lock on a file in the machine
// key store's folder, which every setup that may install there can write. The lock is an flock,
// so a setup that crashed or was killed holds it no more.

#include <string>

namespace platform {
class FileLock;
}

namespace installer {

// Always 0.
int InstallerWinMain();

// "<machine key store folder>/setup.lock".
std::string SetupLockPath();
// Takes the setup lock into `lock` (creating the key store's folder when it is missing); false
// only when another setup holds it. A lock file that can't be made (no rights to the folder)
// doesn't stop the start: the first page then says what rights are missing.
bool HoldSetupLock(platform::FileLock& lock);
// Tells the user, in a message box through the wizard's services, that another setup is
// running.
void TellSetupAlreadyRunning();

// The application font in the families of the user's language (system/InterfaceFont.h).
void UseInterfaceFont();

}  // namespace installer
