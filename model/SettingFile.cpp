/*
 * Turns a ParameterSet into a small XML document and back, for files and for strings. A full read
 * passes each element through ReadLang or StoreParam into the caller's set, lets
 * SelectLocalizedSettingText pick the texts of one locale, and runs BoundToRanges last.
 * ParseSettingInfo walks the same elements but collects into a set of its own, so a caller gets
 * name, category and filter mode without loading the parameters. Both written forms share one
 * body, WriteSettingXml. No state is kept between calls.
 */
#include "model/SettingFile.h"
#include "model/NumberConversion.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <climits>
#include <cmath>
#include <optional>

#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "system/ProductInfo.h"
#include "system/SystemServices.h"

namespace {

// A finite number in the C locale. Infinities and NaN are refused: they would
// not compare equal after a round trip and have no meaning for any parameter.
std::optional<double> ReadNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The keyid attribute as an unsigned 32-bit decimal, kept as the signed key.
std::optional<int> ReadKeyId(const QXmlStreamAttributes& attributes) {
    // "4294967295" fits the unsigned range and becomes the key -1 after the cast, matching the
    // unsigned form WriteSettingXml puts out. A missing attribute, a minus sign or a larger number
    // gives no key, which the callers treat as a failed read.
    bool ok = false;
    const uint key = attributes.value(QLatin1String("keyid")).toString().toUInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<int>(key);
}

// True when the vlxml_version attribute reads as the number 1.
bool IsVersionOne(const QXmlStreamAttributes& attributes) {
    const auto version = ReadNumber(attributes.value(QLatin1String("vlxml_version")).toString());
    return version.has_value() && *version == 1.0;
}

void PutLocaleText(ParameterSet& set, int key, const QString& locale, const QString& text) {
    QVariantMap map = set.value(key).toMap();
    map.insert(locale, text);
    set.insert(key, map);
}

// One lang element into the three locale maps; ignored without locale or name.
void ReadLang(const QXmlStreamAttributes& attributes, ParameterSet& set) {
    const QString locale =
        NormalizeLocaleName(attributes.value(QLatin1String("locale")).toString());
    const QString name = attributes.value(QLatin1String("name")).toString();
    // This check keeps the three maps in step: a locale put into SEls also goes into SElc and
    // SEld, if with empty text. SelectLocalizedSettingText relies on it when it picks a locale by
    // the names alone.
    if (locale.isEmpty() || name.isEmpty()) {
        return;
    }
    PutLocaleText(set, Key::SEls, locale, name);
    PutLocaleText(set, Key::SElc, locale, attributes.value(QLatin1String("category")).toString());
    PutLocaleText(set, Key::SEld, locale, attributes.value(QLatin1String("desc")).toString());
}

// Stores a param text under the key in its registered type; unknown keys,
// the locale maps and texts that are no number for a number key are skipped.
void StoreParam(ParameterSet& set, int key, const QString& text) {
    // The registry decides the type, not the text, so "1" may become an int, a double or a string.
    // Int keys go through ReadNumber too, which admits a fraction; a double holds each 32-bit
    // integer exactly, so nothing is lost.
    switch (ParameterRegistry::Instance().TypeOf(key)) {
        case QMetaType::QString:
            set.insert(key, text);
            break;
        case QMetaType::Int:
            if (const auto number = ReadNumber(text)) {
                set.insert(key, TruncateToInt(*number));
            }
            break;
        case QMetaType::Double:
            if (const auto number = ReadNumber(text)) {
                set.insert(key, *number);
            }
            break;
        case QMetaType::Bool:
            // Exactly "true" gives true; "1" or "True" is stored as false, not skipped.
            set.insert(key, text == QLatin1String("true"));
            break;
        default:
            break;
    }
}

// The text of a value, or none for values that have no text form (maps,
// lists, invalid values).
std::optional<QString> ValueText(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::Int:
            return QString::number(value.toInt());
        case QMetaType::Double:
            // Fifteen digits keep 0.1 as "0.1", where seventeen would give 0.10000000000000001. A
            // value that needs more digits, such as one third, comes back slightly changed.
            return QString::number(value.toDouble(), 'g', 15);
        case QMetaType::QString:
            return value.toString();
        case QMetaType::UnknownType:
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return std::nullopt;
        default:
            if (value.canConvert<QString>()) {
                return value.toString();
            }
            return std::nullopt;
    }
}

