/*
 * Builds the names and folders that keep one user's shared objects apart from another's. The
 * effective user id goes into both the shared-memory prefix and the fallback folder, and a folder
 * is handed out only after its owner and mode have been checked. An empty string tells the caller
 * that there is no usable folder.
 */
#include "platform/ObjectNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::string PerUserObjectPrefix() {
    return "/emulsor-" + std::to_string(static_cast<unsigned long>(geteuid())) + "-";
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        struct stat info {};
        if (stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
            (info.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
            std::string folder(runtime);
            while (folder.size() > 1 && folder.back() == '/') {
                folder.pop_back();
            }
            return folder;
        }
    }
    return PrivateFolderIn("/tmp");
}

std::string PrivateFolderIn(const std::string& base) {
    if (base.empty() || base[0] != '/') {
        return std::string();
    }
    std::string folder = base;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    folder += "emulsor-" + std::to_string(static_cast<unsigned long>(geteuid()));
    // A folder that is already there is no failure yet: the lstat below judges a new and an old
    // one alike.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::string();
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return std::string();
    }
    return folder;
}

std::string PortableName(const std::string& text) {
    std::string name = text;
    for (char& c : name) {
        // Judged byte by byte, so the length stays and a two-byte UTF-8 letter becomes two
        // underscores. Different texts can meet: "a/b" and "a b" both give "a_b".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) {
            c = '_';
        }
    }
    return name;
}

std::string NameHash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        // Without the cast a byte above 0x7f could be sign-extended and change the upper bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
    return std::string(digits);
}

}  // namespace platform
