#pragma once
// The shared-memory names of this user that start with a logical prefix,
// blank-separated; empty when none is left.

#include <dirent.h>

#include <string>

#include "platform/ObjectNames.h"

inline std::string ShmNamesStartingWith(const std::string& logicalPrefix) {
    const std::string start = platform::PerUserObjectPrefix().substr(1) + logicalPrefix;
    std::string found;
    if (DIR* folder = opendir("/dev/shm")) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.rfind(start, 0) == 0) {
                found += (found.empty() ? "" : " ") + name;
            }
        }
        closedir(folder);
    }
    return found;
}
