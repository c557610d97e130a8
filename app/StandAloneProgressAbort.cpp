/*
 * A modal progress dialog for work that runs on the GUI thread without an event loop of its own.
 * The worker calls SetProgress and SetImageIndex, and both let pending events run, which is how a
 * click on Cancel gets through. Cancelling only sets a flag, so the worker has to ask IsAborted
 * between its steps and stop by itself.
 */
#include "app/StandAloneProgressAbort.h"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <utility>

namespace {

// Used both for measuring and for the style sheet, so that the shortened text is measured at the
// size it is drawn in.
QFont LabelFont() {
    QFont font;
    font.setPointSizeF(9);
    return font;
}

QString LabelStyleSheet() {
    // The last placeholder is filled with nothing, which gives "QLabel { font-size:9pt; }".
    return QStringLiteral("%1 { font-size:%2pt; %3}")
        .arg(QStringLiteral("QLabel"), QString::number(LabelFont().pointSizeF()), QString());
}

}  // namespace

StandAloneProgressAbort::StandAloneProgressAbort(bool showImageCounter, QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint), labelMetrics_(LabelFont()) {
    setModal(true);
    setMinimumSize(250, 50);

    auto* layout = new QVBoxLayout(this);
    fileBar_ = new QProgressBar(this);
    fileBar_->setRange(0, 100);
    fileBar_->setTextVisible(false);
    layout->addWidget(fileBar_);
    fileLabel_ = new QLabel(this);
    fileLabel_->setAlignment(Qt::AlignCenter);
    fileLabel_->setStyleSheet(LabelStyleSheet());
    layout->addWidget(fileLabel_);
    if (showImageCounter) {
        overallBar_ = new QProgressBar(this);
        overallBar_->setRange(0, 100);
        overallBar_->setTextVisible(false);
        layout->addWidget(overallBar_);
        overallLabel_ = new QLabel(this);
        overallLabel_->setAlignment(Qt::AlignCenter);
        overallLabel_->setStyleSheet(LabelStyleSheet());
        layout->addWidget(overallLabel_);
    }
    auto* row = new QHBoxLayout();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addStretch(1);
    layout->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &StandAloneProgressAbort::onCancel);
    // Escape rejects the dialog without touching the button, so it has to set the flag as well.
    connect(this, &QDialog::rejected, this, &StandAloneProgressAbort::onCancel);
    aborted_ = false;
}

StandAloneProgressAbort::~StandAloneProgressAbort() = default;

bool StandAloneProgressAbort::IsAborted() {
    return aborted_;
}

void StandAloneProgressAbort::KeepResponsive() {
    // Loading and saving a file do not spin an event loop; without this the
    // dialog stays unpainted and Cancel unheard between render passes.
    if (QThread::currentThread() == thread()) {
        // Handlers run inside this call, so aborted_ may have changed when it returns. On another
        // thread it would not serve this dialog's events.
        QCoreApplication::processEvents();
    }
}

void StandAloneProgressAbort::SetProgress(double fraction, QString text) {
    // The fraction runs from 0 to 1: 0.5 sets the bar to 50.
    fileBar_->setValue(static_cast<int>(fraction * 100));
    fileText_ = std::move(text);
    // Shortening the name measures it, which loads the fonts: a dialog nobody sees (a windowless
    // run) leaves that to showEvent.
    if (isVisible()) {
        ShowFileText();
    }
    KeepResponsive();
}

void StandAloneProgressAbort::ShowFileText() {
    // Cut at the left, so the end of a long path, its file name, stays readable.
    fileLabel_->setText(labelMetrics_.elidedText(fileText_, Qt::ElideLeft, fileBar_->width()));
}

void StandAloneProgressAbort::showEvent(QShowEvent* event) {
    // Catches up on text that was set while the dialog was hidden.
    ShowFileText();
    QDialog::showEvent(event);
}

void StandAloneProgressAbort::SetImageIndex(int index, int count) {
    // Comes before the early return, so events are handled even without an image counter.
    KeepResponsive();
    // The index counts from 0: 2 of 4 sets 50 and "Image 3 of 4". An index equal to count would
    // read "Image 5 of 4" and is skipped, and a count of 0 must not reach the division.
    if (overallBar_ == nullptr || overallLabel_ == nullptr || index == count || count <= 0) {
        return;
    }
    overallBar_->setValue(static_cast<int>(static_cast<double>(index) / count * 100));
    overallLabel_->setText(tr("Image %1 of %2").arg(index + 1).arg(count));
}

void StandAloneProgressAbort::onCancel() {
    aborted_ = true;
}
