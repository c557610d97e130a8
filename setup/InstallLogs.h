#pragma once
// The install logs in the product's programs folder: files.log, one line per file an
// installation wrote, which the uninstaller reads, and directories.log, one line per folder the
// install created. Lines are UTF-8 paths ended by carriage return and line feed.
//
// files.log keeps the lines of earlier installations whose files still exist, so that the
// uninstall removes whatever any installation put there; each path stands in it once. During
// a run it is written through: each file's line is in it before the next file is written, so
// a run that is cut short leaves a log of what it wrote.

#include <string>

#include "setup/InstallContext.h"
#include "setup/RootedFiles.h"

namespace setup {

inline constexpr char kFilesLogName[] = "files.log";
inline constexpr char kDirectoriesLogName[] = "directories.log";

// The files.log of the installation in ProductProgramsFolder().
std::string InstalledFilesLogPath();

// The context's roots, or, when it has none, those of an install run (InstallRoots).
Roots EffectiveRoots(const InstallContext& context);

// Creates `folder` and its missing parents below the context's roots. 0 also when it already
// was a folder (then nothing is logged); ENOTDIR, ELOOP (a link on the way) and the like
// otherwise, with `message` naming the path. Only the folder itself is logged, not its parents.
int CreateLoggedFolder(InstallContext& context, const std::string& folder,
                       std::string* message = nullptr);

// Creates `folder` and its missing parents below `roots` without logging any; 0 also when it
// was there.
int CreateFolders(const std::string& folder, const Roots& roots);

// The lines of the installation's files.log whose files still exist, each once, in order.
std::vector<std::string> KeptLogLines(const Roots& roots);

// Starts writing files.log through: the kept lines of earlier installations are written back,
// and LogWrittenFile appends from then on.
void OpenFilesLog(InstallContext& context);

// Records a file the run wrote: in the context's written files and, once, in files.log.
void LogWrittenFile(InstallContext& context, const std::string& path);

// Writes directories.log (only when folders were created) and files.log (always: the kept
// lines of earlier installations, then this run's, each once) into ProductProgramsFolder().
// Each log is written completely beside its old version and renamed over it; a log that can't
// be written is left as it was.
void WriteInstallLogs(const InstallContext& context);

}  // namespace setup
