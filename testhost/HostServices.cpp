/*
 * Supplies the services a plug-in expects from the editor: suites acquired by name, handle, buffer
 * and property callbacks, and the descriptors behind the opaque pointers. The HostServices
 * constructor fills the callback tables with the functions defined here, and these reach their
 * common state, such as handle sizes, registry and injected faults, through the single instance.
 * Descriptors and strings cross the interface as copies, so the receiver has to release what it
 * gets. Descriptor::Bytes and FromBytes carry a descriptor into the flat bytes of a handle and
 * back.
 */
#include "testhost/HostServices.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sdk/AutomationPluginSdk.h"
#include "testhost/AutomationHost.h"

namespace testhost {

// Plain counters: a library may release its suites while the process ends.
long acquiredSuites = 0;
// Matches acquiredSuites when each acquired suite was given back; a difference shows a missing or
// an extra release.
long releasedSuites = 0;

namespace {

HostServices& H() {
    return HostServices::Instance();
}

// What an opaque ZString points to. Each one is a separate heap object that lives until
// ReleaseZString.
struct ZStringData {
    std::u16string units;
};

// An unchecked cast: the pointer must come from Make or another function here that hands out a
// descriptor.
Descriptor* D(sdk::ActionDescriptor d) {
    return reinterpret_cast<Descriptor*>(d);
}

// The caller owns the new descriptor and gives it back through Free.
sdk::SPErr Make(sdk::ActionDescriptor* d) {
    *d = reinterpret_cast<sdk::ActionDescriptor>(new Descriptor);
    return 0;
}
sdk::SPErr Free(sdk::ActionDescriptor d) {
    delete D(d);
    return 0;
}
sdk::SPErr GetCount(sdk::ActionDescriptor d, uint32_t* count) {
    *count = static_cast<uint32_t>(D(d)->entries.size());
    return 0;
}
// Keys come in the order they were first put, so counting the index from 0 up to GetCount visits
// each entry once.
sdk::SPErr GetKey(sdk::ActionDescriptor d, uint32_t index, sdk::DescriptorKey* key) {
    if (index >= D(d)->entries.size()) {
        return -1;
    }
    *key = D(d)->entries[index].first;
    return 0;
}
// Tests the value's alternatives one by one; whatever matches none of them is reported as
// enumerated. A missing key answers -1 and leaves the type untouched.
sdk::SPErr GetType(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::DescriptorType* type) {
    const DescriptorValue* v = D(d)->Find(key);
    if (v == nullptr) {
        return -1;
    }
    if (std::holds_alternative<int32_t>(*v)) {
        *type = sdk::kTypeInteger;
    } else if (std::holds_alternative<double>(*v)) {
        *type = sdk::kTypeFloat;
    } else if (std::holds_alternative<bool>(*v)) {
        *type = sdk::kTypeBoolean;
    } else if (std::holds_alternative<TextValue>(*v)) {
        *type = sdk::kTypeText;
    } else if (std::holds_alternative<UnitFloatValue>(*v)) {
        *type = sdk::kTypeUnitFloat;
    } else if (std::holds_alternative<ObjectValue>(*v)) {
        *type = sdk::kTypeObject;
    } else if (std::holds_alternative<ReferenceValue>(*v)) {
        *type = sdk::kTypeReference;
    } else if (std::holds_alternative<ListValue>(*v)) {
        *type = sdk::kTypeList;
    } else {
        *type = sdk::kTypeEnumerated;
    }
    return 0;
}
sdk::SPErr HasKey(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::Boolean* has) {
    *has = D(d)->Find(key) != nullptr ? 1 : 0;
    return 0;
}
// Reads a value only as the exact type it was stored with: an integer 3 asked for as a float
// answers -1 and is not converted. The output is written on success alone.
template <class T, class Out>
sdk::SPErr GetAs(sdk::ActionDescriptor d, sdk::DescriptorKey key, Out* out) {
    const DescriptorValue* v = D(d)->Find(key);
    if (v == nullptr || !std::holds_alternative<T>(*v)) {
        return -1;
    }
    *out = static_cast<Out>(std::get<T>(*v));
    return 0;
}
sdk::SPErr GetInteger(sdk::ActionDescriptor d, sdk::DescriptorKey key, int32_t* v) {
    return GetAs<int32_t>(d, key, v);
}
sdk::SPErr GetFloat(sdk::ActionDescriptor d, sdk::DescriptorKey key, double* v) {
    return GetAs<double>(d, key, v);
}
sdk::SPErr GetBoolean(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::Boolean* v) {
    return GetAs<bool>(d, key, v);
}
// Hands out a new string object, so releasing it does not touch the descriptor.
sdk::SPErr GetZString(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::ZString* v) {
    const DescriptorValue* value = D(d)->Find(key);
    if (value == nullptr || !std::holds_alternative<TextValue>(*value)) {
        return -1;
    }
    *v = reinterpret_cast<sdk::ZString>(new ZStringData{std::get<TextValue>(*value).units});
    return 0;
}
sdk::SPErr PutInteger(sdk::ActionDescriptor d, sdk::DescriptorKey key, int32_t v) {
    D(d)->Put(key, v);
    return 0;
}
sdk::SPErr PutFloat(sdk::ActionDescriptor d, sdk::DescriptorKey key, double v) {
    D(d)->Put(key, v);
    return 0;
}
sdk::SPErr PutString(sdk::ActionDescriptor d, sdk::DescriptorKey key, const char* v) {
    TextValue text;
    for (const char* p = v; *p != '\0'; ++p) {
        // Each byte becomes one UTF-16 unit. The step through unsigned char matters where char is
        // signed: byte 0xE9 must become 0x00E9, not 0xFFE9.
        text.units.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    D(d)->Put(key, text);
    return 0;
}
sdk::SPErr PutBoolean(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::Boolean v) {
    D(d)->Put(key, v != 0);
    return 0;
}
// Copies the units; the string still belongs to the caller, who may release it right after.
sdk::SPErr PutZString(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::ZString v) {
    D(d)->Put(key, TextValue{reinterpret_cast<ZStringData*>(v)->units});
    return 0;
}
// Flattens the descriptor into a new handle of exactly that many bytes, which the caller must
// dispose of.
sdk::SPErr AsHandle(sdk::ActionDescriptor d, sdk::DescriptorHandle* handle) {
    const std::vector<uint8_t> bytes = D(d)->Bytes();
    *handle = H().NewHandle(static_cast<int32_t>(bytes.size()));
    std::memcpy(**handle, bytes.data(), bytes.size());
    return 0;
}
sdk::SPErr HandleToDescriptor(sdk::DescriptorHandle handle, sdk::ActionDescriptor* d) {
    auto made = std::make_unique<Descriptor>();
    // The handle is checked first because HandleBytes dereferences it. On bad bytes the half-built
    // descriptor is freed by its unique_ptr and the output stays unchanged.
    if (!H().IsLive(handle) || !Descriptor::FromBytes(H().HandleBytes(handle), *made)) {
        return -1;
    }
    *d = reinterpret_cast<sdk::ActionDescriptor>(made.release());
    return 0;
}

sdk::SPErr PutUnitFloat(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::DescriptorType unit,
                        double v) {
    D(d)->Put(key, UnitFloatValue{unit, v});
    return 0;
}
sdk::SPErr PutObject(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::DescriptorType cls,
                     sdk::ActionDescriptor v) {
    if (v == nullptr) {
        return -1;
    }
    // Stores its own copy, so the caller may change or free the descriptor it passed in without
    // altering this entry.
    D(d)->Put(key, ObjectValue{cls, std::make_shared<Descriptor>(*D(v))});
    return 0;
}
sdk::SPErr PutEnumerated(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::DescriptorType type,
                         sdk::DescriptorType v) {
    D(d)->Put(key, EnumValue{type, v});
    return 0;
}
sdk::SPErr PutReference(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::ActionReference v) {
    if (v == nullptr) {
        return -1;
    }
    // Copied for the same reason as an object: the caller keeps and frees its own reference.
    D(d)->Put(key, ReferenceValue{std::make_shared<Reference>(*AsReference(v))});
    return 0;
}
sdk::SPErr GetString(sdk::ActionDescriptor d, sdk::DescriptorKey key, char* v, uint32_t max) {
    const DescriptorValue* value = D(d)->Find(key);
    // A size of 0 is refused because there is no room for the terminator and max - 1 would wrap
    // round to a huge count.
    if (value == nullptr || !std::holds_alternative<TextValue>(*value) || max == 0) {
        return -1;
    }
    const std::string text =
        QString::fromStdU16String(std::get<TextValue>(*value).units).toUtf8().toStdString();
    // Copies at most max - 1 bytes of the UTF-8 form and then ends the text: "Layer" with a max of
    // 4 arrives as "Lay", still with answer 0.
    const std::size_t n = std::min<std::size_t>(text.size(), max - 1);
    std::memcpy(v, text.data(), n);
    v[n] = '\0';
    return 0;
}
sdk::SPErr GetList(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::ActionList* v) {
    const DescriptorValue* value = D(d)->Find(key);
    if (value == nullptr || !std::holds_alternative<ListValue>(*value)) {
        return -1;
    }
    *v = MakeList(std::get<ListValue>(*value));
    return 0;
}
// Gives the class and a fresh copy of the nested descriptor, which the caller frees. An object
// stored without a descriptor is handed out as an empty one, so the result is not null on success.
sdk::SPErr GetObject(sdk::ActionDescriptor d, sdk::DescriptorKey key, sdk::DescriptorType* cls,
                     sdk::ActionDescriptor* v) {
    const DescriptorValue* value = D(d)->Find(key);
    if (value == nullptr || !std::holds_alternative<ObjectValue>(*value)) {
        return -1;
    }
    const ObjectValue& object = std::get<ObjectValue>(*value);
    *cls = object.objectClass;
    *v = reinterpret_cast<sdk::ActionDescriptor>(
        new Descriptor(object.descriptor ? *object.descriptor : Descriptor()));
    return 0;
}

// Filled by position, so the order must follow the suite's declaration. The compiler does not
// catch each mix-up: HasKey and GetBoolean have the same signature and would trade places
// silently.
const sdk::ActionDescriptorSuite kDescriptorSuite = {Make,
                                                     Free,
                                                     GetCount,
                                                     GetKey,
                                                     GetType,
                                                     HasKey,
                                                     GetInteger,
                                                     GetFloat,
                                                     GetBoolean,
                                                     GetZString,
                                                     PutInteger,
                                                     PutFloat,
                                                     PutString,
                                                     PutBoolean,
                                                     PutZString,
                                                     AsHandle,
                                                     HandleToDescriptor,
                                                     PutUnitFloat,
                                                     PutObject,
                                                     PutEnumerated,
                                                     PutReference,
                                                     GetString,
                                                     GetList,
                                                     GetObject};

// Keeps a copy under the key and replaces an earlier one. An injected fault answers before
// anything is stored, so the old entry survives it.
sdk::SPErr RegistryRegister(const char* key, sdk::ActionDescriptor d, sdk::Boolean /*persistent*/) {
    if (H().faults.registerResult != 0) {
        return H().faults.registerResult;
    }
    H().registry[key] = std::make_shared<Descriptor>(*D(d));
    return 0;
}
// Erasing a key that was not registered is no error.
sdk::SPErr RegistryErase(const char* key) {
    H().registry.erase(key);
    return 0;
}
// An unknown key also answers 0, with a null descriptor; the caller has to test the pointer, not
// the result. A found entry is copied, so changing it leaves the registry alone.
sdk::SPErr RegistryGet(const char* key, sdk::ActionDescriptor* d) {
    const auto found = H().registry.find(key);
    *d = found == H().registry.end()
             ? nullptr
             : reinterpret_cast<sdk::ActionDescriptor>(new Descriptor(*found->second));
    return 0;
}
const sdk::DescriptorRegistrySuite kRegistrySuite = {RegistryRegister, RegistryErase, RegistryGet};

sdk::SPErr MakeFromUnicode(const uint16_t* text, size_t byteCount, sdk::ZString* made) {
    auto* z = new ZStringData;
    // The length is in bytes, two to a unit, and a zero unit ends the text early: 10 bytes holding
    // "ab", a zero and two more units give a string of 2.
    for (size_t i = 0; i < byteCount / 2 && text[i] != 0; ++i) {
        z->units.push_back(static_cast<char16_t>(text[i]));
    }
    *made = reinterpret_cast<sdk::ZString>(z);
    return 0;
}
// Counts units without a terminator, so a buffer for AsUnicodeCString needs one more than this.
size_t LengthAsUnicodeCString(sdk::ZString text) {
    return reinterpret_cast<ZStringData*>(text)->units.size();
}
sdk::SPErr AsUnicodeCString(sdk::ZString text, uint16_t* buffer, size_t units,
                            sdk::Boolean /*check*/) {
    const std::u16string& s = reinterpret_cast<ZStringData*>(text)->units;
    const size_t n = std::min(units, s.size());
    for (size_t i = 0; i < n; ++i) {
        buffer[i] = s[i];
    }
    // The terminator is written only if room is left: a text of 5 units is ended in a buffer of 6
    // but fills a buffer of 5 with no zero behind it.
    if (n < units) {
        buffer[n] = 0;
    }
    return 0;
}
sdk::SPErr ReleaseZString(sdk::ZString text) {
    delete reinterpret_cast<ZStringData*>(text);
    return 0;
}
const sdk::ZStringSuite kZStringSuite = {MakeFromUnicode, LengthAsUnicodeCString, AsUnicodeCString,
                                         ReleaseZString};

sdk::Handle SuiteNew(int32_t size) {
    return H().NewHandle(size);
}
// Goes through the same ledger as the host's own handles, so disposing of a handle unknown to it
// ends the process.
void SuiteDispose(sdk::Handle h) {
    H().DisposeHandle(h);
}
// Blocks do not move, so locking only hands out the address. The old state is reported as unlocked
// each time, and the requested one is not recorded.
void SuiteSetLock(sdk::Handle h, sdk::Boolean /*lock*/, char** address, sdk::Boolean* old) {
    *address = *h;
    *old = 0;
}
int32_t SuiteSize(sdk::Handle h) {
    return H().HandleSize(h);
}
// SuiteDispose fills two neighbouring slots: both ways of disposing end in the same release.
const sdk::HandleSuite kHandleSuite = {SuiteNew, SuiteDispose, SuiteDispose, SuiteSetLock,
                                       SuiteSize};

// RGB and Gray both ways; everything else unchanged.
sdk::SPErr Convert8(int32_t source, int32_t target, sdk::Color8* colors, int16_t count) {
    // Colours are converted in place, one after another; a count of 0 or less changes nothing.
    for (int16_t i = 0; i < count; ++i) {
        uint8_t* c = colors[i].bytes;
        if (source == sdk::kSpaceRGB && target == sdk::kSpaceGray) {
            // A plain average without weights, summed as int so it cannot overflow a byte: 30, 60
            // and 120 give 210 / 3 = 70. Gray sits in the last byte and the other three are
            // cleared.
            c[3] = static_cast<uint8_t>((c[1] + c[2] + c[3]) / 3);
            c[0] = c[1] = c[2] = 0;
        } else if (source == sdk::kSpaceGray && target == sdk::kSpaceRGB) {
            // The gray level is already in c[3], so copying it into the two components before it
            // completes the colour.
            c[1] = c[2] = c[3];
            c[0] = 0;
        }
    }
    return 0;
}
const sdk::ColorSpaceSuite kColorSpaceSuite = {Convert8};

// Short names under which the faults list a suite as missing. A name that matches none of the
// tests is labelled "zstring", so that fault covers unlisted names too.
const char* SuiteLabel(const std::string& name) {
    if (name == sdk::kDescriptorRegistrySuite) {
        return "registry";
    }
    if (name == sdk::kActionDescriptorSuite) {
        return "descriptor";
    }
    if (name == sdk::kHandleSuite) {
        return "handle";
    }
    if (name == sdk::kColorSpaceSuite) {
        return "colorspace";
    }
    if (name == sdk::kActionControlSuite) {
        return "control";
    }
    if (name == sdk::kActionReferenceSuite) {
        return "reference";
    }
    if (name == sdk::kActionListSuite) {
        return "list";
    }
    return "zstring";
}

sdk::SPErr AcquireSuite(const char* name, int32_t version, const void** suite) {
    const std::string n = name;
    // Checked before the name is looked up, so a suite set as missing is refused in whatever
    // version is asked for.
    if (H().faults.missingSuites.count(SuiteLabel(n)) != 0) {
        return -1;
    }
    // Name and version must both fit: the descriptor suite in version 1 is not found here. What
    // these tests do not match is offered to AutomationSuite, and a null from there means the
    // suite does not exist.
    if (n == sdk::kDescriptorRegistrySuite && version == 1) {
        *suite = &kRegistrySuite;
    } else if (n == sdk::kActionDescriptorSuite && version == 2) {
        *suite = &kDescriptorSuite;
    } else if (n == sdk::kHandleSuite && version == 2) {
        *suite = &kHandleSuite;
    } else if (n == sdk::kColorSpaceSuite && version == 1) {
        *suite = &kColorSpaceSuite;
    } else if (n == sdk::kZStringSuite && version == 1) {
        *suite = &kZStringSuite;
    } else if (const void* automation = AutomationSuite(n, version)) {
        *suite = automation;
    } else {
        return -1;
    }
    // Reached on success alone, so refused requests are neither counted nor logged.
    ++acquiredSuites;
    if (AutomationHost::Instance().active) {
        AutomationHost::Instance().Log("acquire-suite \"%s\" %d", name, version);
    }
    return 0;
}
// The tables are constants and nothing is freed; a release is only counted and, in an automation
// run, logged.
sdk::SPErr ReleaseSuite(const char* name, int32_t version) {
    ++releasedSuites;
    if (AutomationHost::Instance().active) {
        AutomationHost::Instance().Log("release-suite \"%s\" %d", name, version);
    }
    return 0;
}
// Turns strcmp's zero for a match into 1 for equal.
sdk::Boolean IsEqual(const char* first, const char* second) {
    return std::strcmp(first, second) == 0 ? 1 : 0;
}

char* LockHandle(sdk::Handle h, sdk::Boolean /*moveHigh*/) {
    return *h;
}
void UnlockHandle(sdk::Handle /*h*/) {}
// Resizing is refused, so the size recorded when a handle was made holds for its whole life; a
// plug-in that needs more must make a new handle.
sdk::OSErr SetHandleSize(sdk::Handle /*h*/, int32_t /*size*/) {
    return -1;
}

// Buffers come straight from malloc and, unlike handles, are not tracked: one that is not freed
// goes unnoticed, and the buffer pointer is itself the data address.
sdk::OSErr AllocateBuffer(int32_t size, void** buffer) {
    *buffer = std::malloc(static_cast<size_t>(size));
    return *buffer != nullptr ? 0 : -108;
}
char* LockBuffer(void* buffer, sdk::Boolean /*moveHigh*/) {
    return static_cast<char*>(buffer);
}
void UnlockBuffer(void* /*buffer*/) {}
void FreeBuffer(void* buffer) {
    std::free(buffer);
}
// A fixed answer of 268435456 bytes, whatever has been allocated so far.
int32_t BufferSpace() {
    return 1 << 28;
}

// Answers for the one property class and three keys; anything else is -1. The first two are plain
// numbers returned through simple, while the document name comes as a handle and needs a non-null
// complex.
sdk::OSErr GetProperty(sdk::FourCode signature, sdk::FourCode key, int32_t /*index*/,
                       intptr_t* simple, sdk::Handle* complex) {
    if (signature != sdk::kPropertyClass) {
        return -1;
    }
    if (key == sdk::kPropertyPlayingInAction) {
        *simple = H().playingInAction;
    } else if (key == sdk::kPropertyInSmartLayer) {
        *simple = H().inSmartLayer;
    } else if (key == sdk::kPropertyDocumentName && complex != nullptr) {
        // The handle holds bare UTF-16 units without a terminator: a name of 3 units makes 6
        // bytes, so its length comes from the handle's size. The receiver owns the handle.
        const std::u16string& name = H().documentName;
        *complex = H().NewHandle(static_cast<int32_t>(name.size() * 2));
        std::memcpy(**complex, name.data(), name.size() * 2);
    } else {
        return -1;
    }
    return 0;
}
// One property can be set; its value is kept in HostServices, where a run can look it up
// afterwards. Other keys are refused.
sdk::OSErr SetProperty(sdk::FourCode signature, sdk::FourCode key, int32_t /*index*/,
                       intptr_t simple, sdk::Handle /*complex*/) {
    if (signature == sdk::kPropertyClass && key == sdk::kPropertyWatchSuspension) {
        H().watchSuspension = simple;
        return 0;
    }
    return -1;
}

}  // namespace

// Replacing a value keeps the entry at its place, so each key occurs once and the order of first
// insertion, which GetKey and Bytes follow, does not change.
void Descriptor::Put(uint32_t key, DescriptorValue value) {
    for (auto& [k, v] : entries) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    entries.emplace_back(key, std::move(value));
}

// The pointer leads into the entries themselves, so it is good only until the descriptor is next
// changed.
const DescriptorValue* Descriptor::Find(uint32_t key) const {
    for (const auto& [k, v] : entries) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// Byte form: per entry key, type (both uint32), then int32 / double / uint8 / uint32 count and
// UTF-16 units / uint32 type and value, all little-endian.
std::vector<uint8_t> Descriptor::Bytes() const {
    // An integer entry takes 4 + 4 + 4 = 12 bytes; the text "ab" takes key, type, count and two
    // units, 4 + 4 + 4 + 4 = 16. Entries follow one another without padding or a total count.
    std::vector<uint8_t> out;
    const auto put = [&out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (const auto& [key, value] : entries) {
        put(&key, 4);
        if (const auto* i = std::get_if<int32_t>(&value)) {
            put(&sdk::kTypeInteger, 4);
            put(i, 4);
        } else if (const auto* d = std::get_if<double>(&value)) {
            put(&sdk::kTypeFloat, 4);
            put(d, 8);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            put(&sdk::kTypeBoolean, 4);
            const uint8_t v = *b ? 1 : 0;
            put(&v, 1);
        } else if (const auto* t = std::get_if<TextValue>(&value)) {
            put(&sdk::kTypeText, 4);
            // The count is in units, not bytes, and FromBytes doubles it again when reading.
            const auto n = static_cast<uint32_t>(t->units.size());
            put(&n, 4);
            put(t->units.data(), n * 2);
        } else if (const auto* e = std::get_if<EnumValue>(&value)) {
            put(&sdk::kTypeEnumerated, 4);
            put(&e->type, 4);
            put(&e->value, 4);
        }
    }
    return out;
}

// Reads entries until the bytes run out. On false, out may already hold the entries before the bad
// one, so callers must discard it. A key that occurs twice keeps its last value, through Put.
bool Descriptor::FromBytes(const std::vector<uint8_t>& bytes, Descriptor& out) {
    size_t at = 0;
    // Reads n bytes and moves on, or does neither when fewer are left.
    const auto get = [&](void* p, size_t n) {
        if (at + n > bytes.size()) {
            return false;
        }
        std::memcpy(p, bytes.data() + at, n);
        at += n;
        return true;
    };
    out.entries.clear();
    // Success means ending exactly behind an entry; a tail of, say, 3 bytes starts another round
    // and fails on the key.
    while (at < bytes.size()) {
        uint32_t key = 0;
        uint32_t type = 0;
        if (!get(&key, 4) || !get(&type, 4)) {
            return false;
        }
        if (type == sdk::kTypeInteger) {
            int32_t v = 0;
            if (!get(&v, 4)) {
                return false;
            }
            out.Put(key, v);
        } else if (type == sdk::kTypeFloat) {
            double v = 0;
            if (!get(&v, 8)) {
                return false;
            }
            out.Put(key, v);
        } else if (type == sdk::kTypeBoolean) {
            uint8_t v = 0;
            if (!get(&v, 1)) {
                return false;
            }
            out.Put(key, v != 0);
        } else if (type == sdk::kTypeText) {
            uint32_t n = 0;
            // The count is held against the total size before the resize, so a corrupt one such as
            // 4000000000 in a 20-byte block does not lead to a huge allocation. The exact check is
            // made by get below.
            if (!get(&n, 4) || n > bytes.size()) {
                return false;
            }
            TextValue text;
            text.units.resize(n);
            if (!get(text.units.data(), size_t{n} * 2)) {
                return false;
            }
            out.Put(key, text);
        } else if (type == sdk::kTypeEnumerated) {
            EnumValue e;
            if (!get(&e.type, 4) || !get(&e.value, 4)) {
                return false;
            }
            out.Put(key, e);
        } else {
            // The length of an unknown type is not known, so reading cannot skip it and go on.
            return false;
        }
    }
    return true;
}

// Built at first use and destroyed while the process ends.
HostServices& HostServices::Instance() {
    static HostServices services;
    return services;
}

// Binds the callbacks. Handles made through handleProcs and through the handle suite come from the
// same functions, so either side can dispose of the other's. In each table the second number
// equals the count of functions after it.
HostServices::HostServices() {
    basic.AcquireSuite = AcquireSuite;
    basic.ReleaseSuite = ReleaseSuite;
    basic.IsEqual = IsEqual;
    handleProcs = {1,          6,           SuiteNew, SuiteDispose, SuiteSize, SetHandleSize,
                   LockHandle, UnlockHandle};
    bufferProcs = {1, 5, AllocateBuffer, LockBuffer, UnlockBuffer, FreeBuffer, BufferSpace};
    propertyProcs = {1, 2, GetProperty, SetProperty};
}

// Frees the handles still live at the end, both the data block and the pointer to it.
HostServices::~HostServices() {
    for (const auto& [handle, size] : sizes_) {
        std::free(*handle);
        delete handle;
    }
}

// A handle is a pointer to a pointer to a zeroed block. For size 0 one byte is still allocated, so
// that there is a block to point at, while the recorded size stays 0.
sdk::Handle HostServices::NewHandle(int32_t size) {
    auto* master = new char*;
    *master = static_cast<char*>(std::calloc(static_cast<size_t>(std::max(size, 1)), 1));
    // This map is the list of live handles: sizes, liveness and the check on disposal all rest on
    // it.
    sizes_[master] = size;
    return master;
}

void HostServices::DisposeHandle(sdk::Handle handle) {
    const auto found = sizes_.find(handle);
    if (found == sizes_.end()) {
        std::abort();  // a handle disposed twice or never made: a plug-in fault to see at once
    }
    // Taken off the list before the memory goes, so disposing of it again is caught above unless a
    // new handle has received the same address.
    sizes_.erase(found);
    std::free(*handle);
    delete handle;
}

// A handle not on the list, null included, has size 0.
int32_t HostServices::HandleSize(sdk::Handle handle) const {
    const auto found = sizes_.find(handle);
    return found == sizes_.end() ? 0 : found->second;
}

// Returns a copy that outlives the handle. The handle is dereferenced even when its size is 0, so
// callers check for null or for a live handle first.
std::vector<uint8_t> HostServices::HandleBytes(sdk::Handle handle) const {
    const int32_t size = HandleSize(handle);
    return std::vector<uint8_t>(*handle, *handle + size);
}

}  // namespace testhost
