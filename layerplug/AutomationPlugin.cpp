/*
 * Routes a host message to one virtual operation by its caller and selector, both of which must
 * match. The operations here succeed without doing anything, except that unloading also releases
 * the suites, so a derived plug-in overrides just what it needs. The comparison helpers also serve
 * the library's entry, which uses them to decide when the object is deleted. The entry stores the
 * host's basic suite before it dispatches, and the comparisons rely on that.
 */
#include "layerplug/AutomationPlugin.h"

#include <cstring>

#include "layerplug/Suites.h"

namespace layerplug {

AutomationPlugin::~AutomationPlugin() {
    // Runs after the derived destructor's body, which may still need the control suite to remove
    // its notifiers. After an unload message this is the second release, since Unload has made one
    // already.
    ReleaseSuites();
}

sdk::SPErr AutomationPlugin::DoIt(void* /*message*/) {
    return 0;
}
sdk::SPErr AutomationPlugin::Startup(void* /*message*/) {
    return 0;
}
sdk::SPErr AutomationPlugin::Shutdown(void* /*message*/) {
    return 0;
}
sdk::SPErr AutomationPlugin::Unload(void* /*message*/) {
    ReleaseSuites();
    return 0;
}
sdk::SPErr AutomationPlugin::Reload(void* /*message*/) {
    return 0;
}
sdk::SPErr AutomationPlugin::About(void* /*message*/) {
    return 0;
}

sdk::SPErr AutomationPlugin::Message(const char* caller, const char* selector, void* message) {
    const auto is = [&](const char* c, const char* s) {
        return IsEqual(caller, c) && IsEqual(selector, s);
    };
    if (is(sdk::kCallerAccess, sdk::kSelectorUnload)) {
        return Unload(message);
    }
    if (is(sdk::kCallerAccess, sdk::kSelectorReload)) {
        return Reload(message);
    }
    if (is(sdk::kCallerInterface, sdk::kSelectorAboutText)) {
        return About(message);
    }
    if (is(sdk::kCallerInterface, sdk::kSelectorStartup)) {
        return Startup(message);
    }
    if (is(sdk::kCallerInterface, sdk::kSelectorShutdown)) {
        return Shutdown(message);
    }
    if (is(sdk::kCallerEditor, sdk::kSelectorDoIt)) {
        return DoIt(message);
    }
    return kCodeNoMessage;
}

bool IsEqual(const char* first, const char* second) {
    // A null matches nothing, not even another null, and reaches neither the host's function nor
    // strcmp.
    if (first == nullptr || second == nullptr) {
        return false;
    }
    sdk::SuiteBroker* basic = Process().basic;
    if (basic != nullptr && basic->IsEqual != nullptr) {
        return basic->IsEqual(first, second) != 0;
    }
    return std::strcmp(first, second) == 0;
}

bool IsUnloadMessage(const char* caller, const char* selector) {
    return IsEqual(caller, sdk::kCallerAccess) && IsEqual(selector, sdk::kSelectorUnload);
}

bool IsReloadMessage(const char* caller, const char* selector) {
    return IsEqual(caller, sdk::kCallerAccess) && IsEqual(selector, sdk::kSelectorReload);
}

sdk::SPErr ErrorCodeForHostError(sdk::SPErr hostError) {
    struct Row {
        const char* code;  // four characters; null for the code 0xFFFFFF6C
        sdk::SPErr hostError;
    };
    // In table order; the last row whose host error matches gives the code.
    static const Row kRows[] = {
        {"!Acq", -1},     {"!Rel", -1},     {"AlRl", -1},     {"AdEx", -1},   {"BdAL", -1},
        {"!Now", -1},     {"!Nbl", -1},     {nullptr, -1},    {"BkRg", -1},   {"TAdd", -1},
        {"BFIt", -1},     {"TIni", -1},     {"H!St", -1},     {"NSPP", -1},   {"AISC", -1},
        {"?Adp", -1},     {"PiLI", -1},     {"PiH0", -30900}, {"AdHo", -1},   {"P!Fd", -30900},
        {"CPPL", -1},     {"BPrI", -1},     {"S!Fd", -30900}, {"SExi", -1},   {"SRel", -1},
        {"SLIt", -1},     {"SIVs", -1},     {"!Hlp", -1},     {"!MEM", -108}, {"PARM", -50},
        {"!IMP", -30900}, {"CANT", -30901}, {"STOP", -128},
    };
    // Stays in force when no row matches. That includes 0, so call this for failures only.
    sdk::SPErr code = kCodePARM;
    for (const Row& row : kRows) {
        // The scan doesn't stop at a match, so later rows overwrite earlier ones: -30900 passes
        // PiH0, P!Fd and S!Fd and ends as !IMP, and -1 ends as !Hlp. Reordering rows changes the
        // results.
        if (row.hostError != hostError) {
            continue;
        }
        if (row.code == nullptr) {
            code = static_cast<sdk::SPErr>(0xFFFFFF6Cu);
        } else {
            char text[5] = {};
            std::memcpy(text, row.code, 4);
            code = static_cast<sdk::SPErr>(sdk::FourCC(text));
        }
    }
    return code;
}

}  // namespace layerplug
