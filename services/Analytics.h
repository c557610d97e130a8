#pragma once
// Analytics: the process-wide usage reporter. This is the reporter's
// interface as the application shell and the renderers call it; the
// reporter itself (consent, client id, pending report files, uploads) joins
// later. Until then it is never active: it keeps the values of the current
// report in memory so the callers' summaries can be inspected, writes no
// file and sends nothing.
//
// main installs it as the process's UsageReporter. GUI thread only.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include "system/UsageReport.h"

class Analytics : public UsageReporter {
public:
    // The reporter, made on first use.
    static Analytics& Instance();

    // A client id and room for another pending report; never, for now.
    bool IsActive() const override { return false; }

    // Prepares the network access for uploads (nothing to prepare yet).
    void CreateNetworkManager() override {}

    // Appends the value under the event and key of the current report.
    void AddEventValue(const QString& event, const QString& key, const QString& value) override;

    // Writes the current report as a pending report when the reporter is
    // active and holds a value; an inactive reporter writes nothing.
    void WriteSessionReport() override;

    // Ends the session: writes the current report (as WriteSessionReport).
    void FlushAtExit() override;

    // The current report's values in the order they were added.
    struct Value {
        QString event;
        QString key;
        QString value;
    };
    const QList<Value>& CurrentReport() const { return current_; }

private:
    Analytics() = default;

    QList<Value> current_;
};
