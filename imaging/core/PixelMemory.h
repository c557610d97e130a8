#pragma once
// The memory of pixel buffers. Blocks of several megabytes start on a large-page boundary and are
// offered to the system for large pages (platform::AdviseLargePages), since a photograph held in
// small pages spends a good share of a render in page faults: when its buffers are first filled
// and again when they are freed at the end. Smaller blocks come from the ordinary heap.
//
// AllocatePixelMemory throws std::bad_alloc when the memory cannot be had; a block of 0 bytes is
// still a distinct non-null pointer. Every block goes back through FreePixelMemory (null is
// allowed). Thread-safe.

#include <cstddef>
#include <memory>

unsigned char* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(unsigned char* block);

struct PixelMemoryDeleter {
    void operator()(unsigned char* block) const { FreePixelMemory(block); }
};
using PixelMemory = std::unique_ptr<unsigned char[], PixelMemoryDeleter>;
