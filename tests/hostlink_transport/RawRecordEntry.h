#pragma once
// One settings-record entry written byte by byte, with whatever length and type a test needs
// (also ones no writer produces). Shared by the byte-codec and the ParameterSet tests.

#include <cstdint>
#include <initializer_list>
#include <vector>

inline std::vector<uint8_t> RawRecordEntry(int32_t key, int32_t length, uint8_t type,
                                           std::initializer_list<uint8_t> payload) {
    std::vector<uint8_t> out;
    for (const int32_t value : {key, length}) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        }
    }
    out.push_back(type);
    out.insert(out.end(), payload);
    return out;
}
