#pragma once
// The entry of emulsor-uninstall: it asks whether the product named on its command line shall
// be removed, runs the uninstall steps for it and reports the end. Every box goes through the
// given prompt (a message box in the real program, a script in tests); the rights test is
// handed in too. GUI thread.

#include <functional>
#include <string>
#include <vector>

#include "system/UserPrompt.h"

namespace setup {

// The exit status without the rights to write the machine-wide roots.
inline constexpr int kExitNotAuthenticated = 77;

// The first argument when it is a plain name (not empty, not "." or "..", without "\", "/"
// or ":"), else the built-in "Emulsor 5".
std::string UninstallProductName(const std::vector<std::string>& arguments);

// `arguments` are those after the program's path. 0 when the user answered either way,
// kExitNotAuthenticated (with the error box, nothing removed) without rights. `logPath` is the
// files.log to read (default: beside this program).
int UninstallerMain(const std::vector<std::string>& arguments, UserPrompt& prompt,
                    const std::function<bool()>& isUserAdmin, const std::string& logPath = {});

}  // namespace setup
