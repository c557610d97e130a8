#pragma once
// The start every link message shares: an int32 selector at offset 0.

#include <cstdint>

#pragma pack(push, 1)
struct msgBase {
    std::int32_t selector;
};
#pragma pack(pop)
static_assert(sizeof(msgBase) == 4);
