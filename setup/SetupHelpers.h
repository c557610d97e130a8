#pragma once
// The small platform layer the setup programs share: their own resources and texts, the roots
// they install into, processes, the key store (the registry's stand-in), error texts, and
// starting programs as the desktop user. No Qt; no state between calls; an ordinary failure
// shows as an empty text, false or an error code (errno values), never as an exception.
//
// Roots: the product's programs folder is $EMULSOR_PROGRAMS_DIR (default
// "/opt/Velmora/Emulsor 5"); the all-users data folder is $EMULSOR_DATA_DIR, else the installed
// share folder; the per-user data folder is $XDG_DATA_HOME (default ~/.local/share); the
// machine key store lies in $EMULSOR_MACHINE_CONFIG (see platform/KeyStore.h). "Administrator"
// means: may write the machine-wide roots.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyStore.h"

namespace setup {

// Resources. 0 on success; ENOENT when the program holds no such resource. The language
// variant is the user's (UserResourceLanguage), else English, else any.
int LoadResourceBytes(std::string_view name, std::string_view type, const unsigned char** data,
                      std::size_t* size = nullptr);
// A private copy of the resource's bytes.
int CreateResourceStream(std::string_view name, std::string_view type,
                         std::vector<unsigned char>& bytes);
// The text `id` in the user's language; empty when there is none.
std::string LoadResourceString(int id);

// Folders.
// True on a 64-bit machine; only 64-bit builds exist, so the 64-bit payload and views apply.
bool IsWow64();
std::string ProductProgramsFolder();
std::string CommonAppDataFolder();
std::string UserAppDataFolder();
// The temporary folder, ending in "/".
std::string TempFolder();
// The user's desktop folder: $XDG_DESKTOP_DIR, else ~/Desktop.
std::string DesktopFolder();
// The user's menu folder, where desktop entries go: the per-user data folder + "/applications".
std::string MenuFolder();
// Every Linux desktop this runs on counts as the newer system: the checks for older systems
// never apply.
inline bool IsWindows7OrLater() {
    return true;
}
// Whether something is at `path` / a folder is at `path`, following links (for the folders a
// root or a host names; below a root, RootedFiles.h decides).
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

// True when a running process's program name (the file name of its executable, else its
// command name) begins with the file name of `path`, without regard to letter case. This
// process never counts.
bool IsProcessRunning(std::string_view path);
// True when a process other than this one runs the program file at `path` itself: its
// executable, resolved, is `path` resolved (an executable replaced on disk since it started
// still counts as the file it was started from). A process whose executable can't be read
// (another user's, without the rights) doesn't count.
bool IsProgramRunning(std::string_view path);

// Runs `argv` (an argument vector, no shell) in `folder`, with standard input from /dev/null,
// in its own process group. Standard output and error, at most `outputLimit` bytes, go to
// `output`; `onSlice` is called every `slice` while it runs. At `bound` the program and what
// it started are killed: ETIMEDOUT. 0 once it ended (its wait status in `status`), else the
// errno of the start.
int RunBounded(const std::vector<std::string>& argv, const std::string& folder,
               std::chrono::milliseconds bound, std::chrono::milliseconds slice,
               const std::function<void()>& onSlice, std::string& output, std::size_t outputLimit,
               int& status);

// Starts `argv` as the user who invoked the setup program through sudo or pkexec (never as
// root). False, with one message appended to `errorText`, when there is no such user or the
// start failed; callers then decide whether a start under their own identity is safe.
bool LaunchAsDesktopUser(std::string& errorText, const std::vector<std::string>& argv);
// Opens an http or https address with xdg-open as the desktop user; when the setup program
// itself is not root, as itself. Anything else, or no usable opener, opens nothing.
void OpenUrlInBrowser(std::string_view address);

// Key store (the registry). Views: 2 the 64-bit (native) view, 1 the 32-bit view, any other
// the default view, which is the native one here.
using RegistryView = int;
std::string ReadRegistryString(platform::KeyRoot root, const std::string& key,
                               const std::string& name, RegistryView view = 0);
std::string ReadMachineString(const std::string& key, const std::string& name);
std::string ReadMachineString32(const std::string& key, const std::string& name);
std::string ReadMachineString64(const std::string& key, const std::string& name);
std::string ReadUserString(const std::string& key, const std::string& name);
std::string ReadMachineStringInView(const std::string& key, const std::string& name,
                                    RegistryView view);
// 0 on success, else an errno value.
int WriteRegistryString(platform::KeyRoot root, const std::string& key, const std::string& name,
                        const std::string& text, RegistryView view = 0);
int WriteMachineString(const std::string& key, const std::string& name, const std::string& text);
// Value and sub-key names in the store's order (by name); empty when the key is missing.
std::vector<std::string> ListValueNames(platform::KeyRoot root, const std::string& key);
std::vector<std::string> ListUserValueNames(const std::string& key);
std::vector<std::string> ListMachineValueNames(const std::string& key);
std::vector<std::string> ListSubkeys(platform::KeyRoot root, const std::string& key,
                                     RegistryView view);
std::vector<std::string> ListMachineSubkeys32(const std::string& key);
std::vector<std::string> ListMachineSubkeys64(const std::string& key);
std::vector<std::string> ListUserSubkeys(const std::string& key);
void DeleteRegistryValue(platform::KeyRoot root, const std::string& key, const std::string& name);
// Removes `subkey` below `key` with everything in it, or everything below `key` when `subkey`
// is empty. 0 or an errno value.
int DeleteRegistryTree(platform::KeyRoot root, const std::string& key, const std::string& subkey,
                       RegistryView view);

// Errors and text.
// "<system text> (Error # <code> = 0x<8 hex digits>)", or "Error # <code> (0x<8 hex>)" when
// the system has no text for the code.
std::string SystemErrorText(int code);
// Without leading and trailing C-locale white space and trailing NUL characters.
std::string Trim(std::string_view text);

}  // namespace setup
