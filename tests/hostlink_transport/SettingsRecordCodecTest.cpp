// The settings record's bytes: the entries both processes write, and what a reader makes of
// records no writer produces.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hostlink/transport/SettingsRecordCodec.h"
#include "hostlink_transport/RawRecordEntry.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Packs four characters into one key with the first in the highest byte, so "SEna" becomes
// 0x53456E61. The parameter is an array of exactly five chars, four plus the closing NUL, so a
// literal of another length does not compile.
constexpr int32_t Code(const char (&c)[5]) {
    // Each character is widened to uint32_t before its shift, which keeps the shift by 24 out of a
    // signed int's sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(c[0]) << 24 |
                                static_cast<uint32_t>(c[1]) << 16 |
                                static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]));
}

// The length is passed apart from the payload and is not checked against it, so a test can build a
// header that disagrees with its bytes: Entry(6, 8, 1, {1, 2, 3, 4}) announces eight and carries
// four.
Bytes Entry(int32_t key, int32_t length, uint8_t type, std::initializer_list<uint8_t> payload) {
    return RawRecordEntry(key, length, type, payload);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

TEST(SettingsRecordCodec, EntryBytes) {
    struct Case {
        const char* name;
        SettingsRecordEntry entry;
        Bytes bytes;
    };
    const int32_t sena = Code("SEna");
    // The expected bytes are spelled out by hand. Type 0 is text, 1 double, 2 int and 3 bool;
    // numbers are little-endian. A text's length counts its closing NUL, so "abc" has length 4 and
    // an empty text has length 1.
    const Case cases[] = {
        {"text abc: 13 bytes", {sena, std::string("abc")}, Entry(sena, 4, 0, {'a', 'b', 'c', 0})},
        {"empty text", {sena, std::string()}, Entry(sena, 1, 0, {0})},
        {"bool true", {1, true}, Entry(1, 4, 3, {1, 0, 0, 0})},
        {"bool false", {1, false}, Entry(1, 4, 3, {0, 0, 0, 0})},
        {"int", {-2, int32_t{-2}}, Entry(-2, 4, 2, {0xfe, 0xff, 0xff, 0xff})},
        {"double 1.5", {7, 1.5}, Entry(7, 8, 1, {0, 0, 0, 0, 0, 0, 0xf8, 0x3f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecordWriter writer;
        writer.Add(c.entry);
        // Writer and reader are each held against the same literal bytes, so a mistake they shared
        // could not cancel out as it would in a plain round trip.
        EXPECT_EQ(writer.Take(), c.bytes);
        EXPECT_EQ(ReadSettingsRecord(c.bytes), std::vector<SettingsRecordEntry>{c.entry});
    }
    EXPECT_EQ(Entry(sena, 4, 0, {'a', 'b', 'c', 0}).size(), 13u);
    EXPECT_EQ(Entry(sena, 0, 0, {})[3], 'S');  // first character in the high byte
}

TEST(SettingsRecordCodec, ReaderOnRecordsNoWriterProduces) {
    // This intact entry is the marker of the cases below. Behind a damaged entry it shows whether
    // the reader found the next header; in front of one it shows that entries already read are
    // kept.
    const Bytes good = Entry(5, 4, 2, {9, 0, 0, 0});
    const SettingsRecordEntry goodEntry{5, int32_t{9}};
    struct Case {
        const char* name;
        Bytes record;
        std::vector<SettingsRecordEntry> entries;
    };
    // Two outcomes are told apart. A cut-off header or payload, or a negative length, ends the
    // reading there. A wrong width or unknown type loses only that entry, because its length still
    // leads to the next one. The unknown type's length of 13 covers the 9 header bytes and 4
    // payload bytes of the entry with key 7, which therefore must not appear.
    const Case cases[] = {
        {"empty", {}, {}},
        {"header cut short", Concat({good, Bytes{1, 2, 3, 4, 5, 6, 7, 8}}), {goodEntry}},
        {"payload cut short", Concat({good, Entry(6, 8, 1, {1, 2, 3, 4})}), {goodEntry}},
        {"length past the end", Concat({good, Entry(6, 0x7fffffff, 0, {'a', 0})}), {goodEntry}},
        {"negative length", Concat({Entry(6, -9, 2, {1, 2, 3, 4}), good}), {}},
        // The payload of an unknown type holds what would read as an entry: it is stepped over.
        {"unknown type skips its payload",
         Concat({Entry(6, 13, 9, {}), Entry(7, 4, 2, {1, 0, 0, 0}), good}),
         {goodEntry}},
        {"int of the wrong width",
         Concat({Entry(6, 8, 2, {1, 0, 0, 0, 0, 0, 0, 0}), good}),
         {goodEntry}},
        {"double of the wrong width", Concat({Entry(6, 4, 1, {1, 0, 0, 0}), good}), {goodEntry}},
        {"bool of the wrong width", Concat({Entry(6, 1, 3, {1}), good}), {goodEntry}},
        {"text without a NUL ends at its payload",
         Concat({Entry(6, 2, 0, {'h', 'i'}), good}),
         {{6, std::string("hi")}, goodEntry}},
        {"text ends at its first NUL",
         Entry(6, 5, 0, {'a', 0, 'b', 'c', 0}),
         {{6, std::string("a")}}},
        {"text of length 0", Entry(6, 0, 0, {}), {{6, std::string()}}},
        {"any non-zero bool is true", Entry(6, 4, 3, {0, 0, 0, 0x80}), {{6, true}}},
        {"duplicate keys kept in order",
         Concat({Entry(6, 4, 2, {1, 0, 0, 0}), Entry(6, 4, 2, {2, 0, 0, 0})}),
         {{6, int32_t{1}}, {6, int32_t{2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy, so a read past the end shows under the sanitizers.
        const Bytes exact(c.record);
        EXPECT_EQ(ReadSettingsRecord(exact), c.entries);
    }
}

// Generated records across the 4096-byte start of the buffer: the reader gives back every entry.
TEST(SettingsRecordCodec, GeneratedRecordsReadBack) {
    // The fixed seed repeats the same number sequence on each run, so a failing count can be
    // reproduced.
    std::mt19937 random(17);
    for (const int count : {0, 1, 100, 2000}) {
        SCOPED_TRACE(count);
        std::vector<SettingsRecordEntry> entries;
        SettingsRecordWriter writer;
        std::size_t expectedSize = 0;
        for (int i = 0; i < count; ++i) {
            SettingsRecordEntry entry;
            entry.key = static_cast<int32_t>(random());
            switch (random() % 4) {
                case 0:
                    entry.value =
                        std::string(random() % 40, static_cast<char>('a' + random() % 26));
                    // The extra byte is the closing NUL, which the writer stores and counts.
                    expectedSize += std::get<std::string>(entry.value).size() + 1;
                    break;
                case 1:
                    // Tiny multiples of the smallest subnormal, which a detour through decimal
                    // text or float could lose. None is a NaN, so comparing with == is sound.
                    entry.value = std::numeric_limits<double>::denorm_min() * random();
                    expectedSize += 8;
                    break;
                case 2:
                    entry.value = static_cast<int32_t>(random());
                    expectedSize += 4;
                    break;
                default:
                    entry.value = random() % 2 == 0;
                    expectedSize += 4;
                    break;
            }
            expectedSize += kSettingsRecordEntryHeader;
            writer.Add(entry);
            entries.push_back(entry);
        }
        const Bytes record = writer.Take();
        EXPECT_EQ(record.size(), expectedSize);
        EXPECT_EQ(ReadSettingsRecord(record), entries);
        // Take also empties the writer, so a second call gives no bytes.
        EXPECT_EQ(writer.Take(), Bytes());
    }
}

}  // namespace
