/*
 * Plays the editor's side of the plug-in interface: it loads plug-in libraries from a folder,
 * sends them messages and serves the action control, reference and list suites from a layer
 * document in memory. LoadFolder has to run first, then Step turns script words into messages,
 * idle ticks, filter runs and recorded events. Play gives an event to the automation plug-in whose
 * scope names it or else applies it to the document through ActOut, and Notify tells the
 * registered notifiers of a success. The suite callbacks have no context argument, so they reach
 * the shared state through the single Instance.
 */
#include "testhost/AutomationHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QString>

namespace testhost {
namespace {

// Goes through QString to turn UTF-16 into UTF-8; the result is a std::string.
std::string QStringFromUnits(const std::u16string& units) {
    return QString::fromStdU16String(units).toUtf8().toStdString();
}

AutomationHost& A() {
    return AutomationHost::Instance();
}

// A plug-in reference is the address of its LoadedPlugin, as LoadFolder stores it in message.self,
// so a cast brings the record back. Null gives 0, which no loaded copy has, since copies count
// from 1.
int CopyOf(sdk::PluginReference plugin) {
    return plugin == nullptr ? 0 : reinterpret_cast<LoadedPlugin*>(plugin)->copy;
}

// The handle is the address of a heap Descriptor, and ownership goes to whoever receives it.
sdk::ActionDescriptor NewDescriptor(Descriptor value = {}) {
    return reinterpret_cast<sdk::ActionDescriptor>(new Descriptor(std::move(value)));
}

// ---- action control ----

sdk::SPErr Play(sdk::ActionDescriptor* result, sdk::DescriptorType event,
                sdk::ActionDescriptor descriptor, int32_t option) {
    AutomationHost& h = A();
    if (result != nullptr) {
        *result = nullptr;
    }
    // Counted and logged before the forced failure below, so a play that fails still shows in
    // both.
    ++h.plays;
    h.Log("play \"%s\" option %d", h.Name(event).c_str(), option);
    // A countdown: with failPlays at 2 the next two plays answer -1 and the third goes through.
    if (h.facts.failPlays > 0) {
        --h.facts.failPlays;
        h.Log("play-failed \"%s\" -1", h.Name(event).c_str());
        return -1;
    }
    sdk::SPErr answer = 0;
    bool automationEvent = false;
    // The first loaded plug-in whose scope has the event's id takes the event, and the search
    // stops there. The scope text is turned into an id by TypeId, so both sides compare numbers
    // from the same table.
    for (auto& plugin : h.plugins) {
        if (plugin->automation != nullptr && !plugin->scope.empty() &&
            h.TypeId(plugin->scope) == event) {
            sdk::ActionParameters parameters{option, 0, descriptor};
            answer = h.Send(*plugin, sdk::kCallerEditor, sdk::kSelectorDoIt, &parameters);
            automationEvent = true;
            break;
        }
    }
    // An event that no automation plug-in claims acts on the layer document.
    if (!automationEvent) {
        answer = h.ActOut(event, reinterpret_cast<const Descriptor*>(descriptor));
    }
    // Leaving here keeps the notifiers from hearing of an event that did not happen, and the
    // result handle stays null.
    if (answer != 0) {
        return answer;
    }
    // The caller gets an empty descriptor of its own; the event's outcome is visible in the
    // document and the log.
    if (result != nullptr) {
        *result = NewDescriptor();
    }
    h.Notify(event, descriptor);
    return 0;
}

// True for an element that means "the current one" of the class, as opposed to one given by index
// or name.
bool IsTarget(const ReferenceElement& e, uint32_t cls) {
    return e.form == ReferenceElement::kEnumerated && e.desiredClass == cls &&
           e.enumType == sdk::ids::kOrdinal && e.value == sdk::ids::kTarget;
}

ObjectValue SmartObjectOf(const Layer& layer) {
    AutomationHost& h = A();
    auto object = std::make_shared<Descriptor>();
    // The list holds one empty object per smart filter, so its length alone carries the number: a
    // layer with 2 filters gives a list of 2.
    ListValue filters;
    for (int i = 0; i < layer.smartFilters; ++i) {
        filters.items.push_back(ObjectValue{h.TypeId("filterFX"), std::make_shared<Descriptor>()});
    }
    object->Put(h.TypeId("filterFX"), filters);
    return ObjectValue{h.TypeId("smartObject"), object};
}

// The target layer's index, the document's background, a layer by index and its smart object.
sdk::SPErr GetFromDocument(sdk::ActionDescriptor* result, const Reference* r) {
    AutomationHost& h = A();
    LayerDocument& doc = h.document;
    const std::vector<ReferenceElement> none;
    // A null reference is read as one without elements; it then matches no branch and answers -1.
    const std::vector<ReferenceElement>& e = r != nullptr ? r->elements : none;
    Descriptor out;
    std::string what = "?";
    sdk::SPErr answer = -1;
    // Elements run from the inside out: first the wanted property, then the object that has it.
    if (e.size() == 2 && e[0].form == ReferenceElement::kProperty &&
        e[0].key == sdk::ids::kItemIndex && IsTarget(e[1], sdk::ids::kLayer) &&
        !doc.layers.empty()) {
        what = "ItmI";
        // The item index counts from 1, so the bottom layer, target 0, is reported as 1.
        out.Put(sdk::ids::kItemIndex, static_cast<int32_t>(doc.target + 1));
        answer = 0;
    } else if (e.size() == 2 && e[0].form == ReferenceElement::kProperty &&
               e[0].desiredClass == sdk::ids::kBackgroundLayer &&
               IsTarget(e[1], sdk::ids::kDocument)) {
        what = "Bckg";
        // The result code is the whole answer here; on success the descriptor stays empty.
        answer = doc.HasBackground() ? 0 : -1;
    } else if (e.size() == 2 && e[0].form == ReferenceElement::kProperty &&
               e[0].key == h.TypeId("smartObject") && e[1].form == ReferenceElement::kIndex) {
        what = "smartObject " + std::to_string(e[1].index);
        const Layer* layer = doc.ByIndex(e[1].index);
        // A layer that exists but is no smart object still answers 0, with an empty descriptor.
        // Only an index without a layer keeps the -1.
        if (layer != nullptr) {
            if (layer->smart) {
                out.Put(h.TypeId("smartObject"), SmartObjectOf(*layer));
            }
            answer = 0;
        }
    } else if (e.size() == 1 && e[0].form == ReferenceElement::kIndex &&
               e[0].desiredClass == sdk::ids::kLayer) {
        what = "Lyr " + std::to_string(e[0].index);
        const Layer* layer = doc.ByIndex(e[0].index);
        if (layer != nullptr) {
            if (layer->smart) {
                out.Put(h.TypeId("smartObject"), SmartObjectOf(*layer));
            }
            answer = 0;
        }
    }
    // The descriptor is allocated on success only; on failure the handle keeps the null that Get
    // gave it, so the caller has nothing to free.
    if (answer == 0) {
        *result = NewDescriptor(std::move(out));
    }
    h.Log("get \"%s\" %s", what.c_str(), CodeText(answer).c_str());
    return answer;
}

// The application's properties; other references go to the document.
sdk::SPErr Get(sdk::ActionDescriptor* result, sdk::ActionReference reference) {
    AutomationHost& h = A();
    *result = nullptr;
    const Reference* r = AsReference(reference);
    // An application property is exactly two elements, a property followed by the application
    // class. The null test comes first because the reference handle may be null.
    const bool application = r != nullptr && r->elements.size() == 2 &&
                             r->elements[0].form == ReferenceElement::kProperty &&
                             r->elements[1].desiredClass == sdk::ids::kApplication;
    const std::string what = application ? h.Name(r->elements[0].key) : "?";
    // A forced result overrides every kind of reference, before the document or the facts are
    // looked at.
    if (h.facts.getResult != 0) {
        h.Log("get \"%s\" %s", what.c_str(), CodeText(h.facts.getResult).c_str());
        return h.facts.getResult;
    }
    if (!application) {
        return GetFromDocument(result, r);
    }
    Descriptor out;
    const uint32_t key = r->elements[0].key;
    // A fact that is not set, or a key not known here, leaves the descriptor empty while the call
    // still answers 0. The caller has to test for the key and not rely on the result code.
    if (key == h.TypeId("limited") && h.facts.limited) {
        out.Put(key, *h.facts.limited);
    } else if (key == sdk::ids::kHostVersion && h.facts.major) {
        // The version is an object nested under the host version key, and it carries the major
        // number only.
        auto version = std::make_shared<Descriptor>();
        version->Put(sdk::ids::kVersionMajor, *h.facts.major);
        out.Put(key, ObjectValue{sdk::ids::kHostVersion, version});
    }
    h.Log("get \"%s\" 0", what.c_str());
    *result = NewDescriptor(std::move(out));
    return 0;
}

// Never refuses a text: one not seen before gets a new id from TypeId.
sdk::SPErr StringIDToTypeID(const char* stringId, sdk::DescriptorType* typeId) {
    *typeId = A().TypeId(stringId);
    return 0;
}

// Copies at most size - 1 characters and then the terminator, so a buffer of 5 receives "filt"
// from "filterFX". An id without a text or a size of 0 answers -1 and leaves the buffer untouched.
sdk::SPErr TypeIDToStringID(sdk::DescriptorType typeId, char* buffer, uint32_t size) {
    const std::string text = A().StringId(typeId);
    if (text.empty() || size == 0) {
        return -1;
    }
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}

sdk::SPErr AddNotify(sdk::PluginReference plugin, sdk::DescriptorType event, sdk::NotifyProc proc,
                     void* data) {
    AutomationHost& h = A();
    // A forced refusal is logged and registers nothing, so the plug-in gets no calls for this
    // event.
    if (h.facts.addNotifyResult != 0) {
        h.Log("add-notify %d \"%s\" %s", CopyOf(plugin), h.Name(event).c_str(),
              CodeText(h.facts.addNotifyResult).c_str());
        return h.facts.addNotifyResult;
    }
    // Duplicates are kept: a plug-in that registers the same event twice is called twice for it.
    h.notifiers.push_back({plugin, event, proc, data});
    h.Log("add-notify %d \"%s\" 0", CopyOf(plugin), h.Name(event).c_str());
    return 0;
}

sdk::SPErr RemoveNotify(sdk::PluginReference plugin, sdk::DescriptorType event) {
    AutomationHost& h = A();
    const auto before = h.notifiers.size();
    // Drops all registrations of this plug-in for the event, whatever their procedure or data. The
    // log tells how many went, and 0 of them is still a success.
    std::erase_if(h.notifiers,
                  [&](const Notifier& n) { return n.plugin == plugin && n.event == event; });
    h.Log("remove-notify %d \"%s\" %zu", CopyOf(plugin), h.Name(event).c_str(),
          before - h.notifiers.size());
    return 0;
}

sdk::SPErr SuspendHistory(sdk::ActionReference /*document*/, sdk::HistoryProc proc, void* data,
                          sdk::ZString name) {
    AutomationHost& h = A();
    std::u16string units;
    if (name != nullptr) {
        // The name is an opaque string handle, so its text is read through the string suite, the
        // same way a plug-in would read it.
        const sdk::ZStringSuite* z = nullptr;
        HostServices::Instance().basic.AcquireSuite(sdk::kZStringSuite, sdk::kZStringSuiteVersion,
                                                    reinterpret_cast<const void**>(&z));
        // The buffer has one unit more than the reported length for the terminator; the assignment
        // below drops that last unit again.
        std::vector<uint16_t> buffer(z->LengthAsUnicodeCString(name) + 1, 0);
        z->AsUnicodeCString(name, buffer.data(), buffer.size(), 0);
        units.assign(buffer.begin(), buffer.end() - 1);
    }
    std::string text;
    // Each unit outside ASCII becomes one "?", so a character stored as a surrogate pair gives
    // two.
    for (const char16_t c : units) {
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    h.Log("history-begin \"%s\"", text.c_str());
    // Runs the plug-in's procedure before returning, so whatever it plays or gets is logged
    // between the begin and end lines.
    const sdk::SPErr result = proc(data);
    // Counted whatever the procedure answered.
    ++h.historySteps;
    h.Log("history-end %s", CodeText(result).c_str());
    return result;
}

// The functions are matched to the suite's members by position, so their order here has to follow
// the struct's declaration.
const sdk::ActionControlSuite kControlSuite = {
    Play, Get, StringIDToTypeID, TypeIDToStringID, AddNotify, RemoveNotify, SuspendHistory};

// ---- references ----

sdk::SPErr MakeReference(sdk::ActionReference* reference) {
    *reference = reinterpret_cast<sdk::ActionReference>(new Reference);
    return 0;
}
// Ends the life of a reference from MakeReference; a null handle is harmless because deleting null
// does nothing.
sdk::SPErr FreeReference(sdk::ActionReference reference) {
    delete AsReference(reference);
    return 0;
}
sdk::SPErr PutIndex(sdk::ActionReference reference, sdk::DescriptorType cls, uint32_t index) {
    ReferenceElement e;
    e.form = ReferenceElement::kIndex;
    e.desiredClass = cls;
    e.index = index;
    // The Put functions append in call order, and the readers compare elements by position. A
    // caller therefore puts the property or index first and its container after it.
    AsReference(reference)->elements.push_back(e);
    return 0;
}
sdk::SPErr PutEnumeratedElement(sdk::ActionReference reference, sdk::DescriptorType cls,
                                sdk::DescriptorType type, sdk::DescriptorType value) {
    ReferenceElement e;
    e.form = ReferenceElement::kEnumerated;
    e.desiredClass = cls;
    e.enumType = type;
    e.value = value;
    AsReference(reference)->elements.push_back(e);
    return 0;
}
sdk::SPErr PutProperty(sdk::ActionReference reference, sdk::DescriptorType cls,
                       sdk::DescriptorKey key) {
    ReferenceElement e;
    e.form = ReferenceElement::kProperty;
    e.desiredClass = cls;
    e.key = key;
    AsReference(reference)->elements.push_back(e);
    return 0;
}
// Names a class without an instance; ActOut expects this form when a layer is to be made.
sdk::SPErr PutClass(sdk::ActionReference reference, sdk::DescriptorType cls) {
    ReferenceElement e;
    e.form = ReferenceElement::kClass;
    e.desiredClass = cls;
    AsReference(reference)->elements.push_back(e);
    return 0;
}
const sdk::ActionReferenceSuite kReferenceSuite = {MakeReference,        FreeReference, PutIndex,
                                                   PutEnumeratedElement, PutProperty,   PutClass};

// ---- lists ----

struct ListData {
    // A list handle points to this struct: MakeList allocates it and FreeList deletes it.
    ListValue value;
};
sdk::SPErr ListCount(sdk::ActionList list, uint32_t* count) {
    // A forced error returns before the count is written, so the caller's variable keeps its old
    // value.
    if (A().facts.listCountResult != 0) {
        return A().facts.listCountResult;
    }
    *count = static_cast<uint32_t>(reinterpret_cast<ListData*>(list)->value.items.size());
    return 0;
}
sdk::SPErr FreeList(sdk::ActionList list) {
    delete reinterpret_cast<ListData*>(list);
    return 0;
}
const sdk::ActionListSuite kListSuite = {ListCount, FreeList};

// A property of the list: its data, which starts at byte 16 of each entry.
const uint8_t* FindProperty(const sdk::PluginResource& list, sdk::FourCode key, int32_t* length) {
    // Walks a packed table: the entry count is at byte 6 and the entries start at byte 10. Each
    // entry has its key at offset 4, its data length at 12 and its data at 16. An entry at 10 with
    // 4 data bytes is thus followed by one at 30.
    int32_t count = 0;
    if (list.length < 10) {
        return nullptr;
    }
    std::memcpy(&count, list.bytes + 6, 4);
    std::size_t at = 10;
    for (int32_t i = 0; i < count && at + 16 <= list.length; ++i) {
        uint32_t k = 0;
        int32_t n = 0;
        // Copied with memcpy because entries follow each other without padding, so these fields
        // need not be aligned for a direct read.
        std::memcpy(&k, list.bytes + at + 4, 4);
        std::memcpy(&n, list.bytes + at + 12, 4);
        // A negative length or one that runs past the table ends the search, since the place of
        // the next entry can no longer be known.
        if (n < 0 || at + 16 + static_cast<std::size_t>(n) > list.length) {
            return nullptr;
        }
        // The length is written on a match only; after a null result the caller must not use it.
        if (k == key) {
            *length = n;
            return list.bytes + at + 16;
        }
        at += 16 + static_cast<std::size_t>(n);
    }
    return nullptr;
}

// Reads a text that starts at an offset in the property's data. The strnlen bound keeps it inside
// the property even without a terminator: length 20 from offset 14 reads at most 6 bytes. Null
// data or an offset at or past the end gives the empty text.
std::string CString(const uint8_t* data, int32_t length, std::size_t from) {
    if (data == nullptr || from >= static_cast<std::size_t>(length)) {
        return {};
    }
    const auto* start = reinterpret_cast<const char*>(data + from);
    return std::string(start, strnlen(start, static_cast<std::size_t>(length) - from));
}

}  // namespace

AutomationHost& AutomationHost::Instance() {
    // Never destroyed: a library may still call in while the process ends.
    static AutomationHost* host = new AutomationHost;
    return *host;
}

void AutomationHost::Log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fputc('\n', log);
    // Flushed line by line, so what was logged survives a plug-in that brings the process down.
    std::fflush(log);
}

// False only when the folder cannot be walked. A library that does not load or has no usable
// property list is logged as skipped, and loading goes on with the next.
bool AutomationHost::LoadFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> paths;
    // The error_code forms report trouble through the variable and do not throw; a set error also
    // ends the loop.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == ".so") {
            paths.push_back(it->path().string());
        }
    }
    if (error) {
        std::fprintf(stderr, "testhost: cannot read %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return false;
    }
    // The directory's order is unspecified; sorting gives each library the same copy number in
    // every run over the same files.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        // RTLD_NOW makes a missing symbol fail here and not in the middle of a call, and
        // RTLD_LOCAL keeps the symbols of several copies of one plug-in apart.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            Log("skipped %s", path.c_str());
            continue;
        }
        const auto* list =
            static_cast<const sdk::PluginResource*>(dlsym(library, "EmulsorPropertyList"));
        int32_t length = 0;
        const uint8_t* kind =
            list != nullptr ? FindProperty(*list, sdk::FourCC("kind"), &length) : nullptr;
        // The kind decides which entry type the library has, so one without the four bytes of it
        // is closed again.
        if (kind == nullptr || length < 4) {
            Log("skipped %s", path.c_str());
            dlclose(library);
            continue;
        }
        auto plugin = std::make_unique<LoadedPlugin>();
        // Numbers follow the order of loading from 1, and a skipped library uses none up. Step
        // relies on this by taking 0 as "every copy".
        plugin->copy = static_cast<int>(plugins.size()) + 1;
        plugin->path = path;
        plugin->library = library;
        std::memcpy(&plugin->kind, kind, 4);
        const uint8_t* entry = FindProperty(*list, sdk::FourCC("8664"), &length);
        // CString tests the pointer before the length, so a property that was not found, which
        // leaves the length of an earlier one, gives an empty text.
        const std::string entryName = CString(entry, length, 0);
        const uint8_t* terminology = FindProperty(*list, sdk::FourCC("hstm"), &length);
        // The scope text begins at byte 14 of this property; a missing or shorter property leaves
        // the scope empty, and Play then never matches the plug-in.
        plugin->scope = CString(terminology, length, 14);
        // Without an entry name or its symbol the pointer is null. The plug-in is still listed,
        // but the tests on automation and filter pass over it.
        void* symbol = entryName.empty() ? nullptr : dlsym(library, entryName.c_str());
        if (plugin->kind == sdk::kKindAutomation) {
            plugin->automation = reinterpret_cast<sdk::AutoPluginEntryProc>(symbol);
        } else if (plugin->kind == sdk::kKindFilter) {
            plugin->filter = reinterpret_cast<sdk::FilterEntryProc>(symbol);
        }
        // The record's own address serves as its reference. It stays valid while the list grows
        // because the list holds pointers to the records and not the records themselves.
        plugin->message.self = reinterpret_cast<sdk::PluginReference>(plugin.get());
        plugin->message.basic = &HostServices::Instance().basic;
        Log("loaded %d %s %s", plugin->copy, CodeText(static_cast<int32_t>(plugin->kind)).c_str(),
            path.c_str());
        plugins.push_back(std::move(plugin));
    }
    return true;
}

