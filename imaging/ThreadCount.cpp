/*
 * Answers the pinned thread count, or Qt's figure raised to at least 1 when nothing is pinned.
 */
#include "imaging/ThreadCount.h"

#include <QThread>
#include <atomic>

namespace {
// Zero means not pinned.
std::atomic<int> pinnedCount{0};
}

int IdealThreadCount() {
    const int pinned = pinnedCount.load(std::memory_order_relaxed);
    if (pinned > 0) {
        return pinned;
    }
    const int count = QThread::idealThreadCount();
    return count > 0 ? count : 1;
}

void SetIdealThreadCount(int count) {
    pinnedCount.store(count > 0 ? count : 0);
}
