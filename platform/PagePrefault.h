#pragma once
// Making the pages of a fresh buffer ahead of the copies that fill it. The first touch of each
// page costs a fault; a buffer of tens of megabytes filled piece by piece spends more time in
// those faults than in its copies. The system can make the pages without touching a byte, so a
// helper thread can make them while the buffer's owner fills it: a page already filled is left
// as it is. Plain POSIX, no Qt. Advice only: nothing fails, and where the system cannot do it the
// pages come at first touch as before.

#include <cstddef>

namespace platform {

// The whole pages inside [data, data + bytes).
void PrefaultPages(void* data, std::size_t bytes);

// Asks the system to back the whole large pages (2 MiB) inside [data, data + bytes) with large
// pages: a photograph's buffer then costs a few dozen page faults rather than tens of thousands,
// when it is first touched and again when it is freed.
void AdviseLargePages(void* data, std::size_t bytes);

}  // namespace platform