// Delivers one message and carries the plug-in's globals from call to call. The automation entry
// must not be null; the callers test that beforehand.
sdk::SPErr AutomationHost::Send(LoadedPlugin& plugin, const char* caller, const char* selector,
                                sdk::ActionParameters* parameters) {
    // The plug-in works on a copy of the stored message, so of its changes only the globals
    // pointer is taken over below.
    sdk::DoItMessage message{plugin.message, parameters};
    const sdk::SPErr result = plugin.automation(caller, selector, &message);
    plugin.message.globals = message.d.globals;
    // Remembers the last non-null globals even after the plug-in clears them, for the "stale" step
    // to bring back.
    if (message.d.globals != nullptr) {
        plugin.lastGlobals = message.d.globals;
    }
    Log("message %d %s/%s %s globals %s", plugin.copy, caller, selector, CodeText(result).c_str(),
        plugin.message.globals != nullptr ? "set" : "null");
    return result;
}

// Runs one script step. True means that the step was recognised, not that the plug-ins answered 0;
// their results are in the log.
bool AutomationHost::Step(const std::string& whole) {
    struct Plain {
        const char* step;
        const char* caller;
        const char* selector;
    };
    static const Plain kPlain[] = {
        {"startup", sdk::kCallerInterface, sdk::kSelectorStartup},
        {"shutdown", sdk::kCallerInterface, sdk::kSelectorShutdown},
        {"about", sdk::kCallerInterface, sdk::kSelectorAboutText},
        {"unload", sdk::kCallerAccess, sdk::kSelectorUnload},
        {"reload", sdk::kCallerAccess, sdk::kSelectorReload},
    };
    // "<step>@<copy>" goes to that copy only.
    std::string step = whole;
    int only = 0;
    const std::size_t at = whole.rfind('@');
    if (at != std::string::npos) {
        step = whole.substr(0, at);
        // "about@2" goes to copy 2. A suffix that is no number reads as 0 and so means all copies.
        only = std::atoi(whole.c_str() + at + 1);
    }
    // Collected before sending, and without plug-ins that lack an automation entry, since Send
    // calls the entry unchecked.
    std::vector<LoadedPlugin*> automation;
    for (auto& plugin : plugins) {
        if (plugin->automation != nullptr && (only == 0 || plugin->copy == only)) {
            automation.push_back(plugin.get());
        }
    }
    for (const Plain& plain : kPlain) {
        if (step == plain.step) {
            for (LoadedPlugin* p : automation) {
                Send(*p, plain.caller, plain.selector);
            }
            return true;
        }
    }
    if (step == "idle") {
        Idle();
    } else if (step == "menu") {
        // The user chose the plug-in from the editor's menu.
        for (LoadedPlugin* p : automation) {
            sdk::ActionParameters parameters{sdk::kPlayDisplay, 0, nullptr};
            Send(*p, sdk::kCallerEditor, sdk::kSelectorDoIt, &parameters);
        }
    } else if (step == "play") {
        // An action plays the plug-in's event silently.
        if (!automation.empty() && !automation.front()->scope.empty()) {
            // Only the first chosen plug-in's scope is used, and Play then looks up the receiver
            // by that scope.
            Play(nullptr, TypeId(automation.front()->scope), nullptr, sdk::kPlaySilent);
        }
    } else if (step == "filter") {
        RecordFilterEvent();
    } else if (step == "run-filter") {
        RunFilter();
    } else if (step == "stale") {
        // A host that kept the pointer the plug-in cleared.
        for (LoadedPlugin* p : automation) {
            // Globals that are still set stay as they are; only a cleared pointer gets its last
            // value again.
            if (p->message.globals == nullptr) {
                p->message.globals = p->lastGlobals;
            }
        }
    } else if (step.rfind("msg:", 0) == 0) {
        // The caller name begins after "msg:" and ends at the next colon: "msg:abc:def" sends
        // selector "def" from caller "abc". Further colons belong to the selector, and without a
        // second colon the step is refused.
        const std::size_t colon = step.find(':', 4);
        if (colon == std::string::npos) {
            return false;
        }
        const std::string caller = step.substr(4, colon - 4);
        const std::string selector = step.substr(colon + 1);
        for (LoadedPlugin* p : automation) {
            Send(*p, caller.c_str(), selector.c_str());
        }
    } else {
        return false;
    }
    return true;
}

