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
