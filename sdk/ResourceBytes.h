#pragma once
// A little-endian byte writer for the plug-ins' resources (property list, scripting
// terminology), which the host reads byte for byte: 16- and 32-bit numbers low byte first,
// four-character codes as 32-bit numbers, Pascal and C strings, padding to four bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/FilterPluginSdk.h"

namespace sdk {

class ResourceBytes {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void I16(int32_t v) {
        U8(static_cast<uint8_t>(v & 0xFF));
        U8(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void I32(int64_t v) {
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
        }
    }
    void Code(const char* code) {
        char c[5] = {};
        std::memcpy(c, code, 4);
        I32(FourCC(c));
    }
    void Pascal(const std::string& text) {
        U8(static_cast<uint8_t>(text.size()));
        Raw(text);
    }
    void CString(const std::string& text) {
        Raw(text);
        U8(0);
    }
    void Raw(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void Append(const ResourceBytes& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    }
    void PadTo4() {
        while (bytes_.size() % 4 != 0) {
            U8(0);
        }
    }
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace sdk
