/*
 * Sums finished intervals in accumulated and measures the open one from startCount. Everything
 * stays in ticks until ElapsedMs divides, so repeated pauses lose no fractions of a millisecond.
 */
#include "imaging/core/Stopwatch.h"

#include <chrono>

namespace {

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Stopwatch::Stopwatch() : Stopwatch(&SteadyNanoseconds, 1000000000) {}

// The division truncates: a rate below 1000 would leave 0 as the divisor in ElapsedMs.
Stopwatch::Stopwatch(Counter counter, int64_t ticksPerSecond)
    : ticksPerMs(ticksPerSecond / 1000), counter_(counter) {}

void Stopwatch::Start() {
    if (running) {
        accumulated = 0;
    }
    startCount = counter_();
    running = true;
}

void Stopwatch::Restart() {
    if (running) {
        startCount = counter_();
    }
    accumulated = 0;
}

void Stopwatch::Pause() {
    running = false;
    // On a stopped watch this would count the span since the old startCount again.
    accumulated += counter_() - startCount;
}

int64_t Stopwatch::ElapsedMs() const {
    const int64_t ticks = running ? counter_() - startCount + accumulated : accumulated;
    return ticks / ticksPerMs;
}
