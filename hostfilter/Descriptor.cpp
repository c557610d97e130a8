/*
 * Carries the filter's parameters between a ParameterMap and the two places the host keeps them:
 * the scripting descriptor and the parameters handle. Reading a descriptor also decides how the
 * run behaves, since some keys set the progress range, mark a replay or suppress the final render
 * and are stored in State() or FilterGlobals. Writing replaces what the host held, disposing of
 * the old handle before the new one is stored. Each function works on the record in State(), which
 * must be set before the call.
 */
#include "hostfilter/Descriptor.h"

#include <cstring>
#include <exception>

#include "hostfilter/FilterGlobals.h"
#include "hostfilter/PluginState.h"

namespace {

constexpr int32_t kSsps = ParameterKey("Ssps");
constexpr int32_t kSspe = ParameterKey("Sspe");
constexpr int32_t kNLap = ParameterKey("NLap");
constexpr int32_t kNLsl = ParameterKey("NLsl");
constexpr int32_t kVLsf = ParameterKey("VLsf");

sdk::DescriptorKey Key(int32_t key) {
    return static_cast<sdk::DescriptorKey>(key);
}

// Stores UTF-16 text as a host string; without the string suite the key is simply left out.
void PutUnits(const sdk::ActionDescriptorSuite& d, sdk::ActionDescriptor descriptor, int32_t key,
              const std::u16string& units) {
    const sdk::ZStringSuite* z = State().zstrings;
    if (z == nullptr) {
        return;
    }
    std::vector<uint16_t> buffer(units.begin(), units.end());
    // The terminator is part of the size in bytes passed on: 3 units make a buffer of 4, or 8
    // bytes.
    buffer.push_back(0);
    sdk::ZString made = nullptr;
    if (z->MakeFromUnicode(buffer.data(), buffer.size() * sizeof(uint16_t), &made) == 0 &&
        made != nullptr) {
        d.PutZString(descriptor, Key(key), made);
        // The string made here is released here, whatever PutZString returned.
        z->Release(made);
    }
}

void WriteNewLayerKeys(const ParameterMap& map, FilterGlobals& globals,
                       const sdk::ActionDescriptorSuite& d, sdk::ActionDescriptor descriptor) {
    const FilterGlobals::NewLayerParams reply = globals.GetNewLayerParams();
    d.PutString(descriptor, Key(ParameterKey("NLav")), "6");
    d.PutBoolean(descriptor, Key(ParameterKey("NLab")), reply.flags[0] ? 1 : 0);
    d.PutBoolean(descriptor, Key(ParameterKey("NLdu")), reply.flags[1] ? 1 : 0);
    d.PutBoolean(descriptor, Key(ParameterKey("NLde")), reply.flags[2] ? 1 : 0);
    d.PutBoolean(descriptor, Key(ParameterKey("NLis")), IsTransparentWithoutSelection() ? 1 : 0);
    // This key is written only when the map holds an intensity, so a reader must allow for its
    // absence.
    const auto intensity = map.find(ParameterKey("Intn"));
    if (intensity != map.end()) {
        d.PutInteger(descriptor, Key(ParameterKey("NLlo")), intensity->second.As<int32_t>());
    }
    d.PutString(descriptor, Key(ParameterKey("NLfn")), reply.filterName.c_str());
    d.PutString(descriptor, Key(ParameterKey("NLfi")), reply.productKey.c_str());
    // The limit counts UTF-16 units, not bytes or visible characters; shorter titles are kept
    // whole.
    PutUnits(d, descriptor, ParameterKey("NLln"), reply.title.substr(0, 64));
}

}  // namespace

// The product version is part of the text, so runs of different versions use different keys.
std::string NewLayerRegistryKey() {
    return std::string("13EA872F-9089-") + identity::kProductVersion + "-4cda-B2A0-C3E62A4EF52B";
}

std::string LayvanceRunKey() {
    return std::string("Running from ") + identity::kProductVersion + " Layvance";
}

// Returns an empty map when there is no handle, when its size is not positive, or when copying or
// decoding throws, so callers cannot tell these cases apart. The bytes are copied out first, and
// decoding works on the copy.
ParameterMap ReadParametersHandle() {
    sdk::FilterRecord& record = *State().record;
    if (record.parameters == nullptr || *record.parameters == nullptr) {
        return {};
    }
    try {
        const int32_t size = HostHandleSize(record.parameters);
        if (size <= 0) {
            return {};
        }
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
        std::memcpy(bytes.data(), *record.parameters, bytes.size());
        return DecodeParameterMap(bytes);
    } catch (const std::exception&) {
        return {};
    }
}

