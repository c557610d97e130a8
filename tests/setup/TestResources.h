#pragma once
// Resources a test adds to the program's own for its lifetime, and the fixtures the setup tests
// share.

#include <vector>

#include "setup/EmbeddedResources.h"

namespace setup {

class ScopedResource {
public:
    ScopedResource(const char* name, const char* type, int language,
                   std::vector<unsigned char> bytes);
    ~ScopedResource();
    ScopedResource(const ScopedResource&) = delete;
    ScopedResource& operator=(const ScopedResource&) = delete;

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace setup

#include <string>

namespace setup {

// A private temporary folder, removed with everything in it when the test ends.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for a test's lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_;
};

// A copy of `program` (default: sleep) at `path`, running until Stop or destruction; `path`
// must not exist yet. Started() tells whether the process runs its file.
class RunningCopy {
public:
    explicit RunningCopy(const std::string& path, const std::string& program = "/bin/sleep");
    ~RunningCopy();
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    bool Started() const { return pid_ > 0; }
    void Stop();

private:
    int pid_ = -1;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);  // without following a final link

}  // namespace setup
