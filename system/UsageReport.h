#pragma once
// UsageReporter: where the anonymous usage report's values go. The
// application installs the process's reporter at start-up; code below the
// application (the file renderer) adds its values through
// CurrentUsageReporter() without knowing the reporter. Until one is
// installed the values go nowhere. GUI thread only; Qt Core only.

#include <QString>

class UsageReporter {
public:
    virtual ~UsageReporter();

    // Appends the value under the event and key of the current report.
    virtual void AddEventValue(const QString& event, const QString& key, const QString& value) = 0;

    // Writes the current report when there is anything to write.
    virtual void WriteSessionReport() = 0;

    // Whether collected values reach report files (a client id, no refusal,
    // room for another report); the one that keeps nothing never does.
    virtual bool IsCollecting() const { return false; }

    // Prepares the network access for uploads.
    virtual void CreateNetworkManager() {}

    // Ends the session: writes the current report.
    virtual void FlushAtExit() { WriteSessionReport(); }
};

// The installed reporter; one that keeps nothing until one is installed.
UsageReporter& CurrentUsageReporter();

// Installs the reporter (not owned; null puts the one that keeps nothing
// back). It must outlive its use.
void SetUsageReporter(UsageReporter* reporter);
