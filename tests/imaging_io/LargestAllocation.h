#pragma once
// The largest single request made through operator new in this test binary since the last reset,
// so that a test can show that a small hostile file never made the loader (or a library it calls
// through operator new) ask for gigabytes. Thread safe.

#include <cstddef>

namespace imageio_test {

void ResetLargestAllocation();
size_t LargestAllocation();
// False in sanitizer builds, which keep their own operator new.
bool RecordsAllocations();

}  // namespace imageio_test
