/*
 * Runs the server end of a link to an image editor's plug-in: a timer polls the link, and an
 * arriving message is passed to the handler registered for its selector in the constructor. Image
 * records fill maps keyed by image id, and the current id selects the record that bounds, depth
 * and layout are answered from. Pixels and masks are requested in squares through shared memory
 * blocks, cached at full size, then copied, narrowed to 8 bits, resized or built into a pyramid.
 * Results return through an output block, and a write waits until the plug-in has acknowledged the
 * one before. The aborted flag, set by several paths, turns later writes and progress reports into
 * no-ops.
 */
#include "hostlink/RemoteHostAdapter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "app/ServerHostAdapter.h"
#include "hostlink/SettingsRecord.h"
#include "hostlink/transport/LinkNames.h"
#include "imaging/ImageResize.h"
#include "imaging/ParallelChunks.h"
#include "imaging/ScaleImageRegion.h"
#include "imaging/ThreadCount.h"
#include "imaging/WorkerThreads.h"
#include "imaging/core/PixelConversion.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "platform/DebugOutput.h"
#include "platform/PagePrefault.h"
#include "platform/ProcessInfo.h"
#include "platform/VersionNote.h"
#include "system/Preferences.h"
#include "system/UserPrompt.h"

namespace {

// Stored for an image when its record arrives and handed out by FileRandomValue, which answers 0
// for an id without a record.
constexpr int kImageValue = 10075;
// Side of the squares in which images and masks are fetched. The transfer blocks are sized to this
// many full-width rows, so a larger side also raises the memory a read needs and lowers the widest
// row that still fits an int32 block size.
constexpr int kSquareSide = 500;
// Starting sizes, 2 MiB here and 3 MiB for the two colour blocks. WriteResult and
// ColorCorrectForDisplay call Grow before they use a block, so larger images do not depend on
// these numbers.
constexpr std::int32_t kOutputBlockSize = 0x200000;
constexpr std::int32_t kColorBlockSize = 0x300000;
// Reply value by which ReadInputTiles tells a user's cancel from a failed read; other nonzero
// replies count as errors.
constexpr int kUserCancelled = -128;

std::string ToStd(const QString& text) {
    return text.toStdString();
}

QString ProductTitle() {
    const GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->GetFilter()->FilterName() : QStringLiteral("Emulsor");
}

// Row bytes of `width` pixels padded to a multiple of 4, or -1 when they do not fit an int32.
std::int64_t PaddedRowBytes(std::int64_t width, std::int64_t bytesPerSample,
                            std::int64_t channels) {
    // The arithmetic stays in 64 bits and the result is not range-checked here, so callers compare
    // their totals with INT32_MAX before narrowing. Example: 5 pixels of 3 one-byte channels are
    // 15 bytes, and (15 + 3) / 4 * 4 gives 16.
    const std::int64_t bytes = width * bytesPerSample * channels;
    return (bytes + 3) / 4 * 4;
}

// Runs copy(first, last) over the rows [0, rows) in bands of about a megabyte of `rowBytes` rows,
// on the calling thread and the idle worker threads. A block holds a square or a region of
// megabytes, moved while the render waits; a few threads saturate the memory, more only wait for
// it.
void CopyInBands(int rows, std::int64_t rowBytes, const std::function<void(int, int)>& copy) {
    // With rows of 12000 bytes a band is 1048576 / 12000 = 87 rows, so 500 rows make 6 bands. The
    // outer max gives rows longer than a megabyte a band of one row, and the inner max keeps a row
    // size of 0 from dividing by zero.
    const int band = static_cast<int>(
        std::max<std::int64_t>(1, (std::int64_t{1} << 20) / std::max<std::int64_t>(rowBytes, 1)));
    const int bands = (rows + band - 1) / band;
    constexpr int kCopyThreads = 4;
    // The work is shared out in units of whole bands, so two threads do not write the same row.
    // The lambda captures by reference, which relies on ParallelChunks returning after the last
    // band is done.
    ParallelChunks(bands, 1, std::min(kCopyThreads, ParallelWorkerLimit(bands)),
                   [&](int first, int last, int /*worker*/) {
                       // The last band may be short: with 87-row bands over 500 rows, the sixth
                       // would end at 522 and is cut to 500, leaving 65 rows.
                       copy(first * band, std::min(rows, last * band));
                   });
}

// Copies the rows of `rect` (inside both) from a block image whose first row and column are the
// rectangle's top-left corner, rows `blockRowBytes` apart, into `destination`.
void CopyFromBlock(const unsigned char* block, std::int64_t blockRowBytes, const PixelRect& square,
                   const PixelRect& rect, VLImageBuffer& destination) {
    // The bytes of one row of the rectangle, which is less than the row stride when the square
    // covers just part of the image's width.
    const std::size_t rowLength = static_cast<std::size_t>(rect.Width()) * destination.pixelBytes;
    // The block starts at the square's corner, so the rectangle's offset is taken relative to the
    // square, while the destination is addressed in image coordinates. When the rectangle is the
    // whole square the offset is 0.
    const unsigned char* first =
        block + (rect.top - square.top) * blockRowBytes +
        static_cast<std::int64_t>(rect.left - square.left) * destination.pixelBytes;
    CopyInBands(rect.Height(), destination.rowBytes, [&](int top, int bottom) {
        // Both conditions are needed for a single move. Equal strides alone are not enough: a
        // square narrower than the image would drag along bytes that belong to its neighbours and
        // overwrite squares already copied.
        if (blockRowBytes == destination.rowBytes &&
            rowLength == static_cast<std::size_t>(destination.rowBytes)) {
            // Squares as wide as the image: the block's rows are the destination's, one run.
            std::memcpy(destination.PixelAddress(rect.left, rect.top + top),
                        first + top * blockRowBytes,
                        rowLength * static_cast<std::size_t>(bottom - top));
            return;
        }
        for (int y = top; y < bottom; ++y) {
            std::memcpy(destination.PixelAddress(rect.left, rect.top + y),
                        first + y * blockRowBytes, rowLength);
        }
    });
}

// Copies the rows of `result` into a block whose rows are `blockRowBytes` apart (at most the
// result's). A freshly grown block makes its pages on first touch, which the bands spread over the
// threads too; each band is one move where the rows are as long in both.
void CopyIntoBlock(const VLImageBuffer& result, unsigned char* block, std::int64_t blockRowBytes) {
    // Rows are counted from the top of the result's bounds, not in image coordinates, so the
    // block's first row is the result's first row wherever the bounds lie.
    CopyInBands(result.bounds.Height(), blockRowBytes, [&](int top, int bottom) {
        // The block's stride is the tightly padded row. When it is shorter than the result's, a
        // single move would shift each following row, so the rows are then copied one at a time.
        if (blockRowBytes == result.rowBytes) {
            std::memcpy(block + top * blockRowBytes,
                        result.data + static_cast<std::ptrdiff_t>(top) * result.rowBytes,
                        static_cast<std::size_t>((bottom - top) * blockRowBytes));
            return;
        }
        // Row by row: the result is a window with longer rows than the block's.
        for (int y = top; y < bottom; ++y) {
            std::memcpy(block + y * blockRowBytes,
                        result.data + static_cast<std::ptrdiff_t>(y) * result.rowBytes,
                        static_cast<std::size_t>(blockRowBytes));
        }
    });
}

// Makes the pages of a fresh source cache on idle worker threads while the squares come in,
// band by band in the order the squares fill it (the bottom row of squares first), so that the
// copies out of the block find their pages made instead of stopping at a fault for every one.
// The pieces hold the cache, so it outlives them, and change no byte of it.
void MakeCachePagesWhileReading(const std::shared_ptr<VLImageBuffer>& cache) {
    constexpr int kHelpers = 4;
    struct Bands {
        std::shared_ptr<VLImageBuffer> cache;
        // The helpers share this counter; fetching and incrementing it atomically gives each of
        // them a different band, without a lock.
        std::atomic<int> next{0};
        int count = 0;
    };
    auto bands = std::make_shared<Bands>();
    bands->cache = cache;
    // Rounded up so that a short band at the top is counted too: a height of 1200 gives 3 bands.
    bands->count = (cache->bounds.Height() + kSquareSide - 1) / kSquareSide;
    const auto piece = [bands] {
        const VLImageBuffer& pixels = *bands->cache;
        const int height = pixels.bounds.Height();
        for (int band = bands->next++; band < bands->count; band = bands->next++) {
            // Bands are counted from the bottom. For a height of 1200, band 0 covers rows 700 to
            // 1200, band 1 rows 200 to 700, and band 2 is cut at the top to rows 0 to 200.
            const int bottom = height - band * kSquareSide;
            const int top = std::max(0, bottom - kSquareSide);
            platform::PrefaultPages(
                pixels.data + static_cast<std::ptrdiff_t>(top) * pixels.rowBytes,
                static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(pixels.rowBytes));
        }
    };
    // Stops at the first worker that cannot be started. With no helper at all the read still
    // works, and its copies touch the fresh pages themselves.
    for (int i = 0; i < kHelpers && TryStartWorker(piece); ++i) {
    }
}

}  // namespace

