#pragma once
// ParallelChunks: spreads the independent pieces of one job over the calling thread and the
// worker threads (WorkerThreads.h) that are idle at that moment.
//
// - The items [0, count) are handed out `chunk` at a time, in increasing order, from a shared
//   counter; every item is processed exactly once unless a piece throws.
// - At most as many threads as there are workers, the caller included (a render's task count,
//   IdealThreadCount, does not limit them). Helpers are only taken from workers that are
//   free (TryStartWorker), so workers busy with other tasks leave the whole job to the caller and
//   nothing ever waits for a busy or refused thread; a render whose tasks already occupy every
//   worker runs each job on its own thread as before.
// - body(first, last, worker): worker is 0 on the calling thread (the only one that may report
//   progress) and 1 .. workers - 1 on helpers, one index per helper, so scratch memory can be
//   kept per worker (workers: at most that many threads, usually ParallelWorkerLimit).
// - The first exception a piece throws stops further pieces from being handed out; it is
//   rethrown on the calling thread once every helper has returned.

#include <cstdint>
#include <functional>

// Jobs over fewer samples than this are not worth handing out: their callers run them whole.
constexpr int64_t kParallelJobSamples = int64_t{1} << 20;

// The most threads (the caller included) that ParallelChunks uses for a job of `pieces` pieces.
int ParallelWorkerLimit(int pieces);

void ParallelChunks(int count, int chunk, int workers,
                    const std::function<void(int first, int last, int worker)>& body);

// Tests and benchmarks: false keeps every job on its calling thread (default true).
void ParallelChunksUseHelpers(bool use);
// Pieces that helper threads have run since the process started.
long long ParallelChunksHelperPieces();
