// Feeds arbitrary bytes to the setting readers (full, header and the tolerant
// reader with the upgrade of older settings), and checks
// what the readers promise: a read that hits an XML error leaves the set empty,
// and a setting that was read writes a string form that reads back and writes
// the same text again. The texture-layer text codecs get the bytes too, since
// their texts come from settings.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QXmlStreamReader>
#include <cstdint>
#include <cstdlib>

#include "model/EmulsorFilter.h"
#include "model/Filter.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/SettingFile.h"
#include "model/TextureLayerList.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool HoldsEmptyText(const ParameterSet& set) {
    for (const QVariant& value : set) {
        if (value.metaType().id() == QMetaType::QString && value.toString().isEmpty()) {
            return true;
        }
    }
    return false;
}

void ReadFull(const QByteArray& bytes) {
    ParameterSet set = EmptySettingsRecord();
    QXmlStreamReader reader(bytes);
    const bool read = ParseSettingXml(reader, set);
    if (reader.hasError()) {
        Check(!read && set.isEmpty());
        return;
    }
    if (!read) {
        return;
    }
    // The readers bound what they read to the controls' ranges; the round trip starts there.
    BoundToRanges(set);
    // SEna, SEca and SEde are set by the reader; an empty text value cannot be
    // written in a form that reads back, so the round trip is checked only
    // without other empty texts.
    ParameterSet values = set;
    values.remove(Key::SEna);
    values.remove(Key::SEca);
    values.remove(Key::SEde);
    QString first;
    if (!SettingToXmlString(set, first, QStringLiteral("Emulsor"))) {
        return;
    }
    ParameterSet again = EmptySettingsRecord();
    Check(ReadSettingString(first, again));
    if (HoldsEmptyText(values)) {
        return;
    }
    QString second;
    Check(SettingToXmlString(again, second, QStringLiteral("Emulsor")));
    Check(first == second);
}

void ReadHeader(const QByteArray& bytes) {
    for (const bool wantMode : {false, true}) {
        QString name, category, description;
        int mode = 0;
        QXmlStreamReader reader(bytes);
        ParseSettingInfo(reader, QStringLiteral("Emulsor"), name, category, description,
                         wantMode ? &mode : nullptr);
        QXmlStreamReader anyFilter(bytes);
        ParseSettingInfo(anyFilter, QString(), name, category, description,
                         wantMode ? &mode : nullptr);
    }
}

// The upgrade answers false only with a message, and a read it upgraded holds
// the current intensity key, never the older one.
void ReadOlder(const QString& text, EmulsorFilter& filter) {
    ParameterSet set;
    filter.FillDefaultParameters(set);
    QString errors;
    const bool read = filter.UpgradeSettingXml(text, set, errors);
    if (!read) {
        Check(!errors.isEmpty());
    }
    const QString name = set.value(Key::SEls).toMap().value(QStringLiteral("en-us")).toString();
    if (read && !name.contains(QLatin1String("Neutral"))) {
        Check(!set.contains(Key::Intn));
        Check(set.value(Key::OvIn).metaType().id() == QMetaType::Int);
    }
    filter.UpgradeSettings(set);
}

void ReadLayerTexts(const QString& text) {
    SingleLayer layer;
    layer.FromString(text);
    (void)layer.ToString();
    TextureLayerList list;
    list.FromLegacyString(text);
    Check(list.Count() == 0 ? list.current == -1
                            : list.current >= 0 && list.current < list.Count());
}

EmulsorFilter& TheFilter() {
    static const std::shared_ptr<Filter> filter = CreateFilter(0);
    return static_cast<EmulsorFilter&>(*filter);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    QLocale::setDefault(QLocale(QLocale::C));
    TheFilter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadFull(bytes);
    ReadHeader(bytes);
    const QString text = QString::fromUtf8(bytes);
    ParameterSet set = EmptySettingsRecord();
    ReadSettingString(text, set);
    ReadLayerTexts(text);
    ReadOlder(text, TheFilter());
    return 0;
}