void AutomationHost::Idle() {
    ++idleTicks;
    // A copy is walked because a called procedure may add or remove notifiers, which would
    // invalidate iterators into the shared list.
    std::vector<Notifier> idle;
    for (const Notifier& n : notifiers) {
        if (n.event == sdk::ids::kIdle) {
            idle.push_back(n);
        }
    }
    Log("idle %d notifiers %zu", idleTicks, idle.size());
    for (const Notifier& n : idle) {
        // Skips a notifier that an earlier one removed during this same tick, whose data may be
        // gone by now. One added during the tick waits for the next.
        const bool still = std::any_of(notifiers.begin(), notifiers.end(), [&](const Notifier& m) {
            return m.plugin == n.plugin && m.event == n.event && m.data == n.data;
        });
        if (still) {
            n.proc(sdk::ids::kIdle, nullptr, 0, n.data);
        }
    }
}

// Calls the notifiers of the event in the order they registered. A notifier may play events
// itself, which comes back in here; each level walks a copy of its own.
void AutomationHost::Notify(sdk::DescriptorType event, sdk::ActionDescriptor descriptor) {
    std::vector<Notifier> wanting;
    for (const Notifier& n : notifiers) {
        // Those registered for all events always match. A registration for idle never matches by
        // its own id here, as Idle serves it.
        if (n.event == sdk::ids::kAllEvents || (n.event == event && event != sdk::ids::kIdle)) {
            wanting.push_back(n);
        }
    }
    for (const Notifier& n : wanting) {
        // Tested again right before each call, since an earlier notifier may have removed this
        // one.
        const bool still = std::any_of(notifiers.begin(), notifiers.end(), [&](const Notifier& m) {
            return m.plugin == n.plugin && m.event == n.event && m.data == n.data;
        });
        if (still) {
            Log("notify %d \"%s\"", CopyOf(n.plugin), Name(event).c_str());
            n.proc(event, descriptor, 0, n.data);
        }
    }
}

