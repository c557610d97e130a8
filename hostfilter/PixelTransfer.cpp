// Pixel reads for the server (requests 16 and 18) and the result write-back (request 20). Every
// rectangle, row-bytes value and layout that arrives in a message is checked against the block
// it names before a byte moves; a request that does not fit is answered with -1.

#include <cstring>

#include "hostfilter/BlockAttach.h"
#include "hostfilter/FilterGlobals.h"
#include "hostfilter/PluginState.h"

namespace {

// A view over the block's data for rect, or false when the rows would not fit the block.
bool BlockView(const IPCMemoryBuffer& block, const PixelRect& rect, int32_t rowBytes,
               int32_t bytesPerSample, int32_t channels, VLImageBuffer*& view,
               std::unique_ptr<VLImageBuffer>& holder) {
    // Rejecting an empty rect here also lets the callers divide by its width later.
    if (rect.IsEmpty() || rowBytes <= 0 || bytesPerSample <= 0 || channels <= 0 ||
        bytesPerSample > 4 || channels > 64) {
        return false;
    }
    const int64_t pixelBytes = int64_t{bytesPerSample} * channels;
    // Products are taken in 64 bits so that large message values cannot wrap past the test. A 100
    // by 50 rect with 4 channels of 2 bytes needs rowBytes of at least 800, and at 800 a block of
    // at least 40000 bytes.
    if (int64_t{rowBytes} < pixelBytes * rect.Width() ||
        int64_t{rowBytes} * rect.Height() > int64_t{block.Size()}) {
        return false;
    }
    // The holder owns the view object and the raw pointer only aliases it, so the caller must keep
    // the holder for as long as it uses the view.
    holder =
        std::make_unique<VLImageBuffer>(block.Data(), rowBytes, bytesPerSample, channels, rect);
    view = holder.get();
    return true;
}

}  // namespace

// Checks the request, has the host deliver the area, copies it into the server's block, then
// advances the host once more with the request cleared. The reply stays -1 unless the host was
// reached; after that it carries the host's own code.
void FilterGlobals::OnReadScaledInputPixels(const msgBase* message) {
    const auto request = ReadMessage<msgReadScaledInputPixels>(message);
    msgReadScaledInputPixelsResponse reply;
    reply.value = -1;
    VLImageBuffer* view = nullptr;
    std::unique_ptr<VLImageBuffer> holder;
    const PixelRect rect = request.rect.ToPixelRect();
    // The order of these tests matters: the block must be attached before BlockView can measure
    // it. The upper limit on the factor keeps the fixed-point rate below within 32 bits, as 32767
    // * 65536 is 2147418112 and 32768 would overflow.
    if (request.samplingFactor < 1 || request.samplingFactor > 32767 ||
        !AttachNamedBlock(inputBlock_, request.block, request.reopen != 0) ||
        !BlockView(inputBlock_, rect, request.rowBytes, request.bytesPerSample, request.channels,
                   view, holder) ||
        request.bytesPerSample != HostBytesPerSample() || request.channels != InputPlaneCount()) {
        SendResponse(&reply, sizeof reply);
        return;
    }
    sdk::FilterRecord& record = *State().record;
    ClearHostRequest();
    record.inLoPlane = 0;
    record.inHiPlane = static_cast<int16_t>(InputPlaneCount() - 1);
    // The rate is 16.16 fixed point, so a factor of 2 becomes 131072.
    record.inputRate = request.samplingFactor * 65536;
    SetHostInRect(rect);
    int16_t code = HostAdvanceState();
    if (code != 0) {
        reply.value = code;
        SendResponse(&reply, sizeof reply);
        return;
    }
    const int32_t hostPixelBytes = HostBytesPerSample() * InputPlaneCount();
    const PixelRect delivered = HostInRect();
    // The delivered rect is read back from the record, since it may differ from the one asked for,
    // and the host's rows must be long enough to hold it.
    if (record.inData != nullptr && record.inRowBytes >= hostPixelBytes * delivered.Width()) {
        const VLImageBuffer host(static_cast<unsigned char*>(record.inData), record.inRowBytes,
                                 HostBytesPerSample(), InputPlaneCount(), delivered);
        // Bands count from the top of the rect, so with rect.top at 40 a band of 0 to 16 covers
        // rows 40 to 56.
        copyThreads_.ForRows(rect.Height(), view->rowBytes, [&](int32_t top, int32_t bottom) {
            view->CopyOverlap(PixelRect(rect.left, rect.top + top, rect.right, rect.top + bottom),
                              host);
        });
    }
    // Must follow the copy: inData is the host's buffer and the next advance may replace it. The
    // code of that second advance becomes the reply.
    ClearHostRequest();
    code = HostAdvanceState();
    reply.value = code;
    SendResponse(&reply, sizeof reply);
}

void FilterGlobals::OnReadScaledMaskPixels(const msgBase* message) {
    msgReadScaledMaskPixelsResponse reply;
    // Without a mask the answer is a success with hasMask 0, given before the message is read or a
    // block attached.
    if (!maskImage) {
        reply.result = 0;
        reply.hasMask = 0;
        SendResponse(&reply, sizeof reply);
        return;
    }
    const auto request = ReadMessage<msgReadScaledMaskPixels>(message);
    VLImageBuffer* view = nullptr;
    std::unique_ptr<VLImageBuffer> holder;
    const PixelRect rect = request.rect.ToPixelRect();
    // The mask comes from maskImage, with no call to the host. Both sides must have the same pixel
    // size for the copy to line up.
    if (!AttachNamedBlock(maskBlock_, request.block, request.reopen != 0) ||
        !BlockView(maskBlock_, rect, request.rowBytes, request.bytesPerSample, request.channels,
                   view, holder) ||
        view->pixelBytes != maskImage->pixelBytes) {
        reply.result = -1;
        SendResponse(&reply, sizeof reply);
        return;
    }
    view->CopyOverlap(rect, *maskImage);
    reply.result = 0;
    reply.hasMask = 1;
    SendResponse(&reply, sizeof reply);
}

