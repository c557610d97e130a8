#pragma once
// Mapping in the memory of a freshly allocated photograph on the idle worker threads
// (ParallelChunks.h). A whole photograph touched for the first time by one thread costs a page
// fault per page, as much as decoding it; spread over the cores it costs little.

#include "imaging/core/VLImageBuffer.h"

// Fills the buffer with zeros on the calling thread and the idle workers.
void TouchPixelMemory(VLImageBuffer& buffer);
// The same without writing a byte (platform::PrefaultPages), so it may run while the buffer is
// being filled: pages already there are left as they are. From the bottom up, away from rows
// being filled from the top.
void PrefaultPixelMemory(VLImageBuffer& buffer);
