// The resource table of a setup program that carries no resources of its own.

#include "setup/EmbeddedResources.h"

namespace setup {

std::span<const EmbeddedResource> EmbeddedResources() {
    return {};
}

}  // namespace setup
