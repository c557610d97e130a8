#pragma once
// The install logs in the product's programs folder: files.log, one line per written file,
// which the uninstaller reads, and directories.log, one line per folder the install created.
// Lines are UTF-8 paths ended by carriage return and line feed.

#include <string>

#include "setup/InstallContext.h"

namespace setup {

inline constexpr char kFilesLogName[] = "files.log";
inline constexpr char kDirectoriesLogName[] = "directories.log";

// Creates `folder` and its missing parents. 0 also when it already was a folder (then nothing
// is logged); ENOTDIR and the like otherwise. Only the folder itself is logged, not its parents.
int CreateLoggedFolder(InstallContext& context, const std::string& folder);

// Creates `folder` and its missing parents without logging any; 0 also when it was there.
int CreateFolders(const std::string& folder);

// Writes directories.log (only when folders were created) and files.log (always) into
// ProductProgramsFolder(). Each log is written completely beside its old version and renamed
// over it; a log that can't be written is left as it was.
void WriteInstallLogs(const InstallContext& context);

}  // namespace setup
