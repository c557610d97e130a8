/*
 * Deletes files and folders through open folder descriptors, so that names are resolved relative
 * to a folder already held open. The functions that take roots mostly open their starting folder
 * with RootedFolder, then remove entries by unlinkat against its descriptor. ListEntries gathers
 * the names before its caller removes any, so no folder changes while it is being read. Contents
 * go before the folder holding them, because AT_REMOVEDIR removes only an empty folder.
 * DeleteMatchingFiles and ClearReadOnly take a plain path and check no roots.
 */
#include "setup/FileDeletion.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FolderContents.h"
#include "setup/RootedFiles.h"
#include "setup/SetupPath.h"

namespace setup {

namespace {

bool SameComponents(const SetupPath& a, const SetupPath& b) {
    return a.Rooted() == b.Rooted() && a.Unc() == b.Unc() && a.Components() == b.Components();
}

// The names of the entries in the open folder `fd` that `wanted` accepts (by name and type,
// never following a link).
template <typename Wanted>
std::vector<std::string> ListEntries(int fd, Wanted wanted) {
    std::vector<std::string> names;
    // Opening "." gives the listing its own read position and its own descriptor to close; `fd`
    // stays open for the caller.
    const int listingFd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0) {
        return names;
    }
    DIR* listing = fdopendir(listingFd);
    if (listing == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds, so it is closed by hand here
        // and by closedir below.
        close(listingFd);
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        struct stat info {};
        // An entry that vanished since readdir fails fstatat and is left out. Not following links
        // makes a link to a folder report as a link, which IsRealFolder rejects.
        if (name != "." && name != ".." &&
            fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && wanted(name, info)) {
            names.push_back(name);
        }
    }
    closedir(listing);
    return names;
}

bool IsRealFolder(const std::string&, const struct stat& info) {
    return S_ISDIR(info.st_mode);
}

// Removes the empty real folders below the open folder `fd` (which it closes), and the setup's
// temporaries that would keep them; links stay.
void RemoveEmptyFoldersBelow(int fd) {
    for (const std::string& name : ListEntries(fd, IsRealFolder)) {
        // O_NOFOLLOW repeats the link check, since the entry may have been replaced after it was
        // listed.
        const int below = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below >= 0) {
            RemoveSetupTemporaries(below);
            // Going deeper first lets a chain of empty folders a/b/c disappear in one pass. The
            // call closes `below`. A folder that still holds something makes the unlinkat fail,
            // and that is what keeps it.
            RemoveEmptyFoldersBelow(below);
            unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        }
    }
    close(fd);
}

// Deletes the entries of the open folder `fd` (at `folder`) matching `pattern` that `onlyIf`
// accepts (all when it is empty); DeleteMatchingFiles' result.
int DeleteMatchingIn(int fd, const std::string& folder, const std::string& pattern, int* counter,
                     const std::function<bool(const std::string&)>& onlyIf) {
    // ENOENT remains when nothing matched or `onlyIf` turned every match down. One success sets 0
    // for good; without one, the last error is returned. EACCES followed by a success gives 0, and
    // so does the reverse order.
    int result = ENOENT;
    const auto matches = [&](const std::string& name, const struct stat&) {
        // FNM_PERIOD only stops wildcards from matching a leading dot; this test also covers a
        // pattern that itself begins with one.
        return name[0] != '.' &&
               fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
    };
    for (const std::string& name : ListEntries(fd, matches)) {
        if (onlyIf && !onlyIf(folder + "/" + name)) {
            continue;
        }
        // Without AT_REMOVEDIR a link is removed as itself and a folder is refused, even when its
        // name matches.
        if (unlinkat(fd, name.c_str(), 0) == 0) {
            result = 0;
            if (counter != nullptr) {
                ++*counter;
            }
        } else if (result != 0) {
            result = errno;
        }
    }
    return result;
}

void RemoveSettingsFilesIn(int fd, const std::string& folder,
                           const std::function<bool(const std::string&)>& isFactoryFile) {
    for (const std::string& name : ListEntries(fd, [](const std::string&n, const struct stat&i) {
             return n[0] != '.' && S_ISDIR(i.st_mode);
         })) {
        const int below = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0) {
            continue;
        }
        const std::string sub = folder + "/" + name;
        // One count runs across all five patterns, so a single deleted picture is enough to take
        // the first branch below.
        int counter = 0;
        for (const char* pattern : {"*.f1s", "*.png", "*.jpg", "*.jpeg", "*.txt"}) {
            DeleteMatchingIn(below, sub, pattern, &counter, isFactoryFile);
        }
        if (counter > 0) {
            RemoveSetupTemporaries(below);
            // Fails without effect when the user's own files remain in the sub-folder.
            unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            // Unlike RemoveEmptyFoldersBelow, this function leaves its descriptor open, so `below`
            // is closed here after either branch.
            RemoveSettingsFilesIn(below, sub, isFactoryFile);
        }
        close(below);
    }
}

}  // namespace

