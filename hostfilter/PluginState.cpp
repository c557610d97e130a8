/*
 * Gives the plug-in one shared state object and turns the host's raw parameter record into values
 * the filter code can use. The size and rectangle accessors ask the same flag before each access,
 * so readers and writers agree on which set of record fields is live, and the PixelRect versions
 * are thin layers over them. Plane counts, sample depth and the filter case are interpreted here
 * too, and the request helpers build on one another, clearing first and then asking. Whatever goes
 * through Record() needs State().record to be set beforehand.
 */
#include "hostfilter/PluginState.h"

#include "hostfilter/FilterGlobals.h"

// Built on the first call and kept until exit, so it can be used during static initialisation. Its
// unique_ptr owns the FilterGlobals of the run.
PluginState& State() {
    static PluginState state;
    return state;
}

namespace {

sdk::FilterRecord& Record() {
    return *State().record;
}

// Evaluated afresh on each access. Once UseBigDocumentCoordinates has set the flag, later reads
// and writes go to the 32-bit fields.
bool Use32() {
    const sdk::BigDocumentData* big = Record().bigDocumentData;
    return big != nullptr && big->PluginUsing32BitCoordinates != 0;
}

sdk::Rect32 Widen(const sdk::Rect16& r) {
    return {r.top, r.left, r.bottom, r.right};
}

// Keeps the low 16 bits only: a coordinate of 40000 is stored as -25536. Values beyond 32767
// survive only through the 32-bit fields.
sdk::Rect16 Narrow(const sdk::Rect32& r) {
    return {static_cast<int16_t>(r.top), static_cast<int16_t>(r.left),
            static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.right)};
}

}  // namespace

// The SDK order is top, left, bottom, right while PixelRect takes left, top, right, bottom, so the
// members are reordered here and back again in ToSdkRect.
PixelRect ToPixelRect(const sdk::Rect32& r) {
    return PixelRect(r.left, r.top, r.right, r.bottom);
}

sdk::Rect32 ToSdkRect(const PixelRect& r) {
    return {r.top, r.left, r.bottom, r.right};
}

sdk::Point32 GetHostImageSize() {
    if (Use32()) {
        return Record().bigDocumentData->imageSize32;
    }
    // Point32 is filled vertical first, then horizontal, which is why HostImageRect picks h as the
    // width and v as the height.
    return {Record().imageSize.v, Record().imageSize.h};
}

sdk::Point32 GetHostWholeSize() {
    if (Use32()) {
        return Record().bigDocumentData->wholeSize32;
    }
    return {Record().wholeSize.v, Record().wholeSize.h};
}

sdk::Rect32 GetHostFilterRect() {
    return Use32() ? Record().bigDocumentData->filterRect32 : Widen(Record().filterRect);
}

sdk::Rect32 GetHostInRect() {
    return Use32() ? Record().bigDocumentData->inRect32 : Widen(Record().inRect);
}

sdk::Rect32 GetHostOutRect() {
    return Use32() ? Record().bigDocumentData->outRect32 : Widen(Record().outRect);
}

void PutHostInRect(const sdk::Rect32& r) {
    if (Use32()) {
        Record().bigDocumentData->inRect32 = r;
    } else {
        Record().inRect = Narrow(r);
    }
}

void PutHostOutRect(const sdk::Rect32& r) {
    if (Use32()) {
        Record().bigDocumentData->outRect32 = r;
    } else {
        Record().outRect = Narrow(r);
    }
}

void PutHostMaskRect(const sdk::Rect32& r) {
    if (Use32()) {
        Record().bigDocumentData->maskRect32 = r;
    } else {
        Record().maskRect = Narrow(r);
    }
}

// Anchored at (0, 0). The mask reader compares the filter rectangle with this one to tell whether
// the whole image is being filtered.
PixelRect HostImageRect() {
    const sdk::Point32 size = GetHostImageSize();
    return PixelRect(0, 0, size.h, size.v);
}

PixelRect HostWholeRect() {
    const sdk::Point32 size = GetHostWholeSize();
    return PixelRect(0, 0, size.h, size.v);
}

PixelRect HostFilterRect() {
    return ToPixelRect(GetHostFilterRect());
}

