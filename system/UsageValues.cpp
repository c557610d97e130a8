/*
 * Keeps both maps as function-local statics, built empty on first use.
 */
#include "system/UsageValues.h"

QMap<QString, int>& UsageCounters() {
    static QMap<QString, int> counters;
    return counters;
}

QMap<QString, QString>& UiStateValues() {
    static QMap<QString, QString> values;
    return values;
}
