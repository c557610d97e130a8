/*
 * Builds the mask of a run from the host's selection, or from the filter rectangle when the host
 * has none. ReadSelectionMask picks the path: one advances the host to obtain 8-bit samples, trims
 * them and converts them to the document's depth, the other fills a mask with the full value or
 * stores none. The outcome lives in the globals as maskImage and fullCoverageMask, which are later
 * reported to the server. Both paths need a valid host record, and running out of memory becomes
 * -108.
 */
#include "hostfilter/SelectionMask.h"

#include <cstring>
#include <memory>
#include <new>

#include "hostfilter/FilterGlobals.h"
#include "hostfilter/PluginState.h"

namespace {

// An owning one-channel buffer over rect, rows padded to 4 bytes.
std::unique_ptr<VLImageBuffer> NewMask(const PixelRect& rect, int32_t bytesPerSample) {
    return std::make_unique<VLImageBuffer>(rect, bytesPerSample, 1);
}

// T must match the mask's bytes per sample; the callers guarantee this by switching on the depth.
template <class T>
void FillRows(VLImageBuffer& mask, T full) {
    const PixelRect& b = mask.bounds;
    if (b.IsEmpty()) {
        return;
    }
    auto* first = reinterpret_cast<T*>(mask.PixelAddress(b.left, b.top));
    for (int32_t x = 0; x < b.Width(); ++x) {
        first[x] = full;
    }
    const std::size_t bytes = static_cast<std::size_t>(b.Width()) * sizeof(T);
    // The first row serves as the pattern for the others, so copying starts one row below it. Only
    // Width() samples are copied and row padding is left alone: 5 samples of 16 bits copy 10 bytes
    // of a 12-byte row.
    for (int32_t y = b.top + 1; y < b.bottom; ++y) {
        std::memcpy(mask.PixelAddress(b.left, y), first, bytes);
    }
}

template <class T>
bool AllFull(const VLImageBuffer& mask, T full) {
    const PixelRect& b = mask.bounds;
    if (b.IsEmpty()) {
        return false;  // an empty mask selects nothing
    }
    for (int32_t y = b.top; y < b.bottom; ++y) {
        const auto* row = reinterpret_cast<const T*>(mask.PixelAddress(b.left, y));
        for (int32_t x = 0; x < b.Width(); ++x) {
            // Exact comparison works for floats too, because a source sample of 255 is converted
            // as 255 / 255, which is exactly 1.
            if (!(row[x] == full)) {
                return false;
            }
        }
    }
    return true;
}

int32_t MakeFullCoverageMask(FilterGlobals& globals, int32_t bytesPerSample) {
    const PixelRect filter = HostFilterRect();
    // When the filter covers the whole image, no mask is stored and absence means everything is
    // selected. Otherwise a full mask is needed so that its bounds carry the filter rectangle.
    if (filter == HostImageRect()) {
        return 0;
    }
    try {
        globals.maskImage = NewMask(filter, bytesPerSample);
        switch (bytesPerSample) {
            case 1:
                FillRows<uint8_t>(*globals.maskImage, 255);
                break;
            case 2:
                FillRows<uint16_t>(*globals.maskImage, 32768);
                break;
            default:
                FillRows<float>(*globals.maskImage, 1.0F);
                break;
        }
    } catch (const std::bad_alloc&) {
        globals.maskImage.reset();
        return -108;
    }
    return 0;
}

// Asks the host for the mask over the filter rectangle, then stores a converted copy. The request
// is cleared on both outcomes so that no later advance repeats it.
int32_t ReadHostMask(FilterGlobals& globals) {
    sdk::FilterRecord& record = *State().record;
    const PixelRect rect = HostFilterRect();
    ClearHostRequest();
    PutHostMaskRect(ToSdkRect(rect));
    record.maskRate = 65536;
    const int16_t code = HostAdvanceState();
    if (code != 0) {
        ClearHostRequest();
        return ReduceToHostResult(code);
    }
    // The host's samples are read as one byte each whatever the document's depth. The null and
    // row-length tests below come before the scan and the copy that read them.
    VLImageBuffer host(static_cast<unsigned char*>(record.maskData), record.maskRowBytes, 1, 1,
                       rect);
    ClearHostRequest();
    const int32_t depth = HostBytesPerSample();
    if (depth != 1 && depth != 2 && depth != 4) {
        return -1;
    }
    if (record.maskData == nullptr || record.maskRowBytes < rect.Width()) {
        return -1;
    }
    // Only a mask over the whole image is trimmed. With non-zero samples in columns 10 to 19 and
    // rows 5 to 9, the stored bounds are (10, 5, 20, 10). An all-zero mask gives empty bounds,
    // which then count as not full.
    const PixelRect target = rect == HostImageRect() ? MaskBoundingBox(host) : rect;
    try {
        globals.maskImage = NewMask(target, depth);
        CopyMaskOverlap(host, *globals.maskImage);
        switch (depth) {
            case 1:
                // Coverage is judged within the stored bounds, so a hard-edged rectangular
                // selection trimmed to its box counts as full.
                globals.fullCoverageMask = AllFull<uint8_t>(*globals.maskImage, 255);
                break;
            case 2:
                globals.fullCoverageMask = AllFull<uint16_t>(*globals.maskImage, 32768);
                break;
            default:
                globals.fullCoverageMask = AllFull<float>(*globals.maskImage, 1.0F);
                break;
        }
    } catch (const std::bad_alloc&) {
        globals.maskImage.reset();
        return -108;
    }
    return 0;
}

}  // namespace