// The order in the body matters: the suffix and the redraw function must exist before the blocks
// that use them, and the handlers are registered before the poll timer starts, so that the first
// message finds its handler.
RemoteHostAdapter::RemoteHostAdapter(const QString& linkName_, qint32 clientProcessId_,
                                     const SessionTimeouts& timeouts)
    : IHostAdapter(nullptr),
      ClientProxy(ToStd(linkName_), clientProcessId_),
      linkName(linkName_),
      clientProcessId(clientProcessId_),
      sessionTimeouts(timeouts) {
    // The blocks this end makes carry the link and this process: a link name is drawn from a
    // small range, so another session's (or a crashed program's) block may hold the bare name.
    blockSuffix = ServerBlockSuffix(ToStd(linkName), platform::CurrentProcessId());
    // Holds copies of the link name and process id rather than this, so the blocks can keep the
    // function without depending on the adapter. The draw number yields another suffix for the
    // same link and process.
    blockRedraw = [link = ToStd(linkName), own = platform::CurrentProcessId()](int draw) {
        return ServerBlockSuffix(link, own, draw);
    };
    const std::string& suffix = blockSuffix;
    outputBlock = std::make_unique<IPCMemoryBuffer>(kServerNumberedBlocks[0], suffix,
                                                    kOutputBlockSize, true, blockRedraw);
    colorCorrectionOutBlock = std::make_unique<IPCMemoryBuffer>(kServerNumberedBlocks[1], suffix,
                                                                kColorBlockSize, true, blockRedraw);
    colorCorrectionInBlock = std::make_unique<IPCMemoryBuffer>(kServerNumberedBlocks[2], suffix,
                                                               kColorBlockSize, true, blockRedraw);

    connect(&pyramid, &ImagePyramid::PyramidCompleted, this, &RemoteHostAdapter::PyramidCompleted);

    // Turns a member function into the callable RegisterHandler takes, bound to this adapter. A
    // new message needs its selector registered here as well as a handler.
    const auto on = [this](void (RemoteHostAdapter::*handler)(const msgBase*)) {
        return [this, handler](const msgBase* message) { (this->*handler)(message); };
    };
    RegisterHandler(Selector::HostInfo, on(&RemoteHostAdapter::OnHostInfo));
    RegisterHandler(Selector::Start, on(&RemoteHostAdapter::OnStart));
    RegisterHandler(Selector::AcceptAck, on(&RemoteHostAdapter::OnAcceptAcknowledged));
    RegisterHandler(Selector::RaiseWindow, on(&RemoteHostAdapter::OnRaiseWindow));
    RegisterHandler(Selector::Quit, on(&RemoteHostAdapter::OnQuit));
    RegisterHandler(Selector::KeepAlive, on(&RemoteHostAdapter::OnKeepAlive));
    RegisterHandler(Selector::ImageRecord, on(&RemoteHostAdapter::OnImageRecord));
    RegisterHandler(Selector::ImageRecordReattach, on(&RemoteHostAdapter::OnImagesAdded));
    RegisterHandler(Selector::RenderRequest, on(&RemoteHostAdapter::OnRenderRequest));
    RegisterHandler(Selector::AutomationFlag, on(&RemoteHostAdapter::OnAutomationFlag));
    RegisterHandler(Selector::SetParameters, on(&RemoteHostAdapter::OnSetParameters));
    RegisterHandler(Selector::GetParameters, on(&RemoteHostAdapter::OnGetParameters));
    RegisterHandler(Selector::GetParametersSize, on(&RemoteHostAdapter::OnGetParametersSize));
    RegisterHandler(Selector::GetNewLayerParameters,
                    on(&RemoteHostAdapter::OnGetNewLayerParameters));
    RegisterHandler(Selector::ResultWritten, on(&RemoteHostAdapter::OnResultWritten));
    RegisterHandler(Selector::Progress, on(&RemoteHostAdapter::OnAbortRequest));

    connect(&pollTimer, &QTimer::timeout, this, &RemoteHostAdapter::processClientMessage);
    // The plug-in pings as soon as it has started us: the poll begins at the quick tick it has
    // after a message and slows down once nothing has come for a while.
    pollTimer.start(sessionTimeouts.activePollMs);
    lastMessage = std::chrono::steady_clock::now();
    // The handler captures this, which is why the destructor takes it out again before anything
    // else.
    SetServerSessionFailureHandler([this] { EndSession(true); });
}

RemoteHostAdapter::~RemoteHostAdapter() {
    // Cleared first: a session failure reported during the teardown would otherwise call
    // EndSession on an adapter that is being destroyed.
    SetServerSessionFailureHandler({});
    DestroyImagePyramid();
}

// ---- the session ----

void RemoteHostAdapter::processClientMessage() {
    // One tick of the poll timer. It handles at most one message; a tick that finds none slows the
    // poll, tests the exit deadline and then checks whether a long-silent client is still running.
    // The timer may already have a tick due when the session ends, hence the test here.
    if (sessionEnded) {
        return;
    }
    // Noted before the message is handled, because the handler itself may set the deadline and the
    // two cases must be told apart afterwards.
    const bool deadlineWasSet = exitDeadline.has_value();
    bool handled = false;
    try {
        handled = ProcessNextRequest(0);
    } catch (const std::exception& error) {
        // An exception that escapes a handler ends the session, since the state the handler left
        // and the plug-in's expectations may no longer match.
        platform::DebugOutput(error.what());
        EndSession(true);
        return;
    }
    if (handled) {
        lastMessage = std::chrono::steady_clock::now();
        // Only the message that set the deadline from none leaves it standing.
        if (deadlineWasSet || !exitDeadline) {
            exitDeadline.reset();
        }
        // A handler may have stopped the timer by ending the session. The interval is compared
        // first because setting it on a running QTimer restarts the current wait.
        if (pollTimer.isActive() && pollTimer.interval() != sessionTimeouts.activePollMs) {
            pollTimer.setInterval(sessionTimeouts.activePollMs);
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The resting pace differs before and after the start. The poll drops to it once activeSpanMs
    // has passed since the last message, so that a burst of messages is still met at the quick
    // pace.
    const int restingPollMs = started ? sessionTimeouts.startedPollMs : sessionTimeouts.pollMs;
    if (pollTimer.interval() != restingPollMs &&
        now - lastMessage > std::chrono::milliseconds(sessionTimeouts.activeSpanMs)) {
        pollTimer.setInterval(restingPollMs);
    }
    if (exitDeadline && now > *exitDeadline) {
        ExitAtDeadline();
    }
    if (now - lastMessage <= std::chrono::milliseconds(sessionTimeouts.silenceMs)) {
        return;
    }
    // Silence alone ends nothing: a live client starts a new silence period, so its process is
    // looked up about once per period and not at each tick.
    if (IsClientAlive()) {
        lastMessage = now;
        return;
    }
    EndSession(false);
}

// Ends the session once, whoever asks first. The flags are set and the timer stopped before the
// message is shown, because the prompt can run an event loop in which a further tick or failure
// would come back here.
void RemoteHostAdapter::EndSession(bool handlerFailed) {
    if (sessionEnded) {
        return;
    }
    sessionEnded = true;
    pollTimer.stop();
    aborted = true;
    // Asked once and kept, so that the clean-up, the wording and the exit code below agree even if
    // the plug-in dies while the message is open.
    const bool pluginGone = !IsClientAlive();
    if (pluginGone) {
        // A dead plug-in cannot remove its channel and a parameter block it had made; the
        // survivor does, on its way out.
        incoming_->SetOwner(true);
        RemovePluginBlocks(clientProcessId);
    }
    if (!pluginGone && PeerHasQuit()) {
        // The plug-in ended the session itself (the user cancelled or closed it there) and
        // answers no more: a request it left unanswered is no error to tell, the server ends as
        // on its quit.
        QCoreApplication::exit(0);
        return;
    }
    // A failure while the plug-in lives is the general error; one that comes from the
    // plug-in's death is told as that.
    if (handlerFailed && !pluginGone) {
        ShowPromptMessage(UserPrompt::Icon::kCritical, ProductTitle(),
                          QCoreApplication::translate(
                              "main", "A general error occurred at runtime. Please try again."),
                          UserPrompt::Owner::kActiveWindow);
    } else {
        ShowPromptMessage(UserPrompt::Icon::kCritical, ProductTitle(),
                          QCoreApplication::translate(
                              "RemoteHostAdapter",
                              "An unexpected error has occurred.  The filter will now exit."),
                          UserPrompt::Owner::kActiveWindow);
    }
    // Every loop is left, a render's or a question's too: nobody is left to answer the window.
    QCoreApplication::exit(handlerFailed && !pluginGone ? -1 : 0);
}

// Does not return. std::_Exit runs no destructors and no exit handlers, so shared blocks and
// channels are released by hand and the output streams flushed first. A new member that owns
// something outside the process must be released here too.
void RemoteHostAdapter::ExitAtDeadline() {
    // Nothing else runs down this process, so what it owns goes now, the plug-in's channel
    // (owned since the keep-alive) included.
    pyramid.CancelBuild();
    outputBlock.reset();
    colorCorrectionOutBlock.reset();
    colorCorrectionInBlock.reset();
    incoming_.reset();
    outgoing_.reset();
    std::fflush(nullptr);
    std::_Exit(0);
}

// Drops the pyramid, then tells the plug-in of the cancel. ReadInputTiles queues this call for the
// event loop when the user cancels in the editor.
void RemoteHostAdapter::requestCancel() {
    DestroyImagePyramid();
    onCancel();
}

void RemoteHostAdapter::OnHostInfo(const msgBase* message) {
    // Replaces the previous host record. Until the first one arrives, the getters that read it
    // answer false and the colour getters leave their argument unchanged.
    const auto host = ReadMessage<msgHostInfo>(message);
    hostRecord = std::make_unique<HostRecord>(host.host);
}

void RemoteHostAdapter::OnStart(const msgBase* /*message*/) {
    started = true;
    pollTimer.setInterval(sessionTimeouts.startedPollMs);
    // Reads the whole image before returning, with requests to the plug-in made from inside this
    // handler. The image's record must have arrived before, as LoadFile does nothing for an id it
    // does not know. The window is shown after the read, so it opens with its pixels at hand.
    LoadFile(CurrentFileIndex(), true);
    if (!imageReadFailed) {
        emit showUI();
        return;
    }
    // The editor waits for OK or Cancel: a run that cannot read its image is cancelled rather
    // than left waiting for a window that never comes.
    // A user's cancel in the editor is already on its way (requestCancel).
    sourceImage.reset();
    sourceImage8.reset();
    if (imageReadResult == VLResult::kAborted) {
        return;
    }
    ShowPromptMessage(
        UserPrompt::Icon::kCritical, ProductTitle(),
        QCoreApplication::translate("RemoteHostAdapter",
                                    "The image could not be read from the image editor."),
        UserPrompt::Owner::kActiveWindow);
    onCancel();
}

void RemoteHostAdapter::OnAcceptAcknowledged(const msgBase* /*message*/) {
    // The window is hidden on the plug-in's acknowledgement, not when the user presses OK: onOK
    // merely sends the request.
    emit hideUI();
}

void RemoteHostAdapter::OnRaiseWindow(const msgBase* /*message*/) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The window is found by its object name, so renaming that object would quietly turn this
        // handler into a no-op.
        if (widget->objectName() == QLatin1String("FilterWindow")) {
            widget->activateWindow();
            widget->raise();
            return;
        }
    }
}

