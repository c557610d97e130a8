/*
 * Picks the default name of a setting from the filter mode in a parameter set, either translated
 * or in fixed English.
 */
#include "model/SettingNames.h"

#include <QCoreApplication>

#include "model/ParameterKeys.h"

namespace {

// Called afresh for each request, so the name follows the current mode. No lookup, or one that
// returns null, gives the plain neutral name; the set is borrowed, not owned.
CurrentParametersLookup g_currentParameters = nullptr;

}  // namespace

QString SettingBaseName(const ParameterSet& set) {
    const auto mode = set.constFind(Key::FiMO);
    if (mode != set.cend() && mode->toInt() == Code::m7bw) {
        return QCoreApplication::translate("BaseGraphicsApplication", "Neutral (B&W)");
    }
    return NeutralSettingName();
}

QString CurrentSettingBaseName() {
    const ParameterSet* current = g_currentParameters ? g_currentParameters() : nullptr;
    return current ? SettingBaseName(*current) : NeutralSettingName();
}

QString NeutralSettingName() {
    return QCoreApplication::translate("BaseGraphicsApplication", "Neutral");
}

QString SettingBaseNameInEnglish(const ParameterSet& set) {
    const auto mode = set.constFind(Key::FiMO);
    if (mode != set.cend() && mode->toInt() == Code::m7bw) {
        return QStringLiteral("Neutral (B&W)");
    }
    return NeutralSettingNameInEnglish();
}

QString NeutralSettingNameInEnglish() {
    return QStringLiteral("Neutral");
}

void SetCurrentParametersLookup(CurrentParametersLookup lookup) {
    g_currentParameters = lookup;
}
