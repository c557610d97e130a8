/*
 * Supplies the default behaviour of a filter, registers the parameters filters share, and reads
 * setting texts into a parameter set. A set is meant to be filled from the registry first, because
 * the reader accepts a param only for a key the set already holds and converts its text to the
 * type held there. Reading is one forward pass over the XML: names and categories go into the
 * locale maps, params replace held values, and the result is bounded to the ranges whether or not
 * the pass succeeded. Title building and pruning by mode both take the mode from the FiMO value in
 * the set.
 */
#include "model/Filter.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QXmlStreamReader>
#include <cmath>

#include "model/NumberConversion.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/SettingNames.h"
#include "model/SettingUpgrade.h"
#include "system/ProductInfo.h"
#include "system/SystemServices.h"

namespace {

QString AttributeText(const QXmlStreamAttributes& attributes, const char* name) {
    return attributes.value(QLatin1String(name)).toString();
}

// A finite number in the C locale.
bool ReadFiniteNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Stored and Unchanged let the read go on; NotInt and NotDouble make ReadParam add an error line
// and end it.
enum class Conversion { Stored, Unchanged, NotInt, NotDouble };

// Converts a param text to the type of the value the set holds for key.
Conversion StoreValue(ParameterSet& set, int key, const QString& text) {
    switch (set.value(key).metaType().id()) {
        case QMetaType::Int: {
            bool ok = false;
            // Whole numbers are tried first. A text such as "12.7", or one too large for int such
            // as "3000000000", fails here and takes the route through double and TruncateToInt;
            // only a text that is no finite number at all yields NotInt.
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
            // Only an empty text, "0" and "false" in any letter case mean off. Everything else
            // turns the flag on, so "2", "no" and "0.0" all store true.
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
    // The id is parsed as unsigned and then cast, so an id above 2147483647 becomes a negative
    // key: "4294967295" looks up key -1.
    const int key = static_cast<int>(keyText.toUInt(&ok, 10));
    if (!ok) {
        errors += QObject::tr("keyid \"%1\" was not a number\n").arg(keyText);
        return false;
    }
    // An unknown key is reported but does not end the read, so a setting with parameters this
    // filter lacks still delivers the rest. The reader stays on the start tag; the caller's loop
    // passes over the text that follows.
    if (!set.contains(key)) {
        errors += QObject::tr("keyid %1 does not exist in the new settings\n").arg(key);
        return true;
    }
    // Advances the shared reader from the start tag to its content. Anything but text or the end
    // tag, such as a nested element or a comment in first place, ends the read.
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::EndElement) {
        return true;  // an empty param keeps the value
    }
    if (token != QXmlStreamReader::Characters) {
        errors += QObject::tr("There were no characters for keyid \"%1\" \n").arg(keyText);
        return false;
    }
    const QString text = reader.text().toString();
    switch (StoreValue(set, key, text)) {
        case Conversion::NotInt:
            errors += QObject::tr("could not convert \"%1\" to int for key %2\n")
                          .arg(text, QString::number(key));
            return false;
        case Conversion::NotDouble:
            errors += QObject::tr("could not convert \"%1\" to double for key %2\n")
                          .arg(text, QString::number(key));
            return false;
        case Conversion::Stored:
        case Conversion::Unchanged:
            return true;
    }
    return true;
}

}  // namespace

// Starts with the empty record only. A virtual call from here would not reach the derived class,
// so DefineParameters has to run after construction.
Filter::Filter() : m_params(EmptySettingsRecord()) {}

Filter::~Filter() = default;

bool Filter::ShowsCmykValues() const {
    return true;
}

ParameterSet& Filter::Params(int /*mode*/) {
    return m_params;
}

// The base setters drop what they are given and the matching getters answer empty or false. A
// filter that tracks its setting's identity has to override both sides, or TitleText shows no name
// for a set with a mode.
void Filter::SetSettingCategory(const QString& /*category*/, int /*mode*/) {}

void Filter::SetSettingName(const QString& /*name*/, int /*mode*/) {}

void Filter::SetModified(bool /*modified*/, int /*mode*/) {}

void Filter::SetUserSetting(bool /*user*/, int /*mode*/) {}

QString Filter::SettingCategory(int /*mode*/) {
    return QString();
}

QString Filter::SettingName(int /*mode*/) {
    return QString();
}

bool Filter::IsModified(int /*mode*/) {
    return false;
}

bool Filter::IsUserSetting(int /*mode*/) {
    return false;
}

int Filter::InitialZoomMode() const {
    return 3;
}

// Zero means no layer choice: DefineCommonParameters registers NLnl only for a filter that answers
// something else.
int Filter::NewLayerKind(int /*mode*/, const ParameterSet& /*set*/) const {
    return 0;
}

bool Filter::UsesCommonOutputIntensity() const {
    return false;
}

// Keys without a registered definition stay in the set untouched. The definitions must be
// registered beforehand, since an empty registry would leave the set as it was.
void Filter::FillDefaultParameters(ParameterSet& set) const {
    const auto& definitions = ParameterRegistry::Instance().Definitions();
    for (auto it = definitions.cbegin(); it != definitions.cend(); ++it) {
        set.insert(it.key(), it->defaultValue);
    }
}

PixelRect Filter::OutputRect(const PixelRect& area, const PixelRect& /*imageBounds*/,
                             double /*inverseZoom*/, const ParameterSet& /*set*/) const {
    return area;
}

bool Filter::NeedsWholeImage() const {
    return false;
}

QSize Filter::OutputSize(int /*purpose*/, const ParameterSet& /*set*/, QSize inputSize) const {
    return inputSize;
}

QString Filter::TitleText(const ParameterSet& set) {
    // -1 stands for no mode, so a set whose FiMO is itself -1 is titled from its own SEna and
    // SEmo, just like a set without FiMO.
    int mode = -1;
    const auto fimo = set.constFind(Key::FiMO);
    if (fimo != set.cend()) {
        mode = fimo->toInt();  // 0 when it does not convert
    }
    QString name;
    bool modified = false;
    if (mode == -1) {
        name = set.value(Key::SEna).toString();
        modified = set.value(Key::SEmo).toBool();
    } else {
        name = SettingName(mode);
        modified = IsModified(mode);
    }
    // Both texts go in through a single arg call, so a setting name that contains "%1" or "%2" is
    // shown as it is and not taken for a placeholder.
    QString title = QStringLiteral("%1 - %2").arg(ProductNameWithVersion(), name);
    if (modified) {
        title += QCoreApplication::translate("QObject", " (modified)");
    }
    return title;
}

std::shared_ptr<RenderPipeline<unsigned char>> Filter::Pipeline8() {
    return nullptr;
}

std::shared_ptr<RenderPipeline<unsigned short>> Filter::Pipeline16() {
    return nullptr;
}

QString Filter::LastModeName(int /*mode*/) const {
    return FilterName();
}

QStringList Filter::CompatibleFilterNames() const {
    return {FilterName()};
}

QStringList Filter::SettingCategories() const {
    return {};
}

bool Filter::HasInPreviewTool() const {
    return false;
}

QString Filter::ModeName(int /*mode*/) const {
    return QString();
}

void Filter::KeepParametersOfMode(ParameterSet& set) const {
    const auto fimo = set.constFind(Key::FiMO);
    if (fimo == set.cend()) {
        return;
    }
    const int mode = fimo->toInt();
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    // The kept entries are gathered in a second record, because erasing from the set while
    // iterating over it would invalidate the iterators.
    ParameterSet kept = EmptySettingsRecord();
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const int key = it.key();
        // These five describe the setting itself and survive in every mode. The locale maps SEls,
        // SElc and SEld are not among them, so they stay only if the registry places them in the
        // mode's category.
        const bool forced = key == Key::SEna || key == Key::SEca || key == Key::SEmo ||
                            key == Key::SEus || key == Key::SEde;
        if (forced || registry.IsInCategory(key, mode)) {
            kept.insert(key, it.value());
        }
    }
    set = kept;
}

