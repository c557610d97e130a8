/*
 * Lets processes signal each other through a flag, a mutex and a condition kept in named shared
 * memory. Create maps the block, initialises its contents and publishes the ready mark last; Open
 * accepts the block only if it sees that mark. Both set shared_ just before returning the event,
 * and Set and Wait rely on it. Set raises the flag under the mutex, and Wait watches it briefly
 * without the lock, then takes it under the mutex.
 */
#include "hostlink/transport/SharedSync.h"

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/ObjectNames.h"

namespace transport_detail {

std::string ObjectName(const std::string& logicalName) {
    return platform::PerUserObjectPrefix() + logicalName;
}

bool InitSharedMutex(pthread_mutex_t* mutex, bool recursive) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) {
        return false;
    }
    const bool made =
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
        (!recursive || pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0) &&
        pthread_mutex_init(mutex, &attributes) == 0;
    // The attributes matter only while the mutex is being initialised, so they are released
    // whether or not that worked.
    pthread_mutexattr_destroy(&attributes);
    return made;
}

bool LockSharedMutex(pthread_mutex_t* mutex) {
    const int result = pthread_mutex_lock(mutex);
    // This result means the caller already holds the lock. The mutex has to be marked consistent
    // before it is unlocked, or it becomes permanently unusable for every process.
    if (result == EOWNERDEAD) {
        // The holder died; what it guarded is checked by its users (ring
        // flags and indices are validated on every use).
        return pthread_mutex_consistent(mutex) == 0;
    }
    return result == 0;
}

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::string& name) {
    auto event = std::unique_ptr<NamedEvent>(new NamedEvent);
    if (event->block_.Create(ObjectName(name), sizeof(Shared)) !=
        platform::SharedMemoryBlock::Status::kOk) {
        return nullptr;
    }
    auto* shared = reinterpret_cast<Shared*>(event->block_.Data());
    // Starts at zero so that an opener arriving during the set-up below is turned away.
    new (&shared->ready) std::atomic<std::uint32_t>(0);
    shared->signalled = 0;
    pthread_condattr_t attributes;
    if (!InitSharedMutex(&shared->mutex, false) || pthread_condattr_init(&attributes) != 0) {
        return nullptr;
    }
    // The clock must be the one Wait reads for its deadline. Against the default realtime clock, a
    // monotonic deadline would normally lie far in the past and waits would time out at once.
    const bool made = pthread_condattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                      pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
                      pthread_cond_init(&shared->condition, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
    if (!made) {
        return nullptr;
    }
    // Stored last and with release order: an opener whose acquire load sees the mark also sees the
    // finished mutex and condition.
    shared->ready.store(kReadyMark, std::memory_order_release);
    event->shared_ = shared;
    return event;
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
    auto event = std::unique_ptr<NamedEvent>(new NamedEvent);
    if (event->block_.Open(ObjectName(name), sizeof(Shared)) !=
        platform::SharedMemoryBlock::Status::kOk) {
        return nullptr;
    }
    auto* shared = reinterpret_cast<Shared*>(event->block_.Data());
    // Does not wait for a creator that is still busy; the caller gets null, just as for a missing
    // name.
    if (shared->ready.load(std::memory_order_acquire) != kReadyMark) {
        return nullptr;
    }
    event->shared_ = shared;
    return event;
}

void NamedEvent::Set() {
    if (!LockSharedMutex(&shared_->mutex)) {
        return;
    }
    // Changed under the mutex so that it cannot slip in between a waiter's check of the flag and
    // its going to sleep, which would lose the wake-up.
    shared_->signalled = 1;
    pthread_cond_signal(&shared_->condition);
    pthread_mutex_unlock(&shared_->mutex);
}

namespace {
constexpr std::chrono::microseconds kSpinTime{50};
}  // namespace

// Zero or a negative timeout only polls: a pending signal is taken, but the call does not sleep on
// the condition.
NamedEvent::WaitResult NamedEvent::Wait(int milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Whole seconds are carried over because the timed wait rejects nanoseconds of a full second
    // or more. With 900,000,000 ns on the clock and a 250 ms timeout, total is 1,150,000,000: one
    // second and 150,000,000 ns.
    const long long total = static_cast<long long>(deadline.tv_nsec) +
                            static_cast<long long>(milliseconds < 0 ? 0 : milliseconds) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(total / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(total % 1000000000LL);

    // The peer's answer often comes within microseconds: watching the flag for a short while
    // saves the sleep and the wake-up, which cost tens of microseconds each.
    if (milliseconds > 0) {
        const auto spinEnd = std::chrono::steady_clock::now() + kSpinTime;
        // This loop only looks. Another waiter may take the flag before the lock is held, so it is
        // tested again below.
        while (shared_->signalled.load(std::memory_order_acquire) == 0 &&
               std::chrono::steady_clock::now() < spinEnd) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
    if (!LockSharedMutex(&shared_->mutex)) {
        return WaitResult::kFailed;
    }
    // Condition waits can wake for no reason, or after another waiter took the flag, hence the
    // loop. The deadline is absolute, so repeated waits do not lengthen the timeout.
    while (shared_->signalled == 0 && milliseconds > 0) {
        const int result = pthread_cond_timedwait(&shared_->condition, &shared_->mutex, &deadline);
        if (result == ETIMEDOUT) {
            // Leaves the loop instead of returning, so a signal that arrived right at the deadline
            // is still taken below.
            break;
        }
        if (result == EOWNERDEAD) {
            // The wait has reacquired the mutex from a holder that died; once it is repaired, the
            // loop checks the flag again.
            pthread_mutex_consistent(&shared_->mutex);
        } else if (result != 0) {
            pthread_mutex_unlock(&shared_->mutex);
            return WaitResult::kFailed;
        }
    }
    // Reading and clearing within one hold of the mutex keeps two waiters from taking the same
    // signal.
    const bool signalled = shared_->signalled != 0;
    shared_->signalled = 0;
    pthread_mutex_unlock(&shared_->mutex);
    return signalled ? WaitResult::kSignalled : WaitResult::kTimedOut;
}

}  // namespace transport_detail
