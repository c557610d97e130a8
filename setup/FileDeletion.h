#pragma once
// The deletions the install and uninstall steps use, all below the installation's roots
// (RootedFiles.h): none follows a symbolic link (a link is removed as itself, a linked folder is
// never entered), none removes a root itself. Results are errno values (0 on success); the
// uninstall steps ignore them. There is no deletion at the next restart here: a file that is
// open elsewhere is deleted at once. The setup's own temporaries in a folder (RootedFiles.h)
// never keep it from being removed.

#include <functional>
#include <string>
#include <vector>

namespace setup {

// True when `path` lies strictly inside one of `roots`: no "." or ".." step, and every folder
// between the root and the path is a real folder (no link).
bool LiesInsideRoots(const std::string& path, const std::vector<std::string>& roots);

// True when `path` names one of `roots` itself.
bool IsRoot(const std::string& path, const std::vector<std::string>& roots);

// Removes the empty folders at and below `folder` (a root itself stays), then its parents
// that became empty while they lie strictly inside one of `roots`. `folder` must be a root or
// lie inside one; a link is never entered or removed. 0, or EACCES when `folder` is neither.
int RemoveEmptyFolders(const std::string& folder, const std::vector<std::string>& roots);

// Nothing to cancel: this system keeps no deletions pending until a restart.
void CancelPendingFileOperations(const std::string& text);

// Gives the owner write access to a file (not through a link).
int ClearReadOnly(const std::string& path);

// Deletes the file (or link) at `path`, then every parent folder that became empty while it
// lies strictly inside one of `roots`. A path outside the roots, or behind a link, is refused
// (EACCES) and nothing is touched.
int DeleteFileAndEmptyParents(const std::string& path, const std::vector<std::string>& roots);

// Deletes the entries of `folder` matching the wildcard `pattern` (letter case ignored; names
// beginning with a dot skipped; folders are not deleted). EINVAL for a folder path under 5
// characters; ENOENT when nothing matched; 0 once anything was deleted. `counter` counts them.
int DeleteMatchingFiles(const std::string& folder, const std::string& pattern,
                        int* counter = nullptr);

// Deletes, from the sub-folders of `folder`, the setting, picture and text files (*.f1s,
// *.png, *.jpg, *.jpeg, *.txt) that `isFactoryFile` accepts (it gets each file's full path):
// the factory files an installation put there. Everything else (a user's own presets and
// folders) stays. A sub-folder that lost files is removed when it became empty and is not
// descended into; one that lost none is.
int RemoveSettingsFiles(const std::string& folder, const std::vector<std::string>& roots,
                        const std::function<bool(const std::string&)>& isFactoryFile);

// Deletes `folder` (below one of `roots`) with everything in it. EINVAL for a path under 4
// characters; ENOTDIR when `folder` is a link or no folder (nothing is touched); EACCES for a
// root or a path outside the roots.
int DeleteFolderTree(const std::string& folder, const std::vector<std::string>& roots);

}  // namespace setup
