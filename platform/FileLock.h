#pragma once
// An advisory lock on a file (flock), the stand-in of a named mutex where a
// lock must not outlive its holder: the system drops it when the holding
// process ends, also when it crashes. Two FileLock objects on the same path
// exclude each other, within one process too.
//
// The file is created with mode 0600 if missing; a path that is a symbolic
// link, not a regular file, or a file of another user is refused. Plain
// POSIX, no Qt; nothing here throws. Not thread-safe.

#include <string>

namespace platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (and creates) the lock file; false when it cannot be used.
    bool Open(const std::string& path);

    // Takes the lock without waiting; false when another holder has it.
    bool TryLock();

    // Takes the lock, waiting at most `milliseconds`.
    bool LockWithin(int milliseconds);

    void Unlock();

    // Releases the lock and the file.
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    bool IsLocked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

}  // namespace platform
