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
const std::string kProductVersion = LAYERPLUG_PRODUCT " " LAYERPLUG_MAJOR;
constexpr const char* kClass = "lvK7";
constexpr const char* kEvent = "LvG7";

using Bytes = sdk::ResourceBytes;

struct Property {
    const char* vendor;
    const char* key;
    Bytes data;
};

Bytes BuildPropertyList() {
    std::vector<Property> properties;
    const auto add = [&properties](const char* vendor, const char* key) -> Bytes& {
        properties.push_back({vendor, key, Bytes()});
        return properties.back().data;
    };
    add("8BIM", "kind").Code("8LIZ");
    add("8BIM", "name").Pascal(kMaker + " " + kProductVersion + " Layvance...");
    add("8BIM", "catg").Pascal(kMaker);
    add("8BIM", "vers").I32(1 << 16);
    add("8BIM", "8664").CString("AutoPluginMain");
    add("8BIM", "nabo").I32(1);
    Bytes& terminology = add("8BIM", "hstm");
    terminology.I32(0);
    terminology.Code(kClass);
    terminology.Code(kEvent);
    terminology.I16(kResourceId);
    terminology.CString(kProductVersion + " Layvance");
    add("8BIM", "prst").I32(1);
    add("ADBE", "AcpM").I32(1);

    Bytes list;
    list.I16(1);
    list.I32(0);
    list.I32(static_cast<int64_t>(properties.size()));
    for (Property& p : properties) {
        p.data.PadTo4();
        list.Code(p.vendor);
        list.Code(p.key);
        list.I32(0);
        list.I32(static_cast<int64_t>(p.data.Size()));
        list.Append(p.data);
    }
    return list;
}

Bytes BuildTerminology() {
    Bytes t;
    t.I16(1);
    t.U8(1);   // version major
    t.U8(0);   // version minor
    t.I16(0);  // language: English
    t.I16(0);  // script: Roman
    t.I16(1);  // suites
    t.Pascal(kMaker);
    t.Pascal("");
    t.Code(kClass);
    t.I16(1);  // level
    t.I16(1);  // version
    t.I16(1);  // events
    t.Pascal("Automation Filter");
    t.Pascal("No comment");
    t.Code(kClass);
    t.Code(kEvent);
    t.Code("null");  // no reply
    t.Pascal("");
    t.I16(0);
    t.Code("#ImR");  // direct parameter
    t.Pascal("");
    t.I16(0xB000);
    t.I16(0);  // further parameters
    t.I16(0);  // classes
    t.I16(0);  // comparison operators
    t.I16(0);  // enumerations
    return t;
}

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
__attribute__((visibility("default"))) extern const sdk::PluginResource EmulsorPropertyList = {
    sdk::FourCC("PIPL"), kResourceId, static_cast<uint32_t>(PropertyListBytes().Size()),
    PropertyListBytes().Data().data()};
__attribute__((visibility("default"))) extern const sdk::PluginResource EmulsorTerminology = {
    sdk::FourCC("AETE"), kResourceId, static_cast<uint32_t>(TerminologyBytes().Size()),
    TerminologyBytes().Data().data()};
}
