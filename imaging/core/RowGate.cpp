/*
 * Guards a row count and a closed flag with one mutex; Advance and Close change them and wake all
 * waiters, which then recheck their own condition. The mutex also orders pixel writes before
 * reads, so the filler must finish a row's pixels before advancing past it.
 */
#include "imaging/core/RowGate.h"

#include <algorithm>

void RowGate::Advance(int32_t rows) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const int32_t bounded = std::min(rows, total_);
        // Repeated or lower counts are ignored without waking anyone.
        if (closed_ || bounded <= rows_) {
            return;
        }
        rows_ = bounded;
    }
    changed_.notify_all();
}

void RowGate::Close() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

RowGate::Wait RowGate::WaitFor(int32_t rows, std::chrono::milliseconds timeout) {
    // Capped like the count in Advance; a request beyond the total could otherwise never be met.
    const int32_t needed = std::min(rows, total_);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return rows_ >= needed || closed_; });
    // Tested before closed_, so rows finished before the gate closed can still be read.
    if (rows_ >= needed) {
        return Wait::kReady;
    }
    return closed_ ? Wait::kClosed : Wait::kPending;
}

bool RowGate::WaitFor(int32_t rows) {
    const int32_t needed = std::min(rows, total_);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return rows_ >= needed || closed_; });
    return rows_ >= needed;
}
