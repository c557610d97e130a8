/*
 * Holds an exclusive flock on a file that Open has checked. Open has to succeed before TryLock or
 * LockWithin can; LockWithin repeats TryLock until its deadline, and the destructor releases
 * everything through Close.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

long long MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

FileLock::~FileLock() {
    Close();
}

bool FileLock::Open(const std::string& path) {
    Close();
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would share
    // the lock and keep it held.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // Checks the opened descriptor, not the path, so the file examined is the one locked.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool FileLock::TryLock() {
    if (fd_ < 0) {
        return false;
    }
    if (locked_) {
        return true;
    }
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    locked_ = true;
    return true;
}

bool FileLock::LockWithin(int milliseconds) {
    // Zero or a negative time still allows one attempt.
    const long long deadline = MonotonicMilliseconds() + (milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        if (TryLock()) {
            return true;
        }
        if (fd_ < 0 || MonotonicMilliseconds() >= deadline) {
            return false;
        }
        const timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void FileLock::Unlock() {
    if (fd_ >= 0 && locked_) {
        flock(fd_, LOCK_UN);
    }
    locked_ = false;
}

void FileLock::Close() {
    Unlock();
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
}

}  // namespace platform