void Filter::DefineCommonParameters() {
    ParameterRegistry& registry = ParameterRegistry::Instance();
    const int Bool = QMetaType::Bool;
    const int Int = QMetaType::Int;
    const int Text = QMetaType::QString;
    const int LocaleMap = QMetaType::QVariantMap;

    // Asked with mode 0 and an empty record, so an override of NewLayerKind must cope with a set
    // that holds no parameters, and its answer for mode 0 decides for all modes.
    if (NewLayerKind(0, EmptySettingsRecord()) != 0) {
        registry.Register(Key::NLnl, Int, 1, QStringLiteral("Create New Layer"), 0, false);
    }
    if (UsesCommonOutputIntensity()) {
        registry.Register(Key::Intn, Int, 100, QStringLiteral("Output Intensity"), Code::FMAF,
                          true);
    }
    registry.Register(Key::VLsf, Bool, false, QStringLiteral("Suppress final rendering"), 0, false);
    registry.Register(Key::SEna, Text, CurrentSettingBaseName(), QStringLiteral("Setting Name"), 0,
                      false);
    registry.Register(Key::SEca, Text, NeutralSettingName(), QStringLiteral("Setting Category"), 0,
                      false);
    registry.Register(Key::SEde, Text, QString(), QStringLiteral("Setting Description"), 0, false);
    registry.Register(Key::SEus, Bool, false, QStringLiteral("Is a User Setting"), 0, true);
    registry.Register(Key::SEmo, Bool, false, QStringLiteral("Setting has been modified"), 0, true);
    registry.Register(Key::SEls, LocaleMap, QVariantMap(),
                      QStringLiteral("Multi-language Setting Name"), 0, false);
    registry.Register(Key::SElc, LocaleMap, QVariantMap(),
                      QStringLiteral("Multi-language Category Name"), 0, false);
    registry.Register(Key::SEld, LocaleMap, QVariantMap(),
                      QStringLiteral("Multi-language Description"), 0, false);
    registry.Register(Key::RndS, Int, 1, QStringLiteral("Random Seed"), 0, true);
    // The seeds the seed control draws.
    registry.SetRange(Key::RndS, 1, 9999);
}

