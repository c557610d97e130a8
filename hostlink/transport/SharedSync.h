#pragma once
// Helpers of the named locks and events: each lives in its own small shared
// object "/emulsor-<uid>-" + logical name, made exclusively with mode 0600
// and marked ready once its pthread objects are initialised, so an opener
// never uses a half-made object. Mutexes are robust and process-shared: a
// holder that dies hands the lock to the next locker.

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SharedMemoryBlock.h"

namespace transport_detail {

inline constexpr std::uint32_t kReadyMark = 0x4b4e494cu;

// "/emulsor-<uid>-" + name: the object name of a logical name.
std::string ObjectName(const std::string& logicalName);

// A robust, process-shared mutex; re-entrant when asked. False on failure.
bool InitSharedMutex(pthread_mutex_t* mutex, bool recursive);

// Locks, making a mutex whose holder died consistent again. False when the
// mutex cannot be locked at all.
bool LockSharedMutex(pthread_mutex_t* mutex);

// An auto-reset event across processes: a flag that saturates at 1 under a
// shared mutex, with a condition timed on the monotonic clock. A wait takes
// the flag, so one Set releases one wait; a Set nobody takes stays pending.
class NamedEvent {
public:
    enum class WaitResult { kSignalled, kTimedOut, kFailed };

    // Null when the object cannot be made (also when the name is taken).
    static std::unique_ptr<NamedEvent> Create(const std::string& name);
    // Null when no ready event of that name exists; never creates one.
    static std::unique_ptr<NamedEvent> Open(const std::string& name);

    void Set();
    WaitResult Wait(int milliseconds);
    // Whether this holder unlinks the name when it is destroyed.
    void SetOwner(bool owner) { block_.SetUnlinkOnClose(owner); }

private:
    struct Shared {
        std::atomic<std::uint32_t> ready;
        std::atomic<std::int32_t> signalled;  // also read without the mutex while spinning
        pthread_mutex_t mutex;
        pthread_cond_t condition;
    };

    platform::SharedMemoryBlock block_;
    Shared* shared_ = nullptr;
};

}  // namespace transport_detail