void AutomationHost::RunFilter() {
    LoadedPlugin* filter = nullptr;
    for (auto& plugin : plugins) {
        // With several filters loaded, the first in loading order is the one that runs.
        if (plugin->filter != nullptr && filter == nullptr) {
            filter = plugin.get();
        }
    }
    // The filter needs pixels to work on: without a filter, a layer or pixel data in the target
    // layer the step only logs.
    if (filter == nullptr || document.layers.empty() || !document.layers[document.target].pixels) {
        Log("filter-run none");
        return;
    }
    // Made on the first run and kept for later ones; ActOut needs it to exist before it can replay
    // a filter event.
    if (!filterHost) {
        filterHost = std::make_unique<FilterHost>(filter->filter);
    }
    RunOptions options;  // dialogs displayed: the user works in the filter's window
    const RunResult run = filterHost->Run(*document.layers[document.target].pixels, options);
    Log("filter-run %d", run.result);
    // A run that failed, was cancelled or recorded nothing gives no event, so the notifiers are
    // not called.
    if (run.result != 0 || run.recordedDescriptor.empty()) {
        return;
    }
    Descriptor event;
    // The recording comes as bytes and is parsed back, so the notifiers receive the same kind of
    // descriptor as from a played event.
    if (!Descriptor::FromBytes(run.recordedDescriptor, event)) {
        Log("filter-run unreadable descriptor");
        return;
    }
    Log("record \"%s\"", filter->scope.c_str());
    // The id comes from the filter's scope, which lets ActOut find this filter when the event is
    // played again. The descriptor lives on the stack, so a notifier that wants to keep it must
    // copy it.
    Notify(TypeId(filter->scope), reinterpret_cast<sdk::ActionDescriptor>(&event));
}

