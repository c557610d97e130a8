#pragma once
// ParameterSet: the values of one setting, keyed by parameter key (see
// ParameterKeys.h) and iterated in ascending key order. It is an implicitly
// shared value type: copy it freely; a copy handed to another thread must not
// be changed after the hand-over.
//
// Value kinds (QMetaType ids): bool 1, int 2, double 6, a map from locale tag
// to text 8 (QVariantMap of QString values), text 10. Each key holds a value
// of the type its registry definition names; Qt 6 compares variants of
// different types as unequal, so storing an int where a double is registered
// would break equality checks (undo, section presets).

#include <QMap>
#include <QVariant>

using ParameterSet = QMap<int, QVariant>;

// A new set holding exactly the three empty locale maps SEls, SElc and SEld.
ParameterSet EmptySettingsRecord();
