#pragma once
// A named block of shared memory (POSIX shm_open + mmap), the stand-in of a
// named file mapping.
//
// The creator makes the object exclusively (it never adopts an existing one)
// with mode 0600 and unlinks the name when it closes the block; openers only
// open what exists and refuse an object that belongs to another user. A new
// block reads as zeros. Names follow shm_open: one leading '/', no further
// slash (see ObjectNames.h for the per-user prefix).
//
// While a holder has the duty to unlink its name, the name is also on the
// process's removal list (TerminationCleanup.h), so a signal that ends the
// process removes it too.
//
// Not thread-safe; cross-process exclusion is the caller's (see FileLock.h).
// Plain POSIX, no Qt; nothing here throws.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/TerminationCleanup.h"

namespace platform {

class SharedMemoryBlock {
public:
    enum class Status {
        kOk,
        kExists,   // Create: the name is taken
        kMissing,  // Open: no object of that name
        kRefused,  // Open: the object belongs to another user (or denies this one) or is too small
        kFailed,   // any other system failure
    };

    SharedMemoryBlock() = default;
    ~SharedMemoryBlock();
    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    // Creates and maps a new object of `size` bytes (> 0).
    Status Create(const std::string& name, std::size_t size);

    // Maps an existing object of at least `minimumSize` bytes.
    Status Open(const std::string& name, std::size_t minimumSize);

    // Unmaps; the holder of the name (the creator unless handed over) also
    // unlinks it.
    void Close();

    // Hands the duty to unlink the name on Close to this holder or takes it
    // away, so a name can outlive its creator and be removed by an opener.
    void SetUnlinkOnClose(bool unlink);

    bool IsOpen() const { return data_ != nullptr; }
    bool IsCreator() const { return creator_; }
    unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    const std::string& Name() const { return name_; }

    // Removes a name (for example one a crashed creator left behind); false
    // when nothing was removed. An object of another user is never removed.
    static bool Unlink(const std::string& name);
    // Removes every name that is `prefix` followed by one or more decimal digits and nothing
    // else; answers how many went.
    static int UnlinkNumbered(const std::string& prefix);
    // Removes every name that is `prefix` followed by a rest that `matches`; answers how many
    // went.
    static int UnlinkMatching(const std::string& prefix,
                              const std::function<bool(const std::string& rest)>& matches);

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string name_;
    bool creator_ = false;
    bool unlink_ = false;
    RemovalOnSignal removal_;
};

}  // namespace platform