void RemoteHostAdapter::OnQuit(const msgBase* /*message*/) {
    emit exitApplication();
}

void RemoteHostAdapter::OnKeepAlive(const msgBase* message) {
    const auto keepAlive = ReadMessage<msgKeepAlive>(message);
    // From now on this process removes the plug-in's channel, so that it does not outlive both
    // ends if this server is the last to go.
    incoming_->SetOwner(true);
    // The value is a number of seconds: 5 sets the deadline five seconds from now, and 0 or a
    // negative value withdraws it. processClientMessage tests the deadline on ticks without a
    // message.
    if (keepAlive.value < 1) {
        exitDeadline.reset();
    } else {
        exitDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(keepAlive.value);
    }
}

namespace {

RemoteHostAdapter::ImageRecord RecordFrom(const msgImageRecord& m) {
    RemoteHostAdapter::ImageRecord record;
    record.id = m.imageId;
    record.bytesPerSample = m.bytesPerSample;
    record.hasMask = m.hasMask != 0;
    record.hasSelection = m.hasSelection;
    const std::u16string name = m.DocumentName();
    // fromUtf16 copies the characters, so the record does not depend on the local string.
    record.documentName = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
    record.imageRect = m.imageRect.ToPixelRect();
    record.savedSizeRect = m.savedSizeRect.ToPixelRect();
    record.maskRect = m.maskRect.ToPixelRect();
    record.layoutMode = m.layoutMode;
    record.layoutChannels = m.layoutChannels;
    record.layoutAlpha = m.layoutAlpha;
    return record;
}

// A record the reads can work with: a supported depth, a layout of 1 to 4 colour channels and
// rectangles that are not inside out and whose buffers' sizes fit.
bool UsableRecord(const RemoteHostAdapter::ImageRecord& r) {
    if (r.bytesPerSample != 1 && r.bytesPerSample != 2) {
        return false;
    }
    if (r.layoutChannels < 1 || r.layoutChannels > 4 || r.layoutAlpha > 1) {
        return false;
    }
    // All three rectangles are measured with the image's depth and channel count, although the
    // mask is later read with one channel; that bound is the stricter one. Empty rectangles pass,
    // since right == left is not inside out, so readers must cope with them.
    for (const PixelRect& rect : {r.imageRect, r.savedSizeRect, r.maskRect}) {
        if (rect.right < rect.left || rect.bottom < rect.top) {
            return false;
        }
        std::int32_t rowBytes = 0;
        std::int64_t total = 0;
        if (!rect.IsEmpty() &&
            !VLImageBuffer::ComputeGeometry(rect, r.bytesPerSample,
                                            r.layoutChannels + r.layoutAlpha, &rowBytes, &total)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void RemoteHostAdapter::OnImageRecord(const msgBase* message) {
    const ImageRecord record = RecordFrom(ReadMessage<msgImageRecord>(message));
    // Checked before anything is stored: the reads size their buffers and blocks from the current
    // record without repeating these tests.
    if (!UsableRecord(record)) {
        platform::DebugOutput("Refused an image record with bad sizes.");
        return;
    }
    imageRecords.insert(record.id, record);
    // Must precede LoadFile, which refuses an id that has no settings entry. A record that arrives
    // again under a known id starts from empty settings.
    settingsRecords.insert(record.id, EmptySettingsRecord());
    imageValues.insert(record.id, kImageValue);
    // Without the interactive flag this just makes the image current and drops the caches of the
    // previous one; its pixels are requested when something first needs them.
    LoadFile(record.id, false);
    emit FilesAdded(QList<int>{record.id});
}

void RemoteHostAdapter::OnImagesAdded(const msgBase* message) {
    const GeneralFilter* context = GeneralFilter::Instance();
    // Without a filter context the kind counts as 3, which the next test turns away; kinds 1 and 2
    // go on.
    const int kind = context != nullptr ? const_cast<GeneralFilter*>(context)->NewLayerKind() : 3;
    if (kind != 1 && kind != 2) {
        return;
    }
    // Taken while the old record is still current. FilterBounds follows currentImageId, so after
    // the switch below it would give the new rectangle and the shift would come out as zero.
    const PixelRect maskBefore = FilterBounds();
    const ImageRecord record = RecordFrom(ReadMessage<msgImageRecord>(message));
    if (!UsableRecord(record)) {
        platform::DebugOutput("Refused an image record with bad sizes.");
        return;
    }
    imageRecords.insert(record.id, record);
    imageValues.insert(record.id, kImageValue);
    currentImageId = record.id;
    // The new image's pixels are not requested from the plug-in. A filled-in image takes the
    // cache's place, and because the cache is then set, LoadSourceImage will not read over it.
    sourceImage.reset();
    sourceImage8.reset();
    const ::PixelLayout layout = PixelLayout(nullptr);
    auto white =
        std::make_shared<VLImageBuffer>(ImageBounds(), BytesPerSample(), layout.totalChannels);
    const int start = layout.ColorStart();
    for (int y = white->bounds.top; y < white->bounds.bottom; ++y) {
        unsigned char* row = white->PixelAddress(white->bounds.left, y);
        const int samples = white->bounds.Width() * white->channels;
        for (int i = 0; i < samples; ++i) {
            // Samples are numbered through the row, so the remainder gives the channel. With 4
            // channels and 3 colours starting at 0, sample 7 is channel 3 and becomes 0, while
            // samples 4 to 6 become full: the image is white with a zero alpha.
            const int channel = i % white->channels;
            const bool colour = channel >= start && channel < start + layout.colorChannels;
            if (white->bytesPerSample == 1) {
                row[i] = colour ? 255 : 0;
            } else if (white->bytesPerSample == 2) {
                // Full scale for 16-bit samples is 0x8000 here, as in FetchMask, not 0xFFFF.
                // memcpy stores the value without treating the byte row as an array of shorts.
                const unsigned short v = colour ? 0x8000 : 0;
                std::memcpy(row + static_cast<std::ptrdiff_t>(i) * 2, &v, 2);
            }
        }
    }
    sourceImage = white;
    // Keeps the mask that was already fetched and moves it with its rectangle. If the left edge
    // goes from 10 to 30, dx is 20 and both horizontal bounds grow by 20; the pixels and the size
    // stay, only their coordinates change.
    if (maskBuffer) {
        const PixelRect maskAfter = FilterBounds();
        const int dx = maskAfter.left - maskBefore.left;
        const int dy = maskAfter.top - maskBefore.top;
        PixelRect& b = maskBuffer->bounds;
        b = PixelRect(b.left + dx, b.top + dy, b.right + dx, b.bottom + dy);
    }
    emit FilesAdded(QList<int>{record.id});
}

void RemoteHostAdapter::OnRenderRequest(const msgBase* /*message*/) {
    pollTimer.setInterval(sessionTimeouts.startedPollMs);
    // Sent before started is set, so a slot that runs directly from this signal still sees the
    // earlier answer from HasStarted.
    emit RenderFiles(FileIds());
    started = true;
}

void RemoteHostAdapter::OnAutomationFlag(const msgBase* message) {
    automationFlag = ReadMessage<msgAutomationFlag>(message).flag != 0;
}

void RemoteHostAdapter::OnSetParameters(const msgBase* message) {
    const auto request = ReadMessage<msgSetParameters>(message);
    const std::optional<std::string> name = request.block.Text();
    if (!name || name->empty()) {
        // A name without its end is refused; the settings stay as they were.
        msgSetParametersResponse refused;
        refused.value = -1;
        SendResponse(&refused, sizeof refused);
        return;
    }
    IPCMemoryBuffer block(false);
    block.Attach(*name);
    // This constructor copies the bytes out of the shared block, so decoding works on a private
    // copy of the record that the plug-in cannot change halfway.
    const QByteArray bytes(reinterpret_cast<const char*>(block.Data()), block.Size());
    // Stored first, then read back for the filter. SetFileParameters ignores an id without an
    // image record, in which case the filter gets whatever FileParameters returns for that id,
    // possibly the empty settings.
    SetFileParameters(currentImageId, DecodeSettingsRecord(bytes));
    if (GeneralFilter* context = GeneralFilter::Instance()) {
        context->ApplySetting(FileParameters(currentImageId));
    }
    const msgSetParametersResponse reply;
    SendResponse(&reply, sizeof reply);
}

// Single source of the record's bytes for both the size and the content request, so that the size
// announced to the plug-in matches what is written later unless the settings change in between.
QByteArray RemoteHostAdapter::CurrentSettingsRecordBytes() {
    ParameterSet set = FileParameters(currentImageId);
    if (const GeneralFilter* context = GeneralFilter::Instance()) {
        context->GetFilter()->KeepParametersOfMode(set);
    }
    // Added after the parameters were reduced to those of the mode, so the reduction cannot take
    // it out. The set is a local copy, and the stored settings do not gain this entry.
    set.insert(Key::NLnl, Preferences().OutputOnNewLayer());
    return EncodeSettingsRecord(set);
}

void RemoteHostAdapter::OnGetParametersSize(const msgBase* /*message*/) {
    msgGetParametersSizeResponse reply;
    // The whole record is encoded just to learn its length. The plug-in uses the answer to size
    // the block it names in its later content request.
    reply.value = static_cast<std::int32_t>(CurrentSettingsRecordBytes().size());
    SendResponse(&reply, sizeof reply);
}

void RemoteHostAdapter::OnGetParameters(const msgBase* message) {
    const auto request = ReadMessage<msgGetParameters>(message);
    const QByteArray bytes = CurrentSettingsRecordBytes();
    msgGetParametersResponse reply;
    // A name that is unusable and a record too large for the block get the same answer, -1, and in
    // both cases nothing is written. The reply goes out on all of these paths, since the plug-in
    // is waiting for it.
    const std::optional<std::string> name = request.block.Text();
    if (!name || name->empty()) {
        reply.value = -1;
    } else {
        IPCMemoryBuffer block(false);
        block.Attach(*name);
        // The plug-in sized its block from the answer to 14; a record that has grown since is
        // refused, never written past the block's end.
        if (bytes.size() > block.Size()) {
            reply.value = -1;
        } else {
            std::memcpy(block.Data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
    }
    SendResponse(&reply, sizeof reply);
}

void RemoteHostAdapter::OnGetNewLayerParameters(const msgBase* /*message*/) {
    msgGetNewLayerParametersResponse reply;
    GeneralFilter* context = GeneralFilter::Instance();
    if (context != nullptr) {
        reply.filterName.Assign(
            context->LocalizedProductName().toLocal8Bit().left(31).toStdString());
        reply.productKey.Assign(context->ProductKey().toLocal8Bit().left(31).toStdString());
        const int kind = context->NewLayerKind();
        // Three separate flags carry the kind: 2 gives 0, 0, 0; 3 gives 1, 1, 0; 4 gives 1, 0, 1;
        // and another kind, such as 1, gives 1, 0, 0. Without a context the reply keeps its
        // default values.
        reply.notKind2 = kind != 2 ? 1 : 0;
        reply.kind3 = kind == 3 ? 1 : 0;
        reply.kind4 = kind == 4 ? 1 : 0;
        const QString title = context->TitleText();
        reply.SetTitle(std::u16string_view(reinterpret_cast<const char16_t*>(title.utf16()),
                                           static_cast<std::size_t>(title.size())));
    }
    SendResponse(&reply, sizeof reply);
}

void RemoteHostAdapter::OnResultWritten(const msgBase* message) {
    // A refusal sets two flags because they mean different things to WriteResult: aborted alone
    // ends the writing quietly with success, while writeRefused makes it report an error.
    if (ReadMessage<msgResultWritten>(message).value != 0) {
        aborted = true;
        writeRefused = true;
    }
    // Cleared for a refusal as well; WriteResult would otherwise wait for its full time limit.
    writePending = false;
}

void RemoteHostAdapter::OnAbortRequest(const msgBase* /*message*/) {
    // Just raises the flag. The render notices it at its next call to IsAborted or WriteResult.
    aborted = true;
}

// ---- the current image record ----

const RemoteHostAdapter::ImageRecord* RemoteHostAdapter::CurrentRecord() const {
    // The pointer refers to an entry inside the map, so it must not be kept across a change to
    // imageRecords. Null means there is no record for the current id; the getters below then
    // answer with zero, an empty value or false.
    const auto it = imageRecords.constFind(currentImageId);
    return it != imageRecords.constEnd() ? &*it : nullptr;
}

int RemoteHostAdapter::BytesPerSample() {
    const ImageRecord* r = CurrentRecord();
    return r != nullptr ? r->bytesPerSample : 0;
}

PixelRect RemoteHostAdapter::DocumentBounds() {
    const ImageRecord* r = CurrentRecord();
    return r != nullptr ? r->savedSizeRect : PixelRect();
}

QString RemoteHostAdapter::CurrentFilePath() {
    const ImageRecord* r = CurrentRecord();
    return r != nullptr ? r->documentName : QString();
}

// This rectangle, from the current record, sets the size of the source cache and the coordinates
// its pixels are addressed in.
PixelRect RemoteHostAdapter::ImageBounds() {
    const ImageRecord* r = CurrentRecord();
    return r != nullptr ? r->imageRect : PixelRect();
}

// Bounds of the mask cache. They can differ from the image's, so mask and image pixels are matched
// by coordinates and not by row number.
PixelRect RemoteHostAdapter::FilterBounds() {
    const ImageRecord* r = CurrentRecord();
    return r != nullptr ? r->maskRect : PixelRect();
}

bool RemoteHostAdapter::HasMask() {
    const ImageRecord* r = CurrentRecord();
    return r != nullptr && r->hasMask;
}

::PixelLayout RemoteHostAdapter::PixelLayout(const std::shared_ptr<VLImageBuffer>& /*image*/) {
    // The image passed in plays no part: the layout is that of the current record, and with no
    // record it has no colour channels.
    const ImageRecord* r = CurrentRecord();
    if (r == nullptr) {
        return ::PixelLayout(::PixelLayout::kModeUnspecified, 0, false, 1, 1);
    }
    return ::PixelLayout(r->layoutMode, r->layoutChannels, r->layoutAlpha != 0, 1, 1);
}

// ---- reads ----

VLResult RemoteHostAdapter::ReadInputTiles(VLImageBuffer& destination, int samplingFactor) {
    // The block holds 500 rows at the full stride of the destination, even for narrower squares. A
    // row of 8000 bytes needs 4,000,000 bytes; rows above 4,294,967 bytes would push the size past
    // an int32 and are refused.
    const std::int64_t blockBytes = std::int64_t{kSquareSide} * destination.rowBytes;
    if (blockBytes <= 0 || blockBytes > INT32_MAX) {
        return VLResult::kError;
    }
    // Lives for this one read. It is made anew on each call, which is why the first request below
    // tells the plug-in to reopen it; the later squares reuse the same block.
    IPCMemoryBuffer block(kServerNumberedBlocks[3], blockSuffix,
                          static_cast<std::int32_t>(blockBytes), true, blockRedraw);
    const std::vector<PixelRect> squares = destination.bounds.SplitIntoSquares(kSquareSide);
    bool first = true;
    try {
        for (const PixelRect& square : squares) {
            msgReadScaledInputPixels request;
            request.rect = WireRect::From(square);
            request.samplingFactor = samplingFactor;
            request.reopen = first ? 1 : 0;
            request.rowBytes = destination.rowBytes;
            request.bytesPerSample = destination.bytesPerSample;
            request.channels = destination.channels;
            request.block.Assign(block.Name());
            first = false;
            // Waits for the plug-in's reply, so the block holds this square alone until it has
            // been copied out, and the next request may overwrite it.
            const auto reply = SendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(
                request, Selector::ReadScaledInputPixelsResponse);
            if (reply.value == kUserCancelled) {
                // The cancel is queued instead of run here, because it drops the pyramid and sends
                // a message while callers further up are still in the middle of a read. It runs
                // when control is back in the event loop.
                QTimer::singleShot(0, this, &RemoteHostAdapter::requestCancel);
                return VLResult::kAborted;
            }
            if (reply.value != 0) {
                return VLResult::kError;
            }
            const PixelRect overlap = square.Intersected(destination.bounds);
            // The copy reads full strides, so the rows wanted must fit the block's actual size
            // before any of them is touched.
            if (std::int64_t{overlap.Height()} * destination.rowBytes > block.Size()) {
                return VLResult::kError;
            }
            CopyFromBlock(block.Data(), destination.rowBytes, square, overlap, destination);
        }
    } catch (const std::runtime_error&) {
        // A lost link or a failed block ends as an ordinary read error. Squares copied before it
        // stay in the destination, so the caller must treat its content as incomplete.
        return VLResult::kError;
    }
    return VLResult::kSuccess;
}

void RemoteHostAdapter::LoadSourceImage() {
    // An existing cache is taken as it is, and imageReadFailed keeps the value from the read that
    // made it.
    if (sourceImage) {
        return;
    }
    imageReadFailed = false;
    sourceImage = std::make_shared<VLImageBuffer>(ImageBounds(), BytesPerSample(),
                                                  PixelLayout(nullptr).totalChannels);
    // Started before the first request, so the helpers can use the time spent waiting for the
    // plug-in.
    MakeCachePagesWhileReading(sourceImage);
    // After a failure the half-filled cache stays in place with the flag set. HoldSourceImage or
    // OnStart then drops it; code that calls LoadSourceImage directly must look at
    // imageReadFailed.
    imageReadResult = ReadInputTiles(*sourceImage, 1);
    imageReadFailed = imageReadResult != VLResult::kSuccess;
}

VLResult RemoteHostAdapter::HoldSourceImage() {
    // The route for callers that need complete pixels: on success sourceImage is set and whole, on
    // failure both caches are gone and the reason is returned, a user's cancel staying distinct
    // from an error.
    LoadSourceImage();
    if (!imageReadFailed) {
        return VLResult::kSuccess;
    }
    // A partial cache is no image: the next read starts afresh.
    sourceImage.reset();
    sourceImage8.reset();
    return imageReadResult;
}

void RemoteHostAdapter::MakeEightBitSource() {
    if (sourceImage8) {
        return;
    }
    LoadSourceImage();
    if (!sourceImage) {
        return;
    }
    // An 8-bit source is shared rather than copied, so both pointers name the same buffer and a
    // write through one shows in the other.
    if (sourceImage->bytesPerSample == 1) {
        sourceImage8 = sourceImage;
        return;
    }
    const ::PixelLayout layout = PixelLayout(nullptr);
    auto narrow = std::make_shared<Image<unsigned char>>(layout, sourceImage->bounds);
    ConvertRegion16To8(Image<unsigned short>(layout, *sourceImage), *narrow);
    // The aliasing constructor: the pointer refers to the buffer inside the image, yet shares
    // ownership of the whole image, which therefore lives as long as the cache uses it.
    sourceImage8 = std::shared_ptr<VLImageBuffer>(narrow, &narrow->buffer);
}

VLResult RemoteHostAdapter::ReadSourcePixels(VLImageBuffer& out) {
    if (const VLResult read = HoldSourceImage(); read != VLResult::kSuccess) {
        return read;
    }
    if (out.bytesPerSample == sourceImage->bytesPerSample) {
        // A caller may pass the cache itself. Copying it onto itself would achieve nothing, so its
        // pixels are requested from the plug-in again.
        if (&out == sourceImage.get()) {
            return ReadInputTiles(out, 1);
        }
        out.CopyOverlap(out.bounds, *sourceImage);
        return VLResult::kSuccess;
    }
    // Depth is reduced here but not raised: a 16-bit request for an 8-bit source falls through to
    // the error at the end.
    if (out.bytesPerSample == 1 && sourceImage->bytesPerSample == 2) {
        MakeEightBitSource();
        if (!sourceImage8) {
            return VLResult::kError;
        }
        out.CopyOverlap(out.bounds, *sourceImage8);
        return VLResult::kSuccess;
    }
    return VLResult::kError;
}

VLResult RemoteHostAdapter::ReadSourcePixelsAtSize(VLImageBuffer& out, QSize size) {
    const PixelRect bounds = ImageBounds();
    // At the image's own size the resize is skipped and the cached pixels are copied unchanged.
    if (bounds.Width() == size.width() && bounds.Height() == size.height()) {
        return ReadSourcePixels(out);
    }
    if (const VLResult read = HoldSourceImage(); read != VLResult::kSuccess) {
        return read;
    }
    // Stays null for a depth that cannot be served, such as 16 bits from an 8-bit source, and is
    // then reported as an error.
    const VLImageBuffer* source = nullptr;
    if (out.bytesPerSample == sourceImage->bytesPerSample) {
        source = sourceImage.get();
    } else if (out.bytesPerSample == 1 && sourceImage->bytesPerSample == 2) {
        MakeEightBitSource();
        source = sourceImage8.get();
    }
    if (source == nullptr) {
        return VLResult::kError;
    }
    // A failed resize is passed on.
    return ImageResize::ResizeImage(out, *source, out.bytesPerSample, PixelLayout(nullptr), bounds,
                                    PixelRect(0, 0, size.width(), size.height()), 1,
                                    IdealThreadCount());
}

VLResult RemoteHostAdapter::HeldSourcePixels(QSize size, int bytesPerSample,
                                             const VLImageBuffer*& held) {
    // Lends the cache without a copy. Success with held still null means that this size or depth
    // is not held and the caller must read it in another way, so the pointer has to be tested as
    // well as the result. The cache keeps ownership, and the pointer ends with it when the cache
    // is dropped.
    held = nullptr;
    const PixelRect bounds = ImageBounds();
    if (bounds.Width() != size.width() || bounds.Height() != size.height() ||
        bytesPerSample != BytesPerSample()) {
        return VLResult::kSuccess;
    }
    if (const VLResult read = HoldSourceImage(); read != VLResult::kSuccess) {
        return read;
    }
    held = sourceImage.get();
    return VLResult::kSuccess;
}

VLResult RemoteHostAdapter::ReadScaledPixels(Image<unsigned char>& out, QSize size,
                                             bool allowPyramid) {
    // The direct read is handed over as a callable, so the full-size source is fetched and resized
    // only if the pyramid code calls for it.
    return ReadScaledThroughPyramid(pyramid, out, size.width(), size.height(), PixelLayout(nullptr),
                                    allowPyramid,
                                    [&] { return ReadSourcePixelsAtSize(out.buffer, size); });
}

void RemoteHostAdapter::FetchMask() {
    // The member is set only when the mask is complete. A failure returns with it still null, so
    // callers test maskBuffer afterwards and a later call tries again from the beginning.
    if (maskBuffer) {
        return;
    }
    auto mask = std::make_shared<VLImageBuffer>(FilterBounds(), BytesPerSample(), 1);
    const std::int64_t blockBytes = std::int64_t{kSquareSide} * mask->rowBytes;
    // An empty mask rectangle leaves no cache either, and the callers then report an error.
    if (mask->bounds.IsEmpty() || blockBytes <= 0 || blockBytes > INT32_MAX) {
        return;
    }
    IPCMemoryBuffer block(kServerNumberedBlocks[4], blockSuffix,
                          static_cast<std::int32_t>(blockBytes), true, blockRedraw);
    bool first = true;
    try {
        for (const PixelRect& square : mask->bounds.SplitIntoSquares(kSquareSide)) {
            msgReadScaledMaskPixels request;
            request.rect = WireRect::From(square);
            request.reopen = first ? 1 : 0;
            request.rowBytes = mask->rowBytes;
            request.bytesPerSample = mask->bytesPerSample;
            request.channels = 1;
            request.block.Assign(block.Name());
            first = false;
            const auto reply = SendRequestAwaitResponse<msgReadScaledMaskPixelsResponse>(
                request, Selector::ReadScaledMaskPixelsResponse);
            // No mask fallback only for an honest "no mask"; a failed square leaves no cache.
            if (reply.result != 0) {
                return;
            }
            // The answer "no mask" holds for the whole image, so the buffer is filled completely
            // and the remaining squares are not requested. Full coverage is 255 in 8 bits and
            // 32768 in 16 bits.
            if (reply.hasMask == 0) {
                for (int y = mask->bounds.top; y < mask->bounds.bottom; ++y) {
                    unsigned char* row = mask->PixelAddress(mask->bounds.left, y);
                    for (int x = 0; x < mask->bounds.Width(); ++x) {
                        if (mask->bytesPerSample == 1) {
                            row[x] = 255;
                        } else {
                            const unsigned short full = 32768;
                            std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 2, &full, 2);
                        }
                    }
                }
                maskBuffer = mask;
                return;
            }
            const PixelRect overlap = square.Intersected(mask->bounds);
            if (std::int64_t{overlap.Height()} * mask->rowBytes > block.Size()) {
                return;
            }
            CopyFromBlock(block.Data(), mask->rowBytes, square, overlap, *mask);
        }
    } catch (const std::runtime_error&) {
        return;
    }
    // Reached after the last square. Publishing the buffer here, and not at its creation, is what
    // keeps a partial mask out of the cache.
    maskBuffer = mask;
}

VLResult RemoteHostAdapter::ReadMask(const PixelRect& region, VLImageBuffer& out) {
    FetchMask();
    if (!maskBuffer) {
        return VLResult::kError;
    }
    // The mask has a single channel, so equal pixel sizes mean equal depth and a plain copy will
    // do. Clipping the region to the output's bounds keeps the copy inside it.
    if (out.pixelBytes == maskBuffer->pixelBytes) {
        out.CopyOverlap(region.Intersected(out.bounds), *maskBuffer);
        return VLResult::kSuccess;
    }
    if (maskBuffer->bytesPerSample == 2 && out.bytesPerSample == 1) {
        const ::PixelLayout single = ::PixelLayout::SingleChannel();
        Image<unsigned char> destination(single, out);
        ConvertRegion16To8(Image<unsigned short>(single, *maskBuffer), destination);
        return VLResult::kSuccess;
    }
    return VLResult::kError;
}

VLResult RemoteHostAdapter::ReadScaledMask(Image<unsigned char>& out, QSize size) {
    if (out.Bounds().IsEmpty()) {
        return VLResult::kSuccess;
    }
    // Cleared before the mask is fetched, so the output holds zeros and not leftover bytes if the
    // fetch fails or the scaled mask does not reach every pixel.
    std::memset(out.buffer.data, 0,
                static_cast<std::size_t>(out.buffer.rowBytes) * out.Bounds().Height());
    FetchMask();
    if (!maskBuffer) {
        return VLResult::kError;
    }
    const ::PixelLayout single = ::PixelLayout::SingleChannel();
    std::shared_ptr<Image<unsigned char>> source;
    if (maskBuffer->bytesPerSample == 1) {
        source = std::make_shared<Image<unsigned char>>(single, *maskBuffer);
    } else {
        // Narrowed to 8 bits before scaling, as the output is 8-bit. The 16-bit cache itself stays
        // as it was.
        source = std::make_shared<Image<unsigned char>>(single, maskBuffer->bounds);
        ConvertRegion16To8(Image<unsigned short>(single, *maskBuffer), *source);
    }
    Image<unsigned char> scaled(single, out.Bounds());
    // The scale is taken from the image's bounds, not the mask's, so that the mask lines up with
    // the scaled image. If an image 2000 wide, starting at 0, is shown 500 wide, a mask edge at
    // column 400 lands at column 100.
    ScaleImageRegion(scaled, *source, ImageBounds(), PixelRect(0, 0, size.width(), size.height()),
                     1);
    out.buffer.CopyOverlap(out.Bounds(), scaled.buffer);
    return VLResult::kSuccess;
}

std::shared_ptr<VLImageBuffer> RemoteHostAdapter::MaskBuffer() {
    // Hands out the shared cache, or null when the fetch failed, so the result must be tested.
    FetchMask();
    return maskBuffer;
}

bool RemoteHostAdapter::LoadFile(int id, bool interactive) {
    // False means that the id is unknown. A failed read still returns true and is told through
    // imageReadFailed, which OnStart examines.
    if (!settingsRecords.contains(id)) {
        return false;
    }
    // The pixel caches belong to the current image, so they go when another one takes its place;
    // loading the same id again keeps them.
    if (id != currentImageId) {
        currentImageId = id;
        sourceImage.reset();
        sourceImage8.reset();
    }
    if (interactive) {
        // Reads the source too if it is not cached. The pyramid is built from the 8-bit copy,
        // hence the order, and a failed read must not feed it with partial pixels.
        MakeEightBitSource();
        if (!imageReadFailed) {
            BuildImagePyramid();
        }
    }
    return true;
}

// ---- write-back ----

VLResult RemoteHostAdapter::WriteResult(const VLImageBuffer& result) {
    // The output block holds one result, so this first waits until the plug-in has taken the
    // previous one. A refused write returns an error, while a cancelled run returns success,
    // because stopping on request is no failure.
    if (writeRefused) {
        return VLResult::kError;
    }
    if (aborted) {
        return VLResult::kSuccess;
    }
    // Picks up a message that has already arrived, such as the acknowledgement of the last write
    // or an abort, before deciding whether to wait.
    ProcessNextRequest(0);
    const auto start = std::chrono::steady_clock::now();
    while (writePending) {
        // The client's process is looked up when a wait has passed without a message, so the check
        // costs nothing while messages flow.
        if (!ProcessNextRequest(sessionTimeouts.writeTakeMs) && !IsClientAlive()) {
            // Nobody is left to answer: the write-back ends now, not at the wait's end.
            aborted = true;
            return VLResult::kError;
        }
        // Measured from the start of the wait, so other messages that keep arriving cannot prolong
        // it beyond writeWaitMs.
        if (std::chrono::steady_clock::now() - start >
            std::chrono::milliseconds(sessionTimeouts.writeWaitMs)) {
            return VLResult::kError;
        }
    }
    // A refused earlier write (21 with a failure) ends the write-back with that failure.
    if (writeRefused) {
        return VLResult::kError;
    }
    // Tested again because the messages handled during the wait may have raised the flag after the
    // first test.
    if (aborted) {
        return VLResult::kSuccess;
    }
    const std::int64_t rowBytes =
        PaddedRowBytes(result.bounds.Width(), result.bytesPerSample, result.channels);
    const std::int64_t total = rowBytes * result.bounds.Height();
    // CopyIntoBlock takes rowBytes from each row of the result. If the padded length exceeded the
    // result's own stride, the copy would run past the end of the last row.
    if (result.bounds.IsEmpty() || total > INT32_MAX || rowBytes > result.rowBytes) {
        return VLResult::kError;
    }
    try {
        // Grow comes before Name and Data are used, so that both belong to the block now in use.
        // Its answer is passed on as recreated, telling the plug-in that the block it had open is
        // no longer the one.
        const bool recreated = outputBlock->Grow(static_cast<std::int32_t>(total));
        const ::PixelLayout layout = PixelLayout(nullptr);
        msgWriteResult message;
        message.rect = WireRect::From(result.bounds);
        message.rowBytes = static_cast<std::int32_t>(rowBytes);
        message.bytesPerSample = result.bytesPerSample;
        message.samplesPerPixel = result.channels;
        message.layoutMode = layout.mode;
        message.layoutChannels = layout.colorChannels;
        message.layoutAlpha = layout.hasAlpha ? 1 : 0;
        message.block.Assign(outputBlock->Name());
        message.recreated = recreated ? 1 : 0;
        // The pixels are in place before the message goes out, and writePending is set first as
        // well, so the acknowledgement cannot be overtaken by the flag it clears.
        CopyIntoBlock(result, outputBlock->Data(), rowBytes);
        writePending = true;
        sendMessage(message);
    } catch (const std::runtime_error&) {
        return VLResult::kError;
    }
    return VLResult::kSuccess;
}

// ---- colours, host record ----

namespace {

// Process-wide: conversions requested by every adapter, by value.
QMap<QString, QString>& ColorConversionCache() {
    static QMap<QString, QString> cache;
    return cache;
}

// Reaching past this limit empties the whole cache in ConvertColor instead of dropping single
// entries; the colour just converted is then the first of the new filling.
constexpr qsizetype kColorCacheLimit = 1000;

// Channels are written as signed 16-bit numbers: 40000 becomes -25536. ConvertColor casts the
// parsed value back to unsigned and gets 40000 again, so nothing is lost.
QString FormatColorChannels(const HostColor& c) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(static_cast<std::int16_t>(c[0]))
        .arg(static_cast<std::int16_t>(c[1]))
        .arg(static_cast<std::int16_t>(c[2]))
        .arg(static_cast<std::int16_t>(c[3]));
}

}  // namespace

void RemoteHostAdapter::ConvertColor(int fromMode, const HostColor& in, int toMode,
                                     HostColor& out) {
    if (fromMode == toMode) {
        out = in;
        return;
    }
    const QString key =
        QString::number(fromMode) + FormatColorChannels(in) + QString::number(toMode);
    // Held through the request to the plug-in, not just the lookup. A thread waiting on this lock
    // for the same colour then finds it in the cache and sends no second request.
    const QMutexLocker locker(&colorConversionLock);
    QMap<QString, QString>& cache = ColorConversionCache();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) {
        const QStringList parts = it->split(QLatin1Char(','));
        // An entry with fewer than four parts is not used; the colour is requested again and the
        // entry replaced.
        if (parts.size() >= 4) {
            for (int i = 0; i < 4; ++i) {
                out[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(parts.at(i).toInt());
            }
            return;
        }
    }
    msgConvertColor request;
    request.sourceSpace = static_cast<std::int8_t>(fromMode);
    std::copy(in.begin(), in.end(), request.components);
    request.targetSpace = static_cast<std::int8_t>(toMode);
    const auto reply = SendRequestAwaitResponse<msgConvertColor>(request, Selector::ConvertColor);
    std::copy(std::begin(reply.components), std::end(reply.components), out.begin());
    // Done before the insertion, so the new entry survives. With a limit of 1000 the map can hold
    // 1001 entries before the next new colour clears it.
    if (cache.size() > kColorCacheLimit) {
        cache.clear();
    }
    cache.insert(key, FormatColorChannels(out));
}

VLResult RemoteHostAdapter::ConvertImageColorSpace(Image<unsigned char>& /*image*/,
                                                   QPoint /*position*/) {
    // The editor's working space is the image's own: nothing to convert here.
    return VLResult::kSuccess;
}

VLResult RemoteHostAdapter::ConvertImageColorSpace(std::shared_ptr<Image<unsigned char>>& image,
                                                   const ::PixelLayout& target) {
    // Gray from RGB and RGB from gray are worked out here; other pairs of layouts go to the
    // plug-in through a shared block. The caller's pointer is replaced on success, and on an error
    // it still refers to the unchanged source.
    if (!image) {
        return VLResult::kError;
    }
    const Image<unsigned char>& source = *image;
    // The result carries no alpha, whatever the target asks for, and the request further down says
    // the same with targetAlpha 0.
    const ::PixelLayout converted(target.mode, target.colorChannels, false, 1, 1);
    auto result = std::make_shared<Image<unsigned char>>(converted, source.Bounds());
    const PixelRect r = source.Bounds();
    const ::PixelLayout& from = source.layout;
    const int sourceChannels = source.buffer.channels;
    const int resultChannels = result->buffer.channels;
    if (target.mode == ::PixelLayout::kModeGray && from.mode == ::PixelLayout::kModeRGB &&
        from.colorChannels >= 3) {
        for (int y = r.top; y < r.bottom; ++y) {
            const unsigned char* in = source.buffer.PixelAddress(r.left, y) + from.ColorStart();
            unsigned char* o = result->buffer.PixelAddress(r.left, y);
            for (int x = 0; x < r.Width(); ++x) {
                const unsigned char* p = in + static_cast<std::ptrdiff_t>(x) * sourceChannels;
                // Gray is the largest of the three colours, not a weighted mean: 200, 120, 40
                // gives 200.
                o[static_cast<std::ptrdiff_t>(x) * resultChannels] = std::max({p[0], p[1], p[2]});
            }
        }
        image = result;
        return VLResult::kSuccess;
    }
    if (target.mode == ::PixelLayout::kModeRGB && from.mode == ::PixelLayout::kModeGray &&
        resultChannels >= 3) {
        for (int y = r.top; y < r.bottom; ++y) {
            const unsigned char* in = source.buffer.PixelAddress(r.left, y);
            unsigned char* o = result->buffer.PixelAddress(r.left, y);
            for (int x = 0; x < r.Width(); ++x) {
                // Writes the gray sample to the first three channels, so the colour is neutral: 90
                // becomes 90, 90, 90.
                std::fill_n(o + static_cast<std::ptrdiff_t>(x) * resultChannels, 3,
                            in[static_cast<std::ptrdiff_t>(x) * sourceChannels]);
            }
        }
        image = result;
        return VLResult::kSuccess;
    }
    // The block name is the same for each conversion of this adapter, so two running at once would
    // meet in one block. The lock is kept until the result has been copied out.
    const QMutexLocker locker(&imageConversionLock);
    const std::int64_t sourceRow = PaddedRowBytes(r.Width(), 1, sourceChannels);
    const std::int64_t resultRow = PaddedRowBytes(r.Width(), 1, resultChannels);
    // One block carries the source there and the result back, so it is sized for the longer row.
    // With 5 pixels per row, 3 source channels need 16 bytes and 4 result channels need 20, so 20
    // is taken.
    const std::int64_t bytes = std::max(sourceRow, resultRow) * r.Height();
    if (r.IsEmpty() || bytes > INT32_MAX) {
        return VLResult::kError;
    }
    IPCMemoryBuffer block(kServerConversionBlock, blockSuffix, static_cast<std::int32_t>(bytes),
                          false, blockRedraw);
    for (int y = 0; y < r.Height(); ++y) {
        std::memcpy(block.Data() + y * sourceRow, source.buffer.PixelAddress(r.left, r.top + y),
                    static_cast<std::size_t>(r.Width()) * sourceChannels);
    }
    msgConvertByteImageColorSpace request;
    request.rect = WireRect::From(r);
    request.rowBytes = static_cast<std::int32_t>(sourceRow);
    request.samplesPerPixel = sourceChannels;
    request.sourceMode = static_cast<std::uint8_t>(from.mode);
    request.sourceChannels = static_cast<std::uint8_t>(from.colorChannels);
    request.sourceAlpha = from.hasAlpha ? 1 : 0;
    request.targetMode = static_cast<std::uint8_t>(converted.mode);
    request.targetChannels = static_cast<std::uint8_t>(converted.colorChannels);
    request.targetAlpha = 0;
    request.block.Assign(block.Name());
    const auto reply = SendRequestAwaitResponse<msgConverByteImageColorSpaceResponse>(
        request, Selector::ConvertByteImageColorSpaceResponse);
    const VLResult outcome(reply.value);
    if (outcome != VLResult::kSuccess) {
        // The caller keeps its image rather than one whose pixels were never set.
        return outcome;
    }
    // The result's rows are read resultRow apart, although the request states the source's stride
    // alone. Both ends must therefore pad result rows to a multiple of 4 in the same way.
    for (int y = 0; y < r.Height(); ++y) {
        std::memcpy(result->buffer.PixelAddress(r.left, r.top + y), block.Data() + y * resultRow,
                    static_cast<std::size_t>(r.Width()) * resultChannels);
    }
    image = result;
    return VLResult::kSuccess;
}

VLResult RemoteHostAdapter::ForegroundColor(HostColor& out) {
    // Without a host record this still reports success and leaves out as the caller set it, so the
    // caller should give it a sensible value first. BackgroundColor does the same.
    if (hostRecord) {
        std::copy(std::begin(hostRecord->foreground), std::end(hostRecord->foreground),
                  out.begin());
    }
    return VLResult::kSuccess;
}

VLResult RemoteHostAdapter::BackgroundColor(HostColor& out) {
    if (hostRecord) {
        std::copy(std::begin(hostRecord->background), std::end(hostRecord->background),
                  out.begin());
    }
    return VLResult::kSuccess;
}

bool RemoteHostAdapter::NewLayerAvailable() {
    return hostRecord && hostRecord->newLayerAvailable != 0;
}

bool RemoteHostAdapter::JobFlag() {
    return hostRecord && hostRecord->maskFromTransparency != 0;
}

bool RemoteHostAdapter::HostFlag() {
    return hostRecord && hostRecord->maskCoversAll != 0;
}

void RemoteHostAdapter::ColorCorrectForDisplay(Image<unsigned char>& image, QPoint offset,
                                               unsigned char* out) {
    // Sends the pixels to the plug-in in one block and takes the corrected ones back. With out
    // null they return through the same block into the image; otherwise they return through the
    // second block, 4 bytes per pixel, into out. Negative offsets are raised to 0 for the
    // rectangle in the request.
    const int x = std::max(offset.x(), 0);
    const int y = std::max(offset.y(), 0);
    const PixelRect bounds = image.Bounds();
    const int w = bounds.Width();
    const int h = bounds.Height();
    VLImageBuffer& pixels = image.buffer;
    const std::int64_t rowBytes = PaddedRowBytes(w, pixels.bytesPerSample, pixels.channels);
    const std::int64_t n = rowBytes * h;
    // The caller's buffer must hold this many bytes, with no padding between rows: 300 by 200
    // pixels need 240,000.
    const std::int64_t outBytes = std::int64_t{w} * 4 * h;
    // Leaves without touching image or out when a size does not fit. The last test guards the row
    // copies below, which take rowBytes, padding included, from each image row.
    if (bounds.IsEmpty() || n > INT32_MAX || outBytes > INT32_MAX || rowBytes > pixels.rowBytes) {
        return;
    }
    const bool outRecreated = colorCorrectionOutBlock->Grow(static_cast<std::int32_t>(n));
    bool inRecreated = false;
    if (out != nullptr) {
        // The second block is needed, and therefore grown and named in the request, only when the
        // caller supplies a separate output.
        inRecreated = colorCorrectionInBlock->Grow(static_cast<std::int32_t>(outBytes));
    }
    const ::PixelLayout layout = image.layout;
    msgColorCorrect request;
    // The position comes from the offset and the size from the image, so the image's own bounds
    // are not what the plug-in sees.
    request.rect = WireRect::From(PixelRect(x, y, x + w, y + h));
    request.rowBytes = static_cast<std::int32_t>(rowBytes);
    request.bytesPerSample = pixels.bytesPerSample;
    request.samplesPerPixel = pixels.channels;
    request.pixelBytes = pixels.pixelBytes;
    request.layoutMode = static_cast<std::uint8_t>(layout.mode);
    request.layoutChannels = static_cast<std::uint8_t>(layout.colorChannels);
    request.layoutAlpha = layout.hasAlpha ? 1 : 0;
    request.blockA.Assign(colorCorrectionOutBlock->Name());
    request.recreatedA = outRecreated ? 1 : 0;
    request.recreatedB = inRecreated ? 1 : 0;
    request.inPlace = out == nullptr ? 1 : 0;
    if (out != nullptr) {
        request.blockB.Assign(colorCorrectionInBlock->Name());
    }
    for (int row = 0; row < h; ++row) {
        std::memcpy(colorCorrectionOutBlock->Data() + row * rowBytes,
                    pixels.PixelAddress(bounds.left, bounds.top + row),
                    static_cast<std::size_t>(rowBytes));
    }
    const auto reply =
        SendRequestAwaitResponse<msgColorCorrectResponse>(request, Selector::ColorCorrectResponse);
    // A refused correction leaves the pixels as they were.
    if (reply.value != 0) {
        return;
    }
    if (out == nullptr) {
        for (int row = 0; row < h; ++row) {
            std::memcpy(pixels.PixelAddress(bounds.left, bounds.top + row),
                        colorCorrectionOutBlock->Data() + row * rowBytes,
                        static_cast<std::size_t>(rowBytes));
        }
    } else {
        std::memcpy(out, colorCorrectionInBlock->Data(), static_cast<std::size_t>(outBytes));
    }
}

bool RemoteHostAdapter::HasMultipleFiles() {
    // Counted from the settings entries, not the image records; RemoveFiles takes an id out of
    // both.
    return settingsRecords.size() > 1;
}

int RemoteHostAdapter::FileCount() {
    return static_cast<int>(settingsRecords.size());
}

int RemoteHostAdapter::CurrentFileIndex() {
    // An image id, not a position in a list; OnStart passes it straight to LoadFile.
    return currentImageId;
}

void RemoteHostAdapter::SetFileParameters(int id, const ParameterSet& parameters) {
    // Settings for an id without an image record are dropped without notice, so a late change
    // cannot bring a removed image's entry back.
    if (imageRecords.contains(id)) {
        settingsRecords.insert(id, parameters);
    }
}

ParameterSet RemoteHostAdapter::FileParameters(int id) {
    return settingsRecords.value(id, EmptySettingsRecord());
}

QString RemoteHostAdapter::FilePath(int id) {
    const auto it = imageRecords.constFind(id);
    return it != imageRecords.constEnd() ? it->documentName : QString();
}

bool RemoteHostAdapter::ImageFlag() {
    const ImageRecord* r = CurrentRecord();
    return r != nullptr && r->layoutAlpha != 0;
}

int RemoteHostAdapter::FileRandomValue(int id) {
    return imageValues.value(id, 0);
}

bool RemoteHostAdapter::HostRecordFlag() {
    return hostRecord && hostRecord->hostInfoFlag != 0;
}

int RemoteHostAdapter::HostKind() {
    return 3;
}

QString RemoteHostAdapter::HostNameAndVersion() {
    return HostNameAndVersionOf(clientProcessId);
}

QString RemoteHostAdapter::HostNameAndVersionOf(int pid) {
    const std::string path = platform::ProcessImagePath(pid);
    // The signature is read after ReadVersionNote has succeeded, as the order of the tests
    // ensures; before that the block is not filled in.
    platform::FixedVersionBlock block;
    if (path.empty() || !platform::ReadVersionNote(path, block) ||
        block.signature != platform::kFixedVersionSignature) {
        return QStringLiteral("VersionError");
    }
    QString name = QFileInfo(QString::fromStdString(path)).fileName();
    const QString lower = name.toLower();
    // Compared in lower case, so the spelling of the file name does not matter. Other programs
    // keep their file name as it stands.
    if (lower.contains(QLatin1String("photoshop"))) {
        name = lower.contains(QLatin1String("elements")) ? QStringLiteral("PSE")
                                                         : QStringLiteral("PS");
    }
    // The upper 16 bits are the major and the lower 16 the minor number: 0x00190003 gives 25 and
    // 3, shown as "25.3" after the name.
    return QStringLiteral("%1 %2.%3")
        .arg(name)
        .arg(block.fileVersionMS >> 16)
        .arg(block.fileVersionMS & 0xFFFFu);
}

bool RemoteHostAdapter::ParametersFromDescriptor() {
    return hostRecord && hostRecord->parametersFromDescriptor != 0;
}

bool RemoteHostAdapter::InSmartLayer() {
    return hostRecord && hostRecord->inSmartLayer != 0;
}

bool RemoteHostAdapter::PlayedBackInAction() {
    return hostRecord && hostRecord->playedBackInAction != 0;
}

void RemoteHostAdapter::PrepareResultBuffer(QSize /*size*/) {}

bool RemoteHostAdapter::ImageModeFlag() {
    const ImageRecord* r = CurrentRecord();
    return r != nullptr && r->hasSelection != 0;
}

std::shared_ptr<VLImageBuffer> RemoteHostAdapter::LoadFileViaImageIO(int /*id*/,
                                                                     ::PixelLayout& /*layout*/) {
    return nullptr;
}

QList<int> RemoteHostAdapter::FileIds() {
    // The order is that of the map's keys, not necessarily the order in which the records arrived.
    return imageRecords.keys();
}

void RemoteHostAdapter::RemoveFiles(const QList<int>& ids) {
    if (!hostRecord || hostRecord->removeImagesAllowed == 0) {
        return;
    }
    QList<int> removed;
    for (const int id : ids) {
        // The count returned by remove filters out unknown ids and repeats, so the signal names
        // the images that really went, and none is sent for an empty list. currentImageId is left
        // alone: if its image goes, CurrentRecord returns null until another becomes current.
        if (imageRecords.remove(id) > 0) {
            settingsRecords.remove(id);
            imageValues.remove(id);
            removed.append(id);
        }
    }
    if (!removed.isEmpty()) {
        emit FilesRemoved(removed);
    }
}

void RemoteHostAdapter::AddFiles(const QStringList& /*paths*/) {}

bool RemoteHostAdapter::AutomationFlag() {
    return automationFlag;
}

bool RemoteHostAdapter::HasStarted() {
    return started;
}

// ---- progress, accept and cancel ----

void RemoteHostAdapter::PostProgress(std::int32_t done) {
    // A broken link is reported by an exception, which passes through IsAborted and SetProgress to
    // the render that called them.
    if (IsBroken()) {
        throw std::runtime_error("Coms are broken");
    }
    msgProgress message;
    message.done = done;
    // Held until the function returns, so that this message is not mixed with a request another
    // thread is sending over the same channel.
    ScopedLock lock(*requestLock_);
    outgoing_->SendRequest(&message, sizeof message, 0);
}

bool RemoteHostAdapter::IsAborted() {
    if (aborted) {
        return true;
    }
    // Sends -1 where SetProgress sends 0 or more for fractions from 0 up. The flag itself changes
    // when a message is handled or the session ends, so an abort may show at a later call and not
    // at this one.
    PostProgress(-1);
    return aborted;
}

void RemoteHostAdapter::SetProgress(double fraction, QString /*text*/) {
    if (aborted) {
        return;
    }
    progressValue = fraction;
    // Progress travels in whole thousandths with the remainder cut off: 0.4567 is sent as 456, and
    // 1.0 as 1000.
    PostProgress(static_cast<std::int32_t>(fraction * 1000.0));
}

void RemoteHostAdapter::SetImageIndex(int /*current*/, int /*total*/) {}

void RemoteHostAdapter::PostSelector(std::int32_t selector) {
    // The plug-in's process may take the foreground; nothing to hand over here.
    const msgBase message{selector};
    sendMessage(message);
}

void RemoteHostAdapter::onOK() {
    // Sends the request and returns; the window stays until OnAcceptAcknowledged receives the
    // plug-in's answer.
    PostSelector(Selector::Accept);
}

void RemoteHostAdapter::onCancel() {
    PostSelector(Selector::Cancel);
}

void RemoteHostAdapter::onFinishedRendering(int id, int result) {
    msgRenderFinished message;
    message.imageId = id;
    message.result = result;
    sendMessage(message);
}

// ---- the pyramid ----

void RemoteHostAdapter::StopPyramid() {
    pyramid.Reset();
}

void RemoteHostAdapter::BuildImagePyramid() {
    // A build already running works on the previous source, so it is stopped before a new one is
    // set up. The failures below end in the same reset state, without a pyramid, and are not
    // reported to the caller.
    StopPyramid();
    try {
        if (!sourceImage8) {
            return;
        }
        const ::PixelLayout layout = PixelLayout(nullptr);
        auto view = std::make_shared<Image<unsigned char>>(layout, *sourceImage8);
        std::shared_ptr<Image<unsigned char>> mask;
        if (HasMask()) {
            mask = std::make_shared<Image<unsigned char>>(::PixelLayout::SingleChannel(),
                                                          FilterBounds());
            // An image with a mask gets no pyramid at all if the mask cannot be read; building
            // without it would present the image as unmasked.
            if (ReadMask(mask->Bounds(), mask->buffer) != VLResult::kSuccess) {
                StopPyramid();
                return;
            }
        }
        if (pyramid.Build(view, mask) != VLResult::kSuccess) {
            StopPyramid();
        }
    } catch (...) {
        // Covers exceptions from the allocations and the mask read too. They are kept in here
        // because scaled reads also have a direct route that needs no pyramid.
        StopPyramid();
    }
}

void RemoteHostAdapter::DestroyImagePyramid() {
    pyramid.Reset();
}

void RemoteHostAdapter::PyramidCompleted() {
    // Passes the pyramid's completion on as the adapter's own signal; the constructor makes the
    // connection.
    emit ImagePyramidDone();
}
