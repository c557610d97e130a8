#pragma once
// The temporary files that saves have created and not yet renamed or removed, so that a signal
// that ends the process removes them first: entries of the process-wide removal list
// (platform/TerminationCleanup.h), which also holds the process's own shared-memory names.

#include "platform/TerminationCleanup.h"

// One registered path; forgets it when destroyed. LiveTemporary::CreateExclusive(path, flags,
// mode, &fd) creates the file exclusively and registers it in one step.
using LiveTemporary = platform::RemovalOnSignal;

// Unlinks every registered path. Async-signal-safe.
inline void RemoveLiveTemporaries() {
    platform::RemoveRegisteredPaths();
}

// Installs the handler for the signals whose default action ends the process; it removes the
// registered paths and then ends the process with the signal's previous action.
inline void RemoveLiveTemporariesOnSignals() {
    platform::InstallTerminationCleanup();
}
