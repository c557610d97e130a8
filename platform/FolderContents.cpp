/*
 * Empties a folder depth first, addressing entries relative to open descriptors instead of paths,
 * and carries on with the other entries after a failed removal.
 */
#include "platform/FolderContents.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

int RemoveFolderContents(int fd) {
    // On success the listing owns fd, and closedir closes it.
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        close(fd);
        return errno;
    }
    int result = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        int error = 0;
        if (S_ISDIR(info.st_mode)) {
            const int below = openat(dirfd(listing), entry->d_name,
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursive call closes below itself.
            error = below < 0 ? errno : RemoveFolderContents(below);
            // Tried even after an error inside, but that earlier error is kept, as it explains why
            // the folder is not empty.
            if (unlinkat(dirfd(listing), entry->d_name, AT_REMOVEDIR) != 0 && error == 0) {
                error = errno;
            }
        } else if (unlinkat(dirfd(listing), entry->d_name, 0) != 0) {
            error = errno;
        }
        if (result == 0) {
            result = error;
        }
    }
    closedir(listing);
    return result;
}

}  // namespace platform
