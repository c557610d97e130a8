/*
 * Supplies the resource list and the fixtures that the setup tests run on. Scoped resources
 * register in one static list, and EmbeddedResources rebuilds its answer from that list and the
 * embedded ones on each call. The other fixtures make a folder, an environment value or a running
 * process and undo it on destruction.
 */
#include "setup/TestResources.h"

#include <vector>

namespace setup {

std::span<const EmbeddedResource> TestPayloadResources();

namespace {

std::vector<EmbeddedResource>& Added() {
    static std::vector<EmbeddedResource> added;
    return added;
}

}  // namespace

// The test program's resources: those it embeds, then those a test adds, which come first so
// that they can stand in for an embedded one.
std::span<const EmbeddedResource> EmbeddedResources() {
    static std::vector<EmbeddedResource> all;
    // The vector is shared by all calls: refilling it can move its storage, and a span from an
    // earlier call is then invalid.
    all.assign(Added().begin(), Added().end());
    const std::span<const EmbeddedResource> embedded = TestPayloadResources();
    all.insert(all.end(), embedded.begin(), embedded.end());
    return all;
}

ScopedResource::ScopedResource(const char* name, const char* type, int language,
                               std::vector<unsigned char> bytes)
    : bytes_(std::move(bytes)) {
    // The entry points into bytes_, so that buffer must live as long as the entry does.
    Added().push_back({name, type, language, bytes_.data(), bytes_.size()});
}

ScopedResource::~ScopedResource() {
    auto& added = Added();
    // The buffer's address identifies the entry, so another resource added under the same name
    // stays.
    std::erase_if(added, [this](const EmbeddedResource& r) { return r.data == bytes_.data(); });
}

}  // namespace setup

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace setup {

TemporaryFolder::TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/emulsor-setup-test-XXXXXX";
    // mkdtemp fills in the X's in place. If it fails, path_ stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv.
    old_ = had_ ? old : "";
    setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (had_) {
        setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

RunningCopy::RunningCopy(const std::string& path, const std::string& program) {
    std::error_code error;
    // copy_file refuses an existing target, and pid_ then stays at -1.
    if (!std::filesystem::copy_file(program, path, error)) {
        return;
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("120"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return;
    }
    pid_ = pid;
    // Listed with its own file once the exec has happened.
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    // Polls for about two seconds. The link holds an absolute, resolved path, so the caller's path
    // must have that form to match.
    for (int i = 0; i < 2000; ++i) {
        std::error_code readError;
        if (std::filesystem::read_symlink(exe, readError) == std::filesystem::path(path)) {
            return;
        }
        usleep(1000);
    }
    Stop();
}

RunningCopy::~RunningCopy() {
    Stop();
}

void RunningCopy::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        // Reaping the child leaves no zombie, and resetting pid_ makes a second Stop do nothing.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace setup
