#pragma once
// ProgressAbortDelegate: whatever watches a long operation (a progress dialog, the image source
// in server mode, the thumbnail renderer, the file renderer's delegates). The operation reports
// its progress and asks whether to stop; all three calls come on the thread that runs the
// operation (the GUI thread for renders). Not a QObject, so that a QObject image source can also
// be a delegate.

#include <QString>

class ProgressAbortDelegate {
public:
    virtual ~ProgressAbortDelegate() = default;
    virtual bool IsAborted() = 0;
    // fraction 0..1 and a text to show (often empty).
    virtual void SetProgress(double fraction, QString text) = 0;
    // "Image current of total" of a batch.
    virtual void SetImageIndex(int current, int total) = 0;
};

// A delegate that only answers whether its owner asked to stop: the owner sets `aborted` to stop
// the render using it and clears it once that render has returned.
class LowPriorityAbort : public ProgressAbortDelegate {
public:
    bool IsAborted() override { return aborted; }
    void SetProgress(double /*fraction*/, QString /*text*/) override {}
    void SetImageIndex(int /*current*/, int /*total*/) override {}

    bool aborted = false;
};
