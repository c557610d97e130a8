#pragma once
// The image editor's automation plug-in interface as this system uses it: the entry with its
// message records, the action control, reference and list suites, the notifier and history
// callbacks, and the identifiers the plug-in plays and reads. Our own header beside
// FilterPluginSdk.h (whose descriptor, registry and ZString suites it shares), used by layerplug
// and testhost; plain C layout, no Qt.
//
// Conventions: every suite operation returns 0 on success, else a host error code (16-bit
// values widened to 32 bits). Type ids are four-character codes (FourCC); ids made at run time
// by StringIDToTypeID for string ids lie below kFirstCharacterTypeId. Everything runs on the
// host's thread, one call at a time.

#include <cstdint>

#include "sdk/FilterPluginSdk.h"

namespace sdk {

using PluginReference = struct PluginReferenceOpaque*;

// Type ids from here up are four-character codes; below it, run-time ids of string ids.
inline constexpr DescriptorType kFirstCharacterTypeId = 0x20202020;

// The message every call of the entry carries; a "Do It" message is a DoItMessage.
struct MessageData {
    int32_t checkValue;
    PluginReference self;
    void* globals;  // the plug-in's own object; the host keeps it between calls
    SuiteBroker* basic;
};

struct ActionParameters {
    int32_t playInfo;  // kPlayDisplay: dialogs are shown (the user chose the plug-in)
    int32_t recordInfo;
    ActionDescriptor descriptor;  // may be null
};

struct DoItMessage {
    MessageData d;
    ActionParameters* actionParameters;
};

// The automation entry: caller and selector are the message's type texts.
using AutoPluginEntryProc = SPErr (*)(const char* caller, const char* selector, void* message);

inline constexpr const char* kCallerAccess = "SP Access";
inline constexpr const char* kCallerInterface = "SP Interface";
inline constexpr const char* kCallerEditor = "PS Photoshop";
inline constexpr const char* kSelectorUnload = "Unload";
inline constexpr const char* kSelectorReload = "Reload";
inline constexpr const char* kSelectorAboutText = "About";
inline constexpr const char* kSelectorStartup = "Startup";
inline constexpr const char* kSelectorShutdown = "Shutdown";
inline constexpr const char* kSelectorDoIt = "Do It";

// The notifier: every event the host plays or records (or its idle tick) with its descriptor.
using NotifyProc = void (*)(DescriptorType event, ActionDescriptor descriptor,
                            int32_t recordOptions, void* data);
// The work of one history step.
using HistoryProc = SPErr (*)(void* data);

inline constexpr const char* kActionControlSuite = "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee";
inline constexpr int32_t kActionControlSuiteVersion = 2;
struct ActionControlSuite {
    // playOption kPlaySilent shows no dialogs; result may be null, else it gets a descriptor
    // (possibly null) the caller frees.
    SPErr (*Play)(ActionDescriptor* result, DescriptorType event, ActionDescriptor descriptor,
                  int32_t playOption);
    SPErr (*Get)(ActionDescriptor* result, ActionReference reference);
    SPErr (*StringIDToTypeID)(const char* stringId, DescriptorType* typeId);
    // Copies the string id with its terminator, at most bufferSize bytes.
    SPErr (*TypeIDToStringID)(DescriptorType typeId, char* buffer, uint32_t bufferSize);
    SPErr (*AddNotify)(PluginReference plugin, DescriptorType event, NotifyProc proc, void* data);
    SPErr (*RemoveNotify)(PluginReference plugin, DescriptorType event);
    // Runs proc inside one history step named name on the document the reference names; the
    // answer is the proc's.
    SPErr (*SuspendHistory)(ActionReference document, HistoryProc proc, void* data, ZString name);
};

inline constexpr const char* kActionReferenceSuite = "df135117-c769-11d0-8079-00c04fd7ec47";
inline constexpr int32_t kActionReferenceSuiteVersion = 2;
// A reference is a chain of elements, the innermost put first.
struct ActionReferenceSuite {
    SPErr (*Make)(ActionReference* reference);
    SPErr (*Free)(ActionReference reference);
    SPErr (*PutIndex)(ActionReference reference, DescriptorType desiredClass, uint32_t index);
    SPErr (*PutEnumerated)(ActionReference reference, DescriptorType desiredClass,
                           DescriptorType enumType, DescriptorType value);
    SPErr (*PutProperty)(ActionReference reference, DescriptorType desiredClass, DescriptorKey key);
    SPErr (*PutClass)(ActionReference reference, DescriptorType desiredClass);
};

inline constexpr const char* kActionListSuite = "df135116-c769-11d0-8079-00c04fd7ec47";
inline constexpr int32_t kActionListSuiteVersion = 1;
struct ActionListSuite {
    SPErr (*GetCount)(ActionList list, uint32_t* count);
    SPErr (*Free)(ActionList list);
};

// The plug-in kinds of the property list's "kind" property.
inline constexpr FourCode kKindFilter = FourCC("8BFM");
inline constexpr FourCode kKindAutomation = FourCC("8LIZ");

// Identifiers of events, classes, keys and enumerations the automation plug-in uses.
namespace ids {
inline constexpr DescriptorType kIdle = FourCC("Idle");
inline constexpr DescriptorType kAllEvents = FourCC("All ");
inline constexpr DescriptorType kCopyToLayer = FourCC("CpTL");
inline constexpr DescriptorType kDuplicate = FourCC("Dplc");
inline constexpr DescriptorType kMake = FourCC("Mk  ");
inline constexpr DescriptorType kSet = FourCC("setd");
inline constexpr DescriptorType kDelete = FourCC("Dlt ");
inline constexpr DescriptorType kNull = FourCC("null");
inline constexpr DescriptorType kTo = FourCC("T   ");
inline constexpr DescriptorType kLayer = FourCC("Lyr ");
inline constexpr DescriptorType kDocument = FourCC("Dcmn");
inline constexpr DescriptorType kChannel = FourCC("Chnl");
inline constexpr DescriptorType kSelection = FourCC("fsel");
inline constexpr DescriptorType kTransparency = FourCC("Trsp");
inline constexpr DescriptorType kOrdinal = FourCC("Ordn");
inline constexpr DescriptorType kTarget = FourCC("Trgt");
inline constexpr DescriptorType kNone = FourCC("None");
inline constexpr DescriptorType kProperty = FourCC("Prpr");
inline constexpr DescriptorType kItemIndex = FourCC("ItmI");
inline constexpr DescriptorType kBackgroundLayer = FourCC("BckL");
inline constexpr DescriptorType kBackground = FourCC("Bckg");
inline constexpr DescriptorType kVersion = FourCC("Vrsn");
inline constexpr DescriptorType kName = FourCC("Nm  ");
inline constexpr DescriptorType kOpacity = FourCC("Opct");
inline constexpr DescriptorType kPercent = FourCC("#Prc");
inline constexpr DescriptorType kApplication = FourCC("capp");
inline constexpr DescriptorType kHostVersion = FourCC("HstV");
inline constexpr DescriptorType kVersionMajor = FourCC("VrsM");
}  // namespace ids

}  // namespace sdk
