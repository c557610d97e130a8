#pragma once
// The plug-in's process-wide state and its host suites.
//
// One of each per loaded copy of the library. Everything runs on the host's thread, one call at
// a time, so nothing is locked. Error model: a failed host call raises HostError with the host's
// code (widened with its sign); a suite that cannot be acquired raises SuiteUnavailable with the
// acquisition's code, or Parm without an SPBasic suite. The entry and the callbacks are the only
// places that catch; nothing escapes into the host.

#include <cstdint>
#include <vector>

#include "sdk/AutomationPluginSdk.h"

namespace layerplug {

inline constexpr sdk::SPErr kCodeParm = 0x5061726D;       // 'Parm'
inline constexpr sdk::SPErr kCodePARM = 0x5041524D;       // 'PARM'
inline constexpr sdk::SPErr kCodeNoMemory = 0x214D454D;   // '!MEM'
inline constexpr sdk::SPErr kCodeNoMessage = 0x214D5347;  // '!MSG'
inline constexpr sdk::SPErr kCodeFailedBar = 0x66626172;  // 'fbar'

struct HostError {
    sdk::SPErr code;
};
struct SuiteUnavailable {
    sdk::SPErr code;
};

// Raises HostError when a host call answered non-zero.
void Check(sdk::SPErr result);

// The loader hands out one library for every path it was loaded by (a link in a second plug-in
// folder included), so one state may serve several plug-in objects: what belongs to one object
// names that object.
struct ProcessState {
    sdk::SuiteBroker* basic = nullptr;  // replaced by the one in every message
    // The plug-in objects this library made and has not deleted; none at load.
    std::vector<const void*> liveObjects;
    // This library registered the filter-event key and has not erased it ...
    bool filterEventKeyRegistered = false;
    // ... for this object of its own, which has not gone yet; null once it has.
    const void* filterEventKeyHolder = nullptr;
    int32_t idleEventCount = 0;
    bool olderFullHostKnown = false;
    bool olderFullHost = false;
    sdk::SPErr lastHistoryResult = 0;
};
ProcessState& Process();

// Each suite is acquired on first use and kept until ReleaseSuites.
const sdk::ActionDescriptorSuite& Descriptors();
const sdk::ActionControlSuite& Control();
const sdk::ActionReferenceSuite& References();
const sdk::ActionListSuite& Lists();
const sdk::DescriptorRegistrySuite& Registry();
const sdk::ZStringSuite& ZStrings();

// Releases every held suite (descriptor, control, reference, list, registry, handle, UI hooks,
// ZString, access, file list, buffer, channel ports, runtime, property, alias, resource) and
// clears its pointer; without an SPBasic suite the pointers are only cleared.
void ReleaseSuites();

// Makes an empty descriptor or reference (raises when the host cannot); frees one through its
// suite, never raising.
void MakeHandle(sdk::ActionDescriptor* handle);
void MakeHandle(sdk::ActionReference* handle);
void FreeHandle(sdk::ActionDescriptor handle) noexcept;
void FreeHandle(sdk::ActionReference handle) noexcept;
void FreeHandle(sdk::ActionList handle) noexcept;

// A descriptor, reference or list for the scope that uses it: freed through its suite when it
// leaves the scope, if it was made (Make) or handed over (Receive) and is not null.
template <class Handle>
class Holder {
public:
    Holder() = default;
    ~Holder() { Reset(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Makes an empty one; raises when the host cannot.
    void Make() {
        Reset();
        owned_ = true;
        MakeHandle(&handle_);
    }
    // Where a host call puts a new one that this holder then owns.
    Handle* Receive() {
        Reset();
        owned_ = true;
        return &handle_;
    }
    Handle get() const { return handle_; }
    void Reset() noexcept {
        if (owned_ && handle_ != nullptr) {
            FreeHandle(handle_);
        }
        owned_ = false;
        handle_ = nullptr;
    }

private:
    bool owned_ = false;
    Handle handle_ = nullptr;
};

using DescriptorHolder = Holder<sdk::ActionDescriptor>;
using ReferenceHolder = Holder<sdk::ActionReference>;
using ListHolder = Holder<sdk::ActionList>;

// A host string, released when it leaves the scope.
class ZStringHolder {
public:
    ZStringHolder() = default;
    ~ZStringHolder();
    ZStringHolder(const ZStringHolder&) = delete;
    ZStringHolder& operator=(const ZStringHolder&) = delete;
    sdk::ZString* Receive();
    sdk::ZString get() const { return text_; }

private:
    sdk::ZString text_ = nullptr;
};

}  // namespace layerplug
