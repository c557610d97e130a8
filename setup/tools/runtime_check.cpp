// emulsor-runtime-check: the installer's run-time check. It loads every shared library that
// the installed programs and plug-ins need (the list is made from their dynamic sections at
// build time and embedded as the resource "RUNTIME_LIBRARIES") and names each one that can't
// be loaded. Exit status 0 when all load, 1 otherwise; the message goes to standard error in
// the user's language.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "setup/SetupHelpers.h"
#include "setup/StringTable.h"
#include "setup/TextHelpers.h"

int main() {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (setup::LoadResourceBytes("RUNTIME_LIBRARIES", "TEXT", &data, &size) != 0) {
        std::fprintf(stderr, "%s\n", setup::LoadResourceString(setup::kTextRuntimeFailed).c_str());
        return 1;
    }
    std::istringstream names(std::string(reinterpret_cast<const char*>(data), size));
    int missing = 0;
    for (std::string name; std::getline(names, name);) {
        name = setup::Trim(name);
        if (name.empty()) {
            continue;
        }
        void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) {
            const std::string text = setup::ReplaceAll(
                setup::LoadResourceString(setup::kTextRuntimeLibraryMissing), "%s", name);
            std::fprintf(stderr, "%s\n", text.c_str());
            ++missing;
        }
    }
    // Leave without the loaded libraries' exit handlers: they were loaded only to see that they
    // load, never set up.
    std::fflush(stderr);
    _exit(missing == 0 ? 0 : 1);
}
