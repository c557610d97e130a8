/*
 * Answers whether kernels run their AVX2 builds: the processor is asked once, on first use, while
 * the test override is read on every call.
 */
#include "film/effects/FloatVectors.h"

#include <atomic>

namespace filmsimd {

namespace {
std::atomic<bool> baselineOnly{false};
}  // namespace

bool UsesAvx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2 && !baselineOnly.load(std::memory_order_relaxed);
}

void UseBaselineForTesting(bool baseline) {
    baselineOnly.store(baseline, std::memory_order_relaxed);
}

}  // namespace filmsimd
