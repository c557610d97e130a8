#include "app/EditorWindow.h"

#include <utility>

namespace {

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