// Character data whose carriage returns survive a read: XML turns a literal CR
// into a line feed, so CRs go out as character references.
void WriteText(QXmlStreamWriter& writer, const QString& text) {
    // For the text A, CR, LF, B the loop writes A, then the reference, then LF and B as the rest.
    // The length test skips an empty piece when a CR opens the text or follows another CR.
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
        if (cr < 0) {
            writer.writeCharacters(text.mid(start));
            return;
        }
        if (cr > start) {
            writer.writeCharacters(text.mid(start, cr - start));
        }
        writer.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
}

QString LocaleText(const ParameterSet& set, int key, const QString& locale) {
    return set.value(key).toMap().value(locale).toString();
}

}  // namespace

bool XmlNameEquals(QStringView name, const char* text) {
    return name == QLatin1String(text);
}

// Elements are matched by name at whatever depth they stand. A refused version returns at once and
// leaves the set as it is, while bad XML or a bad keyid leads to the reset below the loop.
bool ParseSettingXml(QXmlStreamReader& reader, ParameterSet& set) {
    bool stop = false;
    while (!reader.atEnd() && !reader.hasError() && !stop) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        if (XmlNameEquals(name, "setting")) {
            if (!IsVersionOne(reader.attributes())) {
                return false;
            }
        }
        if (XmlNameEquals(name, "lang")) {
            ReadLang(reader.attributes(), set);
        }
        if (XmlNameEquals(name, "param")) {
            const auto key = ReadKeyId(reader.attributes());
            if (!key) {
                stop = true;
                continue;
            }
            // An empty param is followed by its end tag and not by characters, so nothing is
            // stored and the key stays as the caller had it.
            if (reader.readNext() == QXmlStreamReader::Characters) {
                StoreParam(set, *key, reader.text().toString());
            }
        }
    }
    // A truncated document shows up here as a reader error. Values stored before the failure are
    // thrown away, so no half-read setting gets through.
    if (reader.hasError() || stop) {
        set = ParameterSet();
        return false;
    }
    return SelectLocalizedSettingText(set);
}

bool ReadSettingFile(const QString& path, ParameterSet& set) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QXmlStreamReader reader(&file);
    const bool read = ParseSettingXml(reader, set);
    BoundToRanges(set);
    return read;
}

bool ReadSettingString(const QString& text, ParameterSet& set) {
    QXmlStreamReader reader(text);
    const bool read = ParseSettingXml(reader, set);
    BoundToRanges(set);
    return read;
}

bool SelectLocalizedSettingText(ParameterSet& set) {
    // Cleared first so that a false return leaves no old name or category behind; SEde is not
    // touched in that case.
    set.insert(Key::SEna, QString());
    set.insert(Key::SEca, QString());
    const QVariantMap names = set.value(Key::SEls).toMap();
    QString locale = SystemUiLanguage();
    // With names for "de-de" and "fr-fr" and a user interface in "ja-jp", both lookups fail and
    // the first key in map order, "de-de", is taken.
    if (!names.contains(locale)) {
        locale = QStringLiteral("en-us");
    }
    if (!names.contains(locale)) {
        if (names.isEmpty()) {
            return false;
        }
        locale = names.firstKey();
    }
    set.insert(Key::SEna, LocaleText(set, Key::SEls, locale));
    set.insert(Key::SEca, LocaleText(set, Key::SElc, locale));
    set.insert(Key::SEde, LocaleText(set, Key::SEld, locale));
    return true;
}

