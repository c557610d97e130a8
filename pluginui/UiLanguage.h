#pragma once
// The plug-ins' interface language (they load no translation files): Japanese when the first
// locale variable that is set says so, else English.

#include <cstdlib>
#include <cstring>

namespace pluginui {

inline bool JapaneseUi() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::strncmp(value, "ja", 2) == 0;
        }
    }
    return false;
}

}  // namespace pluginui
