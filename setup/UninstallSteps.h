#pragma once
// Removing an installed product. The steps never ask and report nothing; what can't be
// removed stays, except the setup's own temporaries, which never keep a folder alive. Only paths
// the install logged in files.log, and folders left empty, are deleted, and only inside the
// installation's roots (InstallationRoots); nothing is followed through a symbolic link and no root
// itself is ever deleted. The settings viewer goes with its folder when this product is its last
// user and the folder lies inside the programs folder.
//
// Left in place: the StandalonePath value and the shortcut record, "ServerPath", the ".f1s"
// association, the client id file and directories.log.

#include <string>
#include <vector>

namespace setup {

inline constexpr char kLayvanceKey[] = "Software\\Velmora\\Shared Components\\Layvance 4";
inline constexpr char kLayvance3Key[] = "Software\\Velmora\\Shared Components\\Layvance 3";

// The folders that hold what an installation of `product` wrote: the programs folder, the
// shared data folder, the folder above "Velmora/Emulsor 5" of each recorded host, the photo
// manager's presets folder, the desktop and the menu folder.
std::vector<std::string> InstallationRoots(const std::string& product);

// files.log beside `programPath` (default: this program, /proc/self/exe).
std::string LogBesideProgram(const std::string& programPath = {});

// The steps in order; `logPath` is the files.log to read (default: beside this program).
int UninstallProduct(const std::string& product, const std::string& logPath = {});
// UninstallProduct with the installation's own files.log (InstalledFilesLogPath): what the
// installer runs when the user asks it to uninstall.
int UninstallInstalledProduct(const std::string& product);

int RemoveLoggedFiles(const std::string& logPath, const std::vector<std::string>& roots);
int RemoveSettingsData(const std::string& product, const std::vector<std::string>& roots);
int RemoveApplicationFolder(const std::string& product, const std::vector<std::string>& roots);
int ReleaseQuillary(const std::string& product);
int ReleaseLayvance(const std::string& product, const std::vector<std::string>& roots);
std::vector<std::string> ListLayvanceFiles(const std::string& product);
std::vector<std::string> ListOtherLayvanceFiles(const std::string& product);
void MigrateEmulsor3Layvance();
void MigrateBrushvale3Layvance();
int RemoveShortcuts(const std::string& product, const std::vector<std::string>& roots);

}  // namespace setup