// Builds an event without running a filter, from the comma-separated "code=value" entries in
// eventKeys. "NLab=1,NLlo=3" gives a true flag under the first key and the integer 3 under the
// second.
void AutomationHost::RecordFilterEvent() {
    Descriptor event;
    std::size_t start = 0;
    while (start < eventKeys.size()) {
        std::size_t end = eventKeys.find(',', start);
        if (end == std::string::npos) {
            end = eventKeys.size();
        }
        const std::string entry = eventKeys.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = entry.find('=');
        // Keys are four characters, so the equals sign has to be at index 4; other entries are
        // skipped. An empty value is allowed.
        if (entry.size() < 5 || equals != 4) {
            continue;
        }
        char code[5] = {};
        std::memcpy(code, entry.data(), 4);
        const uint32_t key = sdk::FourCC(code);
        const std::string value = entry.substr(5);
        const std::string k(code);
        if (value.rfind("s:", 0) == 0) {
            // A text whatever the key, as a faulty recorder might write it.
            const std::string text = value.substr(2);
            event.Put(key, TextValue{std::u16string(text.begin(), text.end())});
        } else if (k == "NLab" || k == "NLis" || k == "NLdu" || k == "NLde") {
            // Only "1" is true; any other value, also an empty one, is false.
            event.Put(key, value == "1");
        } else if (k == "NLlo") {
            // A value that does not start with a number reads as 0.
            event.Put(key, static_cast<int32_t>(std::atoi(value.c_str())));
        } else {
            // Each byte becomes one UTF-16 unit, so only ASCII text comes through unchanged.
            event.Put(key, TextValue{std::u16string(value.begin(), value.end())});
        }
    }
    sdk::DescriptorType id = TypeId(eventId);
    if (eventCode.size() == 4) {
        // An event with a four-character id whose string id is eventId.
        char code[5] = {};
        std::memcpy(code, eventCode.data(), 4);
        id = sdk::FourCC(code);
        // StringId looks in this map first, so the four-character id resolves to the event's text
        // in the log and in ActOut's replay branch.
        codeStringIds_[id] = eventId;
    }
    Log("record \"%s\"", eventId.c_str());
    // As in RunFilter, the descriptor is valid only until the call returns.
    Notify(id, reinterpret_cast<sdk::ActionDescriptor>(&event));
}

