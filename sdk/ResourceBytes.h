#pragma once
// A little-endian byte writer for the plug-ins' resources (property list, scripting
// terminology), which the host reads byte for byte: 16- and 32-bit numbers low byte first,
// four-character codes as 32-bit numbers, Pascal and C strings, padding to four bytes; and the
// builders of those two resources, which both plug-ins lay out alike.

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "sdk/FilterPluginSdk.h"

namespace sdk {

class ResourceBytes {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void I16(int32_t v) {
        U8(static_cast<uint8_t>(v & 0xFF));
        U8(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void I32(int64_t v) {
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
        }
    }
    void Code(const char* code) {
        char c[5] = {};
        std::memcpy(c, code, 4);
        I32(FourCC(c));
    }
    void Pascal(const std::string& text) {
        U8(static_cast<uint8_t>(text.size()));
        Raw(text);
    }
    void CString(const std::string& text) {
        Raw(text);
        U8(0);
    }
    void Raw(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void Append(const ResourceBytes& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    }
    void PadTo4() {
        while (bytes_.size() % 4 != 0) {
            U8(0);
        }
    }
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A property list: version 1, 0 and the number of properties, then each property in the order
// added as its vendor, its key, 0, the length of its data and the data padded to four bytes.
class PropertyListBuilder {
public:
    // The data of a new property, filled by the caller before Build; it stays where it is while
    // further properties are added.
    ResourceBytes& Add(const char* vendor, const char* key) {
        properties_.push_back({vendor, key, ResourceBytes()});
        return properties_.back().data;
    }

    ResourceBytes Build() {
        ResourceBytes list;
        list.I16(1);
        list.I32(0);
        list.I32(static_cast<int64_t>(properties_.size()));
        for (Property& p : properties_) {
            p.data.PadTo4();
            list.Code(p.vendor);
            list.Code(p.key);
            list.I32(0);
            list.I32(static_cast<int64_t>(p.data.Size()));
            list.Append(p.data);
        }
        return list;
    }

private:
    struct Property {
        const char* vendor;
        const char* key;
        ResourceBytes data;
    };
    std::deque<Property> properties_;
};

// The data of the property that names the scripting terminology ('hstm'): version 0, the
// class and event codes, the terminology's resource id and the scope as a C string.
inline void WriteTerminologyReference(ResourceBytes& data, const char* classCode,
                                      const char* eventCode, int32_t resourceId,
                                      const std::string& scope) {
    data.I32(0);
    data.Code(classCode);
    data.Code(eventCode);
    data.I16(resourceId);
    data.CString(scope);
}

// One parameter of the event: its name, key and type, no description, flags 0.
struct TerminologyParameter {
    const char* name;
    const char* key;
    const char* type;
};

// A scripting terminology of one suite with one event: version 1.0, English, Roman; the event
// has no reply, an image reference ('#ImR', flags 0xB000) as its direct parameter and the
// given parameters; no classes, comparison operators or enumerations.
struct EventTerminology {
    std::string suiteName;
    std::string suiteDescription;
    const char* classCode;
    std::string eventName;
    std::string eventDescription;
    const char* eventCode;
    std::vector<TerminologyParameter> parameters;

    ResourceBytes Build() const {
        ResourceBytes t;
        t.I16(1);
        t.U8(1);   // version major
        t.U8(0);   // version minor
        t.I16(0);  // language: English
        t.I16(0);  // script: Roman
        t.I16(1);  // suites
        t.Pascal(suiteName);
        t.Pascal(suiteDescription);
        t.Code(classCode);
        t.I16(1);  // level
        t.I16(1);  // version
        t.I16(1);  // events
        t.Pascal(eventName);
        t.Pascal(eventDescription);
        t.Code(classCode);
        t.Code(eventCode);
        t.Code("null");  // no reply
        t.Pascal("");
        t.I16(0);
        t.Code("#ImR");  // direct parameter
        t.Pascal("");
        t.I16(0xB000);
        t.I16(static_cast<int32_t>(parameters.size()));
        for (const TerminologyParameter& p : parameters) {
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
};

// A resource over bytes that live as long as the library.
inline PluginResource ResourceOver(const char (&type)[5], int32_t id, const ResourceBytes& bytes) {
    return {FourCC(type), id, static_cast<uint32_t>(bytes.Size()), bytes.Data().data()};
}

}  // namespace sdk
