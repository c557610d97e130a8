#pragma once
// StandAloneProgressAbort: the modal progress dialog of a render to disk,
// with a bar for the current file (and, for several files, a bar and an
// "Image n of m" label over the files) and a Cancel button. Cancel or Escape
// make IsAborted true for good. The render calls its delegate operations on
// the GUI thread; the progress operations process pending events, so the
// dialog paints and Cancel works also while a file loads or saves.

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

#include "render/ProgressAbortDelegate.h"

class StandAloneProgressAbort : public QDialog, public ProgressAbortDelegate {
    Q_OBJECT

public:
    StandAloneProgressAbort(bool showImageCounter, QWidget* parent);
    ~StandAloneProgressAbort() override;

    bool IsAborted() override;
    void SetProgress(double fraction, QString text) override;
    void SetImageIndex(int index, int count) override;

    // The widgets, for inspection.
    QProgressBar* OverallBar() const { return overallBar_; }
    QLabel* OverallLabel() const { return overallLabel_; }
    QProgressBar* FileBar() const { return fileBar_; }
    QLabel* FileLabel() const { return fileLabel_; }

public slots:
    void onCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void KeepResponsive();
    void ShowFileText();

    QProgressBar* overallBar_ = nullptr;
    QLabel* overallLabel_ = nullptr;
    QProgressBar* fileBar_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QFontMetrics labelMetrics_;
    QString fileText_;  // the current file's name, shortened into fileLabel_ while shown
    bool aborted_ = false;
};
