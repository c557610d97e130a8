#pragma once
// ParameterRegistry: the process-wide table of parameter definitions (value
// type, default, display name), with the categories each key was registered
// under and which of them exclude it from settings (stored flag off).
//
// Categories: Code::FMAF (every filter mode), a filter mode (Code::m7cf,
// Code::m7bw), and 0 (setting metadata and host parameters).
//
// Filled by the filter's parameter definition on the GUI thread and only read
// afterwards; render workers never consult it. No lock. No operation fails:
// unknown keys give type 0, an empty name, an invalid default and "stored".

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include "model/ParameterSet.h"

struct ParameterDefinition {
    int type = 0;  // QMetaType id of the value
    QVariant defaultValue;
    QString name;  // English display name, also the comment in setting files
    // What the key's control can set, for the numbers that have a range (not the choices of a
    // list, which their readers take as they come).
    bool hasRange = false;
    double minimum = 0.0;
    double maximum = 0.0;
};

class ParameterRegistry {
public:
    static ParameterRegistry& Instance();

    // Creates or replaces the definition (type, default and name). The key
    // joins the member set of the category, and its not-stored set when stored
    // is false; memberships of earlier registrations are kept. A default of
    // another type is converted to the registered one when it converts.
    void Register(int key, int type, const QVariant& defaultValue, const QString& name,
                  int category, bool stored);

    // Gives a registered int or double key the range its control can set; a later Register of
    // the key drops it.
    void SetRange(int key, double minimum, double maximum);
    // The key's range; false (and the outputs untouched) for a key without one.
    bool RangeOf(int key, double* minimum, double* maximum) const;

    int TypeOf(int key) const;
    QString NameOf(int key) const;
    QVariant DefaultOf(int key) const;

    // False when any category excludes the key from settings.
    bool IsStored(int key) const;

    // Whether the key belongs to a setting of the filter mode.
    bool IsInCategory(int key, int mode) const;

    // The definitions in ascending key order.
    const QMap<int, ParameterDefinition>& Definitions() const { return m_definitions; }

    ParameterRegistry(const ParameterRegistry&) = delete;
    ParameterRegistry& operator=(const ParameterRegistry&) = delete;

private:
    ParameterRegistry() = default;

    QMap<int, ParameterDefinition> m_definitions;
    QMap<int, QSet<int>> m_members;
    QMap<int, QSet<int>> m_notStored;
};

// Which keys belong to a setting: with FiMO in the set, the keys of that mode
// (IsInCategory); without it, every stored key (IsStored). The setting writer
// and the filter context's parameter copy apply this rule.
bool BelongsToSetting(const ParameterSet& set, int key);

// Adds the registered default of every key the set lacks; values already there
// stay. A set that reaches a render this way never reads a missing key as 0.
void AddMissingDefaults(ParameterSet& set);

// Bounds every value of a key with a range to what its control can set: a number outside is
// moved to the nearer end (an int is truncated toward zero first), and a value that is no finite
// number takes the registered default. Values keep their registered type. Setting readers apply
// this to what they read, and a render to the set it is given.
void BoundToRanges(ParameterSet& set);
