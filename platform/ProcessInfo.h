#pragma once
// Process facts read from /proc and the signal interface: parent ids, image
// paths, liveness and the debugger. Plain POSIX, no Qt; nothing here throws.
// Process ids are those of this machine's pid namespace; -1 and empty strings
// stand for "cannot tell".

#include <string>

namespace platform {

// The id of this process.
int CurrentProcessId();

// The parent of `pid` (field 4 of /proc/<pid>/stat); -1 when the process is
// not listed or its entry cannot be read.
int ParentProcessId(int pid);

// The absolute path of the executable `pid` runs (/proc/<pid>/exe); empty
// when it cannot be read (no such process, or no permission).
std::string ProcessImagePath(int pid);

// True while `pid` exists, also when it belongs to another user.
bool IsProcessAlive(int pid);

// True when a tracer (a debugger) is attached to this process.
bool IsDebuggerAttached();

// Stops in the debugger (SIGTRAP).
void BreakIntoDebugger();

}  // namespace platform
