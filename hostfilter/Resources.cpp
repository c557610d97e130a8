// The plug-in's property list and scripting terminology, laid out byte for byte as the host
// reads them (little-endian; four-character codes stored as 32-bit numbers, so their characters
// appear reversed). The identity comes from the build (HOSTFILTER_* definitions).

#include <cstring>
#include <string>
#include <vector>

#include "hostfilter/PluginState.h"
#include "sdk/FilterPluginSdk.h"
#include "sdk/ResourceBytes.h"

#define HOSTFILTER_TEXT2(x) #x
#define HOSTFILTER_TEXT(x) HOSTFILTER_TEXT2(x)

namespace identity {
const char* const kMaker = HOSTFILTER_MAKER;
const char* const kProductVersion = HOSTFILTER_PRODUCT " " HOSTFILTER_MAJOR;
}  // namespace identity

namespace {

constexpr int32_t kResourceId = 16301;

using Bytes = sdk::ResourceBytes;

const std::string kProduct = HOSTFILTER_PRODUCT;
const std::string kMajor = HOSTFILTER_MAJOR;
const std::string kMaker = HOSTFILTER_MAKER;

std::string Scope() {
    std::string maker = kMaker;
    for (char& c : maker) {
        if (c == ' ') {
            c = '_';
        }
    }
    return maker + " " + kProduct + " " + kMajor;
}

Bytes BuildPropertyList() {
    std::vector<std::pair<const char*, Bytes>> properties;
    const auto add = [&properties](const char* key) -> Bytes& {
        properties.emplace_back(key, Bytes());
        return properties.back().second;
    };
    add("kind").Code("8BFM");
    add("name").Pascal(kProduct + " " + kMajor + "...");
    add("catg").Pascal(kMaker);
    add("vers").I32(4 << 16);
    add("8664").CString(HOSTFILTER_TEXT(HOSTFILTER_ENTRY));
    add("nabo").I32(1);
    Bytes& terminology = add("hstm");
    terminology.I32(0);
    terminology.Code(HOSTFILTER_CLASS);
    terminology.Code(HOSTFILTER_EVENT);
    terminology.I16(kResourceId);
    terminology.CString(Scope());
    Bytes& mode = add("mode");
    mode.U8(0x50);
    mode.U8(0x00);
    mode.U8(0);
    mode.U8(0);
    add("enbl").CString("in( PSHOP_ImageMode, RGBMode, RGB48Mode )");
    Bytes& layers = add("flly");
    layers.U8(0x80);
    layers.U8(0);
    layers.U8(0);
    layers.U8(0);
    Bytes& sizes = add("ms32");
    sizes.I32(3000000);
    sizes.I32(3000000);
    Bytes& cases = add("fici");
    for (int i = 0; i < 7; ++i) {
        cases.U8(1);
        cases.U8(1);
        cases.U8(0x02);
        cases.U8(0);
    }

    Bytes list;
    list.I16(1);
    list.I32(0);
    list.I32(static_cast<int64_t>(properties.size()));
    for (auto& [key, data] : properties) {
        data.PadTo4();
        list.Code("8BIM");
        list.Code(key);
        list.I32(0);
        list.I32(static_cast<int64_t>(data.Size()));
        list.Append(data);
    }
    return list;
}

Bytes BuildTerminology() {
    Bytes t;
    t.I16(1);
    t.U8(1);   // version major
    t.U8(0);   // version minor
    t.I16(0);  // language
    t.I16(0);  // script
    t.I16(1);  // suites
    t.Pascal(kMaker);
    t.Pascal(kMaker + " " + kProduct + " " + kMajor);
    t.Code(HOSTFILTER_CLASS);
    t.I16(1);  // level
    t.I16(1);  // version
    t.I16(1);  // events
    t.Pascal(kProduct + " " + kMajor + " Filter");
    t.Pascal("");
    t.Code(HOSTFILTER_CLASS);
    t.Code(HOSTFILTER_EVENT);
    t.Code("null");
    t.Pascal("");
    t.I16(0);
    t.Code("#ImR");
    t.Pascal("");
    t.I16(0xB000);
    const struct {
        const char* name;
        const char* key;
        const char* type;
    } parameters[] = {
        {"Create New Layer", "NLnl", "bool"}, {"Overall Intensity", "Intn", "long"},
        {"Setting", "SEna", "TEXT"},          {"Category", "SEca", "TEXT"},
        {"Modified", "SEmo", "bool"},         {"User Setting", "SEus", "bool"},
    };
    t.I16(6);
    for (const auto& p : parameters) {
        t.Pascal(p.name);
        t.Code(p.key);
        t.Code(p.type);
        t.Pascal("");
        t.I16(0);
    }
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
__attribute__((
    visibility("default"))) extern const sdk::PluginResource HOSTFILTER_PROPERTY_SYMBOL = {
    sdk::FourCC("PIPL"), kResourceId, static_cast<uint32_t>(PropertyListBytes().Size()),
    PropertyListBytes().Data().data()};
__attribute__((
    visibility("default"))) extern const sdk::PluginResource HOSTFILTER_TERMINOLOGY_SYMBOL = {
    sdk::FourCC("AETE"), kResourceId, static_cast<uint32_t>(TerminologyBytes().Size()),
    TerminologyBytes().Data().data()};
}
