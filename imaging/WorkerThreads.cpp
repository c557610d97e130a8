/*
 * Runs pieces of work on detached threads that are kept for reuse. TryStart queues a piece for a
 * waiting worker or starts a thread with it as first job; Run then loops between waiting and
 * running. One mutex guards the queue and both counters.
 */
#include "imaging/WorkerThreads.h"

#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

class Workers {
public:
    bool TryStart(std::function<void()> piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A worker stays counted in idle_ until it wakes and takes its piece, so queued pieces are
        // set against it: with one idle and one pending, nobody is free.
        if (idle_ > pending_.size()) {
            pending_.push_back(std::move(piece));
            lock.unlock();
            wake_.notify_one();
            return true;
        }
        if (started_ >= WorkerThreadLimit()) {
            return false;
        }
        try {
            std::thread thread(
                [this, first = std::move(piece)]() mutable { Run(std::move(first)); });
            thread.detach();
        } catch (const std::system_error&) {
            // No thread: the piece stays with the caller.
            return false;
        }
        ++started_;
        return true;
    }

private:
    static void RunPiece(std::function<void()>& piece) {
        try {
            piece();
        } catch (...) {
        }
        // Releases what the piece captured before the worker goes back to waiting.
        piece = nullptr;
    }

    [[noreturn]] void Run(std::function<void()> piece) {
        RunPiece(piece);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return !pending_.empty(); });
            --idle_;
            piece = std::move(pending_.front());
            pending_.pop_front();
            // Unlocked while the piece runs, so other threads, or the piece itself, can call
            // TryStartWorker meanwhile.
            lock.unlock();
            RunPiece(piece);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> pending_;
    size_t idle_ = 0;
    int started_ = 0;
};

// Never destroyed: the workers wait on it until the process ends.
Workers& TheWorkers() {
    static auto* workers = new Workers();
    return *workers;
}

}  // namespace

bool TryStartWorker(std::function<void()> piece) {
    return TheWorkers().TryStart(std::move(piece));
}

int WorkerThreadLimit() {
    return std::max(1, QThreadPool::globalInstance()->maxThreadCount());
}
