#pragma once
// The entry of emulsor-setup: builds the install model and its controller, the page-state
// controller, the loop's lists and the main window, runs the loop until the wizard ends, and
// tears everything down in the reverse order. Needs a QApplication.

namespace installer {

// Always 0.
int InstallerWinMain();

}  // namespace installer
