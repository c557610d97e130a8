/*
 * Turns typed settings into the record's bytes and back. On the writing side the typed Add calls
 * go through Reserve, which makes room, writes the entry header and moves the write position, and
 * then they fill the payload it returns. Take hands over the finished bytes and readies the writer
 * for another record. ReadSettingsRecord walks the same layout, using the stated lengths to get
 * from one entry to the next.
 */
#include "hostlink/transport/SettingsRecordCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace {

constexpr std::size_t kInitialBuffer = 4096;

// Shifting the value instead of copying its memory fixes the byte order whatever the machine's
// own: 0x01020304 is stored as 04 03 02 01.
void PutInt32(uint8_t* at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

int32_t GetInt32(const uint8_t* at) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        // The byte is widened to unsigned first; otherwise it would be promoted to int, and a top
        // byte of 0x80 or more would be shifted into the sign bit.
        bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    }
    return static_cast<int32_t>(bits);
}

}  // namespace

SettingsRecordWriter::SettingsRecordWriter() : m_buffer(kInitialBuffer, 0) {}

// Returns the start of the payload inside m_buffer. The pointer holds only until the next Reserve
// or Take, since either may move the storage, so callers fill the payload straight away.
uint8_t* SettingsRecordWriter::Reserve(int32_t key, SettingsRecordType type, std::size_t payload) {
    const std::size_t needed = m_position + kSettingsRecordEntryHeader + payload;
    if (m_buffer.size() < needed) {
        // One growth step is enough because m_position never exceeds the buffer's size. At
        // position 4090 an int entry needs 4103 bytes, and the 4096-byte buffer grows to 2 * 4096
        // + 9 + 4 = 8205.
        m_buffer.resize(2 * m_buffer.size() + kSettingsRecordEntryHeader + payload, 0);
    }
    uint8_t* entry = m_buffer.data() + m_position;
    PutInt32(entry, key);
    PutInt32(entry + 4, static_cast<int32_t>(payload));
    entry[8] = static_cast<uint8_t>(type);
    m_position = needed;
    return entry + kSettingsRecordEntryHeader;
}

void SettingsRecordWriter::AddText(int32_t key, std::string_view utf8) {
    // A text that does not fit the int32 length cannot travel; no setting comes near it.
    if (utf8.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        // The stored length counts the NUL as well, so a text of exactly the int32 maximum is also
        // left out, without any entry for its key.
        return;
    }
    uint8_t* payload = Reserve(key, SettingsRecordType::Text, utf8.size() + 1);
    std::memcpy(payload, utf8.data(), utf8.size());
    // A NUL inside the text is written like any other byte, but the reader stops at the first one:
    // "ab", NUL, "cd" is stored with length 6 and read back as "ab".
    payload[utf8.size()] = 0;
}

void SettingsRecordWriter::AddDouble(int32_t key, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t* payload = Reserve(key, SettingsRecordType::Double, 8);
    // Low half first, so the two int32 writes together form one little-endian 64-bit value: 1.0
    // becomes six zero bytes, then F0 3F.
    PutInt32(payload, static_cast<int32_t>(bits & 0xffffffffu));
    PutInt32(payload + 4, static_cast<int32_t>(bits >> 32));
}

void SettingsRecordWriter::AddInt(int32_t key, int32_t value) {
    PutInt32(Reserve(key, SettingsRecordType::Int, 4), value);
}

void SettingsRecordWriter::AddBool(int32_t key, bool value) {
    PutInt32(Reserve(key, SettingsRecordType::Bool, 4), value ? 1 : 0);
}

void SettingsRecordWriter::Add(const SettingsRecordEntry& entry) {
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                AddText(entry.key, value);
            } else if constexpr (std::is_same_v<T, double>) {
                AddDouble(entry.key, value);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                AddInt(entry.key, value);
            } else {
                // Only bool is left for this branch; another alternative added to the variant
                // needs its own branch above it.
                AddBool(entry.key, value);
            }
        },
        entry.value);
}

std::vector<uint8_t> SettingsRecordWriter::Take() {
    // Must come before the move, so that the unused tail of the buffer does not become part of the
    // record.
    m_buffer.resize(m_position);
    std::vector<uint8_t> record = std::move(m_buffer);
    // A moved-from vector has no guaranteed contents, so the starting size and zero fill are set
    // up again.
    m_buffer.assign(kInitialBuffer, 0);
    m_position = 0;
    return record;
}

std::vector<SettingsRecordEntry> ReadSettingsRecord(std::span<const uint8_t> record) {
    std::vector<SettingsRecordEntry> entries;
    std::size_t position = 0;
    // The subtraction cannot wrap, because position only advances over bytes already checked to
    // exist. Fewer than 9 bytes left over end the loop.
    while (record.size() - position >= kSettingsRecordEntryHeader) {
        const uint8_t* entry = record.data() + position;
        const int32_t key = GetInt32(entry);
        const int32_t length = GetInt32(entry + 4);
        const uint8_t type = entry[8];
        const std::size_t available = record.size() - position - kSettingsRecordEntryHeader;
        // The length comes from the input and is checked before the payload is touched. In a
        // 20-byte record the first entry has 11 bytes available, so a stated length of 12 stops
        // the reading and keeps the entries found so far.
        if (length < 0 || static_cast<std::size_t>(length) > available) {
            break;  // cut short: nothing after it can be trusted
        }
        const uint8_t* payload = entry + kSettingsRecordEntryHeader;
        const auto size = static_cast<std::size_t>(length);
        std::optional<SettingsRecordValue> value;
        switch (static_cast<SettingsRecordType>(type)) {
            case SettingsRecordType::Text: {
                const uint8_t* end = std::find(payload, payload + size, uint8_t{0});
                value.emplace(std::in_place_type<std::string>,
                              reinterpret_cast<const char*>(payload),
                              static_cast<std::size_t>(end - payload));
                break;
            }
            case SettingsRecordType::Double:
                if (size == 8) {
                    // Both halves go through uint32_t before widening; a low half with its top bit
                    // set would otherwise be sign-extended and overwrite the high half with ones.
                    const uint64_t bits =
                        static_cast<uint32_t>(GetInt32(payload)) |
                        (uint64_t{static_cast<uint32_t>(GetInt32(payload + 4))} << 32);
                    double number = 0;
                    std::memcpy(&number, &bits, sizeof number);
                    value.emplace(number);
                }
                break;
            case SettingsRecordType::Int:
                if (size == 4) {
                    value.emplace(GetInt32(payload));
                }
                break;
            case SettingsRecordType::Bool:
                if (size == 4) {
                    // Any nonzero number reads as true, though the writer itself only stores 1.
                    value.emplace(GetInt32(payload) != 0);
                }
                break;
            default:
                break;  // a type no writer produces: step over its payload
        }
        if (value) {
            entries.push_back(SettingsRecordEntry{key, std::move(*value)});
        }
        // Advances by at least the header's 9 bytes, so the loop ends even when entries have empty
        // payloads.
        position += kSettingsRecordEntryHeader + size;
    }
    return entries;
}
