#pragma once
// The image editor's filter plug-in interface as this system uses it: the entry, the parameter
// record (FilterRecord) with its callbacks, the suites acquired by name and version, the host
// properties, selectors, filter cases, image modes and result codes. Our own header, shared by
// hostfilter (the plug-in) and testhost (the host side); plain C layout, no Qt.
//
// Conventions: rectangles are (top, left, bottom, right), points (v, h); 16-bit forms in the
// record itself, 32-bit forms in BigDocumentData. Fixed-point rates are 16.16. Four-character
// codes are int32 with the first character in the high byte (FourCC). A Handle is a pointer to a
// master pointer; its size comes from the handle procedures. Every callback runs on the host's
// calling thread and returns 0 (NoError) on success.

#include <cstddef>
#include <cstdint>

namespace sdk {

using OSErr = int16_t;
using SPErr = int32_t;
using Boolean = uint8_t;
using Fixed = int32_t;
using Handle = char**;
using FourCode = uint32_t;

constexpr FourCode FourCC(const char (&code)[5]) {
    return (static_cast<FourCode>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<FourCode>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<FourCode>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<FourCode>(static_cast<unsigned char>(code[3]));
}

// Selectors of the filter entry.
enum FilterSelector : int16_t {
    kSelectorAbout = 0,
    kSelectorParameters = 1,
    kSelectorPrepare = 2,
    kSelectorStart = 3,
    kSelectorContinue = 4,
    kSelectorFinish = 5,
};

// Filter cases: what the filter is applied to.
enum FilterCase : int16_t {
    kCaseFlatNoSelection = 1,
    kCaseFlatWithSelection = 2,
    kCaseFloatingSelection = 3,
    kCaseEditableTransparencyNoSelection = 4,
    kCaseEditableTransparencyWithSelection = 5,
    kCaseProtectedTransparencyNoSelection = 6,
    kCaseProtectedTransparencyWithSelection = 7,
};

// Document image modes.
enum ImageMode : int16_t {
    kModeBitmap = 0,
    kModeGrayScale = 1,
    kModeIndexedColor = 2,
    kModeRGBColor = 3,
    kModeCMYKColor = 4,
    kModeHSLColor = 5,
    kModeHSBColor = 6,
    kModeMultichannel = 7,
    kModeDuotone = 8,
    kModeLabColor = 9,
    kModeGray16 = 10,
    kModeRGB48 = 11,
    kModeLab48 = 12,
    kModeCMYK64 = 13,
    kModeDeepMultichannel = 14,
    kModeDuotone16 = 15,
    kModeRGB96 = 16,
    kModeGray32 = 17,
};

// Result codes.
enum : OSErr {
    kNoError = 0,
    kUserCanceled = -128,
    kMemoryFull = -108,
    kGeneralError = -1,
};

// Colour spaces of the colour services and the colour-space suite.
enum ColorSpace : int16_t {
    kChosenSpace = -1,
    kSpaceRGB = 0,
    kSpaceHSB = 1,
    kSpaceCMYK = 2,
    kSpaceLab = 3,
    kSpaceGray = 4,
    kSpaceHSL = 5,
    kSpaceXYZ = 6,
};

enum ColorServicesSelector : int16_t {
    kChooseColor = 0,
    kConvertColor = 1,
};

// playInfo of the descriptor parameters.
enum PlayInfo : int16_t {
    kPlayDontDisplay = 0,
    kPlayDisplay = 1,
    kPlaySilent = 2,
};

struct Rect16 {
    int16_t top, left, bottom, right;
};
struct Point16 {
    int16_t v, h;
};
struct Rect32 {
    int32_t top, left, bottom, right;
};
struct Point32 {
    int32_t v, h;
};

struct ColorServicesInfo {
    int32_t infoSize;
    int16_t selector;
    int16_t sourceSpace;
    int16_t resultSpace;
    Boolean resultGamutBit;
    Boolean reservedByte;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    int16_t colorComponents[4];
    void* reserved;
    void* selectorParameter;  // picker prompt; null for none
};
static_assert(sizeof(ColorServicesInfo) == 56);

// What displayPixels draws: 8-bit samples at baseAddr, one pixel every colBytes, one row every
// rowBytes, planeBytes from one sample to the next.
struct PixelMap {
    int32_t version;
    Rect32 bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    void* baseAddr;
    void* reserved[4];
};

// The drawing surface handed to displayPixels: top-down rows of blue, green, red, each row
// padded to a multiple of 4 bytes.
struct DisplaySurface {
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    uint8_t* pixels;
};

using AdvanceStateProc = OSErr (*)();
using TestAbortProc = Boolean (*)();
using ProgressProc = void (*)(int32_t done, int32_t total);
using ColorServicesProc = OSErr (*)(ColorServicesInfo* info);
using DisplayPixelsProc = OSErr (*)(const PixelMap* source, const Rect32* sourceRect,
                                    int32_t destinationRow, int32_t destinationColumn,
                                    void* platformContext);

struct HandleProcs {
    int16_t version;
    int16_t count;
    Handle (*newProc)(int32_t size);
    void (*disposeProc)(Handle handle);
    int32_t (*getSizeProc)(Handle handle);
    OSErr (*setSizeProc)(Handle handle, int32_t size);
    char* (*lockProc)(Handle handle, Boolean moveHigh);
    void (*unlockProc)(Handle handle);
};

struct BufferProcs {
    int16_t version;
    int16_t count;
    OSErr (*allocateProc)(int32_t size, void** buffer);
    char* (*lockProc)(void* buffer, Boolean moveHigh);
    void (*unlockProc)(void* buffer);
    void (*freeProc)(void* buffer);
    int32_t (*spaceProc)();
};

// Host properties: class "8BIM", key, index 0. Simple values travel in simpleProperty, complex
// ones as a handle the caller releases.
struct PropertyProcs {
    int16_t version;
    int16_t count;
    OSErr (*getPropertyProc)(FourCode signature, FourCode key, int32_t index,
                             intptr_t* simpleProperty, Handle* complexProperty);
    OSErr (*setPropertyProc)(FourCode signature, FourCode key, int32_t index,
                             intptr_t simpleProperty, Handle complexProperty);
};

inline constexpr FourCode kPropertyClass = FourCC("8BIM");
inline constexpr FourCode kPropertyPlayingInAction = FourCC("plip");
inline constexpr FourCode kPropertyInSmartLayer = FourCC("liss");
inline constexpr FourCode kPropertyDocumentName = FourCC("unnm");  // UTF-16LE, no terminator
inline constexpr FourCode kPropertyWatchSuspension = FourCC("wtch");

using DescriptorHandle = Handle;

struct DescriptorParameters {
    int16_t version;
    int16_t playInfo;
    int16_t recordInfo;
    DescriptorHandle descriptor;
};

struct BigDocumentData {
    int32_t PluginUsing32BitCoordinates;
    Point32 imageSize32;
    Rect32 filterRect32;
    Rect32 inRect32;
    Rect32 outRect32;
    Rect32 maskRect32;
    Point32 wholeSize32;
};

struct SuiteBroker {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    // Non-zero when the two texts are equal.
    Boolean (*IsEqual)(const char* first, const char* second);
};

struct FilterRecord {
    int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;
    Point16 imageSize;
    int16_t planes;
    Rect16 filterRect;
    uint16_t background[4];
    uint16_t foreground[4];
    int32_t maxSpace;
    int32_t bufferSpace;
    Rect16 inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    Rect16 outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    Boolean isFloating;
    Boolean haveMask;
    Boolean autoMask;
    Rect16 maskRect;
    void* maskData;
    int32_t maskRowBytes;
    int16_t imageMode;
    Fixed inputRate;
    Fixed maskRate;
    ColorServicesProc colorServices;
    DisplayPixelsProc displayPixels;
    AdvanceStateProc advanceState;
    HandleProcs* handleProcs;
    BufferProcs* bufferProcs;
    PropertyProcs* propertyProcs;
    void* platformData;  // points to the host's window id (unsigned long, an X window)
    int16_t filterCase;
    Point16 wholeSize;
    DescriptorParameters* descriptorParameters;
    SuiteBroker* sSPBasic;
    int32_t depth;  // bits per sample; 0 counts as 8
    BigDocumentData* bigDocumentData;
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t inNonLayerPlanes;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;
    int16_t outNonLayerPlanes;
};

// The entry every filter exports under its own name.
using FilterEntryProc = void (*)(int16_t selector, FilterRecord* record, intptr_t* data,
                                 int16_t* result);

// ---- Suites, by name and version ----

using ActionDescriptor = struct ActionDescriptorOpaque*;
using ActionReference = struct ActionReferenceOpaque*;
using ActionList = struct ActionListOpaque*;
using ZString = struct ZStringOpaque*;
using DescriptorKey = FourCode;
using DescriptorType = FourCode;

inline constexpr DescriptorType kTypeText = FourCC("TEXT");
inline constexpr DescriptorType kTypeInteger = FourCC("long");
inline constexpr DescriptorType kTypeFloat = FourCC("doub");
inline constexpr DescriptorType kTypeBoolean = FourCC("bool");
inline constexpr DescriptorType kTypeEnumerated = FourCC("enum");
inline constexpr DescriptorType kTypeUnitFloat = FourCC("UntF");
inline constexpr DescriptorType kTypeObject = FourCC("Objc");
inline constexpr DescriptorType kTypeReference = FourCC("obj ");
inline constexpr DescriptorType kTypeList = FourCC("VlLs");

inline constexpr const char* kDescriptorRegistrySuite = "61e608b0-40fd-11d1-8da3-00c04fd5f7ee";
inline constexpr int32_t kDescriptorRegistrySuiteVersion = 1;
struct DescriptorRegistrySuite {
    SPErr (*Register)(const char* key, ActionDescriptor descriptor, Boolean persistent);
    SPErr (*Erase)(const char* key);
    SPErr (*Get)(const char* key, ActionDescriptor* descriptor);  // null when not registered
};

inline constexpr const char* kActionDescriptorSuite = "df135115-c769-11d0-8079-00c04fd7ec47";
inline constexpr int32_t kActionDescriptorSuiteVersion = 2;
struct ActionDescriptorSuite {
    SPErr (*Make)(ActionDescriptor* descriptor);
    SPErr (*Free)(ActionDescriptor descriptor);
    SPErr (*GetCount)(ActionDescriptor descriptor, uint32_t* count);
    SPErr (*GetKey)(ActionDescriptor descriptor, uint32_t index, DescriptorKey* key);
    SPErr (*GetType)(ActionDescriptor descriptor, DescriptorKey key, DescriptorType* type);
    SPErr (*HasKey)(ActionDescriptor descriptor, DescriptorKey key, Boolean* has);
    SPErr (*GetInteger)(ActionDescriptor descriptor, DescriptorKey key, int32_t* value);
    SPErr (*GetFloat)(ActionDescriptor descriptor, DescriptorKey key, double* value);
    SPErr (*GetBoolean)(ActionDescriptor descriptor, DescriptorKey key, Boolean* value);
    SPErr (*GetZString)(ActionDescriptor descriptor, DescriptorKey key, ZString* value);
    SPErr (*PutInteger)(ActionDescriptor descriptor, DescriptorKey key, int32_t value);
    SPErr (*PutFloat)(ActionDescriptor descriptor, DescriptorKey key, double value);
    SPErr (*PutString)(ActionDescriptor descriptor, DescriptorKey key, const char* value);
    SPErr (*PutBoolean)(ActionDescriptor descriptor, DescriptorKey key, Boolean value);
    SPErr (*PutZString)(ActionDescriptor descriptor, DescriptorKey key, ZString value);
    SPErr (*AsHandle)(ActionDescriptor descriptor, DescriptorHandle* handle);
    SPErr (*HandleToDescriptor)(DescriptorHandle handle, ActionDescriptor* descriptor);
    // The operations the automation plug-in uses besides those above. An object, reference or
    // list put into a descriptor is copied; one got from it is a new one the caller frees.
    SPErr (*PutUnitFloat)(ActionDescriptor descriptor, DescriptorKey key, DescriptorType unit,
                          double value);
    SPErr (*PutObject)(ActionDescriptor descriptor, DescriptorKey key, DescriptorType objectClass,
                       ActionDescriptor value);
    SPErr (*PutEnumerated)(ActionDescriptor descriptor, DescriptorKey key, DescriptorType enumType,
                           DescriptorType value);
    SPErr (*PutReference)(ActionDescriptor descriptor, DescriptorKey key, ActionReference value);
    // Copies the text as UTF-8 into value, at most maxLength bytes with its terminator.
    SPErr (*GetString)(ActionDescriptor descriptor, DescriptorKey key, char* value,
                       uint32_t maxLength);
    SPErr (*GetList)(ActionDescriptor descriptor, DescriptorKey key, ActionList* value);
    SPErr (*GetObject)(ActionDescriptor descriptor, DescriptorKey key, DescriptorType* objectClass,
                       ActionDescriptor* value);
};

inline constexpr const char* kHandleSuite = "Photoshop Handle Suite for Plug-ins";
inline constexpr int32_t kHandleSuiteVersion = 2;
struct HandleSuite {
    Handle (*New)(int32_t size);
    void (*Dispose)(Handle handle);
    void (*DisposeRegularHandle)(Handle handle);  // releases handles the host's properties made
    void (*SetLock)(Handle handle, Boolean lock, char** address, Boolean* oldLock);
    int32_t (*GetSize)(Handle handle);
};

inline constexpr const char* kColorSpaceSuite = "Photoshop ColorSpace Suite for Plug-ins";
inline constexpr int32_t kColorSpaceSuiteVersion = 1;
struct Color8 {
    uint8_t bytes[4];
};
struct ColorSpaceSuite {
    // Converts count colours in place; count is at most 32767.
    SPErr (*Convert8)(int32_t sourceSpace, int32_t targetSpace, Color8* colors, int16_t count);
};

inline constexpr const char* kZStringSuite = "AS ZString Suite";
inline constexpr int32_t kZStringSuiteVersion = 1;
struct ZStringSuite {
    // byteCount includes the terminator's two bytes.
    SPErr (*MakeFromUnicode)(const uint16_t* text, size_t byteCount, ZString* made);
    // Units without the terminator.
    size_t (*LengthAsUnicodeCString)(ZString text);
    SPErr (*AsUnicodeCString)(ZString text, uint16_t* buffer, size_t bufferUnits,
                              Boolean checkBufferSize);
    SPErr (*Release)(ZString text);
};

// ---- Resources a plug-in exports as data symbols ----

// One resource: its four-character type, id and bytes.
struct PluginResource {
    FourCode type;
    int32_t id;
    uint32_t length;
    const uint8_t* bytes;
};

}  // namespace sdk
