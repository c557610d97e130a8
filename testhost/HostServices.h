#pragma once
// testhost's side of the filter plug-in interface: handles, host properties, the descriptor
// registry and action descriptors with their byte form, ZStrings, colour services, the
// colour-space suite and display drawing. One instance per process; everything runs on the
// calling thread. Descriptors are kept as ordered lists of (key, typed value).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "sdk/FilterPluginSdk.h"

namespace testhost {

struct Descriptor;

struct TextValue {
    std::u16string units;
};
struct EnumValue {
    uint32_t type = 0;
    uint32_t value = 0;
};
struct UnitFloatValue {
    uint32_t unit = 0;
    double value = 0;
};
struct ObjectValue {
    uint32_t objectClass = 0;
    std::shared_ptr<Descriptor> descriptor;
};
// One element of an action reference: by index, enumerated, a property or a class.
struct ReferenceElement {
    enum Form : uint8_t { kIndex, kEnumerated, kProperty, kClass };
    Form form = kClass;
    uint32_t desiredClass = 0;
    uint32_t key = 0;  // property
    uint32_t enumType = 0;
    uint32_t value = 0;  // enumerated value
    uint32_t index = 0;
};
// Innermost element first, as the plug-in puts them.
struct Reference {
    std::vector<ReferenceElement> elements;
};
struct ReferenceValue {
    std::shared_ptr<Reference> reference;
};
struct ListValue {
    std::vector<ObjectValue> items;
};
// Objects, references and lists live only in the automation plug-in's descriptors: the byte
// form (Bytes, FromBytes) leaves them out.
using DescriptorValue = std::variant<int32_t, double, bool, TextValue, EnumValue, UnitFloatValue,
                                     ObjectValue, ReferenceValue, ListValue>;

struct Descriptor {
    std::vector<std::pair<uint32_t, DescriptorValue>> entries;

    void Put(uint32_t key, DescriptorValue value);
    const DescriptorValue* Find(uint32_t key) const;
    std::vector<uint8_t> Bytes() const;
    static bool FromBytes(const std::vector<uint8_t>& bytes, Descriptor& out);
};

struct Faults {
    int16_t maskResult = 0;   // advanceState's answer to the mask request
    int16_t inputResult = 0;  // advanceState's answer to every pixel request
    int abortAfterPolls = -1;
    bool pickerCancel = false;
    std::set<std::string> missingSuites;     // "registry", "descriptor", "handle", "colorspace",
                                             // "zstring", "control", "reference", "list"
    std::set<std::string> missingCallbacks;  // "advanceState", "colorServices", ...
    sdk::SPErr registerResult = 0;           // the registry's answer to every Register
};

// Suites handed out and given back over the whole run.
extern long acquiredSuites;
extern long releasedSuites;

class HostServices {
public:
    static HostServices& Instance();

    sdk::Handle NewHandle(int32_t size);
    void DisposeHandle(sdk::Handle handle);
    int32_t HandleSize(sdk::Handle handle) const;
    bool IsLive(sdk::Handle handle) const { return sizes_.count(handle) != 0; }
    std::vector<uint8_t> HandleBytes(sdk::Handle handle) const;

    sdk::SuiteBroker basic{};
    sdk::HandleProcs handleProcs{};
    sdk::BufferProcs bufferProcs{};
    sdk::PropertyProcs propertyProcs{};

    std::map<std::string, std::shared_ptr<Descriptor>> registry;
    std::u16string documentName;
    intptr_t playingInAction = 0;
    intptr_t inSmartLayer = 0;
    intptr_t watchSuspension = 0;
    Faults faults;
    int abortPolls = 0;
    int progressCalls = 0;
    int32_t lastProgress = 0;

private:
    HostServices();
    // Handles still held at exit (the stored parameters among them) belong to the host.
    ~HostServices();
    std::map<sdk::Handle, int32_t> sizes_;
};

}  // namespace testhost
