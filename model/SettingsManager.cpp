/*
 * Makes a text usable in a file name by running a fixed table of replacements over it, row by row.
 */
#include "model/SettingsManager.h"

QString SettingsManager::EscapeFileName(const QString& text) {
    static const char* const kReplacements[][2] = {
        {"\\", "-1-"}, {":", "-2-"}, {"<", "-3-"}, {">", "-4-"},  {"/", "-5-"}, {"|", "-6-"},
        {"\"", "-7-"}, {"*", "-8-"}, {"?", "-9-"}, {"'", "-10-"}, {"  ", "_"},
    };
    QString escaped = text;
    // No replacement holds a searched text, so later rows leave earlier output alone. Three blanks
    // become "_" and one blank.
    for (const auto& replacement : kReplacements) {
        escaped.replace(QLatin1String(replacement[0]), QLatin1String(replacement[1]),
                        Qt::CaseSensitive);
    }
    return escaped;
}
