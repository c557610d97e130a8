#pragma once
// testhost's side of the automation plug-in interface: the plug-ins found below a plug-in
// folder, the messages the editor sends them (start-up, shut-down, unload, idle ticks, Do It),
// the action control, reference and list suites, the notifiers, history steps and the host's
// facts and faults. Everything it does goes to the play log, one line a step.
//
// One instance per process, on the calling thread.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/AutomationPluginSdk.h"
#include "testhost/FilterHost.h"
#include "testhost/HostServices.h"

namespace testhost {

struct LoadedPlugin {
    int copy = 0;  // 1, 2, ... in the order of their paths
    std::string path;
    void* library = nullptr;
    sdk::FourCode kind = 0;
    std::string scope;  // the scripting scope: the string id of the plug-in's event
    sdk::AutoPluginEntryProc automation = nullptr;
    sdk::FilterEntryProc filter = nullptr;
    sdk::MessageData message{};  // its globals live here between messages
    void* lastGlobals = nullptr;
};

struct Notifier {
    sdk::PluginReference plugin;
    sdk::DescriptorType event;
    sdk::NotifyProc proc;
    void* data;
};

// A layer of the document: background, plain or a smart object with its smart filters.
struct Layer {
    std::string name;
    int32_t opacity = 100;
    bool background = false;
    bool smart = false;
    int smartFilters = 0;
    std::shared_ptr<Document> pixels;  // null when the run has no document
};

// The document the plays act on: layers bottom first, the target layer and the selection.
struct LayerDocument {
    std::vector<Layer> layers;
    std::size_t target = 0;
    std::string selection = "none";  // "none", "transparency"
    int madeLayers = 0;

    bool HasBackground() const { return !layers.empty() && layers.front().background; }
    // The layer a by-index reference names: the background is 0, other layers count from 1.
    Layer* ByIndex(uint32_t index);
    std::string Summary() const;
};

// What the host says of itself and the faults of this run.
struct HostFacts {
    std::optional<bool> limited;     // the application's "limited" property
    std::optional<int32_t> major;    // its major version (HstV / VrsM)
    sdk::SPErr getResult = 0;        // every Get answers this when non-zero
    sdk::SPErr addNotifyResult = 0;  // every AddNotify answers this when non-zero
    int failPlays = 0;               // the first n plays answer -1
    sdk::SPErr copyResult = 0;       // the answer to a layer copy (CpTL)
    sdk::SPErr makeResult = 0;       // the answer to making a layer (Mk)
    sdk::SPErr listCountResult = 0;  // the answer to every list count
};

class AutomationHost {
public:
    static AutomationHost& Instance();

    // Loads every plug-in (a shared library with a property list) below folder.
    bool LoadFolder(const std::string& folder);
    // Sends one message to one plug-in and logs its answer.
    sdk::SPErr Send(LoadedPlugin& plugin, const char* caller, const char* selector,
                    sdk::ActionParameters* parameters = nullptr);
    // Runs one step of --steps for every automation plug-in; false for an unknown step.
    bool Step(const std::string& step);

    // One idle tick to every idle notifier.
    void Idle();
    // Records the filter event --event describes, as the editor records a filter run.
    void RecordFilterEvent();
    // Runs the filter plug-in found below the folder on the target layer, with its window, and
    // records its event.
    void RunFilter();
    // Acts out a play of one of the editor's own events; its answer.
    sdk::SPErr ActOut(sdk::DescriptorType event, const Descriptor* descriptor);
    // Hands an event the host played or recorded to the notifiers that want it.
    void Notify(sdk::DescriptorType event, sdk::ActionDescriptor descriptor);

    sdk::DescriptorType TypeId(const std::string& stringId);
    std::string StringId(sdk::DescriptorType typeId) const;
    std::string Name(sdk::DescriptorType id) const;  // a code or a string id, for the log

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::vector<std::unique_ptr<LoadedPlugin>> plugins;
    std::vector<Notifier> notifiers;
    HostFacts facts;
    LayerDocument document;
    std::string eventKeys;                      // --event: the recorded event's keys
    std::string eventId = "Velmora Emulsor 5";  // --event-id: its string id
    std::string eventCode;  // --event-code: record it under this four-character id instead
    int historySteps = 0;
    std::unique_ptr<FilterHost> filterHost;  // its parameters handle lives across runs
    std::FILE* log = stdout;
    bool active = false;  // an automation run: suite releases are logged too
    int idleTicks = 0;
    int plays = 0;

private:
    AutomationHost() = default;
    std::vector<std::string> stringIds_;  // run-time id i + 1 names stringIds_[i]
    std::map<sdk::DescriptorType, std::string> codeStringIds_;
};

// The action control, reference and list suites by name and version; null for others.
const void* AutomationSuite(const std::string& name, int32_t version);
Reference* AsReference(sdk::ActionReference reference);
sdk::ActionList MakeList(const ListValue& list);
// A code's four characters when they are printable, else the number.
std::string CodeText(int32_t code);

}  // namespace testhost
