#pragma once
// Emptying a folder without ever following a link: links inside are removed as links, and
// sub-folders are entered through their own descriptors (O_NOFOLLOW), so nothing outside the
// folder is touched.

namespace platform {

// Removes everything inside the open folder `fd` and closes it; the first error, or 0.
int RemoveFolderContents(int fd);

}  // namespace platform