namespace {

// Gives null for a null descriptor, an absent key or a value of another type, so the result can go
// straight into the tests below. The descriptor keeps ownership of the reference.
const Reference* ReferenceAt(const Descriptor* d, uint32_t key) {
    const DescriptorValue* v = d != nullptr ? d->Find(key) : nullptr;
    if (v == nullptr || !std::holds_alternative<ReferenceValue>(*v)) {
        return nullptr;
    }
    return std::get<ReferenceValue>(*v).reference.get();
}

// Holds only for a single element; a longer path that merely starts at the target layer does not
// count.
bool TargetLayerReference(const Reference* r) {
    return r != nullptr && r->elements.size() == 1 && IsTarget(r->elements[0], sdk::ids::kLayer);
}

bool SelectionReference(const Reference* r) {
    return r != nullptr && r->elements.size() == 1 &&
           r->elements[0].form == ReferenceElement::kProperty &&
           r->elements[0].desiredClass == sdk::ids::kChannel &&
           r->elements[0].key == sdk::ids::kSelection;
}

}  // namespace

// Applies an event to the layer document and answers 0 or an error. The order of the branches
// matters: the layer events come first, then any event that has a string id counts as a filter
// played again, and the rest answers -1. An event whose reference does not fit its branch falls
// through to the later ones.
sdk::SPErr AutomationHost::ActOut(sdk::DescriptorType event, const Descriptor* d) {
    LayerDocument& doc = document;
    // Layers are stored from bottom to top, and the inserted one becomes the target. With target
    // 1, "above" inserts at 2; otherwise it takes place 1 and the old target moves up to 2.
    const auto insert = [&doc](Layer layer, bool above) {
        const std::size_t at = above ? doc.target + 1 : doc.target;
        doc.layers.insert(doc.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(layer));
        doc.target = at;
    };
    sdk::SPErr answer = 0;
    std::string act;
    if (event == sdk::ids::kCopyToLayer && !doc.layers.empty()) {
        answer = facts.copyResult;
        if (answer == 0) {
            Layer copy;
            copy.name = "Layer " + std::to_string(++doc.madeLayers);
            if (doc.layers[doc.target].pixels) {
                // Copies the pixel data itself; copying the pointer would let an edit of one layer
                // change the other.
                copy.pixels = std::make_shared<Document>(*doc.layers[doc.target].pixels);
            }
            act = "copy-to-layer";
            insert(copy, true);
        }
    } else if (event == sdk::ids::kDuplicate &&
               TargetLayerReference(ReferenceAt(d, sdk::ids::kNull)) && !doc.layers.empty()) {
        // The descriptor cannot be null here, because the condition has already found a reference
        // in it.
        const DescriptorValue* version = d->Find(sdk::ids::kVersion);
        Layer copy = doc.layers[doc.target];
        if (copy.pixels) {
            // The copied layer still shares the original's pixels up to this line, which gives it
            // its own.
            copy.pixels = std::make_shared<Document>(*copy.pixels);
        }
        // The copy keeps the smart filters and the opacity, but the document's background must
        // stay a single layer.
        copy.background = false;
        copy.name += " copy";
        act = "duplicate version " +
              std::to_string(version != nullptr && std::holds_alternative<int32_t>(*version)
                                 ? std::get<int32_t>(*version)
                                 : 0);
        insert(copy, true);
    } else if (event == sdk::ids::kMake) {
        const Reference* r = ReferenceAt(d, sdk::ids::kNull);
        const DescriptorValue* below = d != nullptr ? d->Find(TypeId("below")) : nullptr;
        // Accepts only a class reference to a layer together with a boolean "below"; a missing
        // flag or one of another type is an error, not a default.
        if (r == nullptr || r->elements.size() != 1 ||
            r->elements[0].form != ReferenceElement::kClass ||
            r->elements[0].desiredClass != sdk::ids::kLayer || below == nullptr ||
            !std::holds_alternative<bool>(*below)) {
            answer = -1;
        } else {
            answer = facts.makeResult;
        }
        if (answer == 0) {
            Layer made;
            made.name = "Layer " + std::to_string(++doc.madeLayers);
            // The new layer takes its size and format from the target layer's pixels, then has its
            // samples set to zero and its selection emptied.
            if (const auto& like = doc.layers[doc.target].pixels) {
                made.pixels = std::make_shared<Document>(*like);
                std::fill(made.pixels->pixels.begin(), made.pixels->pixels.end(), 0);
                made.pixels->selection.clear();
            }
            const bool isBelow = std::get<bool>(*below);
            act = std::string("make ") + (isBelow ? "below" : "above");
            // Nothing goes below the background.
            insert(made, !isBelow || (doc.layers[doc.target].background));
        }
    } else if (event == sdk::ids::kSet && SelectionReference(ReferenceAt(d, sdk::ids::kNull))) {
        const DescriptorValue* to = d->Find(sdk::ids::kTo);
        const Reference* channel = ReferenceAt(d, sdk::ids::kTo);
        // The wanted selection comes in two shapes: a reference to the transparency channel
        // selects, and the enumerated value "none" deselects.
        if (channel != nullptr && channel->elements.size() == 1 &&
            channel->elements[0].form == ReferenceElement::kEnumerated &&
            channel->elements[0].value == sdk::ids::kTransparency) {
            doc.selection = "transparency";
            act = "select transparency";
        } else if (to != nullptr && std::holds_alternative<EnumValue>(*to) &&
                   std::get<EnumValue>(*to).value == sdk::ids::kNone) {
            doc.selection = "none";
            act = "deselect";
        } else {
            answer = -1;
        }
    } else if (event == sdk::ids::kSet && TargetLayerReference(ReferenceAt(d, sdk::ids::kNull)) &&
               !doc.layers.empty()) {
        const DescriptorValue* to = d->Find(sdk::ids::kTo);
        const Descriptor* values = to != nullptr && std::holds_alternative<ObjectValue>(*to)
                                       ? std::get<ObjectValue>(*to).descriptor.get()
                                       : nullptr;
        const DescriptorValue* name = values != nullptr ? values->Find(sdk::ids::kName) : nullptr;
        const DescriptorValue* opacity =
            values != nullptr ? values->Find(sdk::ids::kOpacity) : nullptr;
        Layer& target = doc.layers[doc.target];
        // One call makes one change: when both a name and an opacity are given, the name is taken
        // and the opacity is ignored.
        if (name != nullptr && std::holds_alternative<TextValue>(*name)) {
            const std::u16string& units = std::get<TextValue>(*name).units;
            target.name = QStringFromUnits(units);
            act = "rename \"" + target.name + "\"";
        } else if (opacity != nullptr && std::holds_alternative<UnitFloatValue>(*opacity) &&
                   std::get<UnitFloatValue>(*opacity).unit == sdk::ids::kPercent) {
            // The cast drops the fraction, so 49.9 percent is stored as 49.
            target.opacity = static_cast<int32_t>(std::get<UnitFloatValue>(*opacity).value);
            act = "opacity " + std::to_string(target.opacity);
        } else {
            answer = -1;
        }
    } else if (event == sdk::ids::kDelete) {
        const Reference* r = ReferenceAt(d, sdk::ids::kNull);
        // Deleting is supported for a smart filter of the target layer only, given by its index
        // and then the layer.
        if (r != nullptr && r->elements.size() == 2 &&
            r->elements[0].form == ReferenceElement::kIndex &&
            r->elements[0].desiredClass == TypeId("filterFX") &&
            IsTarget(r->elements[1], sdk::ids::kLayer) && !doc.layers.empty()) {
            Layer& target = doc.layers[doc.target];
            const uint32_t index = r->elements[0].index;
            act = "delete filterFX " + std::to_string(index);
            // Filters count from 1 and are kept as a number only: with 3 of them, index 2 leaves
            // 2, while 0 or 4 is an error.
            if (target.smart && index >= 1 && index <= static_cast<uint32_t>(target.smartFilters)) {
                --target.smartFilters;
            } else {
                answer = -1;
            }
        } else {
            answer = -1;
        }
    } else if (!StringId(event).empty()) {
        // A filter event played again: on a smart object it becomes a smart filter.
        const DescriptorValue* newLayer = d != nullptr ? d->Find(sdk::FourCC("NLap")) : nullptr;
        const DescriptorValue* smart = d != nullptr ? d->Find(sdk::FourCC("NLsl")) : nullptr;
        // For the log: "-" for an absent key, "1" or "0" for a flag, "?" for a value of another
        // type.
        const auto flag = [](const DescriptorValue* v) {
            return v == nullptr                       ? std::string("-")
                   : std::holds_alternative<bool>(*v) ? std::to_string(std::get<bool>(*v) ? 1 : 0)
                                                      : std::string("?");
        };
        // Besides the two flags and the number of keys, the log line records how many registry
        // entries of that name exist at this moment, before the filter itself runs.
        act = "replay \"" + StringId(event) + "\" NLap " + flag(newLayer) + " NLsl " + flag(smart) +
              " keys " + std::to_string(d != nullptr ? d->entries.size() : 0) + " replay-flag " +
              std::to_string(
                  HostServices::Instance().registry.count("Running from Emulsor 5 Layvance"));
        if (!doc.layers.empty() && doc.layers[doc.target].smart) {
            ++doc.layers[doc.target].smartFilters;
        }
        // The real filter plays on the target layer, silently, as a recorded action.
        for (auto& plugin : plugins) {
            // Without an earlier "run-filter" step there is no filter host, and the event is then
            // only logged and answers 0.
            if (plugin->filter != nullptr && plugin->scope == StringId(event) && filterHost &&
                !doc.layers.empty() && doc.layers[doc.target].pixels) {
                RunOptions again;
                again.silent = true;
                again.descriptor = d != nullptr ? d->Bytes() : std::vector<uint8_t>();
                // Set around this one run and cleared directly after it, or a later interactive
                // run would also seem to be part of an action.
                HostServices::Instance().playingInAction = 1;
                // The filter's result becomes the event's answer, so a failing filter makes the
                // play fail and keeps the notifiers silent.
                answer = filterHost->Run(*doc.layers[doc.target].pixels, again).result;
                HostServices::Instance().playingInAction = 0;
                act += " filter-result " + std::to_string(answer);
                break;
            }
        }
    } else {
        answer = -1;
    }
    // Each call ends in one line: the error with the event's name, or the text of the act that
    // took place.
    if (answer != 0) {
        Log("act-failed \"%s\" %s", Name(event).c_str(), CodeText(answer).c_str());
    } else {
        Log("act %s", act.c_str());
    }
    return answer;
}