PixelRect HostInRect() {
    return ToPixelRect(GetHostInRect());
}

PixelRect HostOutRect() {
    return ToPixelRect(GetHostOutRect());
}

void SetHostInRect(const PixelRect& r) {
    PutHostInRect(ToSdkRect(r));
}

void SetHostOutRect(const PixelRect& r) {
    PutHostOutRect(ToSdkRect(r));
}

// A stored mask may have been trimmed to its non-zero samples, so its bounds can be smaller than
// the filter rectangle. Without globals or a mask the filter rectangle stands in.
PixelRect MaskOrFilterBounds() {
    const FilterGlobals* globals = State().globals.get();
    if (globals != nullptr && globals->maskImage) {
        return globals->maskImage->bounds;
    }
    return HostFilterRect();
}

// For example 3 layer planes, 1 transparency plane and 0 others give 4. When all three counts are
// zero, the record's total in planes is used instead.
int32_t InputPlaneCount() {
    const auto& r = Record();
    const int32_t sum = r.inLayerPlanes + r.inTransparencyMask + r.inNonLayerPlanes;
    return sum != 0 ? sum : r.planes;
}

int32_t OutputPlaneCount() {
    const auto& r = Record();
    const int32_t sum = r.outLayerPlanes + r.outTransparencyMask + r.outNonLayerPlanes;
    return sum != 0 ? sum : r.planes;
}

namespace {

// With any plane count given (or planes set), the transparency count says; else none.
bool HasTransparencyPlane(int16_t layer, int16_t transparency, int16_t nonLayer) {
    // Exactly one transparency plane counts as alpha; a count of 2 would not.
    if (layer != 0 || transparency != 0 || nonLayer != 0 || Record().planes != 0) {
        return transparency == 1;
    }
    return false;
}

}  // namespace

bool InputHasAlpha() {
    const auto& r = Record();
    return HasTransparencyPlane(r.inLayerPlanes, r.inTransparencyMask, r.inNonLayerPlanes);
}

bool OutputHasAlpha() {
    const auto& r = Record();
    return HasTransparencyPlane(r.outLayerPlanes, r.outTransparencyMask, r.outNonLayerPlanes);
}

// Maps the host's image mode to a layout mode and a fallback channel count. The fallback applies
// only when the record gives no layer or non-layer input planes: a CMYK record without them yields
// mode 2 with 4 channels. Modes not listed keep mode 0 and 3 channels.
PixelLayout HostPixelLayout() {
    const auto& r = Record();
    int32_t mode = 0;
    int32_t fallback = 3;
    switch (r.imageMode) {
        case sdk::kModeGrayScale:
            mode = 4;
            fallback = 1;
            break;
        case sdk::kModeCMYKColor:
            mode = 2;
            fallback = 4;
            break;
        case sdk::kModeMultichannel:
            fallback = r.planes;
            break;
        case sdk::kModeDuotone:
            mode = 500;
            fallback = 1;
            break;
        case sdk::kModeLabColor:
        case sdk::kModeLab48:
            mode = 3;
            break;
        case sdk::kModeGray16:
        case sdk::kModeGray32:
            mode = 4;
            break;
        case sdk::kModeCMYK64:
            mode = 2;
            break;
        case sdk::kModeDuotone16:
            mode = 500;
            break;
        default:
            break;
    }
    int32_t channels = r.inLayerPlanes + r.inNonLayerPlanes;
    if (channels == 0) {
        channels = fallback;
    }
    // Colour channels are counted on the input side, but alpha follows the output side, so an
    // input transparency plane alone does not add alpha to the layout.
    return PixelLayout(mode, channels, OutputHasAlpha());
}

// A depth of 0 is taken as 8 bits. Depths 8, 16 and 32 give 1, 2 and 4; a depth below 8 gives 0,
// which the mask reader rejects.
int32_t HostBytesPerSample() {
    const int32_t depth = Record().depth == 0 ? 8 : Record().depth;
    return depth / 8;
}

void HostBackgroundRGB8(uint8_t rgb[3]) {
    for (int i = 0; i < 3; ++i) {
        // Keeps the high byte of each component, so 0xFFFF becomes 255 and 0x8000 becomes 128.
        rgb[i] = static_cast<uint8_t>(Record().background[i] >> 8);
    }
}