// Ends in one of three ways. With no usable descriptor, or an empty one, the map is untouched;
// with kNLap present the run may be marked as a replay and the map is again untouched; otherwise
// the map is replaced by the descriptor's entries. The two flags in State() are cleared first, so
// nothing carries over from an earlier call.
void ReadScriptDescriptor(ParameterMap& map, FilterGlobals& globals) {
    PluginState& s = State();
    s.layvanceReplay = false;
    s.parametersFromDescriptor = false;
    const sdk::ActionDescriptorSuite* d = s.descriptors;
    const sdk::DescriptorParameters* block = s.record->descriptorParameters;
    if (d == nullptr || block == nullptr || block->descriptor == nullptr) {
        return;
    }
    sdk::ActionDescriptor descriptor = nullptr;
    if (d->HandleToDescriptor(block->descriptor, &descriptor) != 0 || descriptor == nullptr) {
        return;
    }
    uint32_t count = 0;
    d->GetCount(descriptor, &count);
    if (count == 0) {
        d->Free(descriptor);
        return;
    }
    const auto has = [&](int32_t key) {
        sdk::Boolean present = 0;
        return d->HasKey(descriptor, Key(key), &present) == 0 && present != 0;
    };
    // The range is taken only when both ends are present; otherwise both keep their earlier
    // values. OnProgress scales its reports by them.
    if (has(kSsps) && has(kSspe)) {
        d->GetFloat(descriptor, Key(kSsps), &s.progressRangeStart);
        d->GetFloat(descriptor, Key(kSspe), &s.progressRangeEnd);
    }
    globals.automationFlag = false;
    if (has(kNLap)) {
        sdk::Boolean flag = 0;
        d->GetBoolean(descriptor, Key(kNLap), &flag);
        globals.automationFlag = flag != 0;
        sdk::ActionDescriptor running = nullptr;
        const sdk::SPErr lookup =
            s.registry != nullptr ? s.registry->Get(LayvanceRunKey().c_str(), &running) : -1;
        // Only a lookup that succeeds and yields no descriptor stops here, leaving automationFlag
        // set but no replay marked. Without a registry the lookup counts as -1 and the replay goes
        // on.
        if (lookup == 0 && running == nullptr) {
            d->Free(descriptor);
            return;
        }
        if (running != nullptr) {
            // A descriptor obtained from the registry is freed here; only its presence matters.
            d->Free(running);
        }
        globals.runFromLayvance = true;
        s.layvanceReplay = true;
        globals.smartLayerReplay = false;
        if (has(kNLsl)) {
            sdk::Boolean smart = 0;
            d->GetBoolean(descriptor, Key(kNLsl), &smart);
            globals.smartLayerReplay = smart != 0;
        }
        d->Free(descriptor);
        return;
    }
    if (has(kVLsf)) {
        sdk::Boolean suppress = 0;
        if (d->GetBoolean(descriptor, Key(kVLsf), &suppress) == 0) {
            globals.suppressFinalRender = suppress != 0;
        }
    }
    s.parametersFromDescriptor = true;
    // Cleared only now that the descriptor is known to supply the parameters, so the early returns
    // above keep the caller's values.
    map.clear();
    for (uint32_t index = 0; index < count; ++index) {
        sdk::DescriptorKey key = 0;
        if (d->GetKey(descriptor, index, &key) != 0) {
            continue;
        }
        sdk::DescriptorType type = 0;
        d->GetType(descriptor, key, &type);
        const auto k = static_cast<int32_t>(key);
        if (type == sdk::kTypeText) {
            const sdk::ZStringSuite* z = s.zstrings;
            sdk::ZString text = nullptr;
            if (z != nullptr && d->GetZString(descriptor, key, &text) == 0 && text != nullptr) {
                const std::size_t units = z->LengthAsUnicodeCString(text);
                // One unit more than the text, for the terminator the suite writes; the string
                // built below uses only the first units entries, so no NUL enters the map.
                std::vector<uint16_t> buffer(units + 1, 0);
                z->AsUnicodeCString(text, buffer.data(), buffer.size(), 0);
                map[k] = ParameterValue(
                    Utf16ToUtf8(std::u16string(buffer.begin(), buffer.begin() + units)));
                z->Release(text);
            }
        } else if (type == sdk::kTypeInteger) {
            int32_t value = 0;
            d->GetInteger(descriptor, key, &value);
            map[k] = ParameterValue(LongValue{value});
        } else if (type == sdk::kTypeFloat) {
            double value = 0;
            d->GetFloat(descriptor, key, &value);
            map[k] = ParameterValue(value);
        } else if (type == sdk::kTypeBoolean) {
            sdk::Boolean value = 0;
            d->GetBoolean(descriptor, key, &value);
            map[k] = ParameterValue(value != 0);
        }
    }
    d->Free(descriptor);
    // These keys describe the layer or the run, not the effect, so they are taken out before the
    // map is used as parameters.
    for (const char* dropped :
         {"NLab", "NLdu", "NLde", "NLfi", "NLrr", "NLis", "NLlo", "NLfn", "NLav"}) {
        // Four letters and a zero give ParameterKey the same five-character array that a literal
        // such as "Ssps" has.
        char code[5] = {};
        std::memcpy(code, dropped, 4);
        map.erase(ParameterKey(code));
    }
}

