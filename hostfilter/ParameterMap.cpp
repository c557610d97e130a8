/*
 * Converts the filter's setting between its in-memory map and the byte record of the host link,
 * and text between UTF-8 and UTF-16. Encoding walks the map in key order and picks the writer call
 * by the kind each value holds; decoding rebuilds the map entry by entry.
 */
#include "hostfilter/ParameterMap.h"

#include "hostlink/transport/SettingsRecordCodec.h"
#include "pluginui/Utf16.h"

std::vector<uint8_t> EncodeParameterMap(const ParameterMap& map) {
    SettingsRecordWriter writer;
    for (const auto& [key, value] : map) {
        const auto& raw = value.Raw();
        if (const auto* text = std::get_if<std::string>(&raw)) {
            writer.AddText(key, *text);
        } else if (const auto* i = std::get_if<int32_t>(&raw)) {
            writer.AddInt(key, *i);
        } else if (const auto* l = std::get_if<LongValue>(&raw)) {
            // A long is written as an int, so it comes back as int32_t and As<LongValue> on the
            // decoded value throws.
            writer.AddInt(key, l->value);
        } else if (const auto* d = std::get_if<double>(&raw)) {
            writer.AddDouble(key, *d);
        } else if (const auto* b = std::get_if<bool>(&raw)) {
            writer.AddBool(key, *b);
        }
    }
    return writer.Take();
}

ParameterMap DecodeParameterMap(const std::vector<uint8_t>& bytes) {
    ParameterMap map;
    for (const SettingsRecordEntry& entry : ReadSettingsRecord(bytes)) {
        // The entry's own variant is unpacked and stored again as Storage. When a key repeats, the
        // last entry wins.
        std::visit(
            [&](const auto& v) { map[entry.key] = ParameterValue(ParameterValue::Storage(v)); },
            entry.value);
    }
    return map;
}

std::string Utf16ToUtf8(const std::u16string& units) {
    return pluginui::Utf16ToUtf8(units.data(), units.size());
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Stays U+FFFD for a byte that cannot start a sequence, such as a stray 0x80.
        uint32_t c = 0xFFFD;
        int extra = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
            // Each continuation byte adds six bits: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
            c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if (c >= 0x10000) {
            // Needs a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}
