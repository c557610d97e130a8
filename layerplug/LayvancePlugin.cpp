// The new-layer plug-in's messages: start-up and shut-down registration, the direct run, the
// host tests and the idle event.

#include <new>

#include "layerplug/AutomationPlugin.h"
#include "layerplug/Suites.h"
#include "layerplug/Texts.h"

namespace layerplug {
namespace {

constexpr sdk::DescriptorKey kNLal = sdk::FourCC("NLal");
constexpr sdk::DescriptorKey kBoom = sdk::FourCC("boom");

// Whether another copy of the plug-in holds the filter-event key: another object of this library
// (loaded again by another path, a link to it included), or another library whose key is in the
// registry. A key this library left for an object that has gone is taken over.
bool AnotherCopyLoaded(const LayvancePlugin* self) {
    const ProcessState& p = Process();
    if (p.filterEventKeyRegistered) {
        return p.filterEventKeyHolder != nullptr && p.filterEventKeyHolder != self;
    }
    DescriptorHolder found;
    const sdk::SPErr result = Registry().Get(FilterEventKey().c_str(), found.Receive());
    return result == 0 && found.get() != nullptr;
}

struct HostFacts {
    bool limitedKey = false;  // the application has the "limited" property
    bool limitedValue = false;
    int32_t majorVersion = 0;
};

// Reads what the host says of itself; raises at the first failed call with what it read so far
// left in facts.
void ReadHostFacts(HostFacts& facts) {
    const sdk::ActionControlSuite& control = Control();
    const sdk::ActionDescriptorSuite& d = Descriptors();
    const sdk::ActionReferenceSuite& r = References();
    {
        sdk::DescriptorType limited = 0;
        Check(control.StringIDToTypeID("limited", &limited));
        ReferenceHolder reference;
        reference.Make();
        Check(r.PutProperty(reference.get(), sdk::ids::kProperty, limited));
        Check(r.PutEnumerated(reference.get(), sdk::ids::kApplication, sdk::ids::kOrdinal,
                              sdk::ids::kTarget));
        DescriptorHolder result;
        Check(control.Get(result.Receive(), reference.get()));
        sdk::Boolean has = 0;
        if (result.get() != nullptr) {
            Check(d.HasKey(result.get(), limited, &has));
        }
        if (has != 0) {
            sdk::Boolean value = 0;
            Check(d.GetBoolean(result.get(), limited, &value));
            facts.limitedKey = true;
            facts.limitedValue = value != 0;
        }
    }
    ReferenceHolder reference;
    reference.Make();
    Check(r.PutProperty(reference.get(), sdk::ids::kProperty, sdk::ids::kHostVersion));
    Check(r.PutEnumerated(reference.get(), sdk::ids::kApplication, sdk::ids::kOrdinal,
                          sdk::ids::kTarget));
    DescriptorHolder result;
    Check(control.Get(result.Receive(), reference.get()));
    sdk::Boolean has = 0;
    if (result.get() != nullptr) {
        Check(d.HasKey(result.get(), sdk::ids::kHostVersion, &has));
    }
    if (has == 0) {
        return;
    }
    sdk::DescriptorType objectClass = 0;
    DescriptorHolder version;
    Check(d.GetObject(result.get(), sdk::ids::kHostVersion, &objectClass, version.Receive()));
    has = 0;
    if (version.get() != nullptr) {
        Check(d.HasKey(version.get(), sdk::ids::kVersionMajor, &has));
    }
    if (has != 0) {
        Check(d.GetInteger(version.get(), sdk::ids::kVersionMajor, &facts.majorVersion));
    }
}

bool Limited(const HostFacts& facts) {
    if (facts.limitedKey) {
        return facts.limitedValue;
    }
    return facts.majorVersion == 1 || facts.majorVersion == 2;
}

}  // namespace

LayvancePlugin* CreateLayvancePlugin(sdk::PluginReference reference) {
    return new (std::nothrow) LayvancePlugin(reference);
}

bool IsLimitedHost() {
    HostFacts facts;
    try {
        ReadHostFacts(facts);
    } catch (const HostError&) {
        return false;
    }
    return Limited(facts);
}

bool IsOlderFullHost() {
    ProcessState& p = Process();
    if (!p.olderFullHostKnown) {
        HostFacts facts;
        bool limited = false;
        try {
            ReadHostFacts(facts);
            limited = Limited(facts);
        } catch (const HostError&) {
            // the limited flag stays false; the version read so far decides
        }
        p.olderFullHost = !limited && facts.majorVersion < 12;
        p.olderFullHostKnown = true;
    }
    return p.olderFullHost;
}

// An object that goes takes its notifiers with it: the host would otherwise call them with an
// object that no longer exists.
LayvancePlugin::~LayvancePlugin() {
    RemoveNotifiers();
    ProcessState& p = Process();
    if (p.filterEventKeyHolder == this) {
        p.filterEventKeyHolder = nullptr;
    }
}

void LayvancePlugin::RemoveNotifiers() noexcept {
    const auto remove = [this](bool& installed, sdk::DescriptorType event) {
        if (!installed) {
            return;
        }
        installed = false;
        try {
            Control().RemoveNotify(reference_, event);
        } catch (...) {
        }
    };
    remove(idleNotifier_, sdk::ids::kIdle);
    remove(allNotifier_, sdk::ids::kAllEvents);
}

sdk::SPErr LayvancePlugin::Startup(void* /*message*/) {
    if (started_) {
        return 0;
    }
    // A second copy installs nothing: with two notifiers every filter event would be replayed
    // twice.
    if (AnotherCopyLoaded(this)) {
        ShowLayvanceBox(LoadLayvanceText(3));
        return -1;
    }
    const sdk::ActionControlSuite& control = Control();
    idleNotifier_ =
        control.AddNotify(reference_, sdk::ids::kIdle, &LayvancePlugin::OnHostEvent, this) == 0;
    const sdk::SPErr added =
        control.AddNotify(reference_, sdk::ids::kAllEvents, &LayvancePlugin::OnHostEvent, this);
    if (added != 0) {
        return added;
    }
    allNotifier_ = true;
    started_ = true;

    DescriptorHolder flag;
    try {
        flag.Make();
        Check(Descriptors().PutBoolean(flag.get(), kNLal, 1));
    } catch (const HostError&) {
        return 0;
    }
    sdk::SPErr result = Registry().Register(FilterEventKey().c_str(), flag.get(), 0);
    if (result == 0) {
        Process().filterEventKeyRegistered = true;
        Process().filterEventKeyHolder = this;
    }
    if (IsLimitedHost()) {
        result = Registry().Register(LimitedHostKey().c_str(), flag.get(), 0);
    }
    return result;
}

sdk::SPErr LayvancePlugin::Shutdown(void* /*message*/) {
    if (started_ && allNotifier_) {
        Control().RemoveNotify(reference_, sdk::ids::kAllEvents);
        allNotifier_ = false;
    }
    // Only the copy that registered the key erases it (or one of this library after the holder
    // has gone); a second copy's shut-down must leave the first copy's in place.
    ProcessState& p = Process();
    if (p.filterEventKeyRegistered &&
        (p.filterEventKeyHolder == this || p.filterEventKeyHolder == nullptr)) {
        Registry().Erase(FilterEventKey().c_str());
        p.filterEventKeyRegistered = false;
        p.filterEventKeyHolder = nullptr;
    }
    return 0;
}

sdk::SPErr LayvancePlugin::DoIt(void* message) {
    const auto* doIt = static_cast<const sdk::DoItMessage*>(message);
    if (doIt != nullptr && doIt->actionParameters != nullptr &&
        doIt->actionParameters->playInfo == sdk::kPlayDisplay) {
        ShowLayvanceBox(LoadLayvanceText(4));
    }
    return 0;
}

// The notifiers go before the suites: removing them needs the control suite, which would
// otherwise be acquired again after its release.
sdk::SPErr LayvancePlugin::Unload(void* message) {
    RemoveNotifiers();
    return AutomationPlugin::Unload(message);
}

void LayvancePlugin::OnHostEvent(sdk::DescriptorType event, sdk::ActionDescriptor descriptor,
                                 int32_t /*recordOptions*/, void* data) noexcept {
    auto* self = static_cast<LayvancePlugin*>(data);
    if (self == nullptr) {
        return;
    }
    try {
        if (event == sdk::ids::kIdle) {
            self->OnIdle();
        } else {
            self->OnEvent(event, descriptor);
        }
    } catch (...) {
        // a failure ends the notifier silently
    }
}

void LayvancePlugin::OnIdle() {
    ProcessState& p = Process();
    if (p.idleEventCount == 0 && IsOlderFullHost()) {
        // Older full editions learn of the plug-in's event by playing it once; a failure is
        // tried again at the next idle event, uncounted.
        DescriptorHolder descriptor;
        descriptor.Make();
        Check(Descriptors().PutBoolean(descriptor.get(), kBoom, 1));
        sdk::DescriptorType event = 0;
        Check(Control().StringIDToTypeID(LayvanceEventName().c_str(), &event));
        DescriptorHolder result;
        Check(Control().Play(result.Receive(), event, descriptor.get(), sdk::kPlaySilent));
    }
    if (p.idleEventCount == 5) {
        Control().RemoveNotify(reference_, sdk::ids::kIdle);
        idleNotifier_ = false;
    }
    ++p.idleEventCount;
}

}  // namespace layerplug
