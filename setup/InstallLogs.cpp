#include "setup/InstallLogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "setup/SetupHelpers.h"
#include "setup/SetupPath.h"

namespace setup {

namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int MakeFolders(const SetupPath& path) {
    SetupPath partial;
    partial.Assign(path.Unc() ? "//" : (path.Rooted() ? "/" : ""));
    for (const std::string& component : path.Components()) {
        partial.Append(component);
        const std::string text = partial.ToString();
        if (mkdir(text.c_str(), 0755) != 0 && errno != EEXIST) {
            return errno;
        }
        if (!IsFolder(text)) {
            return ENOTDIR;
        }
    }
    return 0;
}

void WriteLog(const std::string& path, const std::vector<std::string>& lines) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return;
    }
    FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        close(fd);
        unlink(temporary.c_str());
        return;
    }
    bool good = true;
    for (const std::string& line : lines) {
        good = good && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
               std::fwrite("\r\n", 1, 2, out) == 2;
    }
    good = ::fchmod(fd, 0644) == 0 && good;
    good = std::fclose(out) == 0 && good;
    if (!good || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
    }
}

}  // namespace

int CreateLoggedFolder(InstallContext& context, const std::string& folder) {
    const SetupPath path(folder);
    if (path.Empty()) {
        return ENOENT;
    }
    if (IsFolder(folder)) {
        return 0;
    }
    if (const int error = MakeFolders(path); error != 0) {
        return error;
    }
    context.createdFolders.push_back(folder);
    return 0;
}

int CreateFolders(const std::string& folder) {
    const SetupPath path(folder);
    return path.Empty() ? ENOENT : MakeFolders(path);
}

void WriteInstallLogs(const InstallContext& context) {
    SetupPath folder(ProductProgramsFolder());
    if (!context.createdFolders.empty()) {
        SetupPath log = folder;
        log.Append(kDirectoriesLogName);
        WriteLog(log.ToString(), context.createdFolders);
    }
    folder.Append(kFilesLogName);
    WriteLog(folder.ToString(), context.writtenFiles);
}

}  // namespace setup
