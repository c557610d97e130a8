#pragma once
// What a signal that ends the process must not leave behind: the files and
// shared-memory names this process owns at that moment (a half-written
// temporary beside a photograph, the process's own link and hand-over
// blocks). Each owner registers a path while it owns it; the handler for the
// signals whose default action ends the process (hang-up, interrupt, quit,
// termination, the two user signals, a broken pipe, the alarm and the CPU and
// file-size limits) unlinks every registered path and then lets the signal's
// previous action end the process, so its exit status still names the signal.
//
// Registering and forgetting may happen on any thread. The handler touches
// only lock-free atomics and unlink(), which is async-signal-safe; a
// shared-memory name is registered by its path under /dev/shm, where the
// system keeps those objects. The list holds a fixed number of paths; an
// owner that finds it full works as usual, only a signal leaves its path.
// Plain POSIX, no Qt; nothing here throws.

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace platform {

// One registered path; forgets it when destroyed. Movable, not copyable.
class RemovalOnSignal {
public:
    RemovalOnSignal() = default;
    // Creates the file path with open(path, flags | O_CREAT | O_EXCL, mode) and registers it in
    // one step, so that no signal falls between the two: *fd is the descriptor, or -1 with errno
    // set (nothing registered).
    static RemovalOnSignal CreateExclusive(const char* path, int flags, mode_t mode, int* fd);
    // Reserves a slot for a path about to be made: until Settle, the termination signals are
    // held back on this thread and a handler on another thread waits for the outcome.
    static RemovalOnSignal Reserve(const char* path);
    // The reserved path now exists (registered) or does not (the slot is freed).
    void Settle(bool exists);

    RemovalOnSignal(RemovalOnSignal&& other) noexcept;
    RemovalOnSignal& operator=(RemovalOnSignal&& other) noexcept;
    RemovalOnSignal(const RemovalOnSignal&) = delete;
    RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;
    ~RemovalOnSignal();

    bool IsRegistered() const { return slot_ >= 0 && !reserving_; }
    // The owner has renamed or removed the path: a signal leaves it alone from now on.
    void Forget();

private:
    int slot_ = -1;
    bool reserving_ = false;
    sigset_t previousMask_{};
};

// The path under which the system keeps the shared-memory object `name` ("/..." as shm_open
// takes it).
std::string SharedMemoryPath(const std::string& name);

// Unlinks every registered path. Async-signal-safe.
void RemoveRegisteredPaths();

// Installs the handler for every signal named above (TerminationHandler.cpp, apart so that a
// library that only registers paths never takes a signal handler in). A signal the process was
// started with ignored stays ignored.
void InstallTerminationCleanup();

// The signals the handler takes, ended by a signal number of 0, and as a set.
const int* TerminationSignals();
sigset_t TerminationSignalSet();

}  // namespace platform
