/*
 * Turns a parameter map into the byte record that crosses the link and back, each direction in one
 * pass over the entries. Encoding picks the writer call by the stored type of each value; decoding
 * picks the stored type by the alternative each entry holds. The two functions share no state.
 */
#include "hostlink/SettingsRecord.h"

#include <QString>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "hostlink/transport/SettingsRecordCodec.h"
#include "model/ParameterRegistry.h"

QByteArray EncodeSettingsRecord(const ParameterSet& set) {
    SettingsRecordWriter writer;
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const QVariant& value = it.value();
        // The switch goes by the exact stored type and converts nothing: a float or a 64-bit
        // integer falls to the default branch and is dropped.
        switch (value.metaType().id()) {
            case QMetaType::QString: {
                const QByteArray utf8 = value.toString().toUtf8();
                writer.AddText(it.key(), std::string_view(utf8.constData(), utf8.size()));
                break;
            }
            case QMetaType::Int:
                writer.AddInt(it.key(), value.toInt());
                break;
            case QMetaType::Bool:
                writer.AddBool(it.key(), value.toBool());
                break;
            case QMetaType::Double:
                writer.AddDouble(it.key(), value.toDouble());
                break;
            default:
                break;
        }
    }
    const std::vector<uint8_t> record = writer.Take();
    return QByteArray(reinterpret_cast<const char*>(record.data()),
                      static_cast<qsizetype>(record.size()));
}

ParameterSet DecodeSettingsRecord(QByteArrayView record) {
    ParameterSet set = EmptySettingsRecord();
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(record.data()),
                                         static_cast<std::size_t>(record.size()));
    for (const SettingsRecordEntry& entry : ReadSettingsRecord(bytes)) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // Text needs its own branch: fromValue would store a std::string as its own type,
                // which the encoder's switch does not match.
                if constexpr (std::is_same_v<T, std::string>) {
                    set.insert(entry.key, QString::fromUtf8(value.data(),
                                                            static_cast<qsizetype>(value.size())));
                } else {
                    set.insert(entry.key, QVariant::fromValue(value));
                }
            },
            entry.value);
    }
    // Bounding after the loop covers the last value of a repeated key and the starting values no
    // entry replaced.
    BoundToRanges(set);
    return set;
}