PixelRect MaskBoundingBox(const VLImageBuffer& mask) {
    const PixelRect& b = mask.bounds;
    // Starts inside out so that the first non-zero sample sets all four edges. Right and bottom
    // are exclusive, hence the + 1 below.
    PixelRect box(b.right, b.bottom, b.left, b.top);
    bool any = false;
    for (int32_t y = b.top; y < b.bottom; ++y) {
        const unsigned char* row = mask.PixelAddress(b.left, y);
        for (int32_t x = 0; x < b.Width(); ++x) {
            if (row[x] != 0) {
                any = true;
                box.left = std::min(box.left, b.left + x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, b.left + x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    return any ? box : PixelRect(0, 0, 0, 0);
}

void CopyMaskOverlap(const VLImageBuffer& source, VLImageBuffer& destination) {
    const PixelRect o = source.bounds.Intersected(destination.bounds);
    if (o.IsEmpty()) {
        return;
    }
    for (int32_t y = o.top; y < o.bottom; ++y) {
        const unsigned char* from = source.PixelAddress(o.left, y);
        unsigned char* to = destination.PixelAddress(o.left, y);
        for (int32_t x = 0; x < o.Width(); ++x) {
            // The source steps by its own pixel size, while the destination is indexed as one
            // channel.
            const unsigned v = from[x * source.pixelBytes];
            switch (destination.bytesPerSample) {
                case 1:
                    to[x] = static_cast<unsigned char>(v);
                    break;
                case 2: {
                    // Scales 0..255 to 0..32768 with rounding: 128 gives 4194432 / 255 = 16448,
                    // and 255 gives exactly 32768. The product fits in 32 bits.
                    const auto s = static_cast<uint16_t>((v * 32768U + 128U) / 255U);
                    std::memcpy(to + static_cast<std::ptrdiff_t>(x) * 2, &s, 2);
                    break;
                }
                default: {
                    const float f = static_cast<float>(v) / 255.0F;
                    std::memcpy(to + static_cast<std::ptrdiff_t>(x) * 4, &f, 4);
                    break;
                }
            }
        }
    }
}

int32_t ReadSelectionMask(FilterGlobals& globals) {
    ClearHostRequest();
    globals.maskFromTransparency = false;
    if (State().record->haveMask != 0) {
        return ReadHostMask(globals);
    }
    // Without a host mask everything counts as covered, and a mask left from before is dropped. An
    // unsupported depth is still refused here, even when no mask would be built.
    globals.fullCoverageMask = true;
    globals.maskImage.reset();
    const int32_t depth = HostBytesPerSample();
    if (depth != 1 && depth != 2 && depth != 4) {
        return -1;
    }
    return MakeFullCoverageMask(globals, depth);
}