// Maps the editor's layer index to a position. A background has index 0, so index 2 is the third
// layer with a background but the second without one, where numbering starts at 1. An index
// without a layer gives null.
Layer* LayerDocument::ByIndex(uint32_t index) {
    const std::size_t at = HasBackground() ? index : static_cast<std::size_t>(index) - 1;
    // Without a background, index 0 is no layer; the subtraction above has wrapped it to a huge
    // position, so it is refused here.
    if ((!HasBackground() && index == 0) || at >= layers.size()) {
        return nullptr;
    }
    return &layers[at];
}

// Describes the document in one line for comparison, such as "layers [Background bg 100] [Layer 1
// 100 target] selection none". A smart object also shows its number of filters, as in "smart:2".
std::string LayerDocument::Summary() const {
    std::string text = "layers";
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& l = layers[i];
        text += " [" + l.name + (l.background ? " bg" : "") +
                (l.smart ? " smart:" + std::to_string(l.smartFilters) : "") + " " +
                std::to_string(l.opacity) + (i == target ? " target" : "") + "]";
    }
    return text + " selection " + selection;
}

// An id is the text's position in the table plus 1, given out on first use: the first two texts
// get 1 and 2. Entries must not be removed or reordered, since ids already handed to plug-ins
// would then mean other texts.
sdk::DescriptorType AutomationHost::TypeId(const std::string& stringId) {
    const auto found = std::find(stringIds_.begin(), stringIds_.end(), stringId);
    if (found != stringIds_.end()) {
        return static_cast<sdk::DescriptorType>(found - stringIds_.begin()) + 1;
    }
    stringIds_.push_back(stringId);
    return static_cast<sdk::DescriptorType>(stringIds_.size());
}

