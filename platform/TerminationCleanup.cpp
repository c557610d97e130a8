#include "platform/TerminationCleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// A slot is free, holds a path that is being made (a signal waits for the outcome), is live (a
// signal removes its path) or was taken by the signal handler.
enum SlotState : int { kFree, kCreating, kLive, kRemoving };

// How long a handler waits for a creation under way, in checks of its slot.
constexpr long kCreationWaitChecks = 200000000;

// A process owns a few dozen names at most: its link's rings and blocks, the peer's channel
// after a keep-alive, the hand-over block, one temporary per save under way.
constexpr int kSlots = 160;

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                            SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, 0};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0] - 1;

sigset_t HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int i = 0; i < kSignalCount; ++i) {
        sigaddset(&held, kSignals[i]);
    }
    return held;
}

}  // namespace

RemovalOnSignal RemovalOnSignal::Reserve(const char* path) {
    RemovalOnSignal entry;
    const size_t length = std::strlen(path);
    for (int i = 0; i < kSlots && length < PATH_MAX; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kCreating)) {
            std::memcpy(slots[i].path, path, length + 1);
            entry.slot_ = i;
            break;
        }
    }
    if (entry.slot_ >= 0) {
        // With the signals held back on this thread, a handler runs on another thread (and
        // waits for the outcome) or here once the slot is settled.
        entry.reserving_ = true;
        const sigset_t held = HeldSignals();
        pthread_sigmask(SIG_BLOCK, &held, &entry.previousMask_);
    }
    return entry;
}

void RemovalOnSignal::Settle(bool exists) {
    if (slot_ < 0 || !reserving_) {
        return;
    }
    slots[slot_].state.store(exists ? kLive : kFree);
    if (!exists) {
        slot_ = -1;
    }
    reserving_ = false;
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

RemovalOnSignal RemovalOnSignal::CreateExclusive(const char* path, int flags, mode_t mode,
                                                 int* fd) {
    RemovalOnSignal entry = Reserve(path);
    *fd = open(path, flags | O_CREAT | O_EXCL, mode);
    const int error = errno;
    entry.Settle(*fd >= 0);
    errno = error;
    return entry;
}

RemovalOnSignal::RemovalOnSignal(RemovalOnSignal&& other) noexcept
    : slot_(other.slot_), reserving_(other.reserving_), previousMask_(other.previousMask_) {
    other.slot_ = -1;
    other.reserving_ = false;
}

RemovalOnSignal& RemovalOnSignal::operator=(RemovalOnSignal&& other) noexcept {
    if (this != &other) {
        Forget();
        slot_ = other.slot_;
        reserving_ = other.reserving_;
        previousMask_ = other.previousMask_;
        other.slot_ = -1;
        other.reserving_ = false;
    }
    return *this;
}

RemovalOnSignal::~RemovalOnSignal() {
    Forget();
}

void RemovalOnSignal::Forget() {
    if (reserving_) {
        Settle(false);
    }
    if (slot_ < 0) {
        return;
    }
    // When a signal handler has taken the slot the process is ending; the slot stays taken.
    int expected = kLive;
    slots[slot_].state.compare_exchange_strong(expected, kFree);
    slot_ = -1;
}

std::string SharedMemoryPath(const std::string& name) {
    return "/dev/shm" + name;
}

void RemoveRegisteredPaths() {
    for (Slot& slot : slots) {
        for (long i = 0; i < kCreationWaitChecks && slot.state.load() == kCreating; ++i) {
        }
        int expected = kLive;
        if (slot.state.compare_exchange_strong(expected, kRemoving)) {
            unlink(slot.path);
        }
    }
}

const int* TerminationSignals() {
    return kSignals;
}

sigset_t TerminationSignalSet() {
    return HeldSignals();
}

}  // namespace platform
