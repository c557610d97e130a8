#pragma once
// WorkerThreads: the threads that final renders and ParallelChunks hand their pieces to.
//
// - At most QThreadPool::globalInstance()->maxThreadCount() workers exist, so the figures that
//   split work by that count keep meaning what they did. Workers are started on demand and then
//   wait for more work until the process ends.
// - TryStart hands a piece to a worker that is idle now, or to a newly started one. It answers
//   false when every worker is busy, and also when the system refuses to start a thread (an
//   address-space or thread limit): a piece is never given to a thread that does not run, so a
//   caller that runs what was refused itself never waits for nothing.
// - A piece must not throw; whatever escapes one is swallowed.
// Thread-safe.

#include <functional>

// Hands `piece` to a worker; false when no worker can take it now.
bool TryStartWorker(std::function<void()> piece);

// The most workers that can exist at once (at least 1).
int WorkerThreadLimit();
