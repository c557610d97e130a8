/*
 * Splits a large row copy into bands that the calling thread and a few helpers take from a shared
 * counter. ForRows posts a job under the mutex, wakes the helpers, works on bands itself and waits
 * until all are counted as done. The job fields are read and written under that mutex, which is
 * released only while a band is copied.
 */
#include "hostfilter/CopyThreads.h"

#include <algorithm>
#include <system_error>

namespace {

constexpr int kHelpers = 3;  // with the caller, the few threads that saturate the memory
constexpr int64_t kBandBytes = int64_t{1} << 20;

}  // namespace

CopyThreads::~CopyThreads() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Helpers finish the band in hand before they see the flag, and must be joined before the
    // mutex and conditions are destroyed.
    posted_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

void CopyThreads::ForRows(int32_t rows, int64_t rowBytes,
                          const std::function<void(int32_t, int32_t)>& copy) {
    // Rows of 4096 bytes give bands of 256 rows, so 1000 rows make 4 bands, the last one shorter.
    const auto band =
        static_cast<int32_t>(std::max<int64_t>(1, kBandBytes / std::max<int64_t>(rowBytes, 1)));
    const int32_t bands = rows > 0 ? (rows + band - 1) / band : 0;
    if (bands < 2) {
        if (rows > 0) {
            copy(0, rows);
        }
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (helpers_.empty()) {
            try {
                for (int i = 0; i < kHelpers; ++i) {
                    helpers_.emplace_back([this] { Help(); });
                }
            } catch (const std::system_error&) {
                // Fewer helpers, or none: the caller copies what they do not.
            }
        }
        copy_ = &copy;
        rows_ = rows;
        band_ = band;
        bands_ = bands;
        nextBand_ = 0;
        bandsDone_ = 0;
        ++job_;
    }
    posted_.notify_all();
    RunBands();
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait keeps the caller's function object alive until no band uses it; a helper waking
    // later finds copy_ null.
    finished_.wait(lock, [this] { return bandsDone_ == bands_; });
    copy_ = nullptr;
}

void CopyThreads::RunBands() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (copy_ != nullptr && nextBand_ < bands_) {
        const int32_t top = nextBand_++ * band_;
        const int32_t bottom = std::min(rows_, top + band_);
        const auto* copy = copy_;
        lock.unlock();
        (*copy)(top, bottom);
        lock.lock();
        if (++bandsDone_ == bands_) {
            finished_.notify_all();
        }
    }
}

void CopyThreads::Help() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        posted_.wait(lock, [&] { return stopping_ || job_ != seen; });
        if (stopping_) {
            return;
        }
        // Remembering the job number stops a helper from running again for a job it has already
        // seen.
        seen = job_;
        lock.unlock();
        RunBands();
        lock.lock();
    }
}
