// FilterWindow: whole settings moved between the current set and the open images: copied out,
// applied to the images selected in the strip, and pasted into them.

#include <vector>

#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "window/FilterWindow.h"

void FilterWindow::CopyCurrentParameters(ParameterSet& set) {
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    const ParameterSet& current = context->CurrentParameters();
    if (set.isSharedWith(current)) {
        return;
    }
    set = current;
    set.detach();
}

void FilterWindow::ApplyToSelectedFiles(const ParameterSet& set) {
    IHostAdapter* source = Source();
    GeneralFilter* context = Context();
    if (!HasBatchStrip() || source == nullptr || context == nullptr) {
        return;
    }
    // Taking the selection also queues each selected image for a new thumbnail.
    std::vector<int> ids;
    batchStrip->SelectedIds(ids);
    source->SetFileParameters(source->CurrentFileIndex(), context->CurrentParameters());
    for (const int id : ids) {
        ParameterSet target = source->FileParameters(id);
        CopyParametersToFile(set, target, id);
        target.insert(Key::FUsC, true);
        source->SetFileParameters(id, target);
    }
}

void FilterWindow::PasteParameters(const ParameterSet& set) {
    ApplyToSelectedFiles(set);
    IHostAdapter* source = Source();
    GeneralFilter* context = Context();
    if (source == nullptr || context == nullptr) {
        return;
    }
    context->ApplyHostParameters(source->FileParameters(source->CurrentFileIndex()));
    CopyCurrentParametersToControls();
}
