#pragma once
// Names of the per-user objects that processes of one user share: shared
// memory blocks ("/emulsor-<uid>-..." in the POSIX shared-memory namespace)
// and lock files in the user's runtime folder. Keeping the user id in every
// name means one user's instances never meet another user's objects; the
// objects themselves are created with mode 0600. Plain POSIX, no Qt.

#include <cstdint>
#include <string>

namespace platform {

// "/emulsor-<uid>-": the start of every shared-memory name of this user.
std::string PerUserObjectPrefix();

// The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute folder
// that this user owns and nobody else may write, else PrivateFolderIn("/tmp").
// Empty when neither is safe. No trailing slash.
std::string RuntimeFolder();

// "<base>/emulsor-<uid>", made with mode 0700 when missing. Another user can
// make that name first, so it is used only when it is a real folder (no
// symbolic link) of this user without any group or other permission; empty
// otherwise.
std::string PrivateFolderIn(const std::string& base);

// `text` with every character outside [A-Za-z0-9._-] written as '_', so it
// can stand in a shared-memory or file name.
std::string PortableName(const std::string& text);

// Eight lower-case hexadecimal digits of a 32-bit FNV-1a hash of `text`.
std::string NameHash(const std::string& text);

}  // namespace platform
