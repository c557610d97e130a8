#pragma once
// Elapsed milliseconds on a monotonic high-resolution counter, kept in counter ticks with a
// per-millisecond divisor read once at construction.
//
// Start on a stopped watch resumes (time gathered before a Pause remains); Start on a running
// watch starts again from zero; Restart clears the gathered time and, on a running watch,
// restarts the interval; Pause is called only on a running watch; ElapsedMs never changes the
// watch. Belongs to one thread.

#include <cstdint>

class Stopwatch {
public:
    // A counter in ticks; ticksPerSecond must be at least 1000.
    using Counter = int64_t (*)();

    bool running = false;
    int64_t startCount = 0;
    int64_t accumulated = 0;
    int64_t ticksPerMs = 1;

    // The steady clock in nanoseconds.
    Stopwatch();
    // Another counter (tests drive a fake one).
    Stopwatch(Counter counter, int64_t ticksPerSecond);

    void Start();
    void Restart();
    void Pause();
    int64_t ElapsedMs() const;

private:
    Counter counter_;
};
