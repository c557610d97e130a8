/*
 * Collects what a finished run has to report and passes it to a UsageReporter as named values
 * under an event. AddUiUsage handles the window counters and states, and asks for the write
 * itself. AddSessionSpecs only adds its values, choosing them by the host kind, and leaves the
 * writing to others.
 */
#include "app/RunSummary.h"

#include "model/IHostAdapter.h"
#include "system/PreferenceKeys.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "system/UsageReport.h"

// Works on the caller's map. The limits differ: "HandDragSet" at 2 stays because only exactly 1 is
// dropped, while "WindowResized" goes at 1 or 2 and stays from 3.
void PruneUsageCounters(QMap<QString, int>& counters) {
    for (const char* name :
         {"SplitMode-NO_SPLIT", "HandDragSet", "UndoStackSize", "VisualBrowser-NewSize"}) {
        const auto it = counters.find(QString::fromLatin1(name));
        if (it != counters.end() && it.value() == 1) {
            counters.erase(it);
        }
    }
    const auto resized = counters.find(QStringLiteral("WindowResized"));
    if (resized != counters.end() && resized.value() <= 2) {
        counters.erase(resized);
    }
}

bool AddUiUsage(UsageReporter& reporter, QMap<QString, int>& counters,
                const QMap<QString, QString>& states) {
    // Pruning comes before the empty test, so a run with only "HandDragSet" at 1 and no states
    // writes nothing. States are not pruned: a single one is enough for a report.
    PruneUsageCounters(counters);
    if (counters.isEmpty() && states.isEmpty()) {
        return false;
    }
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        reporter.AddEventValue(QStringLiteral("UIUsage"), it.key(), QString::number(it.value()));
    }
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        reporter.AddEventValue(QStringLiteral("UIState"), it.key(), it.value());
    }
    reporter.WriteSessionReport();
    return true;
}

QString LaunchedAsText(int hostKind) {
    switch (hostKind) {
        case 1:
            return QStringLiteral("Standalone");
        case 2:
            return QStringLiteral("External");
        case 3:
            return QStringLiteral("Plugin");
        default:
            return QStringLiteral("Error");
    }
}

QString SessionLengthText(qint64 milliseconds) {
    // Divided as floating point, since a whole-number division would lose the tenths: 400 ms gives
    // "0.4".
    return QString::number(static_cast<double>(milliseconds) / 1000.0, 'f', 1);
}

void AddSessionSpecs(UsageReporter& reporter, bool reporterActive, IHostAdapter* source,
                     const QDateTime& start, const QDateTime& now, Preferences& preferences) {
    const QString session = QStringLiteral("Session");
    // A run without a source counts as kind 1 and is reported as "Standalone".
    const int kind = source != nullptr ? source->HostKind() : 1;
    if ((kind == 2 || kind == 3) && source != nullptr) {
        reporter.AddEventValue(session, QStringLiteral("HostVersion"),
                               source->HostNameAndVersion());
    }
    reporter.AddEventValue(session, QStringLiteral("LaunchedAs"), LaunchedAsText(kind));
    reporter.AddEventValue(session, QStringLiteral("Version"), ProductVersionText());
    reporter.AddEventValue(session, QStringLiteral("SessionLength"),
                           SessionLengthText(start.msecsTo(now)));
    // The stored count is removed only after it was passed on, so it is not reported twice. With
    // an inactive reporter it stays stored for a later run.
    if (reporterActive) {
        const int count = preferences.ReportCountLimitReached();
        if (count != 0) {
            reporter.AddEventValue(session, QLatin1String(Pref::kReportCountLimitReached),
                                   QString::number(count));
            preferences.RemoveReportCountLimitReached();
        }
    }
    // Excludes kinds 1 and 2 instead of asking for 3, so an unknown kind, reported as "Error", is
    // also asked for these two values. They are added only when true; a missing value means no.
    if (kind != 1 && kind != 2 && source != nullptr) {
        if (source->InSmartLayer()) {
            reporter.AddEventValue(session, QStringLiteral("InSmartLayer"), QStringLiteral("YES"));
        }
        if (source->PlayedBackInAction()) {
            reporter.AddEventValue(session, QStringLiteral("playedBackInAction"),
                                   QStringLiteral("YES"));
        }
    }
}
