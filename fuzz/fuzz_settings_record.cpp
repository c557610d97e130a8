// Feeds arbitrary bytes to both settings-record decoders (the byte reader and the ParameterSet
// decoder) and checks what they promise: they never read past the end, the byte reader's entries
// written again read back the same, and a decoded set encodes to a record that decodes to a set
// encoding to the same bytes (the fixed point every well-formed record reaches after one pass).

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "hostlink/SettingsRecord.h"
#include "hostlink/transport/SettingsRecordCodec.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end is caught by the address sanitizer.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::vector<SettingsRecordEntry> entries = ReadSettingsRecord(bytes);
    SettingsRecordWriter writer;
    for (const SettingsRecordEntry& entry : entries) {
        writer.Add(entry);
    }
    const std::vector<std::uint8_t> written = writer.Take();
    const std::vector<SettingsRecordEntry> again = ReadSettingsRecord(written);
    Check(again.size() == entries.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        // Compared as records, so a NaN payload still counts as the same value.
        SettingsRecordWriter one;
        one.Add(entries[i]);
        SettingsRecordWriter other;
        other.Add(again[i]);
        Check(one.Take() == other.Take());
    }

    const QByteArray record(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<qsizetype>(bytes.size()));
    const QByteArray first = EncodeSettingsRecord(DecodeSettingsRecord(record));
    const QByteArray second = EncodeSettingsRecord(DecodeSettingsRecord(first));
    Check(first == second);
    return 0;
}
