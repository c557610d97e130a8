/*
 * Gathers what a setup program asks of the system: embedded resources, folder locations, running
 * processes, child programs, key-store strings and error texts. Folder lookups take an environment
 * variable first and fall back to a default, and process checks walk /proc through one shared
 * visitor that skips this process. The key-store functions are thin wrappers that turn a numeric
 * view into the store's own and pass the call on. The two program starters differ: one stays with
 * its child until it ends or the bound passes, the other drops root's identity and lets the
 * program go. Nothing is cached, so each call sees the system as it is then.
 */
#include "setup/SetupHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "setup/EmbeddedResources.h"
#include "setup/StringTable.h"

#ifndef EMULSOR_INSTALL_DATADIR
// Used only when the build defines no data folder of its own; $EMULSOR_DATA_DIR still overrides
// either at run time.
#define EMULSOR_INSTALL_DATADIR "/usr/local/share"
#endif

extern char** environ;

namespace setup {

namespace {

// An unset variable and one set to nothing both come back empty, so callers fall back to their
// default in both cases.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// $HOME wins; without it the password entry of the real user id is asked. The result can still be
// empty, and callers must check before appending to it.
std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir) {
            home = entry->pw_dir;
        }
    }
    return home;
}

// The casts matter: tolower is undefined for negative values other than EOF, which a plain char
// above 0x7f can be.
bool EqualsIgnoringCase(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// Splits at either kind of slash, so "/opt/a/tool" and "C:\a\tool" both give "tool". A name
// without a slash is returned whole.
std::string FileNamePart(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The path of the executable process `pid` runs; empty when it can't be read. An executable
// replaced or removed on disk since the process started reads as "<path> (deleted)"; the mark
// is dropped, so the path is the one the process was started from.
std::string ProcessExecutable(const std::string& pid) {
    char target[4096];
    const std::string exe = "/proc/" + pid + "/exe";
    // readlink writes no terminating NUL, so the text is built from the returned length.
    const ssize_t length = readlink(exe.c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return std::string();
    }
    std::string path(target, static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    // The strict comparison leaves at least one character of path: "/opt/a (deleted)" becomes
    // "/opt/a".
    if (path.size() > kDeleted.size() &&
        path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
        path.resize(path.size() - kDeleted.size());
    }
    return path;
}

// The program name of process `pid`: its executable's file name, else its command name.
std::string ProcessImageName(const std::string& pid) {
    if (const std::string exe = ProcessExecutable(pid); !exe.empty()) {
        return FileNamePart(exe);
    }
    // Reached when the exe link can't be read, as for another user's process. The kernel keeps
    // only the first 15 characters of a command name, so a long program name arrives cut. If the
    // process has ended meanwhile, the name stays empty.
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// `path` with every link and "." or ".." resolved; a missing file is resolved through its
// folder. Empty when not even the folder resolves.
std::string ResolvedPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which has to be freed here once copied.
    if (char* full = realpath(path.c_str(), nullptr)) {
        std::string resolved(full);
        std::free(full);
        return resolved;
    }
    const std::size_t slash = path.find_last_of('/');
    // Without a slash, or with nothing after the last one, there is no folder and file name to
    // take apart.
    if (slash == std::string::npos || slash + 1 == path.size()) {
        return std::string();
    }
    // For "/name" the folder part would be empty, so the root is named outright.
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    char* full = realpath(folder.c_str(), nullptr);
    if (full == nullptr) {
        return std::string();
    }
    std::string resolved(full);
    std::free(full);
    // Only the root resolves to a text ending in "/"; any other folder needs the separator. With
    // /link pointing to /srv and no file "new" there, "/link/new" gives "/srv/new".
    if (resolved.back() != '/') {
        resolved += '/';
    }
    return resolved + path.substr(slash + 1);
}

// Calls `visit` with the id of every listed process but this one until it answers true;
// whether one did.
template <typename Visit>
bool AnyOtherProcess(Visit visit) {
    DIR* processes = opendir("/proc");
    if (processes == nullptr) {
        return false;
    }
    const std::string self = std::to_string(getpid());
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(processes);
        if (entry == nullptr) {
            break;
        }
        // Process folders in /proc are named by their number; entries such as "self" or "meminfo"
        // start with a letter and are passed over.
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])) || entry->d_name == self) {
            continue;
        }
        // The process may end between the listing and this call, so visitors must cope with an
        // empty name or path.
        found = visit(std::string(entry->d_name));
    }
    closedir(processes);
    return found;
}

