#include "setup/FileDeletion.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FolderContents.h"
#include "setup/SetupPath.h"

namespace setup {

namespace {

bool HasDotSteps(const SetupPath& path) {
    for (const std::string& component : path.Components()) {
        if (component == "." || component == "..") {
            return true;
        }
    }
    return false;
}

// The length of the root `roots[i]` that holds `path` strictly inside it, in components; 0
// when none does.
std::size_t RootDepth(const SetupPath& path, const std::vector<std::string>& roots) {
    for (const std::string& rootText : roots) {
        const SetupPath root(rootText);
        if (root.Empty() || !root.Rooted() || HasDotSteps(root) ||
            root.Components().size() >= path.Components().size()) {
            continue;
        }
        bool prefix = true;
        for (std::size_t i = 0; i < root.Components().size() && prefix; ++i) {
            prefix = root.Components()[i] == path.Components()[i];
        }
        if (prefix) {
            return root.Components().size();
        }
    }
    return 0;
}

std::string Prefix(const SetupPath& path, std::size_t count) {
    SetupPath partial;
    partial.Assign("/");
    for (std::size_t i = 0; i < count; ++i) {
        partial.Append(path.Components()[i]);
    }
    return partial.ToString();
}

bool IsRealFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameComponents(const SetupPath& a, const SetupPath& b) {
    return a.Rooted() == b.Rooted() && a.Unc() == b.Unc() && a.Components() == b.Components();
}

// Removes the empty real folders below the open folder `fd` (which it closes); links stay.
void RemoveEmptyFoldersBelow(int fd) {
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        close(fd);
        return;
    }
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name != "." && name != ".." &&
            fstatat(dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode)) {
            folders.push_back(name);
        }
    }
    for (const std::string& name : folders) {
        const int below =
            openat(dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below >= 0) {
            RemoveEmptyFoldersBelow(below);
            unlinkat(dirfd(listing), name.c_str(), AT_REMOVEDIR);
        }
    }
    closedir(listing);
}

}  // namespace

bool LiesInsideRoots(const std::string& path, const std::vector<std::string>& roots) {
    const SetupPath target(path);
    if (!target.Rooted() || target.Unc() || HasDotSteps(target)) {
        return false;
    }
    const std::size_t depth = RootDepth(target, roots);
    if (depth == 0) {
        return false;
    }
    // The folders from the root down to the path's own folder are real folders.
    for (std::size_t count = depth; count < target.Components().size(); ++count) {
        if (!IsRealFolder(Prefix(target, count))) {
            return false;
        }
    }
    return true;
}

bool IsRoot(const std::string& path, const std::vector<std::string>& roots) {
    const SetupPath target(path);
    for (const std::string& root : roots) {
        if (!target.Empty() && SameComponents(target, SetupPath(root))) {
            return true;
        }
    }
    return false;
}

int RemoveEmptyFolders(const std::string& folder, const std::vector<std::string>& roots) {
    const bool root = IsRoot(folder, roots);
    if (!(root && SetupPath(folder).Rooted() && !HasDotSteps(SetupPath(folder))) &&
        !LiesInsideRoots(folder, roots)) {
        return EACCES;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ELOOP ? ENOTDIR : errno;
    }
    RemoveEmptyFoldersBelow(fd);
    SetupPath parent(folder);
    while (!IsRoot(parent.ToString(), roots) && RootDepth(parent, roots) > 0 &&
           rmdir(parent.ToString().c_str()) == 0) {
        parent.RemoveLast();
    }
    return 0;
}

void CancelPendingFileOperations(const std::string&) {}

int ClearReadOnly(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return errno;
    }
    if (S_ISLNK(info.st_mode) || (info.st_mode & S_IWUSR) != 0) {
        return 0;
    }
    return fchmodat(AT_FDCWD, path.c_str(), (info.st_mode & 07777) | S_IWUSR, 0) == 0 ? 0 : errno;
}

int DeleteFileAndEmptyParents(const std::string& path, const std::vector<std::string>& roots) {
    if (!LiesInsideRoots(path, roots)) {
        return EACCES;
    }
    int result = ClearReadOnly(path);
    if (unlink(path.c_str()) != 0) {
        result = errno;
    }
    SetupPath folder(path);
    folder.RemoveLast();
    while (!IsRoot(folder.ToString(), roots) && RootDepth(folder, roots) > 0 &&
           rmdir(folder.ToString().c_str()) == 0) {
        folder.RemoveLast();
    }
    return result;
}

int DeleteMatchingFiles(const std::string& folder, const std::string& pattern, int* counter) {
    if (folder.size() < 5) {
        return EINVAL;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        close(fd);
        return errno;
    }
    int result = ENOENT;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.' ||
            fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) {
            continue;
        }
        if (unlinkat(dirfd(listing), entry->d_name, 0) == 0) {
            result = 0;
            if (counter != nullptr) {
                ++*counter;
            }
        } else if (result != 0) {
            result = errno;
        }
    }
    closedir(listing);
    return result;
}

int RemoveSettingsFiles(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        close(fd);
        return 0;
    }
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(listing)) {
        struct stat info {};
        if (entry->d_name[0] != '.' &&
            fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode)) {
            folders.emplace_back(entry->d_name);
        }
    }
    closedir(listing);
    for (const std::string& name : folders) {
        SetupPath sub(folder);
        sub.Append(name);
        const std::string text = sub.ToString();
        int counter = 0;
        for (const char* pattern : {"*.f1s", "*.png", "*.jpg", "*.jpeg", "*.txt"}) {
            DeleteMatchingFiles(text, pattern, &counter);
        }
        if (counter > 0) {
            rmdir(text.c_str());
        } else {
            RemoveSettingsFiles(text);
        }
    }
    return 0;
}

int DeleteFolderTree(const std::string& folder) {
    if (folder.size() < 4) {
        return EINVAL;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ELOOP ? ENOTDIR : errno;
    }
    const int emptied = platform::RemoveFolderContents(fd);
    if (rmdir(folder.c_str()) != 0) {
        return emptied != 0 ? emptied : errno;
    }
    return 0;
}

}  // namespace setup
