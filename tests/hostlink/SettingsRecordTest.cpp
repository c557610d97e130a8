// A ParameterSet through the settings record and back, as the server hands it to the plug-in.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>

#include "hostlink/SettingsRecord.h"
#include "hostlink_transport/RawRecordEntry.h"
#include "model/ParameterKeys.h"

namespace {

// Builds records by hand and checks the encoder and the decoder against those bytes separately,
// then runs random sets through both. An entry is a four-byte key, a four-byte payload length, one
// type byte and the payload, with no record header, so joining entries with + gives a valid longer
// record. The hand-built bytes pin the format itself; a round trip alone would not notice a change
// made to both directions at once.
QByteArray Entry(int32_t key, int32_t length, uint8_t type,
                 std::initializer_list<uint8_t> payload) {
    const std::vector<uint8_t> bytes = RawRecordEntry(key, length, type, payload);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

TEST(SettingsRecord, EncodedBytes) {
    struct Case {
        const char* name;
        ParameterSet set;
        QByteArray bytes;
    };
    ParameterSet onlyMaps = EmptySettingsRecord();
    ParameterSet abc = EmptySettingsRecord();
    abc.insert(Key::SEna, QStringLiteral("abc"));
    // The long integer, the list and the map are dropped without an error, and the boolean beside
    // them is still written, as four payload bytes.
    ParameterSet otherKinds;
    otherKinds.insert(1, QVariant::fromValue(qlonglong{5}));
    otherKinds.insert(2, QStringList{QStringLiteral("a")});
    otherKinds.insert(3, QVariantMap{{QStringLiteral("en-us"), QStringLiteral("x")}});
    otherKinds.insert(4, true);
    const Case cases[] = {
        {"empty set", ParameterSet(), QByteArray()},
        {"only the locale maps", onlyMaps, QByteArray()},
        {"SEna abc", abc, Entry(Key::SEna, 4, 0, {'a', 'b', 'c', 0})},
        {"other kinds left out", otherKinds, Entry(4, 4, 3, {1, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeSettingsRecord(c.set), c.bytes);
    }
    // Nine bytes of key, length and type, plus four of text: the terminating zero counts in the
    // length.
    EXPECT_EQ(EncodeSettingsRecord(abc).size(), 13);
}

TEST(SettingsRecord, DecodingStartsFromTheEmptyRecordAndTheLaterEntryWins) {
    // SEna occurs twice, so its second text must replace the first. The boolean's only nonzero
    // byte is its last, so a decoder that looked at the first byte alone would read false.
    const QByteArray record =
        Entry(Key::SEna, 4, 0, {'a', 'b', 'c', 0}) + Entry(Key::OvIn, 4, 2, {5, 0, 0, 0}) +
        Entry(Key::SEna, 4, 0, {'x', 'y', 'z', 0}) + Entry(Key::SEus, 4, 3, {0, 0, 0, 2});
    ParameterSet expected = EmptySettingsRecord();
    expected.insert(Key::SEna, QStringLiteral("xyz"));
    expected.insert(Key::OvIn, 5);
    expected.insert(Key::SEus, true);
    EXPECT_EQ(DecodeSettingsRecord(record), expected);
    EXPECT_EQ(DecodeSettingsRecord(QByteArray()), EmptySettingsRecord());
    // A cut record keeps what came before the cut.
    ParameterSet cut = EmptySettingsRecord();
    cut.insert(Key::SEna, QStringLiteral("abc"));
    // The first entry takes 13 bytes, so 20 leaves 7 of the second, less than its nine bytes
    // before the payload. That entry is dropped whole and SEna stays "abc".
    EXPECT_EQ(DecodeSettingsRecord(record.left(20)), cut);
}

// Generated sets of every kind that travels, with negative keys, extreme numbers and texts beyond
// ASCII, come back equal, in ascending signed key order.
TEST(SettingsRecord, GeneratedSetsRoundTrip) {
    // The fixed seed makes the generator give the same numbers in each run, so a failing round can
    // be repeated.
    std::mt19937 random(5103);
    const QString texts[] = {QString(), QStringLiteral("Neutral"),
                             QString::fromUtf8("Kodachrome \xc3\xa9\xe2\x80\x94\xf0\x9f\x8e\x9e"),
                             QString(300, QChar(u'\u65e5'))};
    const double doubles[] = {0.0, -1.25, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::infinity()};
    const int ints[] = {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    for (int round = 0; round < 50; ++round) {
        ParameterSet set = EmptySettingsRecord();
        const int count = static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i) {
            // The upper half of the generator's range turns into negative keys: 4294967295 becomes
            // -1. A repeated key overwrites its value, so the set may gain fewer than count
            // entries.
            const int key = static_cast<int>(random());
            switch (random() % 4) {
                case 0:
                    set.insert(key, texts[random() % std::size(texts)]);
                    break;
                case 1:
                    // Doubling the largest double overflows to infinity, which still compares
                    // equal after the trip. NaN is not among the values, since it equals nothing,
                    // itself included.
                    set.insert(key, doubles[random() % std::size(doubles)] * (1 + random() % 2));
                    break;
                case 2:
                    set.insert(key, ints[random() % std::size(ints)]);
                    break;
                default:
                    set.insert(key, random() % 2 == 0);
                    break;
            }
        }
        const QByteArray record = EncodeSettingsRecord(set);
        EXPECT_TRUE(DecodeSettingsRecord(record) == set) << "round " << round;
        // Keys ascend as signed integers.
        int previous = std::numeric_limits<int>::min();
        qsizetype position = 0;
        bool first = true;
        while (position < record.size()) {
            int key = 0;
            int length = 0;
            std::memcpy(&key, record.constData() + position, 4);
            std::memcpy(&length, record.constData() + position + 4, 4);
            // The first key has no predecessor and may itself be the smallest integer, which a
            // plain comparison with the start value would reject.
            EXPECT_TRUE(first || key > previous);
            first = false;
            previous = key;
            position += 9 + length;
        }
        // Landing exactly on the end shows that the lengths add up and no stray bytes follow the
        // last entry.
        EXPECT_EQ(position, record.size());
    }
}

}  // namespace
