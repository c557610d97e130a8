#pragma once
// The critical message boxes of the preview subsystem (render failures, out of memory while
// building a display image): modal, parented to the application's focus widget, titled with the
// filter's name, one OK button. Tests replace the box so that nothing blocks. GUI thread only.

#include <QString>

// The filter's short name, or the empty text without a filter context.
QString PreviewFilterName();

// Shows the box with the text.
void ShowPreviewCritical(const QString& text);

// The text shown when a display image could not be allocated.
QString PreviewOutOfMemoryText();

// Replaces the box (null puts the real one back); returns the previous replacement.
using PreviewCriticalBox = void (*)(const QString& title, const QString& text);
PreviewCriticalBox SetPreviewCriticalBoxForTesting(PreviewCriticalBox box);
