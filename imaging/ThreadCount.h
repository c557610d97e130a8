#pragma once
// The number of worker threads that tiled work is split for. Wraps
// QThread::idealThreadCount() so that tests and benchmarks can pin the count;
// a count of 1 runs every tiled job with a single task.

int IdealThreadCount();

// Pins the count (values below 1 restore the machine's own count). Not
// thread-safe against running renders: set it before work starts.
void SetIdealThreadCount(int count);