// The reverse of TypeId, with the four-character ids that RecordFilterEvent registered looked up
// first. An id of 0 or one never given out has the empty text, which callers take as "unknown".
std::string AutomationHost::StringId(sdk::DescriptorType typeId) const {
    const auto code = codeStringIds_.find(typeId);
    if (code != codeStringIds_.end()) {
        return code->second;
    }
    if (typeId == 0 || typeId > stringIds_.size()) {
        return {};
    }
    return stringIds_[typeId - 1];
}

// For the log: the string id where there is one, else the code in readable form.
std::string AutomationHost::Name(sdk::DescriptorType id) const {
    const std::string text = StringId(id);
    return text.empty() ? CodeText(static_cast<int32_t>(id)) : text;
}

// Both the name and the version must match, otherwise the answer is null. The suites are
// constants, so the pointer stays valid and nobody frees it.
const void* AutomationSuite(const std::string& name, int32_t version) {
    if (name == sdk::kActionControlSuite && version == sdk::kActionControlSuiteVersion) {
        return &kControlSuite;
    }
    if (name == sdk::kActionReferenceSuite && version == sdk::kActionReferenceSuiteVersion) {
        return &kReferenceSuite;
    }
    if (name == sdk::kActionListSuite && version == sdk::kActionListSuiteVersion) {
        return &kListSuite;
    }
    return nullptr;
}

// A plain cast without a check: the handle must be null or come from a Reference.
Reference* AsReference(sdk::ActionReference reference) {
    return reinterpret_cast<Reference*>(reference);
}

// The handle owns a copy of the list, independent of the argument, until FreeList deletes it.
sdk::ActionList MakeList(const ListValue& list) {
    return reinterpret_cast<sdk::ActionList>(new ListData{list});
}

// Splits the value into four bytes, highest first, and shows them as text when all are printable:
// 0x4C797220 gives "Lyr ". Other values appear in decimal, so an error of -1 reads "-1".
std::string CodeText(int32_t code) {
    const auto u = static_cast<uint32_t>(code);
    char text[5] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                    static_cast<char>(u >> 8), static_cast<char>(u), 0};
    const bool printable =
        std::all_of(text, text + 4, [](char c) { return c >= 0x20 && c < 0x7F; });
    return printable && u >= 0x20202020 ? std::string(text) : std::to_string(code);
}

}  // namespace testhost
