/*
 * Reads settings of an earlier version and moves their values to the present keys.
 * Filter::ReadSettingXml overwrites values the set already holds; EmulsorFilter seeds the set with
 * the old keys, runs that reader, then converts strengths and sorts the old texture layers into
 * one border, one dust and one leak layer. The caller's set must hold its default values
 * beforehand, because it defines both the accepted keys and their types. Problems are added to the
 * errors text, which can be non-empty after a successful read.
 */
#include "model/SettingUpgrade.h"
#include "model/NumberConversion.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QXmlStreamReader>
#include <array>
#include <climits>
#include <cmath>
#include <utility>

#include "model/EmulsorFilter.h"
#include "model/Filter.h"
#include "model/ParameterKeys.h"
#include "model/SingleLayer.h"
#include "model/TextureLayerList.h"
#include "system/SystemServices.h"

namespace {

// translate finds an entry by context and source text together and returns the source text when
// there is none, so both must match the translation files.
QString Translated(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

// Puts text under locale into the locale map of key, adding the map when the
// set lacks it.
void PutLocaleText(ParameterSet& set, int key, const QString& locale, const QString& text) {
    QVariantMap map = set.value(key).toMap();
    map.insert(locale, text);
    set.insert(key, map);
}

QString AttributeText(const QXmlStreamAttributes& attributes, const char* name) {
    return attributes.value(QLatin1String(name)).toString();
}

// A finite number in the C locale.
bool ReadFiniteNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

enum class Conversion { Stored, Unchanged, NotInt, NotDouble };

// Converts a param text to the type of the value the set holds for key.
Conversion StoreValue(ParameterSet& set, int key, const QString& text) {
    // The type comes from the value already in the set, not from the registry. For an int key "12"
    // converts directly, while "12.7" or a number beyond the int range goes by way of a double to
    // TruncateToInt.
    switch (set.value(key).metaType().id()) {
        case QMetaType::Int: {
            bool ok = false;
            int number = text.toInt(&ok, 10);
            if (!ok) {
                double real = 0.0;
                if (!ReadFiniteNumber(text, real)) {
                    return Conversion::NotInt;
                }
                number = TruncateToInt(real);
            }
            set.insert(key, number);
            return Conversion::Stored;
        }
        case QMetaType::Double: {
            double real = 0.0;
            if (!ReadFiniteNumber(text, real)) {
                return Conversion::NotDouble;
            }
            set.insert(key, real);
            return Conversion::Stored;
        }
        case QMetaType::QString:
            set.insert(key, text);
            return Conversion::Stored;
        case QMetaType::Bool: {
            // "0", empty text and "false" in any letter case mean off; other text means on, so "1"
            // gives true here.
            const bool off = text.isEmpty() || text == QLatin1String("0") ||
                             text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
            set.insert(key, !off);
            return Conversion::Stored;
        }
        default:
            // The locale maps have no text form here.
            return Conversion::Unchanged;
    }
}

// One param element; false ends the read.
bool ReadParam(QXmlStreamReader& reader, ParameterSet& set, QString& errors) {
    const QString keyText = AttributeText(reader.attributes(), "keyid");
    bool ok = false;
    const int key = static_cast<int>(keyText.toUInt(&ok, 10));
    if (!ok) {
        errors += Translated("keyid \"%1\" was not a number\n").arg(keyText);
        return false;
    }
    // An unknown key adds a message yet returns true; the loop in Filter::ReadSettingXml then
    // passes over its text.
    if (!set.contains(key)) {
        errors += Translated("keyid %1 does not exist in the new settings\n").arg(key);
        return true;
    }
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::EndElement) {
        return true;  // an empty param keeps the value
    }
    if (token != QXmlStreamReader::Characters) {
        errors += Translated("There were no characters for keyid \"%1\" \n").arg(keyText);
        return false;
    }
    const QString text = reader.text().toString();
    switch (StoreValue(set, key, text)) {
        case Conversion::NotInt:
            errors += Translated("could not convert \"%1\" to int for key %2\n")
                          .arg(text, QString::number(key));
            return false;
        case Conversion::NotDouble:
            errors += Translated("could not convert \"%1\" to double for key %2\n")
                          .arg(text, QString::number(key));
            return false;
        case Conversion::Stored:
        case Conversion::Unchanged:
            return true;
    }
    return true;
}

}  // namespace

