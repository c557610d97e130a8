#include "LargestAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> largest{0};

}  // namespace

namespace imageio_test {

void ResetLargestAllocation() {
    largest.store(0);
}

size_t LargestAllocation() {
    return largest.load();
}

bool RecordsAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

}  // namespace imageio_test

#if !defined(__SANITIZE_ADDRESS__)
// The sanitizer owns operator new and delete; only other builds record.
// Recorded before the request is tried, so that a refused request counts too. The array, nothrow
// and sized forms of the standard library come here as well.
void* operator new(size_t size) {
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
#endif
