/*
 * Acquires the host's suites on demand and keeps each one in a slot until ReleaseSuites. An
 * accessor such as Control goes through Held to Acquire, which asks the broker in Process().basic
 * only when the slot is empty, so that pointer must be set before the first use. The handle
 * functions and ZStringHolder build on the same accessors to make and free host objects.
 */
#include "layerplug/Suites.h"

#include <cstddef>

namespace layerplug {
namespace {

struct SuiteSlot {
    const char* name;
    int32_t version;
    const void* suite;
};

// In the order ReleaseSuites releases them.
enum SuiteIndex : std::size_t {
    kDescriptor,
    kControl,
    kReference,
    kList,
    kRegistry,
    kHandle,
    kUiHooks,
    kZString,
    kAccess,
    kFileList,
    kBuffer,
    kChannelPorts,
    kRuntime,
    kProperty,
    kAlias,
    kResource,
    kSuiteCount,
};

// Rows must follow SuiteIndex exactly: the index alone picks the row, and the compiler does not
// notice two swapped rows.
SuiteSlot slots[kSuiteCount] = {
    {sdk::kActionDescriptorSuite, sdk::kActionDescriptorSuiteVersion, nullptr},
    {sdk::kActionControlSuite, sdk::kActionControlSuiteVersion, nullptr},
    {sdk::kActionReferenceSuite, sdk::kActionReferenceSuiteVersion, nullptr},
    {sdk::kActionListSuite, sdk::kActionListSuiteVersion, nullptr},
    {sdk::kDescriptorRegistrySuite, sdk::kDescriptorRegistrySuiteVersion, nullptr},
    {sdk::kHandleSuite, sdk::kHandleSuiteVersion, nullptr},
    {"Photoshop UIHooks Suite for Plug-ins", 1, nullptr},
    {sdk::kZStringSuite, sdk::kZStringSuiteVersion, nullptr},
    {"SP Access Suite", 3, nullptr},
    {"Photoshop GetFileList Suite for Plug-ins", 4, nullptr},
    {"Photoshop Buffer Suite for Plug-ins", 1, nullptr},
    {"Photoshop ChannelPorts Suite for Plug-ins", 3, nullptr},
    {"SP Runtime Suite", 5, nullptr},
    {"Photoshop Property Suite for Plug-ins", 1, nullptr},
    {"Photoshop Alias Utility Suite", 1, nullptr},
    {"Photoshop Resource Suite for Plug-ins", 3, nullptr},
};

const void* Acquire(SuiteIndex index) {
    SuiteSlot& slot = slots[index];
    if (slot.suite != nullptr) {
        return slot.suite;
    }
    sdk::SuiteBroker* basic = Process().basic;
    if (basic == nullptr || basic->AcquireSuite == nullptr) {
        throw SuiteUnavailable{kCodeParm};
    }
    const void* suite = nullptr;
    const sdk::SPErr result = basic->AcquireSuite(slot.name, slot.version, &suite);
    if (result != 0) {
        throw SuiteUnavailable{result};
    }
    // A zero result with no pointer still counts as unavailable. The slot is filled only after
    // both tests, so a failed attempt is tried again on the next use.
    if (suite == nullptr) {
        throw SuiteUnavailable{kCodeParm};
    }
    slot.suite = suite;
    return suite;
}

template <class Suite>
const Suite& Held(SuiteIndex index) {
    // The cast is unchecked, so each accessor must pair its suite type with the matching index.
    return *static_cast<const Suite*>(Acquire(index));
}

// The library's suites go when the process lets go of it.
__attribute__((destructor)) void ReleaseAtDetach() {
    ReleaseSuites();
}

}  // namespace

void Check(sdk::SPErr result) {
    if (result != 0) {
        throw HostError{result};
    }
}

ProcessState& Process() {
    // Created on first call, so it is ready whichever file's initialisers run first.
    static ProcessState state;
    return state;
}

const sdk::ActionDescriptorSuite& Descriptors() {
    return Held<sdk::ActionDescriptorSuite>(kDescriptor);
}
const sdk::ActionControlSuite& Control() {
    return Held<sdk::ActionControlSuite>(kControl);
}
const sdk::ActionReferenceSuite& References() {
    return Held<sdk::ActionReferenceSuite>(kReference);
}
const sdk::ActionListSuite& Lists() {
    return Held<sdk::ActionListSuite>(kList);
}
const sdk::DescriptorRegistrySuite& Registry() {
    return Held<sdk::DescriptorRegistrySuite>(kRegistry);
}
const sdk::ZStringSuite& ZStrings() {
    return Held<sdk::ZStringSuite>(kZString);
}

void ReleaseSuites() {
    sdk::SuiteBroker* basic = Process().basic;
    for (SuiteSlot& slot : slots) {
        if (slot.suite != nullptr && basic != nullptr && basic->ReleaseSuite != nullptr) {
            basic->ReleaseSuite(slot.name, slot.version);
        }
        // Cleared even when there is no broker to release through, so a later accessor acquires
        // afresh instead of using a stale pointer.
        slot.suite = nullptr;
    }
}

// Overloads let Holder::Make pick the suite from the handle type. Lists have none, so a ListHolder
// can only be filled through Receive.
void MakeHandle(sdk::ActionDescriptor* handle) {
    Check(Descriptors().Make(handle));
}
void MakeHandle(sdk::ActionReference* handle) {
    Check(References().Make(handle));
}

// A handle a holder owns came through its suite, which is then held; should the suites have
// been released in between, the suite is acquired again.
void FreeHandle(sdk::ActionDescriptor handle) noexcept {
    // Holder's destructor ends up here, possibly while another exception is unwinding; one
    // escaping this noexcept function would end the process.
    try {
        Descriptors().Free(handle);
    } catch (...) {
    }
}
void FreeHandle(sdk::ActionReference handle) noexcept {
    try {
        References().Free(handle);
    } catch (...) {
    }
}
void FreeHandle(sdk::ActionList handle) noexcept {
    try {
        Lists().Free(handle);
    } catch (...) {
    }
}

ZStringHolder::~ZStringHolder() {
    if (text_ != nullptr) {
        try {
            ZStrings().Release(text_);
        } catch (...) {
        }
    }
}

sdk::ZString* ZStringHolder::Receive() {
    // Releases the earlier string first, so a reused holder does not leak it when the host writes
    // a new one.
    if (text_ != nullptr) {
        ZStrings().Release(text_);
        text_ = nullptr;
    }
    return &text_;
}

}  // namespace layerplug
