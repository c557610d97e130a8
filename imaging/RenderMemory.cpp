#include "imaging/RenderMemory.h"

#include <atomic>
#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<int> g_scopes{0};

}  // namespace

RenderMemoryScope::RenderMemoryScope() {
    if (g_scopes.fetch_add(1) != 0) {
        return;
    }
#if defined(__GLIBC__)
    // Buffers up to 1 GiB come from the heap, free memory stays until the scope ends, and the
    // heap grows in steps of 64 MiB (untouched pages cost nothing).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

RenderMemoryScope::~RenderMemoryScope() {
    if (g_scopes.fetch_sub(1) != 1) {
        return;
    }
#if defined(__GLIBC__)
    // Back to returning free memory promptly, and return what is free now.
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    mallopt(M_TOP_PAD, 0);
    malloc_trim(0);
#endif
}
