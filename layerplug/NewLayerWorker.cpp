/*
 * Replays a filter event inside one history step, on a target layer prepared for it. OnEvent sifts
 * the host's events, registers a replay flag and passes the descriptor to NewLayerHistoryProc
 * through SuspendHistory; that callback runs RunNewLayerWorker and turns whatever is raised into a
 * result code. Steps such as duplicating, renaming and selecting transparency act on whichever
 * layer is the target when they are played, so their order matters.
 */
#include "layerplug/NewLayerWorker.h"

#include <algorithm>
#include <vector>

#include "layerplug/Suites.h"
#include "layerplug/Texts.h"

namespace layerplug {
namespace {

constexpr sdk::DescriptorKey kNLfi = sdk::FourCC("NLfi");
constexpr sdk::DescriptorKey kNLis = sdk::FourCC("NLis");
constexpr sdk::DescriptorKey kNLab = sdk::FourCC("NLab");
constexpr sdk::DescriptorKey kNLdu = sdk::FourCC("NLdu");
constexpr sdk::DescriptorKey kNLde = sdk::FourCC("NLde");
constexpr sdk::DescriptorKey kNLln = sdk::FourCC("NLln");
constexpr sdk::DescriptorKey kNLlo = sdk::FourCC("NLlo");
constexpr sdk::DescriptorKey kNLap = sdk::FourCC("NLap");
constexpr sdk::DescriptorKey kNLsl = sdk::FourCC("NLsl");
constexpr sdk::SPErr kCopyUnavailable = -25570;
constexpr sdk::SPErr kLayerNotMade = -25920;

sdk::DescriptorType TypeId(const char* stringId) {
    sdk::DescriptorType id = 0;
    Check(Control().StringIDToTypeID(stringId, &id));
    return id;
}

// Plays event silently with descriptor (may be null); the result is freed.
sdk::SPErr PlaySilently(sdk::DescriptorType event, sdk::ActionDescriptor descriptor) {
    DescriptorHolder result;
    return Control().Play(result.Receive(), event, descriptor, sdk::kPlaySilent);
}

// Callers that name a property or a filter entry put that first and the layer second, from the
// inner item to its container.
void PutTargetLayer(const ReferenceHolder& reference) {
    Check(References().PutEnumerated(reference.get(), sdk::ids::kLayer, sdk::ids::kOrdinal,
                                     sdk::ids::kTarget));
}

// A copy of the target layer's selected pixels; a host that cannot copy duplicates instead.
void CopyTargetLayer() {
    const sdk::SPErr result = PlaySilently(sdk::ids::kCopyToLayer, nullptr);
    if (result == kCopyUnavailable) {
        DuplicateTargetLayer();
    } else {
        Check(result);
    }
}

// setd of the selection to the given "T   " descriptor entry, made by fill.
template <class Fill>
void SetSelection(Fill fill) {
    ReferenceHolder selection;
    selection.Make();
    Check(References().PutProperty(selection.get(), sdk::ids::kChannel, sdk::ids::kSelection));
    DescriptorHolder descriptor;
    descriptor.Make();
    Check(Descriptors().PutReference(descriptor.get(), sdk::ids::kNull, selection.get()));
    // fill must add the new value under kTo to this same descriptor. If it raises, the holders
    // free both handles and nothing is played.
    fill(descriptor.get());
    Check(PlaySilently(sdk::ids::kSet, descriptor.get()));
}

// setd of the target layer to an object of class layer holding what fill puts.
template <class Fill>
void SetTargetLayer(Fill fill) {
    ReferenceHolder layer;
    layer.Make();
    PutTargetLayer(layer);
    DescriptorHolder values;
    values.Make();
    fill(values.get());
    DescriptorHolder descriptor;
    descriptor.Make();
    Check(Descriptors().PutReference(descriptor.get(), sdk::ids::kNull, layer.get()));
    Check(Descriptors().PutObject(descriptor.get(), sdk::ids::kTo, sdk::ids::kLayer, values.get()));
    Check(PlaySilently(sdk::ids::kSet, descriptor.get()));
}

// Writes value only when the key can be read, so the caller's initial value stands in for a
// missing optional key: without NLdu, furtherCopy stays false.
bool ReadBoolean(sdk::ActionDescriptor descriptor, sdk::DescriptorKey key, bool& value) {
    sdk::Boolean read = 0;
    if (Descriptors().GetBoolean(descriptor, key, &read) != 0) {
        return false;
    }
    value = read != 0;
    return true;
}

// A refused query, an empty result or an object of another class counts as no; only failures while
// building the reference are raised. The index is the adjusted one from TargetLayerIndex.
bool IsSmartObject(int32_t index) {
    const sdk::DescriptorType smartObject = TypeId("smartObject");
    ReferenceHolder reference;
    reference.Make();
    Check(References().PutProperty(reference.get(), sdk::ids::kProperty, smartObject));
    Check(References().PutIndex(reference.get(), sdk::ids::kLayer, static_cast<uint32_t>(index)));
    DescriptorHolder result;
    if (Control().Get(result.Receive(), reference.get()) != 0 || result.get() == nullptr) {
        return false;
    }
    sdk::DescriptorType objectClass = 0;
    DescriptorHolder object;
    if (Descriptors().GetObject(result.get(), smartObject, &objectClass, object.Receive()) != 0) {
        return false;
    }
    return objectClass == smartObject && object.get() != nullptr;
}

}  // namespace

// Acts only on run-time events whose string id begins with the maker token and whose descriptor
// has version 6 and the four required keys; anything else returns without touching the document.
void LayvancePlugin::OnEvent(sdk::DescriptorType event, sdk::ActionDescriptor descriptor) {
    // Four-character event ids are never the filter's: only run-time ids of string ids are.
    if (event >= sdk::kFirstCharacterTypeId) {
        return;
    }
    std::vector<char> stringId(1000, '\0');
    Check(
        Control().TypeIDToStringID(event, stringId.data(), static_cast<uint32_t>(stringId.size())));
    // Ends the text even if the host filled all 1000 characters, because the string below is built
    // by looking for the zero.
    stringId.back() = '\0';
    const std::string id(stringId.data());
    const std::string token = MakerToken();
    // The id must be longer than the token: with a 5-character token, an id of just those 5 is
    // refused and one of 6 that begins with them passes.
    if (id.size() <= token.size() || id.compare(0, token.size(), token) != 0) {
        return;
    }
    if (descriptor == nullptr) {
        return;
    }
    const sdk::ActionDescriptorSuite& d = Descriptors();
    char version[10] = {};
    if (d.GetString(descriptor, sdk::FourCC("NLav"), version, sizeof version) != 0 ||
        std::string(version) != "6") {
        return;
    }
    // The worker reads NLfi, NLis and NLab again, while NLfn only has to be present. A key that
    // cannot be queried counts as missing.
    for (const char* key : {"NLab", "NLis", "NLfn", "NLfi"}) {
        char code[5] = {};
        std::copy(key, key + 4, code);
        sdk::Boolean has = 0;
        if (d.HasKey(descriptor, sdk::FourCC(code), &has) != 0 || has == 0) {
            return;
        }
    }
    ReferenceHolder document;
    document.Make();
    Check(References().PutEnumerated(document.get(), sdk::ids::kDocument, sdk::ids::kOrdinal,
                                     sdk::ids::kTarget));
    // Text 1 names the history step. The byte count covers the closing zero unit: the English
    // text's 25 characters give 26 units, or 52 bytes.
    const std::vector<uint16_t> units = Utf8ToUtf16(LoadLayvanceText(1));
    ZStringHolder name;
    if (units.empty() ||
        ZStrings().MakeFromUnicode(units.data(), units.size() * sizeof(uint16_t), name.Receive()) !=
            0 ||
        name.get() == nullptr) {
        return;
    }
    // The replay-flag key tells the filter that the run being played is this replay; it goes
    // whatever the history step's outcome.
    DescriptorHolder flag;
    try {
        // A HostError here costs only the flag; the history step still runs.
        flag.Make();
        Check(d.PutBoolean(flag.get(), sdk::FourCC("1234"), 1));
        Registry().Register(ReplayFlagKey().c_str(), flag.get(), 0);
    } catch (const HostError&) {
    }
    // data lives on this stack frame, so the callback may use it only until SuspendHistory
    // returns.
    NewLayerHistoryData data{this, descriptor};
    Control().SuspendHistory(document.get(), &NewLayerHistoryProc, &data, name.get());
    Registry().Erase(ReplayFlagKey().c_str());
    Process().lastHistoryResult = 0;
}

// Stops every exception here, since none may unwind into the host. A raised plug-in object yields
// its lastError and a HostError its own code; anything else, SuiteUnavailable included, becomes
// kCodeFailedBar.
sdk::SPErr NewLayerHistoryProc(void* data) {
    auto* history = static_cast<NewLayerHistoryData*>(data);
    sdk::SPErr result = 0;
    if (history == nullptr || history->plugin == nullptr) {
        result = kCodeParm;
    } else {
        try {
            result = RunNewLayerWorker(*history->plugin, history->descriptor);
        } catch (LayvancePlugin* raised) {
            result = raised->lastError;
        } catch (const HostError& failure) {
            result = failure.code;
        } catch (...) {
            result = kCodeFailedBar;
        }
    }
    Process().lastHistoryResult = result;
    return result;
}

// An ordinary layer is copied, duplicated or given an empty neighbour before the replay; a smart
// object keeps its layer and loses its last filter entry afterwards. A failed replay raises at
// once, so the clean-up after it is skipped.
sdk::SPErr RunNewLayerWorker(LayvancePlugin& plugin, sdk::ActionDescriptor descriptor) {
    const sdk::ActionDescriptorSuite& d = Descriptors();
    uint32_t count = 0;
    if (descriptor == nullptr || d.GetCount(descriptor, &count) != 0) {
        throw &plugin;
    }
    std::vector<char> filterId(512, '\0');
    bool selectionFromTransparency = false;
    bool above = false;
    if (d.GetString(descriptor, kNLfi, filterId.data(), static_cast<uint32_t>(filterId.size())) !=
            0 ||
        !ReadBoolean(descriptor, kNLis, selectionFromTransparency) ||
        !ReadBoolean(descriptor, kNLab, above)) {
        return 0;
    }
    filterId.back() = '\0';
    bool furtherCopy = false;
    bool duplicate = false;
    ReadBoolean(descriptor, kNLdu, furtherCopy);
    ReadBoolean(descriptor, kNLde, duplicate);

    // Taken before any layer is copied or made; the background test and CountSmartFilters both use
    // this starting index.
    const int32_t index = TargetLayerIndex();
    const bool smartObject = IsSmartObject(index);
    if (!smartObject) {
        try {
            // With NLab and NLis both false and no other option, the target is copied, the flag
            // turns true, the transparency is selected and an empty layer is made below. With NLab
            // true and NLis false there is no copy and no selection, just an empty layer above. A
            // background target is copied even when NLis is true, unless NLab is true.
            if (((HasBackgroundLayer() && index == 0) || !selectionFromTransparency) && !above) {
                CopyTargetLayer();
                selectionFromTransparency = true;
            }
            if (furtherCopy) {
                CopyTargetLayer();
            } else if (duplicate) {
                DuplicateTargetLayer();
            } else {
                if (selectionFromTransparency) {
                    // Must come before MakeEmptyLayer: the new layer becomes the target, and its
                    // own transparency would be selected instead.
                    SelectLayerTransparency();
                }
                MakeEmptyLayer(plugin, above);
            }
        } catch (const HostError& failure) {
            // Only this code becomes a message box, after which naming, opacity and replay still
            // follow; other codes go on to NewLayerHistoryProc.
            if (failure.code != kLayerNotMade) {
                throw;
            }
            ShowLayvanceBox(LoadLayvanceText(2));
        }
    }
    {
        ZStringHolder name;
        if (d.GetZString(descriptor, kNLln, name.Receive()) == 0 && name.get() != nullptr) {
            RenameTargetLayer(ZStringToUtf8(name.get()));
        }
    }
    int32_t opacity = 0;
    if (d.GetInteger(descriptor, kNLlo, &opacity) == 0) {
        SetTargetLayerOpacity(opacity);
    }
    {
        sdk::DescriptorType filterEvent = 0;
        // From here each result is stored in lastError before the object is raised, because
        // NewLayerHistoryProc takes the code from there.
        plugin.lastError = Control().StringIDToTypeID(filterId.data(), &filterEvent);
        if (plugin.lastError != 0) {
            throw &plugin;
        }
        DescriptorHolder replay;
        replay.Make();
        plugin.lastError = d.PutBoolean(replay.get(), kNLap, smartObject ? 0 : 1);
        if (plugin.lastError == 0 && smartObject) {
            plugin.lastError = d.PutBoolean(replay.get(), kNLsl, 1);
        }
        if (plugin.lastError != 0) {
            throw &plugin;
        }
        plugin.lastError = PlaySilently(filterEvent, replay.get());
        if (plugin.lastError != 0) {
            throw &plugin;
        }
    }
    if (smartObject) {
        // The replay's own entry is the last one; with no count there is no entry to name, and
        // element 0 is not one.
        const int32_t filters = CountSmartFilters(plugin, index);
        // Entries count from 1, so the count is also the last entry's index: with three entries,
        // number 3 is deleted.
        if (filters > 0) {
            DeleteSmartFilter(filters);
        }
    }
    // Transparency is selected only on the way to an empty layer, so the further-copy and
    // duplicate cases skip this. A smart object is deselected whatever the flags say.
    if ((selectionFromTransparency && !furtherCopy && !duplicate) || smartObject) {
        DeselectAll();
    }
    return 0;
}

// Shifts the host's index so that a background layer is 0. The host counts from 1: with a
// background, 1 becomes 0 and 2 becomes 1; without one, 1 stays 1.
int32_t TargetLayerIndex() {
    ReferenceHolder reference;
    reference.Make();
    Check(References().PutProperty(reference.get(), sdk::ids::kProperty, sdk::ids::kItemIndex));
    PutTargetLayer(reference);
    DescriptorHolder result;
    Check(Control().Get(result.Receive(), reference.get()));
    int32_t index = 0;
    if (result.get() == nullptr) {
        throw HostError{-1};
    }
    Check(Descriptors().GetInteger(result.get(), sdk::ids::kItemIndex, &index));
    return HasBackgroundLayer() ? index - 1 : index;
}

// Takes a successful query as yes and any failure as no. Nothing is cached, so each call reflects
// the document as it is then.
bool HasBackgroundLayer() {
    ReferenceHolder reference;
    reference.Make();
    Check(References().PutProperty(reference.get(), sdk::ids::kBackgroundLayer,
                                   sdk::ids::kBackground));
    Check(References().PutEnumerated(reference.get(), sdk::ids::kDocument, sdk::ids::kOrdinal,
                                     sdk::ids::kTarget));
    DescriptorHolder result;
    return Control().Get(result.Receive(), reference.get()) == 0;
}

// Keeps the result in lastError and also raises it as HostError, which lets RunNewLayerWorker pick
// out kLayerNotMade.
void MakeEmptyLayer(LayvancePlugin& plugin, bool above) {
    ReferenceHolder layerClass;
    layerClass.Make();
    Check(References().PutClass(layerClass.get(), sdk::ids::kLayer));
    DescriptorHolder descriptor;
    descriptor.Make();
    Check(Descriptors().PutReference(descriptor.get(), sdk::ids::kNull, layerClass.get()));
    Check(Descriptors().PutBoolean(descriptor.get(), TypeId("below"), above ? 0 : 1));
    plugin.lastError = PlaySilently(sdk::ids::kMake, descriptor.get());
    Check(plugin.lastError);
}

void SelectLayerTransparency() {
    SetSelection([](sdk::ActionDescriptor descriptor) {
        ReferenceHolder channel;
        channel.Make();
        Check(References().PutEnumerated(channel.get(), sdk::ids::kChannel, sdk::ids::kChannel,
                                         sdk::ids::kTransparency));
        Check(Descriptors().PutReference(descriptor, sdk::ids::kTo, channel.get()));
    });
}

void DuplicateTargetLayer() {
    ReferenceHolder layer;
    layer.Make();
    PutTargetLayer(layer);
    DescriptorHolder descriptor;
    descriptor.Make();
    Check(Descriptors().PutReference(descriptor.get(), sdk::ids::kNull, layer.get()));
    Check(Descriptors().PutInteger(descriptor.get(), sdk::ids::kVersion, 2));
    Check(PlaySilently(sdk::ids::kDuplicate, descriptor.get()));
}

// The buffer has one spare unit and is closed with a zero, because Utf16ToUtf8 stops only at one.
// A string the host cannot convert gives an empty result, not an error.
std::string ZStringToUtf8(sdk::ZString text) {
    const sdk::ZStringSuite& z = ZStrings();
    const std::size_t length = z.LengthAsUnicodeCString(text);
    std::vector<uint16_t> units(length + 1, 0);
    if (z.AsUnicodeCString(text, units.data(), units.size(), 0) != 0) {
        return {};
    }
    units.back() = 0;
    return Utf16ToUtf8(units.data());
}

void RenameTargetLayer(const std::string& name) {
    SetTargetLayer([&name](sdk::ActionDescriptor values) {
        const std::vector<uint16_t> units = Utf8ToUtf16(name);
        ZStringHolder text;
        // An empty vector means malformed UTF-8, since even an empty name yields the closing zero.
        // Raising here stops SetTargetLayer before it plays anything.
        if (units.empty() ||
            ZStrings().MakeFromUnicode(units.data(), units.size() * sizeof(uint16_t),
                                       text.Receive()) != 0 ||
            text.get() == nullptr) {
            throw HostError{-50};
        }
        Check(Descriptors().PutZString(values, sdk::ids::kName, text.get()));
    });
}

void SetTargetLayerOpacity(int32_t percent) {
    SetTargetLayer([percent](sdk::ActionDescriptor values) {
        Check(Descriptors().PutUnitFloat(values, sdk::ids::kOpacity, sdk::ids::kPercent,
                                         static_cast<double>(percent)));
    });
}

// Goes from the layer to its smartObject object, then to that object's filterFX list. A failure on
// the way is raised and left in lastError, but a failed count gives 0, which makes the caller
// delete nothing.
int32_t CountSmartFilters(LayvancePlugin& plugin, int32_t layerIndex) {
    const sdk::DescriptorType smartObject = TypeId("smartObject");
    const sdk::DescriptorType filterFx = TypeId("filterFX");
    ReferenceHolder reference;
    reference.Make();
    Check(References().PutIndex(reference.get(), sdk::ids::kLayer,
                                static_cast<uint32_t>(layerIndex)));
    DescriptorHolder layer;
    plugin.lastError = Control().Get(layer.Receive(), reference.get());
    Check(plugin.lastError);
    sdk::DescriptorType objectClass = 0;
    DescriptorHolder object;
    plugin.lastError =
        Descriptors().GetObject(layer.get(), smartObject, &objectClass, object.Receive());
    Check(plugin.lastError);
    ListHolder filters;
    plugin.lastError = Descriptors().GetList(object.get(), filterFx, filters.Receive());
    Check(plugin.lastError);
    uint32_t count = 0;
    plugin.lastError = Lists().GetCount(filters.get(), &count);
    return plugin.lastError == 0 ? static_cast<int32_t>(count) : 0;
}

// index counts from 1 among the target layer's filterFX entries, so the right layer must still be
// the target.
void DeleteSmartFilter(int32_t index) {
    ReferenceHolder reference;
    reference.Make();
    Check(References().PutIndex(reference.get(), TypeId("filterFX"), static_cast<uint32_t>(index)));
    PutTargetLayer(reference);
    DescriptorHolder descriptor;
    descriptor.Make();
    Check(Descriptors().PutReference(descriptor.get(), sdk::ids::kNull, reference.get()));
    Check(PlaySilently(sdk::ids::kDelete, descriptor.get()));
}

void DeselectAll() {
    SetSelection([](sdk::ActionDescriptor descriptor) {
        Check(Descriptors().PutEnumerated(descriptor, sdk::ids::kTo, sdk::ids::kOrdinal,
                                          sdk::ids::kNone));
    });
}

}  // namespace layerplug
