#include "imaging/io/LiveTemporaries.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// A slot is free, holds a path whose file is being created (a signal waits for the outcome), is
// live (a signal removes its file) or was taken by the signal handler.
enum SlotState : int { kFree, kCreating, kLive, kRemoving };

// How long a handler waits for a creation under way, in checks of its slot.
constexpr long kCreationWaitChecks = 200000000;

constexpr int kSlots = 64;

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

struct sigaction previousInterrupt;
struct sigaction previousTerminate;

void OnSignal(int signal) {
    RemoveLiveTemporaries();
    // The signal stays blocked until this handler returns; then the previous action takes it.
    sigaction(signal, signal == SIGINT ? &previousInterrupt : &previousTerminate, nullptr);
    raise(signal);
}

void Install(int signal, struct sigaction* previous) {
    if (sigaction(signal, nullptr, previous) != 0 || previous->sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // The other signal waits while the temporaries are removed.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

LiveTemporary LiveTemporary::CreateExclusive(const char* path, int flags, mode_t mode, int* fd) {
    LiveTemporary entry;
    *fd = -1;
    const size_t length = std::strlen(path);
    for (int i = 0; i < kSlots && length < PATH_MAX; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kCreating)) {
            std::memcpy(slots[i].path, path, length + 1);
            entry.slot_ = i;
            break;
        }
    }
    if (entry.slot_ < 0) {
        // The list is full: the file is made all the same, only a signal leaves it behind.
        *fd = open(path, flags | O_CREAT | O_EXCL, mode);
        return entry;
    }
    // With both signals held back on this thread, a handler runs on another thread (and waits
    // for the outcome below) or here once it is settled.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    *fd = open(path, flags | O_CREAT | O_EXCL, mode);
    const int error = errno;
    slots[entry.slot_].state.store(*fd >= 0 ? kLive : kFree);
    if (*fd < 0) {
        entry.slot_ = -1;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return entry;
}

LiveTemporary& LiveTemporary::operator=(LiveTemporary&& other) noexcept {
    if (this != &other) {
        Forget();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void LiveTemporary::Forget() {
    if (slot_ < 0) {
        return;
    }
    // When a signal handler has taken the slot the process is ending; the slot stays taken.
    int expected = kLive;
    slots[slot_].state.compare_exchange_strong(expected, kFree);
    slot_ = -1;
}

void RemoveLiveTemporaries() {
    for (Slot& slot : slots) {
        for (long i = 0; i < kCreationWaitChecks && slot.state.load() == kCreating; ++i) {
        }
        int expected = kLive;
        if (slot.state.compare_exchange_strong(expected, kRemoving)) {
            unlink(slot.path);
        }
    }
}

void RemoveLiveTemporariesOnSignals() {
    Install(SIGINT, &previousInterrupt);
    Install(SIGTERM, &previousTerminate);
}
