#pragma once
// The base of automation plug-ins and the one new-layer plug-in derived from it.
//
// The host keeps the one plug-in object in the globals pointer of its messages; the entry
// (AutoPluginMain) creates it on the first message and deletes it after an unload. Every
// operation takes the host's message record and returns the host interface's error code
// (0 success); failures inside travel as the raised types of Suites.h.

#include <cstdint>

#include "sdk/AutomationPluginSdk.h"

namespace layerplug {

class AutomationPlugin {
public:
    AutomationPlugin() = default;
    AutomationPlugin(const AutomationPlugin&) = delete;
    AutomationPlugin& operator=(const AutomationPlugin&) = delete;

    // Slot order as the host interface has it.
    virtual ~AutomationPlugin();
    virtual sdk::SPErr DoIt(void* message);
    virtual sdk::SPErr Startup(void* message);
    virtual sdk::SPErr Shutdown(void* message);
    virtual sdk::SPErr Unload(void* message);
    virtual sdk::SPErr Reload(void* message);
    virtual sdk::SPErr About(void* message);
    // Dispatches a message to the operation of its caller and selector; '!MSG' for others.
    virtual sdk::SPErr Message(const char* caller, const char* selector, void* message);
};

class LayvancePlugin : public AutomationPlugin {
public:
    explicit LayvancePlugin(sdk::PluginReference reference) : reference_(reference) {}
    ~LayvancePlugin() override;
    sdk::SPErr DoIt(void* message) override;
    sdk::SPErr Startup(void* message) override;
    sdk::SPErr Shutdown(void* message) override;
    sdk::SPErr Unload(void* message) override;

    // The notifier for the idle event and for all events; data is the object.
    static void OnHostEvent(sdk::DescriptorType event, sdk::ActionDescriptor descriptor,
                            int32_t recordOptions, void* data) noexcept;

    sdk::PluginReference reference() const { return reference_; }
    // The host error the new-layer work recorded last.
    sdk::SPErr lastError = 0;

private:
    // Removes the notifiers still installed; never raises.
    void RemoveNotifiers() noexcept;
    void OnIdle();
    void OnEvent(sdk::DescriptorType event, sdk::ActionDescriptor descriptor);

    sdk::PluginReference reference_;
    bool started_ = false;
    // The notifiers this object installed and has not removed.
    bool idleNotifier_ = false;
    bool allNotifier_ = false;
};

// Null when memory runs out.
LayvancePlugin* CreateLayvancePlugin(sdk::PluginReference reference);

bool IsUnloadMessage(const char* caller, const char* selector);
bool IsReloadMessage(const char* caller, const char* selector);
// SPBasic's IsEqual when the host gives one.
bool IsEqual(const char* first, const char* second);

// Asked of the host afresh at every call.
bool IsLimitedHost();
// A full edition older than major version 12; asked once, then kept for the process.
bool IsOlderFullHost();

// The host interface's code for a raised host error ('PARM' for any the table lacks).
sdk::SPErr ErrorCodeForHostError(sdk::SPErr hostError);

}  // namespace layerplug
