/*
 * Plays the editor's part for one filter event: Run builds a parameter record from a document,
 * calls the plug-in selector by selector and lends it pixels in between. The plug-in writes the
 * rectangles it wants into the record; Serve answers them before each Continue, and again whenever
 * the plug-in calls advanceState. Output goes straight into the document's rows or through a
 * buffer that CommitOutput copies back at the next call. The callbacks share one global run, which
 * Run sets up before the first call and clears after the last. Injected faults and call counters
 * are kept in HostServices.
 */
#include "testhost/FilterHost.h"

#include <algorithm>
#include <cstring>

#include "testhost/HostServices.h"

namespace testhost {
namespace {

// The run in progress; advanceState and the other callbacks have no context argument.
struct ActiveRun {
    // These three point at Run's argument and local variables, so they are valid only until Run
    // returns.
    Document* document = nullptr;
    sdk::FilterRecord* record = nullptr;
    sdk::BigDocumentData* big = nullptr;
    // The record's data pointers lead into these buffers, so a buffer must not be resized while
    // the plug-in may still use what it was handed; Serve refills them only on a new request.
    std::vector<uint8_t> inBuffer;
    std::vector<uint8_t> outBuffer;
    std::vector<uint8_t> maskBuffer;
    sdk::Rect32 pendingOut{0, 0, 0, 0};  // written back into the document at the next call
    sdk::Rect32 directOut{0, 0, 0, 0};   // written by the plug-in into the document itself
    // First plane held in outBuffer; the write-back adds it to the sample offset of each pixel.
    int16_t pendingLo = 0;
    int32_t outRowBytes = 0;
};
// One run at a time: a second Run started inside or beside another would replace the document and
// record the first one's callbacks work on.
ActiveRun active;

// The plug-in itself raises this flag in the big-document data, so it is looked up at each use,
// not remembered. It stays 0 in a run whose record carries no such data.
bool Use32() {
    return active.big != nullptr && active.big->PluginUsing32BitCoordinates != 0;
}
// A request lives in either the 16-bit or the 32-bit rectangle; the other one may hold old values
// and must not be mixed in.
sdk::Rect32 Read(const sdk::Rect16& r16, const sdk::Rect32& r32) {
    return Use32() ? r32 : sdk::Rect32{r16.top, r16.left, r16.bottom, r16.right};
}
// Counterpart of Read: it updates the form the plug-in is using, so a clipped rectangle is seen
// where the request was made.
void Write(sdk::Rect16& r16, sdk::Rect32& r32, const sdk::Rect32& r) {
    if (Use32()) {
        r32 = r;
    } else {
        r16 = {static_cast<int16_t>(r.top), static_cast<int16_t>(r.left),
               static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.right)};
    }
}
// An inverted rectangle counts as empty too, so later code may take width and height as positive
// once this is false.
bool Empty(const sdk::Rect32& r) {
    return !(r.left < r.right && r.top < r.bottom);
}
// Cuts a rectangle, in the order top, left, bottom, right, to the image. At 640 by 480, {-4, 10,
// 50, 700} becomes {0, 10, 50, 640}; {500, 0, 520, 10} lies below the image and becomes all zeros,
// so no inverted rectangle leaves here.
sdk::Rect32 Clip(const sdk::Rect32& r, int32_t width, int32_t height) {
    sdk::Rect32 c{std::max(r.top, 0), std::max(r.left, 0), std::min(r.bottom, height),
                  std::min(r.right, width)};
    if (Empty(c)) {
        return {0, 0, 0, 0};
    }
    return c;
}

// The output the plug-in wrote since the last call goes into the document.
void CommitOutput() {
    Document& d = *active.document;
    // What the plug-in wrote into the document's own rows is done once it calls again.
    if (!Empty(active.directOut) && d.written) {
        d.written(active.directOut);
    }
    // Cleared so that the next commit does not report the same rectangle again.
    active.directOut = {0, 0, 0, 0};
    const sdk::Rect32 r = active.pendingOut;
    if (Empty(r)) {
        return;
    }
    const int32_t planes = active.record->outHiPlane - active.pendingLo + 1;
    const std::size_t sample = static_cast<std::size_t>(d.bytesPerSample);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint8_t* from = active.outBuffer.data() +
                                  static_cast<std::size_t>(y - r.top) * active.outRowBytes +
                                  static_cast<std::size_t>(x - r.left) * planes * sample;
            // The buffer starts at the rectangle's corner, the document at its own. In a document
            // 100 wide with 4 one-byte planes, plane 3 of the pixel at x 20, y 10 goes to byte 10
            // * 400 + 20 * 4 + 3 = 4083; the planes outside the requested span keep their values.
            uint8_t* to = d.pixels.data() + static_cast<std::size_t>(y) * d.RowBytes() +
                          (static_cast<std::size_t>(x) * d.planes + active.pendingLo) * sample;
            std::memcpy(to, from, static_cast<std::size_t>(planes) * sample);
        }
    }
    // The rectangle is done with before the listener hears of it, and a second commit finds
    // nothing to copy.
    active.pendingOut = {0, 0, 0, 0};
    if (d.written) {
        d.written(r);
    }
}

