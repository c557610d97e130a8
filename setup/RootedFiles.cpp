#include "setup/RootedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "setup/SetupHelpers.h"
#include "setup/SetupPath.h"
#include "setup/StringTable.h"
#include "setup/TextHelpers.h"

namespace setup {

namespace {

constexpr std::string_view kTemporaryPrefix = ".emulsor-setup-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 16;

bool HasDotSteps(const SetupPath& path) {
    return std::any_of(path.Components().begin(), path.Components().end(),
                       [](const std::string& c) { return c == "." || c == ".."; });
}

// A usable target: absolute, no network path, no "." or ".." step.
bool PlainAbsolute(const SetupPath& path) {
    return path.Rooted() && !path.Unc() && !HasDotSteps(path);
}

// The root with the most components that is `target` or lies above it; -1 when none.
int BestRoot(const SetupPath& target, const Roots& roots, SetupPath& best) {
    int bestLength = -1;
    for (const std::string& text : roots) {
        const SetupPath root(text);
        if (root.Empty() || !PlainAbsolute(root) ||
            root.Components().size() > target.Components().size() ||
            static_cast<int>(root.Components().size()) <= bestLength) {
            continue;
        }
        if (std::equal(root.Components().begin(), root.Components().end(),
                       target.Components().begin())) {
            best = root;
            bestLength = static_cast<int>(root.Components().size());
        }
    }
    return bestLength;
}

// Makes the root folder and its missing parents (the root's own path is trusted as named).
int MakeRoot(const SetupPath& root) {
    SetupPath partial;
    partial.Assign("/");
    for (const std::string& component : root.Components()) {
        partial.Append(component);
        if (mkdir(partial.ToString().c_str(), 0755) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Splits `path` into its folder and its last component.
bool SplitLeaf(const std::string& path, std::string& folder, std::string& leaf) {
    SetupPath parent(path);
    leaf = parent.LastComponent();
    if (!PlainName(leaf)) {
        return false;
    }
    parent.RemoveLast();
    folder = parent.ToString();
    return true;
}

}  // namespace

void AddRoot(Roots& roots, const std::string& folder) {
    const SetupPath path(folder);
    if (path.Empty() || !PlainAbsolute(path)) {
        return;  // the file-system root is never a root of an installation
    }
    if (std::find(roots.begin(), roots.end(), path.ToString()) == roots.end()) {
        roots.push_back(path.ToString());
    }
}

std::string RootedStepMessage(int error, const std::string& path) {
    if (error == ELOOP) {
        return ReplaceAll(LoadResourceString(kTextLinkInTheWay), "%s", path);
    }
    if (error == EACCES) {
        return ReplaceAll(LoadResourceString(kTextOutsideTheRoots), "%s", path);
    }
    return path + ": " + SystemErrorText(error);
}

RootedFolder::~RootedFolder() {
    for (const int fd : fds_) {
        close(fd);
    }
}

int RootedFolder::Open(const std::string& folder, const Roots& roots, bool create,
                       std::vector<std::string>* created) {
    for (const int fd : fds_) {
        close(fd);
    }
    fds_.clear();
    names_.clear();
    message_.clear();
    const SetupPath target(folder);
    path_ = target.ToString();
    SetupPath root;
    if (!PlainAbsolute(target) || BestRoot(target, roots, root) < 0) {
        message_ = RootedStepMessage(EACCES, path_);
        return EACCES;
    }
    const std::string rootText = root.ToString();
    int fd = open(rootText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create && MakeRoot(root) == 0) {
        fd = open(rootText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        const int error = errno;
        message_ = RootedStepMessage(error, rootText);
        return error;
    }
    fds_.push_back(fd);
    SetupPath reached = root;
    for (std::size_t i = root.Components().size(); i < target.Components().size(); ++i) {
        const std::string& name = target.Components()[i];
        reached.Append(name);
        const int above = fds_.back();
        int below = openat(above, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0 && errno == ENOENT && create) {
            if (mkdirat(above, name.c_str(), 0755) == 0) {
                if (created != nullptr) {
                    created->push_back(reached.ToString());
                }
            } else if (errno != EEXIST) {
                const int error = errno;
                message_ = RootedStepMessage(error, reached.ToString());
                return error;
            }
            below = openat(above, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (below < 0) {
            int error = errno;
            struct stat info {};
            if (fstatat(above, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                error = S_ISLNK(info.st_mode) ? ELOOP : S_ISDIR(info.st_mode) ? error : ENOTDIR;
            }
            message_ = RootedStepMessage(error, reached.ToString());
            return error;
        }
        fds_.push_back(below);
        names_.push_back(name);
    }
    return 0;
}

void RootedFolder::RemoveEmptyUpward() {
    while (fds_.size() > 1) {
        const int folder = fds_.back();
        const std::string name = names_.back();
        const int above = fds_[fds_.size() - 2];
        bool removed = unlinkat(above, name.c_str(), AT_REMOVEDIR) == 0;
        if (!removed && (errno == ENOTEMPTY || errno == EEXIST)) {
            // The setup's own leftovers don't keep a folder alive.
            RemoveSetupTemporaries(folder);
            removed = unlinkat(above, name.c_str(), AT_REMOVEDIR) == 0;
        }
        close(folder);
        fds_.pop_back();
        names_.pop_back();
        if (!removed) {
            break;
        }
    }
}

int WriteFileBelowRoots(const std::string& path, std::string_view bytes, mode_t mode,
                        const Roots& roots, bool createFolders, std::string* message) {
    std::string folderPath;
    std::string leaf;
    if (!SplitLeaf(path, folderPath, leaf)) {
        if (message != nullptr) {
            *message = RootedStepMessage(EACCES, path);
        }
        return EACCES;
    }
    RootedFolder folder;
    if (const int error = folder.Open(folderPath, roots, createFolders); error != 0) {
        if (message != nullptr) {
            *message = folder.Message();
        }
        return error;
    }
    RemoveSetupTemporaries(folder.Fd());
    std::string temporary;
    int fd = -1;
    if (const int error = CreateSetupTemporary(folder.Fd(), temporary, fd); error != 0) {
        if (message != nullptr) {
            *message = RootedStepMessage(error, path);
        }
        return error;
    }
    int result = WriteAll(fd, bytes) ? 0 : (errno != 0 ? errno : EIO);
    if (result == 0 && fchmod(fd, mode) != 0) {
        result = errno;
    }
    if (close(fd) != 0 && result == 0) {
        result = errno;
    }
    if (result == 0 && renameat(folder.Fd(), temporary.c_str(), folder.Fd(), leaf.c_str()) != 0) {
        result = errno;
    }
    if (result != 0) {
        unlinkat(folder.Fd(), temporary.c_str(), 0);
        if (message != nullptr) {
            *message = RootedStepMessage(result, path);
        }
    }
    return result;
}

namespace {

// Opens the file at path, reached from its root without following a link, the file itself
// included; an errno value on failure.
int OpenFileBelowRoots(const std::string& path, const Roots& roots, int flags, int& fd) {
    std::string folderPath;
    std::string leaf;
    if (!SplitLeaf(path, folderPath, leaf)) {
        return EACCES;
    }
    RootedFolder folder;
    if (const int error = folder.Open(folderPath, roots); error != 0) {
        return error;
    }
    fd = openat(folder.Fd(), leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

}  // namespace

int AppendToFileBelowRoots(const std::string& path, std::string_view bytes, const Roots& roots) {
    int fd = -1;
    if (const int error = OpenFileBelowRoots(path, roots, O_WRONLY | O_APPEND, fd); error != 0) {
        return error;
    }
    int result = WriteAll(fd, bytes) ? 0 : (errno != 0 ? errno : EIO);
    if (close(fd) != 0 && result == 0) {
        result = errno;
    }
    return result;
}

int ReadFileBelowRoots(const std::string& path, const Roots& roots, std::string& bytes) {
    bytes.clear();
    int fd = -1;
    if (const int error = OpenFileBelowRoots(path, roots, O_RDONLY, fd); error != 0) {
        return error;
    }
    char buffer[1 << 16];
    int result = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return result;
}

bool EntryExistsBelowRoots(const std::string& path, const Roots& roots, bool* regularFile) {
    std::string folderPath;
    std::string leaf;
    if (regularFile != nullptr) {
        *regularFile = false;
    }
    RootedFolder folder;
    if (!SplitLeaf(path, folderPath, leaf) || folder.Open(folderPath, roots) != 0) {
        return false;
    }
    struct stat info {};
    if (fstatat(folder.Fd(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (regularFile != nullptr) {
        *regularFile = S_ISREG(info.st_mode);
    }
    return true;
}

int CreateSetupTemporary(int folderFd, std::string& name, int& fd) {
    fd = -1;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            random = static_cast<std::uint64_t>(getpid()) << 32 ^
                     static_cast<std::uint64_t>(time(nullptr)) ^
                     static_cast<std::uint64_t>(attempt);
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.*s%016llx%.*s",
                      static_cast<int>(kTemporaryPrefix.size()), kTemporaryPrefix.data(),
                      static_cast<unsigned long long>(random),
                      static_cast<int>(kTemporarySuffix.size()), kTemporarySuffix.data());
        name = text;
        fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd >= 0) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

bool IsSetupTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size() ||
        !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    const std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void RemoveSetupTemporaries(int folderFd) {
    const int listingFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0) {
        return;
    }
    DIR* listing = fdopendir(listingFd);
    if (listing == nullptr) {
        close(listingFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        if (IsSetupTemporaryName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(listing);
    for (const std::string& name : names) {
        struct stat info {};
        if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            unlinkat(folderFd, name.c_str(), 0);
        }
    }
}

}  // namespace setup
