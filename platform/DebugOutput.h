#pragma once
// The debugger output of every deliverable: one line of text on standard error when the
// environment sets EMULSOR_DEBUG, nothing otherwise. Plain POSIX, no Qt; never fails.

#include <string_view>

namespace platform {

// Writes `text` and, unless it ends with one, a line break.
void DebugOutput(std::string_view text);

}  // namespace platform