// Builds a new descriptor from the map and hands it to the host as a handle. Without the suite, or
// if Make fails, it returns before touching the host's old handle.
void WriteScriptDescriptor(const ParameterMap& map, FilterGlobals& globals) {
    PluginState& s = State();
    const sdk::ActionDescriptorSuite* d = s.descriptors;
    sdk::ActionDescriptor descriptor = nullptr;
    if (d == nullptr || d->Make(&descriptor) != 0 || descriptor == nullptr) {
        return;
    }
    // Frees the descriptor on every way out from here, including an exception thrown while text is
    // converted.
    struct Freer {
        const sdk::ActionDescriptorSuite* d;
        sdk::ActionDescriptor descriptor;
        ~Freer() { d->Free(descriptor); }
    } freer{d, descriptor};
    if (globals.newLayerChosen) {
        WriteNewLayerKeys(map, globals, *d, descriptor);
    }
    for (const auto& [key, value] : map) {
        const auto& raw = value.Raw();
        if (const auto* text = std::get_if<std::string>(&raw)) {
            // Text is cut at its first NUL, so "ab\0cd" is recorded as "ab".
            const std::string upToNul(text->c_str());
            PutUnits(*d, descriptor, key, Utf8ToUtf16(upToNul));
        } else if (const auto* i = std::get_if<int32_t>(&raw)) {
            d->PutInteger(descriptor, Key(key), *i);
        } else if (const auto* v = std::get_if<double>(&raw)) {
            d->PutFloat(descriptor, Key(key), *v);
        } else if (const auto* b = std::get_if<bool>(&raw)) {
            d->PutBoolean(descriptor, Key(key), *b ? 1 : 0);
        }
        // long values are not recorded
    }
    sdk::DescriptorParameters* block = s.record->descriptorParameters;
    if (block == nullptr) {
        return;
    }
    if (s.record->handleProcs != nullptr && block->descriptor != nullptr) {
        HostDisposeHandle(block->descriptor);
        // Cleared at once, so a failing AsHandle below leaves the host with no descriptor instead
        // of a disposed one.
        block->descriptor = nullptr;
    }
    sdk::DescriptorHandle handle = nullptr;
    if (d->AsHandle(descriptor, &handle) == 0) {
        block->descriptor = handle;
    }
}

// Replaces the host's parameters handle with the encoded map. The map is encoded before the old
// handle is disposed of, so an exception from encoding leaves that handle in place.
void WriteParametersHandle(const ParameterMap& map) {
    sdk::FilterRecord& record = *State().record;
    const std::vector<uint8_t> bytes = EncodeParameterMap(map);
    if (record.parameters != nullptr) {
        HostDisposeHandle(record.parameters);
        // Never leave the host a handle that is gone.
        record.parameters = nullptr;
    }
    // Nothing to store leaves the handle null, which ReadParametersHandle reads back as an empty
    // map.
    if (bytes.empty()) {
        return;
    }
    sdk::Handle handle = HostNewHandle(static_cast<int32_t>(bytes.size()));
    if (handle == nullptr || *handle == nullptr) {
        // The old handle is already gone here, so after this exception the record holds no
        // parameters.
        throw std::bad_alloc();
    }
    std::memcpy(*handle, bytes.data(), bytes.size());
    record.parameters = handle;
}
