#pragma once
// The summary of a run that goes into the usage report when the program
// ends: the counts and states the windows recorded ("UIUsage", "UIState")
// and the "Session" values (host, launch kind, version, run length, the
// count of reports that could not be kept, how the image editor invoked the
// filter). Values go to a UsageReporter; nothing here writes files.
// GUI thread only.

#include <QDateTime>
#include <QMap>
#include <QString>

class IHostAdapter;
class Preferences;
class UsageReporter;

// Drops the counters that every run records anyway: "SplitMode-NO_SPLIT",
// "HandDragSet", "UndoStackSize" and "VisualBrowser-NewSize" at exactly 1,
// "WindowResized" at 2 or less.
void PruneUsageCounters(QMap<QString, int>& counters);

// Prunes the counters, then adds one "UIUsage" value per counter and one
// "UIState" value per state (ascending keys) and asks the reporter to write;
// false (nothing added or written) when both maps are empty after pruning.
bool AddUiUsage(UsageReporter& reporter, QMap<QString, int>& counters,
                const QMap<QString, QString>& states);

// "Standalone", "External", "Plugin" for host kinds 1, 2, 3, else "Error".
QString LaunchedAsText(int hostKind);

// Seconds with one decimal ("12.3" for 12,345 ms).
QString SessionLengthText(qint64 milliseconds);

// The "Session" values of a run of `source` (may be null) started at
// `start`. With an active reporter a stored "ReportCountLimitReached" is
// reported once and removed.
void AddSessionSpecs(UsageReporter& reporter, bool reporterActive, IHostAdapter* source,
                     const QDateTime& start, const QDateTime& now, Preferences& preferences);
