#pragma once
// RowGate: how many rows of an image, from the top, are final while one thread fills the image
// and others read it. The filler advances the count (it never goes back) and closes the gate
// when no further rows will come (the fill failed or was stopped); readers wait for the rows
// they need. Advancing publishes the rows' pixels: a reader that saw the count may read them.
// Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class RowGate {
public:
    enum class Wait { kReady, kPending, kClosed };

    explicit RowGate(int32_t total) : total_(total) {}
    RowGate(const RowGate&) = delete;
    RowGate& operator=(const RowGate&) = delete;

    int32_t Total() const { return total_; }

    void Advance(int32_t rows);
    // No further rows: waiters for rows not yet final are woken and refused.
    void Close();

    // Waits until at least rows rows are final (kReady), the gate is closed first (kClosed), or
    // the timeout passed (kPending).
    Wait WaitFor(int32_t rows, std::chrono::milliseconds timeout);
    // Waits without a timeout; false when the gate closed before the rows were final.
    bool WaitFor(int32_t rows);

private:
    const int32_t total_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int32_t rows_ = 0;
    bool closed_ = false;
};
