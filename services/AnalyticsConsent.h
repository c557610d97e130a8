#pragma once
// The one question for the usage reports' consent, asked shortly after the
// editor window opens, and the start of the machine description once the
// answer is yes. The answer lives in "AnalyticsEnabled" (group
// "FilterDialog"); the dialog is asked only while it is absent. GUI thread.

#include <QString>

class QWidget;

// The editor window's consent slot (spelled so): with the answer yes,
// schedules SendMachineSpecs in 300 ms and makes the reporter; with no
// answer, asks modally. Accept stores true; Decline deletes the pending
// report files, stops reporting and stores false. The dialog has only its
// two buttons as a way out: Escape, the Close key and a window-manager close
// leave it open.
void RequestPermisionForAnalytics(QWidget* window);

// The consent page for the default locale's UI languages, in the order the
// locale lists them (":/analyticsDisclaimer_%1.htm" with the tag in lower
// case and "-"), its lines joined without line breaks; the English page when no
// language has one.
QString ConsentPageText();