bool LiesInsideRoots(const std::string& path, const std::vector<std::string>& roots) {
    SetupPath parent(path);
    const std::string leaf = parent.LastComponent();
    if (IsRoot(path, roots) || leaf.empty() || leaf == "." || leaf == "..") {
        return false;
    }
    parent.RemoveLast();
    RootedFolder folder;
    // Only the parent is opened; the last component may be missing or be a link.
    return folder.Open(parent.ToString(), roots) == 0;
}

bool IsRoot(const std::string& path, const std::vector<std::string>& roots) {
    const SetupPath target(path);
    for (const std::string& root : roots) {
        // An empty path never counts as a root, whatever the list holds.
        if (!target.Empty() && SameComponents(target, SetupPath(root))) {
            return true;
        }
    }
    return false;
}

int RemoveEmptyFolders(const std::string& folder, const std::vector<std::string>& roots) {
    RootedFolder opened;
    if (const int error = opened.Open(folder, roots); error != 0) {
        // Callers see three errors: ENOENT as it is, ENOTDIR for both ENOTDIR and ELOOP, and
        // EACCES for the rest.
        return error == ENOENT ? ENOENT : error == ENOTDIR || error == ELOOP ? ENOTDIR : EACCES;
    }
    RemoveSetupTemporaries(opened.Fd());
    // RemoveEmptyFoldersBelow closes what it is given, while `opened` still needs its own
    // descriptor for the upward pass.
    const int below = openat(opened.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (below >= 0) {
        RemoveEmptyFoldersBelow(below);
    }
    opened.RemoveEmptyUpward();
    return 0;
}

void CancelPendingFileOperations(const std::string&) {}

int ClearReadOnly(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return errno;
    }
    // Links are left alone because the fchmodat below would follow them and change the target.
    if (S_ISLNK(info.st_mode) || (info.st_mode & S_IWUSR) != 0) {
        return 0;
    }
    // The mask drops the file type bits and keeps the permissions: 0444 becomes 0644.
    return fchmodat(AT_FDCWD, path.c_str(), (info.st_mode & 07777) | S_IWUSR, 0) == 0 ? 0 : errno;
}

int DeleteFileAndEmptyParents(const std::string& path, const std::vector<std::string>& roots) {
    SetupPath parent(path);
    const std::string leaf = parent.LastComponent();
    if (IsRoot(path, roots) || leaf.empty() || leaf == "." || leaf == "..") {
        return EACCES;
    }
    parent.RemoveLast();
    RootedFolder folder;
    if (const int error = folder.Open(parent.ToString(), roots); error != 0) {
        return error == ENOENT ? ENOENT : EACCES;
    }
    if (folder.IsRoot()) {
        RemoveSetupTemporaries(folder.Fd());  // below a root, RemoveEmptyUpward sees to them
    }
    // A file without write permission goes too (the folder's permission decides).
    int result = 0;
    if (unlinkat(folder.Fd(), leaf.c_str(), 0) != 0) {
        // Saved at once, since the clean-up below may change errno. That clean-up runs even after
        // a failure, so a file already gone still gets its empty parents removed.
        result = errno;
    }
    folder.RemoveEmptyUpward();
    return result;
}

int DeleteMatchingFiles(const std::string& folder, const std::string& pattern, int* counter) {
    // Very short paths are refused before anything is opened: "/usr" has four characters and gives
    // EINVAL.
    if (folder.size() < 5) {
        return EINVAL;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // The empty function means no further condition, so each match is tried.
    const int result = DeleteMatchingIn(fd, SetupPath(folder).ToString(), pattern, counter, {});
    close(fd);
    return result;
}

int RemoveSettingsFiles(const std::string& folder, const std::vector<std::string>& roots,
                        const std::function<bool(const std::string&)>& isFactoryFile) {
    RootedFolder opened;
    // A folder that cannot be opened is skipped, and the result is still 0.
    if (opened.Open(folder, roots) == 0) {
        RemoveSettingsFilesIn(opened.Fd(), opened.Path(), isFactoryFile);
    }
    return 0;
}

int DeleteFolderTree(const std::string& folder, const std::vector<std::string>& roots) {
    if (folder.size() < 4) {
        return EINVAL;
    }
    SetupPath parent(folder);
    const std::string leaf = parent.LastComponent();
    if (IsRoot(folder, roots) || leaf.empty() || leaf == "." || leaf == "..") {
        return EACCES;
    }
    parent.RemoveLast();
    RootedFolder above;
    if (const int error = above.Open(parent.ToString(), roots); error != 0) {
        return error == ELOOP ? ENOTDIR : error;
    }
    const int fd =
        openat(above.Fd(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link as the last component ends as ENOTDIR, the same answer as a link met on the way
        // to the parent.
        return errno == ELOOP ? ENOTDIR : errno;
    }
    const int emptied = platform::RemoveFolderContents(fd);
    if (unlinkat(above.Fd(), leaf.c_str(), AT_REMOVEDIR) != 0) {
        // An error from emptying the folder explains why it could not be removed, so it takes
        // precedence. Once the folder itself is gone, 0 is returned.
        return emptied != 0 ? emptied : errno;
    }
    return 0;
}

}  // namespace setup
