#pragma once
// The process-wide list of temporary files that saves have created and not yet renamed or
// removed, so that an interrupt or a termination request removes them before the process ends.
//
// Registering and forgetting may happen on any thread. RemoveLiveTemporaries touches only
// lock-free atomics and unlink(), so it is safe inside a signal handler. The list holds a fixed
// number of paths; a file that finds it full is saved as usual, only not removed on a signal.

#include <sys/types.h>

// One registered path; forgets it when destroyed. Movable, not copyable.
class LiveTemporary {
public:
    LiveTemporary() = default;
    // Creates the file path (a complete name in the native encoding) with open(path, flags |
    // O_CREAT | O_EXCL, mode) and registers it in one step, so that no signal falls between the
    // two: *fd is the descriptor, or -1 with errno set (nothing registered).
    static LiveTemporary CreateExclusive(const char* path, int flags, mode_t mode, int* fd);
    LiveTemporary(LiveTemporary&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    LiveTemporary& operator=(LiveTemporary&& other) noexcept;
    LiveTemporary(const LiveTemporary&) = delete;
    LiveTemporary& operator=(const LiveTemporary&) = delete;
    ~LiveTemporary() { Forget(); }

    bool IsRegistered() const { return slot_ >= 0; }
    // The file has been renamed or removed by its owner: a signal leaves it alone from now on.
    void Forget();

private:
    int slot_ = -1;
};

// Unlinks every registered file.
// Async-signal-safe.
void RemoveLiveTemporaries();

// Installs the handler for SIGINT and SIGTERM that removes the live temporaries and then ends the
// process with the signal's previous action (so the exit status still names the signal). A
// signal the process was started with ignored stays ignored.
void RemoveLiveTemporariesOnSignals();
