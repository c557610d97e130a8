/*
 * Holds the process's one window factory and finds the open editor's widget through the
 * application object.
 */
#include "app/EditorWindow.h"

#include <QCoreApplication>
#include <utility>

#include "app/BaseGraphicsApplication.h"

namespace {

// Built on first use, so a factory can be installed at any point of start-up.
EditorWindowFactory& InstalledFactory() {
    static EditorWindowFactory factory;
    return factory;
}

}  // namespace

void SetEditorWindowFactory(EditorWindowFactory factory) {
    InstalledFactory() = std::move(factory);
}

const EditorWindowFactory& CurrentEditorWindowFactory() {
    return InstalledFactory();
}

QWidget* CurrentEditorWindowWidget() {
    auto* application = qobject_cast<BaseGraphicsApplication*>(QCoreApplication::instance());
    // Null as well when the application is of another class.
    EditorWindow* window = application ? application->CurrentFilterWindow() : nullptr;
    return window ? window->Window() : nullptr;
}
