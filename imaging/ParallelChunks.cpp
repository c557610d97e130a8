/*
 * Runs a job in pieces on the caller and any free workers, which all draw piece numbers from one
 * atomic counter. The shared state lives on the caller's stack, so ParallelChunks returns only
 * after every started helper has signalled the semaphore. Errors are parked until then.
 */
#include "imaging/ParallelChunks.h"

#include <QSemaphore>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "imaging/WorkerThreads.h"

namespace {

std::atomic<bool> useHelpers{true};
std::atomic<long long> helperPieces{0};

}  // namespace

void ParallelChunksUseHelpers(bool use) {
    useHelpers.store(use, std::memory_order_relaxed);
}

long long ParallelChunksHelperPieces() {
    return helperPieces.load(std::memory_order_relaxed);
}

int ParallelWorkerLimit(int pieces) {
    return std::max(1, std::min(WorkerThreadLimit(), pieces));
}

void ParallelChunks(int count, int chunk, int workers,
                    const std::function<void(int first, int last, int worker)>& body) {
    if (count <= 0) {
        return;
    }
    chunk = std::max(1, chunk);
    // Rounds up without adding to count, which could overflow: 10 items in chunks of 4 give 2 + 1
    // = 3 pieces, the last being [8, 10).
    const int pieces = count / chunk + (count % chunk != 0 ? 1 : 0);
    const int helpers = useHelpers.load(std::memory_order_relaxed)
                            ? std::min(workers, ParallelWorkerLimit(pieces)) - 1
                            : 0;
    if (helpers <= 0) {
        // Without helpers the body gets the whole range in one call, so it must accept ranges
        // longer than chunk.
        body(0, count, 0);
        return;
    }

    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::exception_ptr error;
    QSemaphore finished;
    const auto work = [&](int worker) {
        try {
            while (!failed.load(std::memory_order_relaxed)) {
                const int piece = next.fetch_add(1, std::memory_order_relaxed);
                if (piece >= pieces) {
                    return;
                }
                const int first = piece * chunk;
                body(first, std::min(count, first + chunk), worker);
                if (worker != 0) {
                    helperPieces.fetch_add(1, std::memory_order_relaxed);
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(errorMutex);
            if (!error) {
                error = std::current_exception();
            }
            failed.store(true, std::memory_order_relaxed);
        }
    };

    int started = 0;
    while (started < helpers) {
        const int worker = started + 1;
        if (!TryStartWorker([&work, &finished, worker] {
                // work catches whatever the body throws, so the release below is always reached
                // and the caller cannot wait forever.
                work(worker);
                finished.release();
            })) {
            break;
        }
        ++started;
    }
    work(0);
    // After this no helper touches the locals, so error can be read without the mutex.
    finished.acquire(started);
    if (error) {
        std::rethrow_exception(error);
    }
}
