/*
 * Picks an allocation path by size; both paths give memory that std::free accepts, so one release
 * function serves them.
 */
#include "imaging/core/PixelMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/PagePrefault.h"

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below this a block would mostly be rounding.
constexpr std::size_t kLargeBlock = 4 * kLargePage;

}  // namespace

unsigned char* AllocatePixelMemory(std::size_t bytes) {
    void* block = nullptr;
    // The upper bound keeps the rounding below from wrapping; such huge requests go to malloc and
    // fail there.
    if (bytes >= kLargeBlock && bytes <= SIZE_MAX - kLargePage) {
        // aligned_alloc gets a multiple of its alignment: 9 MiB becomes 10 MiB.
        const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        block = std::aligned_alloc(kLargePage, rounded);
        if (block != nullptr) {
            platform::AdviseLargePages(block, rounded);
        }
    } else {
        // malloc(0) may return null, which would be taken for a failure below.
        block = std::malloc(std::max<std::size_t>(bytes, 1));
    }
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<unsigned char*>(block);
}

void FreePixelMemory(unsigned char* block) {
    std::free(block);
}
