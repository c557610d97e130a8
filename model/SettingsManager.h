#pragma once
// File-safe names of settings and presets. The escaping is one-way and is the
// same wherever a setting's category or name becomes part of a file name
// (saving and loading settings, section preset references).

#include <QString>

class SettingsManager {
public:
    // Replaces, in this order and each everywhere: "\" by "-1-", ":" by "-2-",
    // "<" by "-3-", ">" by "-4-", "/" by "-5-", "|" by "-6-", the double quote
    // by "-7-", "*" by "-8-", "?" by "-9-", "'" by "-10-", then every pair of
    // blanks (left to right) by "_".
    static QString EscapeFileName(const QString& text);
};