// The editor's answer to the plug-in's requests; its own hand-over before each Continue sees no
// injected fault.
sdk::OSErr Serve(bool fromPlugin) {
    // Must come first: the code below may refill outBuffer, and an input request may cover pixels
    // the plug-in has just written.
    CommitOutput();
    sdk::FilterRecord& rec = *active.record;
    Document& d = *active.document;
    sdk::BigDocumentData& big = *active.big;
    // A copy, so that clearing it for the host's own call leaves the configured faults in place
    // for advanceState.
    Faults faults = HostServices::Instance().faults;
    if (!fromPlugin) {
        faults = Faults();
    }
    // Mask and output are in document coordinates and can be clipped at once. The input rectangle
    // waits until its sampling factor is known.
    const sdk::Rect32 mask = Clip(Read(rec.maskRect, big.maskRect32), d.width, d.height);
    const sdk::Rect32 in = Read(rec.inRect, big.inRect32);
    const sdk::Rect32 out = Clip(Read(rec.outRect, big.outRect32), d.width, d.height);
    // Pointers from the last request are dropped first, so an empty or refused rectangle leaves
    // null behind instead of old data.
    rec.inData = nullptr;
    rec.outData = nullptr;
    rec.maskData = nullptr;
    // haveMask is zero for a document without a selection, which keeps the copy below from reading
    // an empty vector.
    if (!Empty(mask) && rec.haveMask != 0) {
        if (faults.maskResult != 0) {
            return faults.maskResult;
        }
        const int32_t w = mask.right - mask.left;
        // Mask rows are packed without padding: one byte a pixel, so the row length equals the
        // width.
        active.maskBuffer.assign(static_cast<std::size_t>(w) * (mask.bottom - mask.top), 0);
        for (int32_t y = mask.top; y < mask.bottom; ++y) {
            std::memcpy(active.maskBuffer.data() + static_cast<std::size_t>(y - mask.top) * w,
                        d.selection.data() + static_cast<std::size_t>(y) * d.width + mask.left,
                        static_cast<std::size_t>(w));
        }
        rec.maskData = active.maskBuffer.data();
        rec.maskRowBytes = w;
    }
    if (!Empty(in)) {
        if (faults.inputResult != 0) {
            return faults.inputResult;
        }
        // Blocks until a background fill of the pixels has ended; a failed fill ends the request
        // with an error.
        if (!d.WaitFilled()) {
            return sdk::kGeneralError;
        }
        // The rectangle is in the coordinates of the image reduced by the sampling factor.
        const int32_t n = std::max(1, rec.inputRate / 65536);
        // The rate is divided by 65536 to get the step n, so 131072 means every second pixel. The
        // reduced size rounds up: a width of 101 at n = 2 gives 51 columns, and the last one,
        // column 50, reads document column 100, which still exists.
        const sdk::Rect32 r = Clip(in, (d.width + n - 1) / n, (d.height + n - 1) / n);
        const int32_t planes = rec.inHiPlane - rec.inLoPlane + 1;
        const std::size_t sample = static_cast<std::size_t>(d.bytesPerSample);
        // Whole pixels at full size: the editor hands over its own pixels, rows a document row
        // apart, as it does with its tiles.
        if (n == 1 && planes == d.planes && rec.inLoPlane == 0 && !Empty(r)) {
            // The clipped rectangle goes back to the plug-in because the data pointer refers to
            // its corner, not to the corner first asked for.
            Write(rec.inRect, big.inRect32, r);
            rec.inData = d.pixels.data() + static_cast<std::size_t>(r.top) * d.RowBytes() +
                         static_cast<std::size_t>(r.left) * d.planes * sample;
            rec.inRowBytes = static_cast<int32_t>(d.RowBytes());
        } else {
            // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 one-byte planes take 15
            // bytes and get (15 + 3) / 4 * 4 = 16.
            const int32_t rowBytes = static_cast<int32_t>(
                (static_cast<std::size_t>(r.right - r.left) * planes * sample + 3) / 4 * 4);
            active.inBuffer.assign(static_cast<std::size_t>(rowBytes) * (r.bottom - r.top), 0);
            for (int32_t y = r.top; y < r.bottom; ++y) {
                for (int32_t x = r.left; x < r.right; ++x) {
                    // Reduction picks single pixels and does not average: at n = 2 the reduced
                    // pixel at x 3, y 1 is the document's pixel at x 6, y 2.
                    const uint8_t* from =
                        d.pixels.data() + static_cast<std::size_t>(y * n) * d.RowBytes() +
                        (static_cast<std::size_t>(x * n) * d.planes + rec.inLoPlane) * sample;
                    std::memcpy(active.inBuffer.data() +
                                    static_cast<std::size_t>(y - r.top) * rowBytes +
                                    static_cast<std::size_t>(x - r.left) * planes * sample,
                                from, static_cast<std::size_t>(planes) * sample);
                }
            }
            Write(rec.inRect, big.inRect32, r);
            rec.inData = active.inBuffer.data();
            rec.inRowBytes = rowBytes;
        }
    }
    if (!Empty(out)) {
        // The input fault covers output requests as well, so it also strikes a plug-in that asks
        // for output alone.
        if (faults.inputResult != 0) {
            return faults.inputResult;
        }
        if (!d.WaitFilled()) {
            return sdk::kGeneralError;
        }
        const int32_t planes = rec.outHiPlane - rec.outLoPlane + 1;
        const std::size_t sample = static_cast<std::size_t>(d.bytesPerSample);
        // Every plane: the plug-in writes into the document's own pixels.
        if (planes == d.planes && rec.outLoPlane == 0) {
            Write(rec.outRect, big.outRect32, out);
            rec.outData = d.pixels.data() + static_cast<std::size_t>(out.top) * d.RowBytes() +
                          static_cast<std::size_t>(out.left) * d.planes * sample;
            rec.outRowBytes = static_cast<int32_t>(d.RowBytes());
            // Nothing needs copying back; the rectangle is remembered so that the next commit can
            // report it as written.
            active.directOut = out;
            // Leaves before the buffer code, so pendingOut stays empty and the commit does not
            // copy from an unrelated outBuffer.
            return 0;
        }
        // Some planes: a buffer of those, which the next call puts into the document.
        active.outRowBytes = static_cast<int32_t>(
            (static_cast<std::size_t>(out.right - out.left) * planes * sample + 3) / 4 * 4);
        active.outBuffer.assign(
            static_cast<std::size_t>(active.outRowBytes) * (out.bottom - out.top), 0);
        // The buffer starts as the document's pixels, as the editor hands them over.
        for (int32_t y = out.top; y < out.bottom; ++y) {
            for (int32_t x = out.left; x < out.right; ++x) {
                std::memcpy(active.outBuffer.data() +
                                static_cast<std::size_t>(y - out.top) * active.outRowBytes +
                                static_cast<std::size_t>(x - out.left) * planes * sample,
                            d.pixels.data() + static_cast<std::size_t>(y) * d.RowBytes() +
                                (static_cast<std::size_t>(x) * d.planes + rec.outLoPlane) * sample,
                            static_cast<std::size_t>(planes) * sample);
            }
        }
        Write(rec.outRect, big.outRect32, out);
        rec.outData = active.outBuffer.data();
        rec.outRowBytes = active.outRowBytes;
        // From here on outBuffer holds work not yet in the document; CommitOutput finds it through
        // this rectangle.
        active.pendingOut = out;
        active.pendingLo = rec.outLoPlane;
    }
    return 0;
}

