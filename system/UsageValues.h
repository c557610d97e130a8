#pragma once
// The two process-wide maps the windows fill while the user works and the
// usage report sends at the end of a session: counters of actions by name
// and state texts of UI elements by name. Both are walked in ascending key
// order. GUI thread only.

#include <QMap>
#include <QString>

QMap<QString, int>& UsageCounters();
QMap<QString, QString>& UiStateValues();
