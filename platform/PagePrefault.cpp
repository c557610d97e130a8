#include "platform/PagePrefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

// Gives the advice for the whole units (a power of two) inside [data, data + bytes) only: a
// neighbour's page is its own business.
[[maybe_unused]] void AdviseWholeUnits(void* data, std::size_t bytes, std::uintptr_t unit,
                                       int advice) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + unit - 1) & ~(unit - 1);
    const std::uintptr_t end = (start + bytes) & ~(unit - 1);
    if (data != nullptr && end > begin) {
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, advice);
    }
}

}  // namespace

void PrefaultPages(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    AdviseWholeUnits(data, bytes, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)),
                     MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void AdviseLargePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    AdviseWholeUnits(data, bytes, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace platform