// The loop runs to the end of the document, so damage after the header still gives false. A
// refused version or a bad param returns with the three texts untouched; other failures clear name
// and category. The description is written on success alone, but filterMode may already hold a new
// value when a later element fails.
bool ParseSettingInfo(QXmlStreamReader& reader, const QString& expectedFilter, QString& name,
                      QString& category, QString& description, int* filterMode) {
    ParameterSet collected;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView element = reader.name();
        if (XmlNameEquals(element, "setting")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!IsVersionOne(attributes)) {
                return false;
            }
            const bool sameProduct =
                attributes.value(QLatin1String("set")) == ProductNameWithVersion();
            const bool sameFilter = expectedFilter.isEmpty() ||
                                    attributes.value(QLatin1String("filter")) == expectedFilter;
            if (!sameProduct || !sameFilter) {
                name.clear();
                category.clear();
                return false;
            }
        }
        if (XmlNameEquals(element, "lang")) {
            ReadLang(reader.attributes(), collected);
        }
        if (filterMode && XmlNameEquals(element, "param")) {
            const auto key = ReadKeyId(reader.attributes());
            if (!key) {
                return false;
            }
            const bool characters = reader.readNext() == QXmlStreamReader::Characters;
            // A FiMO param that is empty or no number refuses the document, but a document without
            // one leaves *filterMode as the caller set it.
            if (*key == Key::FiMO) {
                const auto mode = characters ? ReadNumber(reader.text().toString()) : std::nullopt;
                if (!mode) {
                    return false;
                }
                *filterMode = TruncateToInt(*mode);
            }
        }
    }
    name.clear();
    category.clear();
    if (reader.hasError() || !SelectLocalizedSettingText(collected)) {
        return false;
    }
    name = collected.value(Key::SEna).toString();
    category = collected.value(Key::SEca).toString();
    description = collected.value(Key::SEde).toString();
    return true;
}

bool ReadSettingInfo(const QString& path, const QString& expectedFilter, QString& name,
                     QString& category, QString& description, int* filterMode) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QXmlStreamReader reader(&file);
    return ParseSettingInfo(reader, expectedFilter, name, category, description, filterMode);
}

bool WriteSettingXml(QXmlStreamWriter& writer, const ParameterSet& set, const QString& filterName,
                     bool forFile) {
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();

    writer.writeStartElement(QStringLiteral("setting"));
    writer.writeAttribute(QStringLiteral("set"), ProductNameWithVersion());
    writer.writeAttribute(QStringLiteral("filter"), filterName);
    writer.writeAttribute(QStringLiteral("vlxml_version"), QString::number(1.0, 'g'));

    writer.writeStartElement(QStringLiteral("languages"));
    const QVariantMap names = set.value(Key::SEls).toMap();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        // The maps are keyed with a dash, the file uses an underscore. This copy is changed for
        // the attribute, while the lookups of category and description below need the original
        // it.key().
        QString locale = it.key();
        locale.replace(QLatin1Char('-'), QLatin1Char('_'));
        writer.writeEmptyElement(QStringLiteral("lang"));
        writer.writeAttribute(QStringLiteral("locale"), locale);
        writer.writeAttribute(QStringLiteral("name"), it.value().toString());
        writer.writeAttribute(QStringLiteral("category"), LocaleText(set, Key::SElc, it.key()));
        writer.writeAttribute(QStringLiteral("desc"), LocaleText(set, Key::SEld, it.key()));
    }
    writer.writeEndElement();

    writer.writeStartElement(QStringLiteral("parameters"));
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const int key = it.key();
        if (!BelongsToSetting(set, key)) {
            continue;
        }
        // These already went out in the lang elements, and SEna and SEca are derived from them
        // again on reading.
        if (key == Key::SEca || key == Key::SElc || key == Key::SEld || key == Key::SEls ||
            key == Key::SEna) {
            continue;
        }
        if (forFile && (key == Key::SEmo || key == Key::SEus)) {
            continue;
        }
        const auto text = ValueText(it.value());
        if (!text) {
            continue;
        }
        const QString displayName = registry.NameOf(key);
        // The comment has to stand before the param element: inside it, it would be the next token
        // after the start tag, and the readers, which expect characters there, would drop the
        // value.
        if (!displayName.isEmpty()) {
            writer.writeComment(displayName);
        }
        writer.writeStartElement(QStringLiteral("param"));
        // Unsigned, as the readers take it: a code with the high bit set reads back.
        writer.writeAttribute(QStringLiteral("keyid"), QString::number(static_cast<quint32>(key)));
        if (!text->isEmpty()) {
            WriteText(writer, *text);
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();

    writer.writeEndElement();
    writer.writeEndDocument();
    return !writer.hasError();
}

bool SaveSettingFile(const QString& path, const ParameterSet& set, const QString& filterName) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit. Leaving without commit,
    // or after cancelWriting, keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QXmlStreamWriter writer(&file);
    if (!WriteSettingXml(writer, set, filterName, true)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SettingToXmlString(const ParameterSet& set, QString& text, const QString& filterName) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    const bool written = WriteSettingXml(writer, set, filterName, false);
    buffer.close();
    // Assigned even when writing failed, so the text counts only together with a true result.
    text = QString::fromUtf8(bytes);
    return written;
}
