/*
 * Locates the server program, starts it as a child process and collects the exit status of
 * children that have ended. LaunchServer cleans up earlier children, finds the path and spawns,
 * then hands back a PeerProcess for the new process. The process ids are kept in one list private
 * to these functions, without locking.
 */
#include "hostfilter/ServerLaunch.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "hostfilter/PluginState.h"
#include "platform/KeyStore.h"

extern char** environ;

namespace {

std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}

std::string OwnPath() {
    // Looking up the address of a function in this library yields the library's own file, not the
    // host's executable.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FindServerPath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

}  // namespace

std::string FindServerPath() {
    std::string own = OwnPath();
    if (!own.empty()) {
        const std::size_t slash = own.rfind('/');
        if (slash != 0) {
            if (slash != std::string::npos) {
                own.resize(slash);
            }
            const std::string link =
                own + "/" + identity::kMaker + " " + identity::kProductVersion + ".lnk";
            // Only a program counts: a link to one or the file itself, never a folder or a
            // file nobody may run.
            struct stat target {};
            if (stat(link.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
                access(link.c_str(), X_OK) == 0) {
                return link;
            }
        }
    }
    const std::string key =
        std::string("Software\\") + identity::kMaker + "\\" + identity::kProductVersion;
    // Reached when no runnable link was found. A missing value gives an empty path, which
    // LaunchServer turns into an error.
    return platform::ReadKeyValue(platform::KeyRoot::kMachine, key, "ServerPath").value_or("");
}

std::shared_ptr<PeerProcess> LaunchServer(const std::string& linkName, int ownProcessId) {
    ReapEndedServers();
    const std::string path = FindServerPath();
    std::string server = "-server:" + linkName;
    std::string client = "-clientpid:" + std::to_string(ownProcessId);
    // The argument vector needs writable character pointers, so the strings are local copies that
    // outlive the spawn call.
    std::string program = path;
    char* argv[] = {program.data(), server.data(), client.data(), nullptr};
    pid_t pid = 0;
    const int error =
        path.empty() ? ENOENT : posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        throw std::runtime_error(" Unable to launch server at " + path +
                                 "\nError : " + std::to_string(error));
    }
    Children().push_back(pid);
    return std::make_shared<PeerProcess>(pid, true);
}

void ReapEndedServers() {
    auto& children = Children();
    for (auto it = children.begin(); it != children.end();) {
        int status = 0;
        const pid_t done = waitpid(*it, &status, WNOHANG);
        // ECHILD means the process was already collected elsewhere, so its entry is dropped as
        // well. A return of 0 means it is still running and it stays listed.
        if (done == *it || (done < 0 && errno == ECHILD)) {
            it = children.erase(it);
        } else {
            ++it;
        }
    }
}
