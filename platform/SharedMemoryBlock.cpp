/*
 * Creates, opens and removes named shared-memory objects and keeps at most one of them mapped per
 * instance. Create and Open first close what is held and set the members only once the mapping has
 * succeeded, so a failed call leaves the block closed. The unlink flag and the removal entry
 * belong together: the flag makes Close remove the name, the entry makes a terminating signal do
 * so.
 */
#include "platform/SharedMemoryBlock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

SharedMemoryBlock::~SharedMemoryBlock() {
    Close();
}

SharedMemoryBlock::Status SharedMemoryBlock::Create(const std::string& name, std::size_t size) {
    Close();
    if (size == 0 || name.size() < 2 || name[0] != '/') {
        return Status::kFailed;
    }
    // Registered before it exists, so that no signal ends the process between the two.
    RemovalOnSignal removal = RemovalOnSignal::Reserve(SharedMemoryPath(name).c_str());
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Kept before Settle, whose own calls could change errno.
        const int error = errno;
        removal.Settle(false);
        return error == EEXIST ? Status::kExists : Status::kFailed;
    }
    removal.Settle(true);
    // A new object has length 0; this gives it its size, filled with zeros.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        removal.Forget();
        shm_unlink(name.c_str());
        return Status::kFailed;
    }
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping keeps the memory alive without the descriptor.
    close(fd);
    if (mapped == MAP_FAILED) {
        removal.Forget();
        shm_unlink(name.c_str());
        return Status::kFailed;
    }
    // Moved only now: on the failure paths above the entry is still local and the member stays
    // empty.
    removal_ = std::move(removal);
    data_ = static_cast<unsigned char*>(mapped);
    size_ = size;
    name_ = name;
    creator_ = true;
    unlink_ = true;
    return Status::kOk;
}

SharedMemoryBlock::Status SharedMemoryBlock::Open(const std::string& name,
                                                  std::size_t minimumSize) {
    Close();
    if (name.size() < 2 || name[0] != '/') {
        return Status::kFailed;
    }
    const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Status::kMissing;
        }
        // An object this user may not open is another user's.
        return errno == EACCES ? Status::kRefused : Status::kFailed;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return Status::kFailed;
    }
    // The owner is checked even though the open succeeded, since root can open anyone's object. A
    // size of 0 is what an opener sees between the creator's shm_open and ftruncate; it is refused
    // before the cast to unsigned.
    if (info.st_uid != geteuid() || info.st_size <= 0 ||
        static_cast<std::size_t>(info.st_size) < minimumSize) {
        close(fd);
        return Status::kRefused;
    }
    // The whole object is mapped, so Size() can be more than the minimum asked for.
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        return Status::kFailed;
    }
    data_ = static_cast<unsigned char*>(mapped);
    size_ = size;
    name_ = name;
    creator_ = false;
    unlink_ = false;
    return Status::kOk;
}

// Works on an open block: a later successful Create or Open sets the flag anew. When the duty is
// given up, the path must leave the removal list too, or a signal here would take the name from
// its new holder.
void SharedMemoryBlock::SetUnlinkOnClose(bool unlink) {
    unlink_ = unlink;
    if (!unlink) {
        removal_.Forget();
    } else if (data_ != nullptr && !removal_.IsRegistered()) {
        // The name exists already, so the reservation is settled at once, which also lets the held
        // signals through again. If the list was full, nothing is registered and a later call
        // tries again.
        removal_ = RemovalOnSignal::Reserve(SharedMemoryPath(name_).c_str());
        removal_.Settle(true);
    }
}

void SharedMemoryBlock::Close() {
    // Off the list first: once unlinked, the name may be another process's again.
    removal_.Forget();
    if (data_ != nullptr) {
        munmap(data_, size_);
        if (unlink_) {
            shm_unlink(name_.c_str());
        }
    }
    data_ = nullptr;
    size_ = 0;
    name_.clear();
    creator_ = false;
    unlink_ = false;
}

bool SharedMemoryBlock::Unlink(const std::string& name) {
    // Another user's object under one of our names is theirs to remove, also for root.
    struct stat info {};
    // When lstat fails, for example because the name is missing, shm_unlink decides the answer.
    if (lstat(SharedMemoryPath(name).c_str(), &info) == 0 && info.st_uid != geteuid()) {
        return false;
    }
    return shm_unlink(name.c_str()) == 0;
}

int SharedMemoryBlock::UnlinkNumbered(const std::string& prefix) {
    // With the prefix "/a-", "/a-12" goes, while "/a-1b" stays.
    return UnlinkMatching(prefix, [](const std::string& rest) {
        return !rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos;
    });
}

int SharedMemoryBlock::UnlinkMatching(const std::string& prefix,
                                      const std::function<bool(const std::string& rest)>& matches) {
    if (prefix.size() < 2 || prefix[0] != '/') {
        return 0;
    }
    // Folder entries carry no leading slash, so it is cut off for the comparison and put back for
    // Unlink.
    const std::string start = prefix.substr(1);
    int removed = 0;
    DIR* folder = opendir(SharedMemoryPath("/").c_str());
    if (folder == nullptr) {
        return 0;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // A name equal to the prefix is skipped, so the predicate is never given an empty rest.
        if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0 ||
            !matches(name.substr(start.size()))) {
            continue;
        }
        if (Unlink("/" + name)) {
            ++removed;
        }
    }
    closedir(folder);
    return removed;
}

}  // namespace platform
