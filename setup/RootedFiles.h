#pragma once
// Files and folders below the installation's roots: every write, folder creation and deletion
// of the setup programs goes through here.
//
// A root is a folder the setup was given (by the environment, the key store or the user's
// pick): the programs folder, the shared data folder, a host's plug-in folder, the photo
// manager's presets folder, the desktop, the menu folder, the temporary folder. A root is
// taken as it is named (a link in its own path is followed); what lies below it is reached
// from the root one component at a time, each opened with O_NOFOLLOW | O_DIRECTORY, and the
// last step (create, rename, unlink, mkdir) is made relative to the folder found. So a
// symbolic link below a root is never written, created or deleted through: that step fails
// with ELOOP and a message naming the link. A path that lies in no root, or holds a "." or
// ".." step, is refused with EACCES. Results are errno values (0 on success).
//
// Whole files are written to an exclusive temporary ".emulsor-setup-<16 hex digits>.tmp" in
// their folder and renamed over the target; a failure leaves the old file. A run killed in
// between leaves such temporaries, which RemoveSetupTemporaries takes away.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace setup {

using Roots = std::vector<std::string>;

// Adds `folder` to `roots` unless it is relative, a network path, the file-system root, holds
// a "." or ".." step, or is listed already.
void AddRoot(Roots& roots, const std::string& folder);

// A folder below a root, opened by the walk from the root; closes what it opened.
class RootedFolder {
public:
    RootedFolder() = default;
    ~RootedFolder();
    RootedFolder(const RootedFolder&) = delete;
    RootedFolder& operator=(const RootedFolder&) = delete;

    // Walks to `folder` (a root or below one). With `create`, makes the missing folders on the
    // way (mode 0755; a missing root with its parents too) and appends each made below the
    // root to `created`. 0, EACCES, ELOOP (a link on the way), ENOTDIR or the system's error;
    // `message` then names the path.
    int Open(const std::string& folder, const Roots& roots, bool create = false,
             std::vector<std::string>* created = nullptr);

    int Fd() const { return fds_.empty() ? -1 : fds_.back(); }
    bool IsRoot() const { return fds_.size() == 1; }
    const std::string& Path() const { return path_; }
    const std::string& Message() const { return message_; }

    // Removes this folder when it is empty, then each folder above it that became empty, up
    // to the root, which stays. The folder can't be used afterwards.
    void RemoveEmptyUpward();

private:
    std::vector<int> fds_;            // the root first
    std::vector<std::string> names_;  // the components below the root
    std::string path_;
    std::string message_;
};

// The message of a failed step at `path`: a link in the way, or a path outside the roots.
std::string RootedStepMessage(int error, const std::string& path);

// Writes `bytes` as the file at `path` (through a temporary, see above) with `mode`; with
// `createFolders`, its missing folders are made first. `message` (optional) names the path.
int WriteFileBelowRoots(const std::string& path, std::string_view bytes, mode_t mode,
                        const Roots& roots, bool createFolders = true,
                        std::string* message = nullptr);

// Appends `bytes` to the existing file at `path` (never through a link); the write is done
// when this returns.
int AppendToFileBelowRoots(const std::string& path, std::string_view bytes, const Roots& roots);

// Reads the file at `path` whole (never through a link).
int ReadFileBelowRoots(const std::string& path, const Roots& roots, std::string& bytes);

// Whether a file or link is at `path` (not through a link); false when anything on the way is
// missing or a link.
bool EntryExistsBelowRoots(const std::string& path, const Roots& roots,
                           bool* regularFile = nullptr);

// An exclusive new temporary in the open folder `folderFd`: its name and write descriptor.
int CreateSetupTemporary(int folderFd, std::string& name, int& fd);
// True for exactly the names CreateSetupTemporary makes.
bool IsSetupTemporaryName(std::string_view name);
// Removes the regular files in the open folder `folderFd` whose names IsSetupTemporaryName
// accepts; nothing else.
void RemoveSetupTemporaries(int folderFd);

}  // namespace setup