// Called by the plug-in in the middle of a selector, so the injected faults apply here.
sdk::OSErr AdvanceState() {
    return Serve(true);
}

// Answers 1 once more polls than the limit were made. With a limit of 2, polls one and two answer
// 0 and the third and later ones 1; a limit of 0 aborts at the first poll, a negative one not at
// all.
sdk::Boolean TestAbort() {
    HostServices& h = HostServices::Instance();
    ++h.abortPolls;
    return h.faults.abortAfterPolls >= 0 && h.abortPolls > h.faults.abortAfterPolls ? 1 : 0;
}

// Kept in hundredths of a percent: 1 of 3 gives 3333. The product is formed in 64 bits because
// done * 10000 leaves the 32-bit range above 214748; a total of zero or less counts as no
// progress.
void Progress(int32_t done, int32_t total) {
    HostServices& h = HostServices::Instance();
    ++h.progressCalls;
    h.lastProgress = total > 0 ? static_cast<int32_t>(int64_t{done} * 10000 / total) : 0;
}

sdk::OSErr ColorServices(sdk::ColorServicesInfo* info) {
    // The picker has no window here: it either cancels or accepts the colour it was opened with,
    // unchanged and in its own space.
    if (info->selector == sdk::kChooseColor) {
        if (HostServices::Instance().faults.pickerCancel) {
            return sdk::kUserCanceled;
        }
        info->resultSpace = info->sourceSpace;
        return 0;
    }
    if (info->sourceSpace == info->resultSpace) {
        return 0;
    }
    return -1;  // the plug-in's own rules convert
}

