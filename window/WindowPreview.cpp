// FilterWindow: its parts that talk to the preview area, the strip of open images and the
// parameter pane.

#include "window/FilterWindow.h"

#include <QKeyEvent>

#include "model/GeneralFilter.h"
#include "system/UsageValues.h"
#include "window/WindowNeighbours.h"

namespace {

SaveToFolderQuestion& SaveQuestion() {
    static SaveToFolderQuestion question;
    return question;
}

}  // namespace

void SetSaveToFolderQuestionForTesting(SaveToFolderQuestion question) {
    SaveQuestion() = std::move(question);
}

std::optional<SaveToFolderChoice> AskSaveToFolder(QWidget* parent, const QList<int>& selected) {
    if (SaveQuestion()) {
        return SaveQuestion()(parent, selected);
    }
    return std::nullopt;
}

bool FilterWindow::PreviewRendering() {
    return false;
}

void FilterWindow::PreviewUseTool(int /*mode*/) {}

int FilterWindow::PreviewMinimumWidth() {
    return 0;
}

void FilterWindow::AbortPreview() {}

void FilterWindow::ReloadImageViews() {}

void FilterWindow::SetPreviewSplitMode(int /*mode*/) {}

bool FilterWindow::SetShowOriginal(bool /*original*/) {
    return false;
}

void FilterWindow::PreviewSpace(bool /*pressed*/) {}

void FilterWindow::ForwardModifierKey(QObject* /*target*/, QKeyEvent* /*event*/) {}

void FilterWindow::PreviewZoomFit() {}

void FilterWindow::PreviewZoomOneToOne() {}

bool FilterWindow::PreviewSetZoomLevel(double /*zoom*/) {
    return false;
}

void FilterWindow::ManageinPreviewControlVisibility() {}

bool FilterWindow::HasBatchStrip() const {
    return false;
}

QList<int> FilterWindow::SelectedImageIds() {
    return {};
}

void FilterWindow::ConnectStripRemovals() {}

void FilterWindow::UpdateStepButtons() {}

void FilterWindow::StripSelectAll() {}

void FilterWindow::StripSelectCurrentOnly() {}

bool FilterWindow::StripHasFocus() const {
    return false;
}

void FilterWindow::filesAdded(const QList<int>& /*ids*/) {}

void FilterWindow::removeSelected() {
    UpdateButtonTexts();
}

void FilterWindow::MoveNext() {}

void FilterWindow::MovePrevious() {}

void FilterWindow::SelectAllNone() {}

int FilterWindow::CurrentParameterTab() const {
    return 0;
}

void FilterWindow::SetCurrentParameterTab(int /*tab*/) {}

void FilterWindow::PushValueToControls(int /*key*/, const QVariant& /*value*/) {}
