#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

void DebugOutput(std::string_view text) {
    const char* enabled = std::getenv("EMULSOR_DEBUG");
    if (enabled == nullptr || *enabled == '\0') {
        return;
    }
    std::string line(text);
    if (line.empty() || line.back() != '\n') {
        line.push_back('\n');
    }
    // One write per line, so that lines of several threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace platform