// Takes the place of the editor's drawing to screen: it copies the pixels into the surface passed
// as context. Reading starts at the map's base address whatever the rectangle's corner is; the
// rectangle supplies only the size.
sdk::OSErr DisplayPixels(const sdk::PixelMap* source, const sdk::Rect32* rect, int32_t /*row*/,
                         int32_t /*column*/, void* context) {
    auto* surface = static_cast<sdk::DisplaySurface*>(context);
    const auto* base = static_cast<const uint8_t*>(source->baseAddr);
    // The smaller of the two sizes wins, so neither a large rectangle nor a small one runs past
    // the surface.
    const int32_t width = std::min(surface->width, rect->right - rect->left);
    const int32_t height = std::min(surface->height, rect->bottom - rect->top);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = base + static_cast<std::ptrdiff_t>(y) * source->rowBytes +
                               static_cast<std::ptrdiff_t>(x) * source->colBytes;
            uint8_t* q =
                surface->pixels + static_cast<std::ptrdiff_t>(y) * surface->rowBytes + x * 3;
            // The surface takes three bytes a pixel in the reverse order, so the first and third
            // samples change places; a fourth source plane is skipped through colBytes.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    return 0;
}

}  // namespace

// Runs the whole event and reports the answers and what became of the two handles. Failures come
// back in the result, with the first failing selector beside them.
RunResult FilterHost::Run(Document& document, const RunOptions& options) {
    HostServices& h = HostServices::Instance();
    const Faults& faults = h.faults;
    sdk::FilterRecord record{};
    sdk::BigDocumentData big{};
    sdk::DescriptorParameters descriptor{};
    const unsigned long window = 0;
    // Drops buffers and rectangles of an earlier run, so none of its output can be committed into
    // this document.
    active = ActiveRun{};
    active.document = &document;
    active.record = &record;
    active.big = &big;

    // A callback named in the faults is handed over as null, which lets a run show how the plug-in
    // copes without it.
    const auto missing = [&faults](const char* name) {
        return faults.missingCallbacks.count(name) != 0;
    };
    record.abortProc = missing("abortProc") ? nullptr : TestAbort;
    record.progressProc = missing("progressProc") ? nullptr : Progress;
    record.parameters = parameters;
    // The 16-bit fields stop at 32767; a larger document gives its true size only through the
    // 32-bit fields set further down.
    const int16_t w16 = static_cast<int16_t>(std::min(document.width, 32767));
    const int16_t h16 = static_cast<int16_t>(std::min(document.height, 32767));
    record.imageSize = {h16, w16};
    record.wholeSize = {h16, w16};
    record.filterRect = {0, 0, h16, w16};
    record.planes = static_cast<int16_t>(document.planes);
    for (int i = 0; i < 3; ++i) {
        record.background[i] = 0xFFFF;
        record.foreground[i] = 0;
    }
    record.maxSpace = 1 << 30;
    // Must be set before the filter case is chosen, which depends on it.
    record.haveMask = document.selection.empty() ? 0 : 1;
    record.autoMask = 1;
    record.imageMode = document.bytesPerSample == 2 ? sdk::kModeRGB48 : sdk::kModeRGBColor;
    record.inputRate = 65536;
    record.maskRate = 65536;
    record.colorServices = missing("colorServices") ? nullptr : ColorServices;
    record.displayPixels = missing("displayPixels") ? nullptr : DisplayPixels;
    record.advanceState = missing("advanceState") ? nullptr : AdvanceState;
    record.handleProcs = missing("handleProcs") ? nullptr : &h.handleProcs;
    record.bufferProcs = missing("bufferProcs") ? nullptr : &h.bufferProcs;
    record.propertyProcs = &h.propertyProcs;
    record.platformData = const_cast<unsigned long*>(&window);
    const bool transparent = document.planes == 4;
    int32_t filterCase = options.filterCase;
    // A case given in the options wins. Otherwise transparency, its lock and the selection decide:
    // four planes, unlocked, with a selection give the editable case with selection.
    if (filterCase == 0) {
        if (transparent) {
            filterCase = options.lockedTransparency
                             ? (record.haveMask ? sdk::kCaseProtectedTransparencyWithSelection
                                                : sdk::kCaseProtectedTransparencyNoSelection)
                             : (record.haveMask ? sdk::kCaseEditableTransparencyWithSelection
                                                : sdk::kCaseEditableTransparencyNoSelection);
        } else {
            filterCase = record.haveMask ? sdk::kCaseFlatWithSelection : sdk::kCaseFlatNoSelection;
        }
    }
    record.filterCase = static_cast<int16_t>(filterCase);
    descriptor.playInfo = options.silent ? sdk::kPlayDontDisplay : sdk::kPlayDisplay;
    // Without descriptor bytes the handle stays null, so the plug-in can tell an absent descriptor
    // from an empty one.
    if (!options.descriptor.empty()) {
        descriptor.descriptor = h.NewHandle(static_cast<int32_t>(options.descriptor.size()));
        std::memcpy(*descriptor.descriptor, options.descriptor.data(), options.descriptor.size());
    }
    record.descriptorParameters = &descriptor;
    record.sSPBasic = &h.basic;
    record.depth = document.bytesPerSample * 8;
    if (options.use32BitCoordinates) {
        record.bigDocumentData = &big;
        big.imageSize32 = {document.height, document.width};
        big.wholeSize32 = {document.height, document.width};
        big.filterRect32 = {0, 0, document.height, document.width};
    } else {
        record.bigDocumentData = nullptr;
        active.big = &big;  // never read: the plug-in is not told of 32-bit coordinates
    }
    record.inLayerPlanes = 3;
    record.inTransparencyMask = transparent ? 1 : 0;
    record.outLayerPlanes = 3;
    // With locked transparency the plug-in may read the fourth plane but is told that it is not an
    // output.
    record.outTransparencyMask = transparent && !options.lockedTransparency ? 1 : 0;

    // The bytes are copied, not the handle: a plug-in may rewrite the block in place, which
    // comparing handles would miss.
    const std::vector<uint8_t> handleBefore =
        parameters != nullptr ? h.HandleBytes(parameters) : std::vector<uint8_t>();
    const std::vector<uint8_t> descriptorBefore = options.descriptor;

    RunResult run;
    intptr_t data = 0;
    // Sends one selector. run.result is overwritten by each call, while failedStep keeps the first
    // selector that failed.
    const auto call = [&](int16_t selector) {
        int16_t result = 0;
        entry_(selector, &record, &data, &result);
        run.result = result;
        if (result != 0 && run.failedStep == 0) {
            run.failedStep = selector;
        }
        return result;
    };
    // The chain stops at the first non-zero answer, and then neither Continue nor Finish is sent.
    if (call(sdk::kSelectorParameters) == 0 && call(sdk::kSelectorPrepare) == 0 &&
        call(sdk::kSelectorStart) == 0) {
        // Continue until the plug-in asks for nothing more, as the editor does.
        for (int round = 0; round < 1000; ++round) {
            // The requests left by Start or by the last Continue are served first. Continue
            // therefore runs at least once, even when Start asked for nothing, unless serving
            // fails. The round limit ends a plug-in that keeps asking.
            if (Serve(false) != 0 || call(sdk::kSelectorContinue) != 0) {
                break;
            }
            const sdk::Rect32 in = Read(record.inRect, big.inRect32);
            const sdk::Rect32 out = Read(record.outRect, big.outRect32);
            if (Empty(in) && Empty(out)) {
                break;
            }
        }
        // The last Continue has no later request to trigger the write-back, so it is done here,
        // before Finish.
        CommitOutput();
        // Finish overwrites run.result; an error from Continue is put back over it, and Finish's
        // own answer counts only when there was none.
        const int16_t continued = run.result;
        call(sdk::kSelectorFinish);
        if (continued != 0) {
            run.result = continued;
        }
    }
    // The plug-in may have made or replaced this handle; the next run must start from the current
    // one.
    parameters = record.parameters;
    const std::vector<uint8_t> handleAfter =
        parameters != nullptr ? h.HandleBytes(parameters) : std::vector<uint8_t>();
    run.handleKept = handleAfter == handleBefore;
    // Read from the record, not from the handle made above, since the plug-in may have put its own
    // there. Either way the host disposes of it.
    if (descriptor.descriptor != nullptr) {
        run.recordedDescriptor = h.HandleBytes(descriptor.descriptor);
        h.DisposeHandle(descriptor.descriptor);
    }
    run.descriptorKept = run.recordedDescriptor == descriptorBefore;
    // Ends the lifetime of the pointers to this function's locals and frees the buffers.
    active = ActiveRun{};
    return run;
}

}  // namespace testhost