bool Filter::ReadSettingXml(const QString& text, ParameterSet& set, QString& errors) {
    // What was read, also by a read that failed part way, stays within the controls' ranges.
    const bool read = ReadSettingXmlUnbounded(text, set, errors);
    // Works on the whole set, including values the caller had put there and the text did not
    // mention.
    BoundToRanges(set);
    return read;
}

bool Filter::ReadSettingXmlUnbounded(const QString& text, ParameterSet& set, QString& errors) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        // This view points into the reader's own storage and is valid only until the next
        // readNext. ReadParam moves the reader on, so the name must not be used after that call.
        const QStringView name = reader.name();
        if (name == QLatin1String("setting")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            double version = 0.0;
            if (!ReadFiniteNumber(AttributeText(attributes, "vlxml_version"), version)) {
                version = 0.0;
            }
            // A missing or unreadable version counts as 0, the format that carries name and
            // category on the setting element itself; they are filed under the user-interface
            // language. With a version such as "2" these attributes are ignored and the lang
            // elements supply the texts.
            if (version == 0.0) {
                const QString locale = SystemUiLanguage();
                PutLocaleText(set, Key::SEls, locale, AttributeText(attributes, "name"));
                PutLocaleText(set, Key::SElc, locale, AttributeText(attributes, "category"));
            }
        } else if (name == QLatin1String("lang")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString locale = NormalizeLocaleName(AttributeText(attributes, "locale"));
            const QString settingName = AttributeText(attributes, "name");
            // An entry without a locale or a name is skipped whole, while an empty category or
            // description is still passed on.
            if (!locale.isEmpty() && !settingName.isEmpty()) {
                PutLocaleText(set, Key::SEls, locale, settingName);
                PutLocaleText(set, Key::SElc, locale, AttributeText(attributes, "category"));
                PutLocaleText(set, Key::SEld, locale, AttributeText(attributes, "desc"));
            }
        } else if (name == QLatin1String("param")) {
            // Elements are handled one by one, so params read before the failing one keep their
            // new values.
            if (!ReadParam(reader, set, errors)) {
                return false;
            }
        }
    }
    if (reader.hasError()) {
        errors += QObject::tr("Error found while trying to read setting\n");
        return false;
    }
    return true;
}

bool Filter::ReadSetting(const QString& text, ParameterSet& set, QString& errors) {
    // The qualified call bypasses virtual dispatch. Without the prefix, an override such as
    // EmulsorFilter's would run and upgrade the values.
    return Filter::ReadSettingXml(text, set, errors);
}

void Filter::UpgradeSettings(ParameterSet& /*set*/) {}
