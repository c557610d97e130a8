// The library's one entry: it keeps the plug-in object in the message's globals pointer and
// turns every failure into the host interface's error code; nothing raised crosses it.

#include <algorithm>
#include <new>

#include "layerplug/AutomationPlugin.h"
#include "layerplug/Suites.h"

namespace {

using layerplug::LayvancePlugin;

sdk::SPErr RunMessage(const char* caller, const char* selector, sdk::MessageData& data) {
    layerplug::ProcessState& p = layerplug::Process();
    p.basic = data.basic;
    if (data.globals == nullptr) {
        LayvancePlugin* made = layerplug::CreateLayvancePlugin(data.self);
        if (made == nullptr) {
            return layerplug::kCodeNoMemory;
        }
        try {
            p.liveObjects.push_back(made);
        } catch (const std::bad_alloc&) {
            delete made;
            return layerplug::kCodeNoMemory;
        }
        data.globals = made;
    } else if (std::find(p.liveObjects.begin(), p.liveObjects.end(), data.globals) ==
               p.liveObjects.end()) {
        // A pointer to an object this library deleted: never touch it.
        return layerplug::kCodePARM;
    }
    auto* object = static_cast<LayvancePlugin*>(data.globals);
    sdk::SPErr result = 0;
    bool raisedObject = false;
    try {
        result = object->Message(caller, selector, &data);
    } catch (const layerplug::SuiteUnavailable& failure) {
        result = failure.code;
    } catch (const layerplug::HostError& failure) {
        result = layerplug::ErrorCodeForHostError(failure.code);
    } catch (LayvancePlugin* raised) {
        result = raised->lastError;
        raisedObject = true;
    } catch (...) {
        result = layerplug::kCodePARM;
    }
    // An unload always ends the object; a reload only when it failed.
    const bool deleteAfter = raisedObject || layerplug::IsUnloadMessage(caller, selector) ||
                             (result != 0 && layerplug::IsReloadMessage(caller, selector));
    if (deleteAfter) {
        p.liveObjects.erase(std::find(p.liveObjects.begin(), p.liveObjects.end(), object));
        delete object;
        data.globals = nullptr;
    }
    return result;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) sdk::SPErr AutoPluginMain(const char* caller,
                                                                            const char* selector,
                                                                            void* message) {
    if (message == nullptr) {
        return layerplug::kCodePARM;
    }
    try {
        return RunMessage(caller, selector, *static_cast<sdk::MessageData*>(message));
    } catch (...) {
        return layerplug::kCodePARM;
    }
}