// The first matching rule wins, so the order of the table counts: "koda_dust.png" matches "koda"
// and gives 0 before "dust" is tried. A name without a match also gives 0. UpgradeSettingXml takes
// the results as border, dust and leak.
int TextureCategoryOf(const QString& fileName) {
    static const std::array<std::pair<const char*, int>, 10> kRules = {{
        {"border", 0},
        {"color_film", 0},
        {"koda", 0},
        {"painted", 0},
        {"tovan_film", 0},
        {"dust", 1},
        {"scratch", 1},
        {"scan_brush", 1},
        {"papertexture", 1},
        {"leak", 2},
    }};
    for (const auto& [substring, category] : kRules) {
        if (fileName.contains(QLatin1String(substring), Qt::CaseInsensitive)) {
            return category;
        }
    }
    return 0;
}

// "tovan_film1.png" becomes "tovan_film1_rgb.jpg" and then "GrungeFrame1_rgb.jpg". The table
// replaces just the matching part, so the new ending stays; a name without an entry, such as
// "dust3.png", becomes "dust3_rgb.jpg".
QString TextureFileNameFor(const QString& fileName) {
    static const std::array<std::pair<const char*, const char*>, 6> kRenames = {{
        {"GrungeBorder1", "GrungeFrame11"},
        {"GrungeBorder2", "GrungeFrame7"},
        {"tovan_color_film_5_alpha", "5_5025349740_413386132d_o"},
        {"tovan_color_film_2", "2_5025340072_da89725d28_o"},
        {"tovan_film1", "GrungeFrame1"},
        {"tovan_film3", "GrungeFrame3"},
    }};
    QString name = fileName;
    name.remove(QLatin1String(".png"), Qt::CaseSensitive);
    name += QLatin1String("_rgb.jpg");
    for (const auto& [older, current] : kRenames) {
        name.replace(QLatin1String(older), QLatin1String(current), Qt::CaseSensitive);
    }
    return name;
}

// On a false return the set keeps what was stored before the failure; nothing is rolled back here.
bool Filter::ReadSettingXml(const QString& text, ParameterSet& set, QString& errors) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        if (name == QLatin1String("setting")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            double version = 0.0;
            // The helper writes its output even when it fails, so "inf" would stay in version; the
            // reset makes such text count as 0, like a missing attribute.
            if (!ReadFiniteNumber(AttributeText(attributes, "vlxml_version"), version)) {
                version = 0.0;
            }
            // In a document of version 0 the name and category are taken from the setting element
            // itself, which gives no locale for them, so they are filed under the user-interface
            // language.
            if (version == 0.0) {
                const QString locale = SystemUiLanguage();
                PutLocaleText(set, Key::SEls, locale, AttributeText(attributes, "name"));
                PutLocaleText(set, Key::SElc, locale, AttributeText(attributes, "category"));
            }
        } else if (name == QLatin1String("lang")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString locale = NormalizeLocaleName(AttributeText(attributes, "locale"));
            const QString settingName = AttributeText(attributes, "name");
            if (!locale.isEmpty() && !settingName.isEmpty()) {
                PutLocaleText(set, Key::SEls, locale, settingName);
                PutLocaleText(set, Key::SElc, locale, AttributeText(attributes, "category"));
                PutLocaleText(set, Key::SEld, locale, AttributeText(attributes, "desc"));
            }
        } else if (name == QLatin1String("param")) {
            if (!ReadParam(reader, set, errors)) {
                return false;
            }
        }
    }
    if (reader.hasError()) {
        errors += Translated("Error found while trying to read setting\n");
        return false;
    }
    return true;
}

bool Filter::ReadSetting(const QString& text, ParameterSet& set, QString& errors) {
    // The Filter:: prefix binds the call to the base reader even for an object whose class has its
    // own ReadSettingXml.
    return Filter::ReadSettingXml(text, set, errors);
}

void Filter::UpgradeSettings(ParameterSet& /*set*/) {}

bool EmulsorFilter::ReadSettingXml(const QString& text, ParameterSet& set, QString& errors) {
    return UpgradeSettingXml(text, set, errors);
}

