/*
 * Gives the preview's critical messages a title and text and shows them either through an
 * installed replacement or in a modal QMessageBox.
 */
#include "preview/PreviewMessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "model/Filter.h"
#include "model/GeneralFilter.h"

namespace {

// Null means the real box is used.
PreviewCriticalBox g_box = nullptr;

}  // namespace

QString PreviewFilterName() {
    GeneralFilter* context = GeneralFilter::Instance();
    if (context == nullptr || !context->GetFilter()) {
        return QString();
    }
    return context->GetFilter()->FilterName();
}

QString PreviewOutOfMemoryText() {
    return QCoreApplication::translate(
        "FilterWindow",
        "The filter ran out of available memory while rendering the preview image.");
}

// The title is looked up on each call, so it follows the current filter.
void ShowPreviewCritical(const QString& text) {
    if (g_box != nullptr) {
        g_box(PreviewFilterName(), text);
        return;
    }
    QMessageBox::critical(QApplication::focusWidget(), PreviewFilterName(), text, QMessageBox::Ok);
}

// Keep the returned value and pass it back to restore the earlier state.
PreviewCriticalBox SetPreviewCriticalBoxForTesting(PreviewCriticalBox box) {
    PreviewCriticalBox previous = g_box;
    g_box = box;
    return previous;
}