void HostForegroundRGB8(uint8_t rgb[3]) {
    for (int i = 0; i < 3; ++i) {
        rgb[i] = static_cast<uint8_t>(Record().foreground[i] >> 8);
    }
}

// Case 7 counts as a selection here although CheckEditableTransparency refuses to run on it.
bool HasSelection() {
    const int16_t c = Record().filterCase;
    return c == 2 || c == 5 || c == 7;
}

bool IsTransparentWithoutSelection() {
    const int16_t c = Record().filterCase;
    return c == 4 || c == 6;
}

unsigned long HostWindow() {
    // The record pointer is tested before Record() is used, because Record() would dereference it.
    // A result of 0 means no host window is known.
    if (State().record == nullptr || Record().platformData == nullptr) {
        return 0;
    }
    return *static_cast<const unsigned long*>(Record().platformData);
}

bool IsDialogDisplayMode() {
    const sdk::DescriptorParameters* block = Record().descriptorParameters;
    // A host that passes no descriptor block counts as asking for the dialog.
    return block == nullptr || block->playInfo == sdk::kPlayDisplay;
}

int16_t HostAdvanceState() {
    return Record().advanceState();
}

sdk::Handle HostNewHandle(int32_t size) {
    return Record().handleProcs->newProc(size);
}

void HostDisposeHandle(sdk::Handle handle) {
    Record().handleProcs->disposeProc(handle);
}

int32_t HostHandleSize(sdk::Handle handle) {
    return Record().handleProcs->getSizeProc(handle);
}

// Does nothing when the host offers no property setter, so callers need no test of their own.
void SetWatchSuspension(bool suspend) {
    const sdk::PropertyProcs* procs = Record().propertyProcs;
    if (procs == nullptr || procs->setPropertyProc == nullptr) {
        return;
    }
    procs->setPropertyProc(sdk::kPropertyClass, sdk::kPropertyWatchSuspension, 0, suspend ? 1 : 0,
                           nullptr);
}

void UseBigDocumentCoordinates() {
    if (Record().bigDocumentData != nullptr) {
        Record().bigDocumentData->PluginUsing32BitCoordinates = 1;
    }
}

// Empties the input, output and mask rectangles so that a later advance asks for no pixels. It
// changes the record only and does not call the host.
void ClearHostRequest() {
    auto& r = Record();
    PutHostInRect({0, 0, 0, 0});
    r.inputRate = 65536;
    PutHostOutRect({0, 0, 0, 0});
    // The empty rectangle at the top-left corner of the 16-bit filter rectangle.
    const sdk::Rect16 f = r.filterRect;
    PutHostMaskRect({f.top, f.left, f.top, f.left});
    r.maskRate = 65536;
}

void RequestMinimalInput() {
    // Clearing comes first; done afterwards it would wipe out the one-pixel request set below.
    ClearHostRequest();
    auto& r = Record();
    r.inLoPlane = 0;
    r.inHiPlane = 0;
    r.maskRate = 65536;
    PutHostInRect({0, 0, 1, 1});
}

// Start refuses the run when this fails, which is what lets the handle and advance wrappers call
// through without tests. Property procs, the descriptor block and the big-document data are
// optional and are tested where they are used.
bool HasRequiredHostProcs() {
    const auto& r = Record();
    return r.handleProcs != nullptr && r.abortProc != nullptr && r.progressProc != nullptr &&
           r.bufferProcs != nullptr && r.displayPixels != nullptr && r.advanceState != nullptr &&
           r.colorServices != nullptr;
}

intptr_t HostPropertyNumber(sdk::FourCode key) {
    const sdk::PropertyProcs* procs = Record().propertyProcs;
    if (procs == nullptr || procs->getPropertyProc == nullptr) {
        return 0;
    }
    intptr_t value = 0;
    // A failed read drops whatever was put in value, so callers see 0 both for an unreadable
    // property and for one that is really 0.
    if (procs->getPropertyProc(sdk::kPropertyClass, key, 0, &value, nullptr) != 0) {
        return 0;
    }
    return value;
}
