#pragma once
// The default names of a setting (translation context "BaseGraphicsApplication").
//
// The default setting name follows the filter mode of the filter context's
// current parameter set. The filter context makes its set known through
// SetCurrentParametersLookup when it is created (and clears it when it goes);
// without a lookup there is no current set and the colour-film name is used.

#include <QString>

#include "model/ParameterSet.h"

// The translated "Neutral (B&W)" when the set holds FiMO = m7bw, the
// translated "Neutral" otherwise (also when FiMO is missing).
QString SettingBaseName(const ParameterSet& set);

// SettingBaseName of the filter context's current set.
QString CurrentSettingBaseName();

// The translated "Neutral".
QString NeutralSettingName();

// The two names untranslated, as the factory catalogue's files carry them.
QString SettingBaseNameInEnglish(const ParameterSet& set);
QString NeutralSettingNameInEnglish();

// Where the current parameter set lives; null means there is none.
using CurrentParametersLookup = const ParameterSet* (*)();
void SetCurrentParametersLookup(CurrentParametersLookup lookup);