// The reverse of the input read: the host is asked for its output buffer, the server's pixels are
// copied into it, and a second advance hands them over. An unfit request is answered with -1
// before the host's record is touched.
void FilterGlobals::OnWritePixels(const msgBase* message) {
    const auto request = ReadMessage<msgWriteResult>(message);
    msgResultWritten reply;
    reply.value = -1;
    const PixelRect rect = request.rect.ToPixelRect();
    VLImageBuffer* source = nullptr;
    std::unique_ptr<VLImageBuffer> holder;
    const int32_t planes = OutputPlaneCount();
    const int32_t samples = request.samplesPerPixel;
    // Only copies the host can take: the same sample size, and the same planes or one fewer
    // (the host keeps its transparency).
    const bool copyable = request.bytesPerSample == HostBytesPerSample() &&
                          (request.bytesPerSample == 1 || request.bytesPerSample == 2) &&
                          (samples == planes || samples == planes - 1);
    if (!copyable || !AttachNamedBlock(resultBlock_, request.block, request.recreated != 0) ||
        !BlockView(resultBlock_, rect, request.rowBytes, request.bytesPerSample, samples, source,
                   holder)) {
        sendMessage(reply);
        return;
    }
    sdk::FilterRecord& record = *State().record;
    ClearHostRequest();
    // All planes are requested even when the server sends one fewer, so the host's pixels keep
    // their full stride and the extra plane stays in its place.
    record.outLoPlane = 0;
    record.outHiPlane = static_cast<int16_t>(planes - 1);
    SetHostOutRect(rect);
    int16_t code = HostAdvanceState();
    if (code != 0) {
        reply.value = code;
        sendMessage(reply);
        return;
    }
    const int32_t bytes = HostBytesPerSample();
    const PixelRect out = HostOutRect();
    if (record.outData != nullptr && record.outRowBytes >= bytes * planes * out.Width()) {
        VLImageBuffer host(static_cast<unsigned char*>(record.outData), record.outRowBytes, bytes,
                           planes, out);
        // With equal plane counts and sample sizes whole pixels match, so the rows can be shared
        // out between threads.
        if (samples == planes) {
            copyThreads_.ForRows(rect.Height(), source->rowBytes, [&](int32_t top, int32_t bottom) {
                host.CopyOverlap(
                    PixelRect(rect.left, rect.top + top, rect.right, rect.top + bottom), *source);
            });
        } else {
            // Colour samples only; each host pixel keeps its transparency.
            const int32_t colour = HostPixelLayout().colorChannels;
            // Bytes copied per pixel: with 3 colour channels of 2 bytes it is 6 of the host's 8,
            // and the last 2 are left alone. Taking the smaller count keeps the read inside the
            // source pixel.
            const std::size_t copied = static_cast<std::size_t>(std::min(colour, samples)) *
                                       static_cast<std::size_t>(bytes);
            // The smaller of the two areas, so neither walk leaves its rectangle.
            const int64_t count = std::min(int64_t{rect.Width()} * rect.Height(),
                                           int64_t{out.Width()} * out.Height());
            // With equal widths, dividing by the width gives the smaller height: 100 by 50 against
            // 100 by 40 gives 4000 pixels and 40 rows.
            if (rect.Width() == out.Width()) {
                // Rows of the same length: each row walked with two pointers.
                const int32_t rows = static_cast<int32_t>(count / rect.Width());
                for (int32_t r = 0; r < rows; ++r) {
                    const unsigned char* from = source->PixelAddress(rect.left, rect.top + r);
                    unsigned char* to = host.PixelAddress(out.left, out.top + r);
                    for (int32_t x = 0; x < rect.Width(); ++x) {
                        std::memcpy(to, from, copied);
                        // Each pointer moves by its own pixel size, for example 6 bytes in the
                        // source and 8 in the host.
                        from += source->pixelBytes;
                        to += host.pixelBytes;
                    }
                }
            } else {
                // Rectangles of other shapes: pixel by pixel, as far as the shorter walk goes.
                for (int64_t i = 0; i < count; ++i) {
                    // The running index is split by each rectangle's own width: index 7 is column
                    // 2 of row 1 at width 5, but column 1 of row 2 at width 3.
                    const auto sx = static_cast<int32_t>(rect.left + i % rect.Width());
                    const auto sy = static_cast<int32_t>(rect.top + i / rect.Width());
                    const auto hx = static_cast<int32_t>(out.left + i % out.Width());
                    const auto hy = static_cast<int32_t>(out.top + i / out.Width());
                    std::memcpy(host.PixelAddress(hx, hy), source->PixelAddress(sx, sy), copied);
                }
            }
        }
    }
    // Comes after the copy because the next advance is where the host takes the pixels from
    // outData; its code is what the server hears.
    ClearHostRequest();
    code = HostAdvanceState();
    reply.value = code;
    sendMessage(reply);
}
