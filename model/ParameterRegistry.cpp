/*
 * Keeps the table of parameter definitions and applies it to parameter sets. Register fills the
 * definitions and the category sets, and SetRange then adds limits to a numeric key.
 * BelongsToSetting, AddMissingDefaults and BoundToRanges read the shared instance, so registration
 * has to come before them: with an empty table the last two change nothing.
 */
#include "model/ParameterRegistry.h"

#include <algorithm>
#include <cmath>

#include "model/NumberConversion.h"
#include "model/ParameterKeys.h"

ParameterSet EmptySettingsRecord() {
    // The maps are empty but present, so AddMissingDefaults finds the keys and leaves them alone.
    ParameterSet set;
    set.insert(Key::SEls, QVariantMap());
    set.insert(Key::SElc, QVariantMap());
    set.insert(Key::SEld, QVariantMap());
    return set;
}

ParameterRegistry& ParameterRegistry::Instance() {
    // Built on the first call. The language makes that construction thread-safe, but not later
    // changes to the table.
    static ParameterRegistry registry;
    return registry;
}

void ParameterRegistry::Register(int key, int type, const QVariant& defaultValue,
                                 const QString& name, int category, bool stored) {
    ParameterDefinition definition;
    definition.type = type;
    definition.defaultValue = defaultValue;
    definition.name = name;
    if (defaultValue.isValid() && defaultValue.metaType().id() != type) {
        // Converts a copy, because a failed convert would spoil the value; the default then stays
        // as it was passed. An int 1 registered as double is kept as 1.0.
        QVariant converted = defaultValue;
        if (converted.convert(QMetaType(type))) {
            definition.defaultValue = converted;
        }
    }
    m_definitions.insert(key, definition);
    m_members[category].insert(key);
    // Nothing takes a key out of this set again, so registering it later as stored in the same
    // category does not lift the exclusion.
    if (!stored) {
        m_notStored[category].insert(key);
    }
}

void ParameterRegistry::SetRange(int key, double minimum, double maximum) {
    const auto it = m_definitions.find(key);
    // Written as a negation so that a NaN limit is refused too. BoundToRanges relies on minimum <=
    // maximum, which std::clamp requires.
    if (it == m_definitions.end() ||
        (it->type != QMetaType::Int && it->type != QMetaType::Double) || !(minimum <= maximum)) {
        return;
    }
    it->hasRange = true;
    it->minimum = minimum;
    it->maximum = maximum;
}

bool ParameterRegistry::RangeOf(int key, double* minimum, double* maximum) const {
    const auto it = m_definitions.constFind(key);
    if (it == m_definitions.cend() || !it->hasRange) {
        return false;
    }
    *minimum = it->minimum;
    *maximum = it->maximum;
    return true;
}

int ParameterRegistry::TypeOf(int key) const {
    const auto it = m_definitions.constFind(key);
    return it == m_definitions.cend() ? 0 : it->type;
}

QString ParameterRegistry::NameOf(int key) const {
    const auto it = m_definitions.constFind(key);
    return it == m_definitions.cend() ? QString() : it->name;
}

QVariant ParameterRegistry::DefaultOf(int key) const {
    const auto it = m_definitions.constFind(key);
    return it == m_definitions.cend() ? QVariant() : it->defaultValue;
}

bool ParameterRegistry::IsStored(int key) const {
    for (const QSet<int>& excluded : m_notStored) {
        if (excluded.contains(key)) {
            return false;
        }
    }
    return true;
}

bool ParameterRegistry::IsInCategory(int key, int mode) const {
    // Looks up a category's set without creating it.
    const auto holds = [key](const QMap<int, QSet<int>>& sets, int category) {
        const auto it = sets.constFind(category);
        return it != sets.cend() && it->contains(key);
    };
    // The order of the tests is the rule. Exclusions for the mode or for FMAF win over everything;
    // FMAF membership then wins over an exclusion under category 0, which in turn wins over
    // membership in 0 or in the mode.
    if (holds(m_notStored, mode) || holds(m_notStored, Code::FMAF)) {
        return false;
    }
    if (holds(m_members, Code::FMAF)) {
        return true;
    }
    if (holds(m_notStored, 0)) {
        return false;
    }
    if (holds(m_members, 0)) {
        return true;
    }
    // A mode under which nothing was registered accepts each key that got this far. Once it has
    // members, a key registered only for another mode is refused.
    const auto own = m_members.constFind(mode);
    if (own == m_members.cend()) {
        return true;
    }
    return own->contains(key);
}

bool BelongsToSetting(const ParameterSet& set, int key) {
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    const auto mode = set.constFind(Key::FiMO);
    if (mode == set.cend()) {
        return registry.IsStored(key);
    }
    // A mode value that does not convert to int reads as 0 and is looked up as category 0.
    return registry.IsInCategory(key, mode->toInt());
}

void AddMissingDefaults(ParameterSet& set) {
    const auto& definitions = ParameterRegistry::Instance().Definitions();
    for (auto it = definitions.cbegin(); it != definitions.cend(); ++it) {
        // Tests presence, not validity: a key holding an invalid QVariant counts as present.
        if (!set.contains(it.key())) {
            set.insert(it.key(), it->defaultValue);
        }
    }
}

void BoundToRanges(ParameterSet& set) {
    const auto& definitions = ParameterRegistry::Instance().Definitions();
    for (auto it = set.begin(); it != set.end(); ++it) {
        const auto definition = definitions.constFind(it.key());
        if (definition == definitions.cend() || !definition->hasRange) {
            continue;
        }
        bool ok = false;
        double value = it->toDouble(&ok);
        // No number to move to an end, such as the text "abc" or an infinity.
        if (!ok || !std::isfinite(value)) {
            *it = definition->defaultValue;
            continue;
        }
        if (definition->type == QMetaType::Int) {
            // With a range of 0 to 10, 7.9 becomes 7 and -0.5 becomes 0, while 12.3 becomes 12 and
            // is then clamped to 10.
            value = TruncateToInt(value);
        }
        value = std::clamp(value, definition->minimum, definition->maximum);
        // The registered type picks the variant's type, so a text "5" under an int key comes out
        // as the int 5.
        if (definition->type == QMetaType::Int) {
            *it = static_cast<int>(value);
        } else {
            *it = value;
        }
    }
}
