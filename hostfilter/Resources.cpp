// The plug-in's property list and scripting terminology, laid out byte for byte as the host
// reads them (little-endian; four-character codes stored as 32-bit numbers, so their characters
// appear reversed). The identity comes from the build (HOSTFILTER_* definitions).

#include <cstring>
#include <string>
#include <vector>

#include "hostfilter/PluginState.h"
#include "sdk/FilterPluginSdk.h"
#include "sdk/ResourceBytes.h"

// Two levels are needed: the outer macro expands its argument before the inner one turns it into
// text. With one level the property list would hold the word HOSTFILTER_ENTRY instead of the entry
// point's name.
#define HOSTFILTER_TEXT2(x) #x
#define HOSTFILTER_TEXT(x) HOSTFILTER_TEXT2(x)

namespace identity {
// The extern declarations in the header give these constants external linkage; a plain
// namespace-scope const would be private to its source file.
const char* const kMaker = HOSTFILTER_MAKER;
const char* const kProductVersion = HOSTFILTER_PRODUCT " " HOSTFILTER_MAJOR;
}  // namespace identity

namespace {

// Shared by the terminology reference in the property list and by both exported resources, so the
// reference and the resource it points to stay in step.
constexpr int32_t kResourceId = 16301;

using Bytes = sdk::ResourceBytes;

// These strings are initialised at load time in the order written. The exported resources at the
// end are built from them, so they must stay above those definitions.
const std::string kProduct = HOSTFILTER_PRODUCT;
const std::string kMajor = HOSTFILTER_MAJOR;
const std::string kMaker = HOSTFILTER_MAKER;

// Only the maker's spaces become underscores: maker "North Light", product "Demo" and major "5"
// give "North_Light Demo 5".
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
    sdk::PropertyListBuilder properties;
    // Returns the new entry's byte buffer for filling. Each buffer is completed before the next
    // add, so nothing relies on an earlier reference staying valid.
    const auto add = [&properties](const char* key) -> Bytes& {
        return properties.Add("8BIM", key);
    };
    add("kind").Code("8BFM");
    add("name").Pascal(kProduct + " " + kMajor + "...");
    add("catg").Pascal(kMaker);
    // Puts 4 in the upper 16 bits and 0 in the lower, which is 262144.
    add("vers").I32(4 << 16);
    add("8664").CString(HOSTFILTER_TEXT(HOSTFILTER_ENTRY));
    add("nabo").I32(1);
    sdk::WriteTerminologyReference(add("hstm"), HOSTFILTER_CLASS, HOSTFILTER_EVENT, kResourceId,
                                   Scope());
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
    // Both limits exceed what a signed 16-bit coordinate can hold (32767), so documents near them
    // need the 32-bit record fields.
    sizes.I32(3000000);
    sizes.I32(3000000);
    Bytes& cases = add("fici");
    // Writes seven identical four-byte entries, 28 bytes in all.
    for (int i = 0; i < 7; ++i) {
        cases.U8(1);
        cases.U8(1);
        cases.U8(0x02);
        cases.U8(0);
    }
    return properties.Build();
}

// Each row gives a display name, a four-character key and a type. The key "NLnl" is also the one
// Start looks up in the server's parameters, so the two must change together.
Bytes BuildTerminology() {
    const sdk::EventTerminology terminology{kMaker,
                                            kMaker + " " + kProduct + " " + kMajor,
                                            HOSTFILTER_CLASS,
                                            kProduct + " " + kMajor + " Filter",
                                            "",
                                            HOSTFILTER_EVENT,
                                            {
                                                {"Create New Layer", "NLnl", "bool"},
                                                {"Overall Intensity", "Intn", "long"},
                                                {"Setting", "SEna", "TEXT"},
                                                {"Category", "SEca", "TEXT"},
                                                {"Modified", "SEmo", "bool"},
                                                {"User Setting", "SEus", "bool"},
                                            }};
    return terminology.Build();
}

// Built on the first call and kept at one address until exit, so a resource laid over the bytes
// has lasting storage.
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
// Initialised when the library loads, which runs the builder then. The extern and the visibility
// attribute keep the const object visible outside the library.
__attribute__((visibility("default"))) extern const sdk::PluginResource HOSTFILTER_PROPERTY_SYMBOL =
    sdk::ResourceOver("PIPL", kResourceId, PropertyListBytes());
__attribute__((
    visibility("default"))) extern const sdk::PluginResource HOSTFILTER_TERMINOLOGY_SYMBOL =
    sdk::ResourceOver("AETE", kResourceId, TerminologyBytes());
}
