/*
 * Keeps a run's record of folders and files in step with two log files on disk. OpenFilesLog comes
 * first: it fills the in-memory list with the lines that still hold and rewrites the file.
 * LogWrittenFile then adds one line per file, and WriteInstallLogs finally writes both logs out
 * whole. The state they share is `context.filesLog`, and the logs are read and written below the
 * same roots as the rest of the run.
 */
#include "setup/InstallLogs.h"

#include <sys/stat.h>

#include <cerrno>
#include <unordered_set>
#include <vector>

#include "setup/InstallSteps.h"
#include "setup/SetupHelpers.h"
#include "setup/SetupPath.h"

namespace setup {

namespace {

std::string LogPath(const char* name) {
    SetupPath path(ProductProgramsFolder());
    path.Append(name);
    return path.ToString();
}

std::string LogText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// lstat does not follow links, so a link whose target is gone still counts as existing and keeps
// its line in the log.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string InstalledFilesLogPath() {
    return LogPath(kFilesLogName);
}

Roots EffectiveRoots(const InstallContext& context) {
    return context.roots.empty() ? InstallRoots(context) : context.roots;
}

int CreateLoggedFolder(InstallContext& context, const std::string& folder, std::string* message) {
    const SetupPath path(folder);
    if (path.Empty()) {
        return ENOENT;
    }
    std::vector<std::string> created;
    RootedFolder opened;
    if (const int error = opened.Open(folder, EffectiveRoots(context), true, &created);
        error != 0) {
        if (message != nullptr) {
            *message = opened.Message();
        }
        return error;
    }
    // The last entry of `created` equals the target only when the target itself was new. If /a
    // exists and /a/b/c is asked for, both /a/b and /a/b/c are made, but just /a/b/c is logged.
    if (!created.empty() && created.back() == path.ToString()) {
        context.createdFolders.push_back(folder);
    }
    return 0;
}

int CreateFolders(const std::string& folder, const Roots& roots) {
    if (SetupPath(folder).Empty()) {
        return ENOENT;
    }
    RootedFolder opened;
    return opened.Open(folder, roots, true);
}

std::vector<std::string> KeptLogLines(const Roots& roots) {
    std::string bytes;
    ReadFileBelowRoots(InstalledFilesLogPath(), roots, bytes);
    std::vector<std::string> lines;
    std::unordered_set<std::string> known;
    std::size_t at = 0;
    // A last line without a line feed is read too: "/a\r\n/b" gives "/a", then `at` is 4, no line
    // feed is found and the rest, "/b", is taken.
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The size test drops empty lines and a bare "/".
        if (line.size() >= 2 && Exists(line) && known.insert(line).second) {
            lines.push_back(line);
        }
    }
    return lines;
}

void OpenFilesLog(InstallContext& context) {
    const Roots roots = EffectiveRoots(context);
    FilesLogState& log = context.filesLog;
    // Lines left by an earlier run with the same context are dropped, so this must come before the
    // first LogWrittenFile.
    log = {};
    for (std::string& line : KeptLogLines(roots)) {
        log.known.insert(line);
        log.lines.push_back(std::move(line));
    }
    // If this write fails, `open` stays false: LogWrittenFile then collects lines in memory only,
    // for WriteInstallLogs to write.
    log.open = WriteFileBelowRoots(InstalledFilesLogPath(), LogText(log.lines), 0644, roots) == 0;
}

void LogWrittenFile(InstallContext& context, const std::string& path) {
    context.writtenFiles.push_back(path);
    FilesLogState& log = context.filesLog;
    // A reinstalled file whose line was kept from an earlier installation stops here and gets no
    // second line.
    if (!log.known.insert(path).second) {
        return;
    }
    log.lines.push_back(path);
    if (log.open && AppendToFileBelowRoots(InstalledFilesLogPath(), path + "\r\n",
                                           EffectiveRoots(context)) != 0) {
        log.open = false;  // the whole log is written at the end
    }
}

void WriteInstallLogs(const InstallContext& context) {
    const Roots roots = EffectiveRoots(context);
    if (!context.createdFolders.empty()) {
        WriteFileBelowRoots(LogPath(kDirectoriesLogName), LogText(context.createdFolders), 0644,
                            roots, false);
    }
    std::vector<std::string> lines = context.filesLog.open || !context.filesLog.lines.empty()
                                         ? context.filesLog.lines
                                         : KeptLogLines(roots);
    // Most written files are already among the lines; the set lets just the others through, behind
    // the kept ones.
    std::unordered_set<std::string> known(lines.begin(), lines.end());
    for (const std::string& path : context.writtenFiles) {
        if (known.insert(path).second) {
            lines.push_back(path);
        }
    }
    WriteFileBelowRoots(InstalledFilesLogPath(), LogText(lines), 0644, roots, false);
}

}  // namespace setup