// The user who started the setup program through sudo or pkexec, when it runs as root.
bool InvokingUser(uid_t& uid, gid_t& gid, std::string& name) {
    // The variables below count only for a process with root's rights; otherwise there is no other
    // identity to go back to.
    if (geteuid() != 0) {
        return false;
    }
    std::string text = Environment("PKEXEC_UID");
    if (text.empty()) {
        text = Environment("SUDO_UID");
    }
    char* end = nullptr;
    // strtoul reports overflow only through errno, so an older value must be cleared first.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // Accepts a whole number other than 0: "1000" passes, while "", "1000x" and "0" are refused.
    // Refusing 0 keeps root from being taken for the desktop user.
    if (text.empty() || errno != 0 || *end != '\0' || value == 0) {
        return false;
    }
    const passwd* entry = getpwuid(static_cast<uid_t>(value));
    if (entry == nullptr) {
        return false;
    }
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    // Copied into the caller's string, because the entry lies in storage that a later password
    // lookup may overwrite.
    name = entry->pw_name;
    return true;
}

// The pointers borrow the strings of `argv`, which must outlive the result and stay unchanged. The
// closing null is the end mark the exec and spawn calls look for.
std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Only 1 selects the 32-bit view; 0, 2 and any other number give the native one.
platform::KeyView ViewOf(RegistryView view) {
    return view == 1 ? platform::KeyView::kWow32 : platform::KeyView::kNative;
}

}  // namespace

// Ranks each variant with the right name and type and keeps the best. `data` receives the table's
// own pointer, not a copy, and either output may be null when the caller doesn't need it.
int LoadResourceBytes(std::string_view name, std::string_view type, const unsigned char** data,
                      std::size_t* size) {
    const int wanted = UserResourceLanguage();
    const EmbeddedResource* best = nullptr;
    int bestRank = 0;
    for (const EmbeddedResource& resource : EmbeddedResources()) {
        if (name != resource.name || type != resource.type) {
            continue;
        }
        // The user's language ranks 3, English 2, anything else 1. For a German user with French
        // and English variants, English wins with 2 over 1.
        const int rank = resource.language == wanted             ? 3
                         : resource.language == kLanguageEnglish ? 2
                                                                 : 1;
        // Strictly greater, so of two variants with equal rank the one listed first stays.
        if (rank > bestRank) {
            best = &resource;
            bestRank = rank;
        }
    }
    if (best == nullptr) {
        return ENOENT;
    }
    if (data != nullptr) {
        *data = best->data;
    }
    if (size != nullptr) {
        *size = best->size;
    }
    return 0;
}

// On failure `bytes` keeps its old content; on success it is replaced.
int CreateResourceStream(std::string_view name, std::string_view type,
                         std::vector<unsigned char>& bytes) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (const int error = LoadResourceBytes(name, type, &data, &size); error != 0) {
        return error;
    }
    bytes.assign(data, data + size);
    return 0;
}

std::string LoadResourceString(int id) {
    return StringInLanguage(id, UserResourceLanguage());
}

bool IsWow64() {
    return sizeof(void*) == 8;
}

std::string ProductProgramsFolder() {
    const std::string folder = Environment("EMULSOR_PROGRAMS_DIR");
    return folder.empty() ? std::string("/opt/Velmora/Emulsor 5") : folder;
}

std::string CommonAppDataFolder() {
    const std::string folder = Environment("EMULSOR_DATA_DIR");
    return folder.empty() ? std::string(EMULSOR_INSTALL_DATADIR) : folder;
}

