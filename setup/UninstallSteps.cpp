#include "setup/UninstallSteps.h"

namespace setup {

int UninstallProduct(const std::string&, const std::string&) {
    return 0;
}

}  // namespace setup
