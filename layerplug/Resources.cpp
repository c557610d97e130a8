// The plug-in's property list and scripting terminology, laid out byte for byte as the host
// reads them, in the filter plug-in's layout (little-endian; four-character codes stored as
// 32-bit numbers). The identity comes from the build (LAYERPLUG_* definitions).

#include <cstring>
#include <string>
#include <vector>

#include "sdk/AutomationPluginSdk.h"
#include "sdk/ResourceBytes.h"

namespace {

constexpr int32_t kResourceId = 17000;
const std::string kMaker = LAYERPLUG_MAKER;
// Adjacent literals are joined by the compiler, so both build definitions must be string literals.
const std::string kProductVersion = LAYERPLUG_PRODUCT " " LAYERPLUG_MAJOR;
constexpr const char* kClass = "lvK7";
constexpr const char* kEvent = "LvG7";

using Bytes = sdk::ResourceBytes;

Bytes BuildPropertyList() {
    sdk::PropertyListBuilder properties;
    properties.Add("8BIM", "kind").Code("8LIZ");
    properties.Add("8BIM", "name").Pascal(kMaker + " " + kProductVersion + " Layvance...");
    properties.Add("8BIM", "catg").Pascal(kMaker);
    // The major number sits in the high 16 bits: 1 << 16 is 65536, version 1.0.
    properties.Add("8BIM", "vers").I32(1 << 16);
    properties.Add("8BIM", "8664").CString("AutoPluginMain");
    properties.Add("8BIM", "nabo").I32(1);
    // Class, event and resource id must match those used for the terminology below, or this
    // reference would point at something else.
    sdk::WriteTerminologyReference(properties.Add("8BIM", "hstm"), kClass, kEvent, kResourceId,
                                   kProductVersion + " Layvance");
    properties.Add("8BIM", "prst").I32(1);
    properties.Add("ADBE", "AcpM").I32(1);
    return properties.Build();
}

Bytes BuildTerminology() {
    const sdk::EventTerminology terminology{kMaker,       "",     kClass, "Automation Filter",
                                            "No comment", kEvent, {}};
    return terminology.Build();
}

// Built once on first call and kept in a static, so the bytes stay in place for the resource made
// over them.
const Bytes& PropertyListBytes() {
    static const Bytes bytes = BuildPropertyList();
    return bytes;
}

const Bytes& TerminologyBytes() {
    static const Bytes bytes = BuildTerminology();
    return bytes;
}

}  // namespace

extern "C" {
// Initialised at load, in order of definition within this file; kMaker and kProductVersion must
// stay above, because building the bytes reads them.
__attribute__((visibility("default"))) extern const sdk::PluginResource EmulsorPropertyList =
    sdk::ResourceOver("PIPL", kResourceId, PropertyListBytes());
__attribute__((visibility("default"))) extern const sdk::PluginResource EmulsorTerminology =
    sdk::ResourceOver("AETE", kResourceId, TerminologyBytes());
}