bool EmulsorFilter::UpgradeSettingXml(const QString& text, ParameterSet& set, QString& errors) {
    // ReadParam accepts just the keys the set already holds, so these two must be inserted before
    // the read, with a string and an int to fix their types. They also supply the values when the
    // document has neither param.
    set.insert(Key::LLly, QString());
    set.insert(Key::Intn, 100);
    // Taken before the read, so that the neutral branch can undo what the document's params
    // changed.
    const ParameterSet seeded = set;

    const bool ok = Filter::ReadSettingXml(text, set, errors);
    const QString name = set.value(Key::SEls).toMap().value(SystemUiLanguage()).toString();

    // This comes before the test of ok: a neutral setting is accepted even if reading stopped
    // early, as long as its name was reached.
    if (name.contains(QLatin1String("Neutral"))) {
        // The previous version's neutral settings only named the defaults:
        // keep the caller's values under the file's names.
        const int localeKeys[] = {Key::SEls, Key::SElc, Key::SEld};
        ParameterSet names;
        for (const int key : localeKeys) {
            if (set.contains(key)) {
                names.insert(key, set.value(key));
            }
        }
        set = seeded;
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            set.insert(it.key(), it.value());
        }
        if (name.contains(QLatin1String("B&W"))) {
            set.insert(Key::FiMO, Code::m7bw);
        }
        return true;
    }
    if (!ok) {
        return false;
    }

    // Intn is still 100 when the document gave none, so OvIn gets a value either way. Intn was
    // just a carrier for the old param and is dropped.
    set.insert(Key::OvIn, set.value(Key::Intn).toInt());
    set.remove(Key::Intn);

    // Protect Center had twice the strength.
    if (set.contains(Key::TLpr)) {
        // Whole-number division drops the remainder: 50 becomes 25 and 75 becomes 37.
        set.insert(Key::TLpr, set.value(Key::TLpr).toInt() / 2);
    }

    TextureLayerList library;
    library.FromLegacyString(set.value(Key::LLly).toString());
    const int textureOpacity = set.value(Key::TLop).toInt();
    const float factor = static_cast<float>(textureOpacity) * 0.01f;
    // An opacity of 0 meant full opacity.
    if (set.contains(Key::TLop) && textureOpacity == 0) {
        set.insert(Key::TLop, 100);
    }

    SingleLayer border;
    SingleLayer dust;
    SingleLayer leak;
    // Each slot starts from a built-in table, so a category without a layer in the old list still
    // gets a value. The arguments 0, 1 and 2 are the results of TextureCategoryOf.
    border.FromString(BuiltInOverlayTable(0));
    dust.FromString(BuiltInOverlayTable(1));
    leak.FromString(BuiltInOverlayTable(2));
    // There is one slot per category: of two dust layers, the later one is loaded over the
    // earlier.
    for (int i = 0; i < library.Count(); ++i) {
        const SingleLayer& layer = *library.At(i);
        switch (TextureCategoryOf(layer.fileName)) {
            case 1:
                dust.FromString(layer.ToString());
                dust.opacity *= factor;
                dust.SetFileName(TextureFileNameFor(dust.fileName));
                break;
            case 2:
                leak.FromString(layer.ToString());
                leak.opacity *= factor;
                leak.SetFileName(TextureFileNameFor(leak.fileName));
                break;
            default: {
                border.FromString(layer.ToString());
                // The old name has to be tested before SetFileName, since TextureFileNameFor turns
                // "tovan_film1" into "GrungeFrame1". For these two files mode 0 or 1 becomes 8,
                // and other modes become 2.
                if (border.fileName.contains(QLatin1String("tovan_film1")) ||
                    border.fileName.contains(QLatin1String("tovan_film3"))) {
                    border.mode = border.mode == 0 || border.mode == 1 ? 8 : 2;
                }
                border.SetFileName(TextureFileNameFor(border.fileName));
                break;
            }
        }
    }
    set.insert(Key::TBLy, border.ToString());
    set.insert(Key::TDLy, dust.ToString());
    set.insert(Key::TLLy, leak.ToString());
    return true;
}

// Changes the category of the user-interface language alone: "Film" becomes "Film - " plus the
// translated word, and an empty or missing category becomes the word by itself. A second call
// would append it again.
void EmulsorFilter::UpgradeSettings(ParameterSet& set) {
    const QString locale = SystemUiLanguage();
    const QString category = set.value(Key::SElc).toMap().value(locale).toString();
    const QString upgraded = Translated("Upgraded");
    PutLocaleText(set, Key::SElc, locale,
                  category.isEmpty() ? upgraded : category + QLatin1String(" - ") + upgraded);
}
