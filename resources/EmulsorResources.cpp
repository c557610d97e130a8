#include "resources/EmulsorResources.h"

#include <QtGlobal>

void InitEmulsorResources() {
    // A reference to the collection's initialiser keeps the linker from
    // dropping it out of the static library.
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(controls);
}
