// The filter's exported entry: selector dispatch, the host suites around every call, the run's
// FilterGlobals, Prepare's checks, and the one place where exceptions stop: nothing crosses the
// entry into the host.

#include <sys/utsname.h>

#include <exception>
#include <new>
#include <stdexcept>

#include "hostfilter/ColorServices.h"
#include "hostfilter/FilterGlobals.h"
#include "hostfilter/PluginState.h"
#include "hostfilter/ServerLaunch.h"
#include "platform/DebugOutput.h"

namespace {

// One suite to fetch: the name and version that the host's acquire and release calls both take,
// and the address of the PluginState pointer that receives it.
struct SuiteSlot {
    const char* name;
    int32_t version;
    const void** pointer;
};

// Each slot points into State(), so acquiring and releasing walk the same list and cannot drift
// apart when a suite is added here.
std::vector<SuiteSlot> Suites() {
    PluginState& s = State();
    return {
        {sdk::kDescriptorRegistrySuite, sdk::kDescriptorRegistrySuiteVersion,
         reinterpret_cast<const void**>(&s.registry)},
        {sdk::kActionDescriptorSuite, sdk::kActionDescriptorSuiteVersion,
         reinterpret_cast<const void**>(&s.descriptors)},
        {sdk::kHandleSuite, sdk::kHandleSuiteVersion, reinterpret_cast<const void**>(&s.handles)},
        {sdk::kColorSpaceSuite, sdk::kColorSpaceSuiteVersion,
         reinterpret_cast<const void**>(&s.colorSpace)},
        {sdk::kZStringSuite, sdk::kZStringSuiteVersion,
         reinterpret_cast<const void**>(&s.zstrings)},
    };
}

// A suite the host does not offer leaves its pointer null instead of failing the call. Each
// pointer is cleared first, so nothing from an earlier call survives a refusal.
void AcquireSuites() {
    PluginState& s = State();
    for (const SuiteSlot& slot : Suites()) {
        *slot.pointer = nullptr;
        if (s.basic == nullptr || s.basic->AcquireSuite == nullptr) {
            continue;
        }
        const void* suite = nullptr;
        if (s.basic->AcquireSuite(slot.name, slot.version, &suite) == 0) {
            *slot.pointer = suite;
        }
    }
}

// Gives back only what was acquired and nulls each pointer, so a second call does nothing. That
// matters because FinishRun releases the suites and DoFilterSelector releases again at its end.
void ReleaseSuites() {
    PluginState& s = State();
    for (const SuiteSlot& slot : Suites()) {
        if (*slot.pointer != nullptr && s.basic != nullptr && s.basic->ReleaseSuite != nullptr) {
            s.basic->ReleaseSuite(slot.name, slot.version);
        }
        *slot.pointer = nullptr;
    }
}

int16_t Prepare() {
    utsname system{};
    if (uname(&system) != 0) {
        return 1;
    }
    sdk::FilterRecord& record = *State().record;
    // Caps the host's figure at 52428800, which is 50 * 1024 * 1024, and never raises it: 60000000
    // becomes 52428800, while 30000000 stays.
    if (record.maxSpace >= 52428800) {
        record.maxSpace = 52428800;
    }
    return 0;
}

// Finish's flow and its clean-up: the run's object goes, the record is forgotten.
int16_t FinishRun() {
    PluginState& s = State();
    int16_t result = s.lastRunResult;
    if (s.globals) {
        // Finish runs while the suites and the record are still in place; the object, the suites
        // and the record are let go only afterwards, in that order.
        result = s.globals->Finish();
    }
    s.globals.reset();
    ReleaseSuites();
    s.record = nullptr;
    ReapEndedServers();
    return result;
}

// Ends a run after a failure. The server is told to quit before the reset, since the link belongs
// to the object being destroyed. A null text skips the debug output.
void DropRun(const char* text) {
    PluginState& s = State();
    if (text != nullptr) {
        platform::DebugOutput(text);
    }
    if (s.globals) {
        s.globals->QuitServerIfLinked();
    }
    s.globals.reset();
}

void DoFilterSelector(int16_t selector, sdk::FilterRecord* record, intptr_t* /*data*/,
                      int16_t* result, int32_t reserved) noexcept {
    // These calls return before any state is touched, and *result keeps whatever the caller put
    // there.
    if (selector == sdk::kSelectorAbout || record == nullptr) {
        return;
    }
    PluginState& s = State();
    s.record = record;
    s.basic = record->sSPBasic;
    AcquireSuites();
    try {
        UseBigDocumentCoordinates();
        ProbeColorServices(sdk::kSpaceRGB, sdk::kSpaceRGB);
        // The first call of a run makes the object and later selectors reuse it, until FinishRun
        // or DropRun resets it.
        if (!s.globals) {
            s.globals = std::make_unique<FilterGlobals>();
            s.globals->TakeReserved(reserved);
        }
        switch (selector) {
            case sdk::kSelectorParameters:
                *result = 0;
                break;
            case sdk::kSelectorPrepare:
                *result = Prepare();
                break;
            case sdk::kSelectorStart:
                *result = s.globals->Start();
                // A failed Start is cleaned up at once. FinishRun's return value is ignored, so
                // *result still holds Start's code.
                if (*result != 0) {
                    s.lastRunResult = *result;
                    try {
                        FinishRun();
                    } catch (const std::exception& error) {
                        // The host hears Start's result, whatever Finish met.
                        DropRun(error.what());
                    }
                }
                break;
            case sdk::kSelectorContinue:
                // Kept in PluginState as well, so the code outlives this call.
                s.lastRunResult = s.globals->Continue();
                *result = s.lastRunResult;
                break;
            case sdk::kSelectorFinish:
                *result = FinishRun();
                break;
            default:
                break;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory has its own result code and passes no text.
        DropRun(nullptr);
        *result = -108;
    } catch (const std::exception& error) {
        // Link and launch failures, transport errors and a parameter of the wrong kind alike.
        DropRun(error.what());
        *result = -1;
    } catch (...) {
        DropRun("An unknown failure ended the run.");
        *result = -1;
    }
    // Reached after success and after a caught exception alike, so no suite stays held between
    // host calls.
    ReleaseSuites();
}

__attribute__((destructor)) void UnloadLibrary() {
    State().globals.reset();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void HOSTFILTER_ENTRY(int16_t selector,
                                                                        sdk::FilterRecord* record,
                                                                        intptr_t* data,
                                                                        int16_t* result) {
    DoFilterSelector(selector, record, data, result, 0);
}
