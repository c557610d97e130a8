// The handler of the termination signals (TerminationCleanup.h). Only a program installs it; a
// plug-in loaded by another program registers its paths but never touches that program's signals.

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "platform/TerminationCleanup.h"

namespace platform {

namespace {

constexpr int kMaxSignals = 32;

struct sigaction previousActions[kMaxSignals];

int IndexOf(int signal) {
    const int* signals = TerminationSignals();
    for (int i = 0; i < kMaxSignals && signals[i] != 0; ++i) {
        if (signals[i] == signal) {
            return i;
        }
    }
    return -1;
}

void OnSignal(int signal) {
    const int saved = errno;
    RemoveRegisteredPaths();
    const int index = IndexOf(signal);
    if (index >= 0) {
        // The signal stays blocked until this handler returns; then the previous action takes it.
        sigaction(signal, &previousActions[index], nullptr);
        raise(signal);
    }
    errno = saved;
}

}  // namespace

void InstallTerminationCleanup() {
    // A second installation would take this handler for the previous action.
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) {
        return;
    }
    const int* signals = TerminationSignals();
    for (int i = 0; i < kMaxSignals && signals[i] != 0; ++i) {
        if (sigaction(signals[i], nullptr, &previousActions[i]) != 0 ||
            previousActions[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        // The other signals wait while the paths are removed.
        action.sa_mask = TerminationSignalSet();
        action.sa_flags = SA_RESTART;
        sigaction(signals[i], &action, nullptr);
    }
}

}  // namespace platform
