// FilterWindow: whole settings moved between the current set and the open images: copied out,
// applied to the images selected in the strip, and pasted into them.

#include <vector>

#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "window/FilterWindow.h"

namespace {

// An empty set carries only the three locale maps; such a set has no values to paste.
bool HoldsParameters(const ParameterSet& set) {
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        if (it.key() != Key::SEls && it.key() != Key::SElc && it.key() != Key::SEld) {
            return true;
        }
    }
    return false;
}

}  // namespace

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
    // Nothing copied yet: pasting would replace every selected image's setting with an empty one.
    if (!HoldsParameters(set)) {
        return;
    }
    ApplyToSelectedFiles(set);
    IHostAdapter* source = Source();
    GeneralFilter* context = Context();
    if (source == nullptr || context == nullptr) {
        return;
    }
    context->ApplyHostParameters(source->FileParameters(source->CurrentFileIndex()));
    CopyCurrentParametersToControls();
}
