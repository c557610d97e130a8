#pragma once
// The settings record: the byte form of a parameter set that travels through named blocks and that
// the plug-in keeps in the host's parameters handle. Both ends build their typed encoders on this.
//
// A record is a run of entries with no header, count or terminator: int32 key (first character in
// the high byte), int32 payload length, uint8 type, payload; all little-endian.
//   type 0 text: UTF-8 bytes and one NUL     type 1 double: 8 bytes
//   type 2 int32: 4 bytes                    type 3 bool: int32 1 or 0
// Writers emit entries in the order given (callers pass ascending keys). Readers never read past
// the end: an entry whose header or payload is cut short ends the record; an entry of another
// type, or whose length does not match its type, is stepped over by its stated length and stores
// nothing; a text without a NUL ends at its payload's end. Plain C++, no Qt; nothing throws.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class SettingsRecordType : uint8_t { Text = 0, Double = 1, Int = 2, Bool = 3 };

// Index order follows the type codes' meaning: text, double, int, bool.
using SettingsRecordValue = std::variant<std::string, double, int32_t, bool>;

struct SettingsRecordEntry {
    int32_t key = 0;
    SettingsRecordValue value;

    friend bool operator==(const SettingsRecordEntry&, const SettingsRecordEntry&) = default;
};

// Bytes of one entry's header: key, length, type.
inline constexpr std::size_t kSettingsRecordEntryHeader = 9;

// Builds a record in a zero-filled buffer that starts at 4096 bytes (a whole product setting) and
// grows to twice its length plus the entry that did not fit.
class SettingsRecordWriter {
public:
    SettingsRecordWriter();

    void AddText(int32_t key, std::string_view utf8);
    void AddDouble(int32_t key, double value);
    void AddInt(int32_t key, int32_t value);
    void AddBool(int32_t key, bool value);
    void Add(const SettingsRecordEntry& entry);

    std::size_t Size() const { return m_position; }
    // The record: the buffer cut to the bytes written. The writer is empty afterwards.
    std::vector<uint8_t> Take();

private:
    uint8_t* Reserve(int32_t key, SettingsRecordType type, std::size_t payload);

    std::vector<uint8_t> m_buffer;
    std::size_t m_position = 0;
};

// The entries of a record in record order; a key may occur more than once (the later one wins
// when the caller stores them in a map).
std::vector<SettingsRecordEntry> ReadSettingsRecord(std::span<const uint8_t> record);