std::string UserAppDataFolder() {
    const std::string folder = Environment("XDG_DATA_HOME");
    // A relative value is ignored, as if the variable were unset, so the result is an absolute
    // path whenever this variable supplies it.
    if (!folder.empty() && folder.front() == '/') {
        return folder;
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string TempFolder() {
    std::string folder = Environment("TMPDIR");
    if (folder.empty()) {
        folder = "/tmp";
    }
    // The default above guarantees a non-empty text, which back() requires. "/var/tmp" becomes
    // "/var/tmp/", and callers can append a name directly.
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string DesktopFolder() {
    const std::string folder = Environment("XDG_DESKTOP_DIR");
    if (!folder.empty() && folder.front() == '/') {
        return folder;
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/Desktop";
}

std::string MenuFolder() {
    const std::string data = UserAppDataFolder();
    // An unknown data folder stays empty instead of turning into "/applications" at the
    // file-system root.
    return data.empty() ? std::string() : data + "/applications";
}

bool IsProcessRunning(std::string_view path) {
    const std::string wanted = FileNamePart(path);
    return AnyOtherProcess([&](const std::string& pid) {
        const std::string image = ProcessImageName(pid);
        // The length test must come first: std::equal reads as many characters of `image` as
        // `wanted` has. With "emulsor" wanted, "Emulsor5" matches and "emul" doesn't.
        return !image.empty() && image.size() >= wanted.size() &&
               std::equal(wanted.begin(), wanted.end(), image.begin(), EqualsIgnoringCase);
    });
}

bool IsProgramRunning(std::string_view path) {
    // A relative path would be resolved against this process's working folder, so it is refused.
    if (path.empty() || path.front() != '/') {
        return false;
    }
    const std::string wanted = ResolvedPath(std::string(path));
    // Must not go on with an empty text: an unreadable executable also reads as empty and would
    // compare equal.
    if (wanted.empty()) {
        return false;
    }
    return AnyOtherProcess([&](const std::string& pid) {
        // The kernel names the executable by its resolved path.
        return ProcessExecutable(pid) == wanted;
    });
}

bool PathExists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link whose target is gone counts as absent.
    return stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Starts the program with a pipe on its output, then loops: check the bound, call `onSlice` when
// due, wait for output, see whether the child has ended. The program is started without a PATH
// search, so the first argument must be a path. `status` is meaningful only once the start
// succeeded; after a timeout it holds the status of the killed child.
int RunBounded(const std::vector<std::string>& argv, const std::string& folder,
               std::chrono::milliseconds bound, std::chrono::milliseconds slice,
               const std::function<void()>& onSlice, std::string& output, std::size_t outputLimit,
               int& status) {
    if (argv.empty()) {
        return EINVAL;
    }
    const auto keep = [&](const char* bytes, std::size_t count) {
        // What `output` already holds counts against the limit, and the inner minimum keeps the
        // unsigned subtraction from wrapping. With a limit of 1000 and 900 held, a read of 512
        // adds 100. The rest is still read and dropped, so the child doesn't stall on a full pipe.
        const std::size_t room = outputLimit - std::min(outputLimit, output.size());
        output.append(bytes, std::min(room, count));
    };
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the started program; the copies made at 1
    // and 2 below don't carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return errno;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that the bound ends whatever it started too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child, which is what lets kill(-child) reach it
    // and its descendants in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> arguments = ArgumentVector(argv);
    pid_t child = 0;
    const int started =
        posix_spawn(&child, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's write end must go, or reading would never report end of file.
    close(pipeFds[1]);
    if (started != 0) {
        close(pipeFds[0]);
        return started;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool open = true;
    bool ended = false;
    bool killed = false;
    auto sliceEnd = std::chrono::steady_clock::now() + slice;
    while (!ended) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            // The group first, then the child by its own id; the blocking wait that follows
            // collects it, so no zombie stays behind.
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            killed = true;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (now >= sliceEnd) {
            if (onSlice) {
                onSlice();
            }
            sliceEnd = now + slice;
        }
        const auto wait = std::min(sliceEnd, deadline) - now;
        // The cast cuts fractions off, so 1 is added: with 0.4 ms left, poll waits 1 ms instead of
        // returning at once and spinning.
        const int timeout = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1);
        if (open) {
            pollfd readable{pipeFds[0], POLLIN, 0};
            if (poll(&readable, 1, timeout) > 0) {
                char buffer[512];
                const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
                if (n > 0) {
                    keep(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    // At end of file the pipe would report ready on every poll; marking it closed
                    // moves the loop to the short sleeps below.
                    open = false;
                }
            }
        } else {
            // The child has closed its output but still runs. Sleeps of at most 20 ms keep its end
            // from being noticed late.
            usleep(static_cast<useconds_t>(std::min(timeout, 20)) * 1000);
        }
        // Doesn't block, so the bound and the slices go on being served while the child runs.
        const pid_t reaped = waitpid(child, &status, WNOHANG);
        ended = reaped == child;
    }
    // Whatever it left in the pipe, then the group's stragglers.
    for (char buffer[512]; open;) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        // A zero timeout takes only what is already there. A descendant still holding the pipe
        // could keep end of file away for as long as it runs.
        if (poll(&readable, 1, 0) <= 0) {
            break;
        }
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        keep(buffer, static_cast<std::size_t>(n));
    }
    kill(-child, SIGKILL);
    close(pipeFds[0]);
    return killed ? ETIMEDOUT : 0;
}

// Forks twice: the first child exits at once and is collected here, while the grandchild takes on
// the user's identity and becomes the program.
bool LaunchAsDesktopUser(std::string& errorText, const std::vector<std::string>& argv) {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    if (argv.empty()) {
        errorText += "No program to start";
        return false;
    }
    if (!InvokingUser(uid, gid, name)) {
        errorText += "No desktop user to start as";
        return false;
    }
    // Everything the child needs is prepared here: after fork only plain system calls.
    int groupCount = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(groupCount));
    // A negative answer means the array was too small, and `groupCount` then holds the number
    // needed; the second call has room for it.
    if (getgrouplist(name.c_str(), gid, groups.data(), &groupCount) < 0) {
        groups.resize(static_cast<std::size_t>(groupCount));
        getgrouplist(name.c_str(), gid, groups.data(), &groupCount);
    }
    groups.resize(static_cast<std::size_t>(std::max(groupCount, 0)));
    std::vector<char*> arguments = ArgumentVector(argv);
    const pid_t child = fork();
    if (child < 0) {
        errorText += "Can't start the program:  " + SystemErrorText(errno);
        return false;
    }
    if (child == 0) {
        // The program runs in a grandchild, so that it is nobody's zombie when it ends.
        if (fork() != 0) {
            _exit(0);
        }
        // The order is binding: after setuid the process may no longer change its groups. The last
        // test tries to become root again, and if that works the drop didn't hold and nothing is
        // started.
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0 ||
            setuid(0) == 0) {
            _exit(126);
        }
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

void OpenUrlInBrowser(std::string_view address) {
    const std::string url = Trim(address);
    // The prefix is compared with case and must open the trimmed text, so xdg-open receives
    // neither a local path nor an option.
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web || url.find_first_of(" \t\r\n") != std::string::npos) {
        return;
    }
    const std::vector<std::string> argv = {"xdg-open", url};
    std::string errorText;
    // The second half matters when the start failed: a root process stops here, and only an
    // ordinary user goes on to start the opener itself.
    if (LaunchAsDesktopUser(errorText, argv) || geteuid() == 0) {
        return;  // never as root
    }
    std::vector<char*> arguments = ArgumentVector(argv);
    pid_t child = 0;
    if (posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) == 0) {
        int status = 0;
        // Collects the opener only if it has already ended; the setup program doesn't wait for it.
        waitpid(child, &status, WNOHANG);
    }
}

std::string ReadRegistryString(platform::KeyRoot root, const std::string& key,
                               const std::string& name, RegistryView view) {
    // A missing value and an empty one look the same to callers.
    return platform::ReadKeyValue(root, key, name, ViewOf(view)).value_or(std::string());
}

std::string ReadMachineString(const std::string& key, const std::string& name) {
    return ReadRegistryString(platform::KeyRoot::kMachine, key, name, 0);
}

std::string ReadMachineString32(const std::string& key, const std::string& name) {
    return ReadRegistryString(platform::KeyRoot::kMachine, key, name, 1);
}

std::string ReadMachineString64(const std::string& key, const std::string& name) {
    return ReadRegistryString(platform::KeyRoot::kMachine, key, name, 2);
}

std::string ReadUserString(const std::string& key, const std::string& name) {
    return ReadRegistryString(platform::KeyRoot::kUser, key, name, 0);
}

std::string ReadMachineStringInView(const std::string& key, const std::string& name,
                                    RegistryView view) {
    // Here every view other than 2, including 0, reads the 32-bit side, unlike ViewOf, where 0 is
    // native.
    return view == 2 ? ReadMachineString64(key, name) : ReadMachineString32(key, name);
}

int WriteRegistryString(platform::KeyRoot root, const std::string& key, const std::string& name,
                        const std::string& text, RegistryView view) {
    // Cleared so that an error left by an earlier call isn't reported as this one's. If the store
    // fails without setting errno, the answer is EIO, so a failure never reads as 0.
    errno = 0;
    if (platform::WriteKeyValue(root, key, name, text, ViewOf(view))) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

int WriteMachineString(const std::string& key, const std::string& name, const std::string& text) {
    // View 2 and the default view both map to the native one, so ReadMachineString finds what is
    // written here.
    return WriteRegistryString(platform::KeyRoot::kMachine, key, name, text, 2);
}

std::vector<std::string> ListValueNames(platform::KeyRoot root, const std::string& key) {
    return platform::ListKeyValueNames(root, key);
}

std::vector<std::string> ListUserValueNames(const std::string& key) {
    return ListValueNames(platform::KeyRoot::kUser, key);
}

std::vector<std::string> ListMachineValueNames(const std::string& key) {
    return ListValueNames(platform::KeyRoot::kMachine, key);
}

std::vector<std::string> ListSubkeys(platform::KeyRoot root, const std::string& key,
                                     RegistryView view) {
    return platform::ListSubkeyNames(root, key, ViewOf(view));
}

std::vector<std::string> ListMachineSubkeys32(const std::string& key) {
    return ListSubkeys(platform::KeyRoot::kMachine, key, 1);
}

std::vector<std::string> ListMachineSubkeys64(const std::string& key) {
    return ListSubkeys(platform::KeyRoot::kMachine, key, 2);
}

std::vector<std::string> ListUserSubkeys(const std::string& key) {
    return ListSubkeys(platform::KeyRoot::kUser, key, 0);
}

void DeleteRegistryValue(platform::KeyRoot root, const std::string& key, const std::string& name) {
    platform::DeleteKeyValue(root, key, name);
}

int DeleteRegistryTree(platform::KeyRoot root, const std::string& key, const std::string& subkey,
                       RegistryView view) {
    return platform::DeleteKeyTree(root, key, subkey, ViewOf(view));
}

std::string SystemErrorText(int code) {
    char buffer[256];
    // Relies on the GNU strerror_r, which returns the text and may leave `buffer` unused.
    const std::string message = strerror_r(code, buffer, sizeof buffer);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(code));
    const std::string decimal = std::to_string(static_cast<unsigned>(code));
    // The GNU library's wording for a code it doesn't know. Code 2 gives "No such file or
    // directory (Error # 2 = 0x00000002)", while 9999 gives "Error # 9999 (0x0000270f)".
    if (message.rfind("Unknown error", 0) == 0) {
        return "Error # " + decimal + " (" + hex + ")";
    }
    return message + " (Error # " + decimal + " = " + hex + ")";
}

std::string Trim(std::string_view text) {
    // The range from tab to carriage return also covers newline, vertical tab and form feed,
    // whatever the locale.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) {
        ++begin;
    }
    std::size_t end = text.size();
    // Stops at `begin`, so a text of nothing but white space gives an empty result.
    while (end > begin && isSpace(text[end - 1])) {
        --end;
    }
    while (end > begin && text[end - 1] == '\0') {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace setup
