#pragma once
// UTF-16 to UTF-8, as both plug-ins hand the host's 16-bit texts on: every unit is converted,
// a zero unit included; a surrogate without its partner makes the whole text invalid, and the
// answer is then empty. No Qt; nothing here throws but the string's own allocation failure.

#include <cstddef>
#include <cstdint>
#include <string>

namespace pluginui {

// A Unicode scalar value: no surrogate, nothing above U+10FFFF.
inline bool IsUnicodeScalar(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Appends the UTF-8 form of the scalar value `c`.
inline void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The `count` units at `units` as UTF-8; empty when they are not UTF-16.
template <class Unit>
std::string Utf16ToUtf8(const Unit* units, std::size_t count) {
    static_assert(sizeof(Unit) == 2, "16-bit units");
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t c = static_cast<uint16_t>(units[i]);
        if (c >= 0xD800 && c <= 0xDBFF) {
            const uint32_t low = i + 1 < count ? static_cast<uint16_t>(units[i + 1]) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                return {};
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace pluginui
