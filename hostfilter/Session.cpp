/*
 * Drives one filter run between the host and a separate server process. Start reads the mask and
 * stored parameters, reattaches to a kept server or launches a new one, sends the image
 * description and may wait for the editor. Continue has the server render while this side answers
 * its pixel and colour requests, and Finish records the parameters and ends or keeps the server.
 * Message handlers report back through running_ and State().dialogResult, which the waiting code
 * reads afterwards. Calls must come in that order, since each stage relies on the connection and
 * choices left by the one before.
 */
#include <chrono>
#include <cstring>
#include <exception>

#include "hostfilter/Descriptor.h"
#include "hostfilter/FilterGlobals.h"
#include "hostfilter/PluginState.h"
#include "hostfilter/SelectionMask.h"
#include "hostfilter/ServerLaunch.h"
#include "hostlink/transport/InterProcessException.h"
#include "hostlink/transport/LinkNames.h"
#include "imaging/core/VLResult.h"
#include "platform/DebugOutput.h"
#include "platform/ProcessInfo.h"

namespace {

// RecordRun stores the link name under NLrt and the server's process id under NLri; a later Start
// reads both to find that server again.
constexpr int32_t kNLrt = ParameterKey("NLrt");
constexpr int32_t kNLri = ParameterKey("NLri");
constexpr int32_t kNLln = ParameterKey("NLln");
constexpr int32_t kNLnl = ParameterKey("NLnl");
constexpr int32_t kSSow = ParameterKey("SSow");
constexpr int32_t kSSoh = ParameterKey("SSoh");

// Whatever way Continue ends, the host is asked for nothing more.
struct ClearRequestOnExit {
    ~ClearRequestOnExit() { ClearHostRequest(); }
};

constexpr int kParameterBlockDraws = 16;

// A parameter block of exactly `size` data bytes under a name of its own: creation is exclusive,
// so a name that is taken fails, and a random part is drawn for the next try.
std::unique_ptr<IPCMemoryBuffer> MakeParameterBlock(const char* prefix, int32_t size) {
    const int own = platform::CurrentProcessId();
    for (int draw = 0;; ++draw) {
        try {
            return std::make_unique<IPCMemoryBuffer>(prefix, PluginParameterBlockSuffix(own, draw),
                                                     size, true);
        } catch (const InterProcessException&) {
            // Draws run from 0 to 15. The sixteenth failure is passed on to the caller, so the
            // loop cannot go on for ever.
            if (draw + 1 == kParameterBlockDraws) {
                throw;
            }
        }
    }
}

}  // namespace

// Host codes from the mask read and server codes from a finished render both pass through here, so
// callers compare against one small set of results.
int32_t ReduceToHostResult(int32_t code) {
    return VLResult::Normalise(code);
}

// Wires the launch function and one handler per incoming message before any connection exists. The
// handlers capture this, so the object must stay at its address while they can be called.
FilterGlobals::FilterGlobals() {
    SetLaunchHook([](const std::string& link, int own) { return LaunchServer(link, own); });
    const auto on = [this](void (FilterGlobals::*handler)(const msgBase*)) {
        return [this, handler](const msgBase* message) { (this->*handler)(message); };
    };
    RegisterHandler(Selector::Accept, on(&FilterGlobals::OnAccept));
    RegisterHandler(Selector::Cancel, on(&FilterGlobals::OnCancel));
    RegisterHandler(Selector::RenderFinished, on(&FilterGlobals::OnServerError));
    RegisterHandler(Selector::ReadScaledInputPixels, on(&FilterGlobals::OnReadScaledInputPixels));
    RegisterHandler(Selector::ReadScaledMaskPixels, on(&FilterGlobals::OnReadScaledMaskPixels));
    RegisterHandler(Selector::WriteResult, on(&FilterGlobals::OnWritePixels));
    RegisterHandler(Selector::PickColor, on(&FilterGlobals::OnPickColor));
    RegisterHandler(Selector::ConvertColor, on(&FilterGlobals::OnConvertColor));
    RegisterHandler(Selector::ConvertByteImageColorSpace,
                    on(&FilterGlobals::OnConvertByteImageColorSpace));
    RegisterHandler(Selector::ColorCorrect, on(&FilterGlobals::OnColorCorrect));
    RegisterHandler(Selector::Progress, on(&FilterGlobals::OnProgress));
}

FilterGlobals::~FilterGlobals() = default;

// For exit paths that must not throw. Clearing connected_ makes a second call do nothing, and a
// broken link is left alone because nothing could be delivered.
void FilterGlobals::QuitServerIfLinked() noexcept {
    if (!connected_ || IsBroken()) {
        return;
    }
    try {
        SendQuit();
    } catch (const std::exception& error) {
        platform::DebugOutput(error.what());
    }
    connected_ = false;
}

int16_t FilterGlobals::Start() {
    PluginState& s = State();
    if (!HasRequiredHostProcs()) {
        return 1;
    }
    // Must precede connecting: the host and image messages sent below report the mask's presence,
    // bounds and coverage. A failure here ends the run before any server is started.
    const int32_t maskResult = ReadSelectionMask(*this);
    if (maskResult != 0) {
        return static_cast<int16_t>(maskResult);
    }
    s.record->autoMask = 0;

    ParameterMap map = ReadParametersHandle();
    ReadScriptDescriptor(map, *this);

    bool attached = false;
    if (runFromLayvance) {
        const auto link = map.find(kNLrt);
        const auto id = map.find(kNLri);
        // Reattaching needs both keys, a non-empty name and a non-zero process id. If any is
        // lacking, the run falls through to a fresh connection.
        if (link != map.end() && id != map.end()) {
            const std::string& name = link->second.As<std::string>();
            const int32_t pid = id->second.As<int32_t>();
            if (!name.empty() && pid != 0) {
                try {
                    Reconnect(name, pid);
                    attached = true;
                } catch (const std::exception& error) {
                    // The server that was kept alive is gone: start a fresh one.
                    platform::DebugOutput(error.what());
                    // A failed reconnect may leave channels half open and the link marked broken.
                    // All of it is reset so that Connect below begins from a clean state.
                    outgoing_.reset();
                    incoming_.reset();
                    broken_ = false;
                }
            }
        }
    }
    if (attached) {
        connected_ = true;
        // The host information goes first on a new link as well as a kept one. A reattached server
        // gets the image under a different selector and is not sent the stored parameters again.
        SendStart();
        if (!smartLayerReplay) {
            SendImageInfoWithSavedSize(map, Selector::ImageRecordReattach);
        }
        SendNewLayerFlag();
    }
    // These keys describe one particular session, so they are removed before the map can reach
    // SetParams.
    map.erase(kNLrt);
    map.erase(kNLri);
    map.erase(kNLln);

    // A replay never opens the editor, even when the host asks for dialogs.
    s.showEditor = IsDialogDisplayMode() && !runFromLayvance;
    if (!attached) {
        Connect();
        connected_ = true;
        SendStart();
        if (runFromLayvance) {
            SendNewLayerFlag();
        }
        // Assumes cancellation until OnAccept says otherwise, so a wait dialog that ends without
        // an answer leaves 1.
        s.dialogResult = 1;
        SendImageInfoWithSavedSize(map, Selector::ImageRecord);
        SetParams(map);
    }
    // Checked with the server already connected. On refusal connected_ stays true, so closing the
    // link is left to Finish. The message is suppressed when no editor would be shown.
    if (!CheckEditableTransparency(!s.showEditor)) {
        return 1;
    }
    int32_t result = 0;
    if (s.showEditor) {
        SetWatchSuspension(true);
        SendShowEditor();
        try {
            // Blocks while the dialog serves incoming messages; OnAccept and OnCancel end it and
            // leave the result in dialogResult. An exception becomes -1, which keeps a failure
            // distinct from the user's cancel, 1.
            RunWaitDialog(HostWindow());
            result = s.dialogResult;
        } catch (const std::exception& error) {
            platform::DebugOutput(error.what());
            result = -1;
        }
        okPressed = result == 0;
    }
    if (result == 0) {
        // The final choices are fetched from the server because the user may have changed them in
        // the editor. A new layer counts only if the stored number is above 0 and the host can
        // still provide one.
        const ParameterMap final = GetParams();
        const auto chosen = final.find(kNLnl);
        newLayerChosen = chosen != final.end() && chosen->second.As<int32_t>() > 0 &&
                         IsNewLayerOptionAvailable();
        // Leaves a one-pixel input request pending after success, whereas a cancelled or failed
        // start leaves none.
        RequestMinimalInput();
    } else {
        ClearHostRequest();
    }
    return static_cast<int16_t>(result);
}

int16_t FilterGlobals::Continue() {
    ClearHostRequest();
    ClearRequestOnExit clear;
    PluginState& s = State();
    int32_t result = 0;
    // With a new layer chosen or the final render suppressed, nothing is rendered here and the
    // result stays 0.
    if (!newLayerChosen && !suppressFinalRender) {
        SendRender();
        // Serves the server's pixel reads, writes and colour requests until a handler clears
        // running_. The RenderFinished handler stores the reduced result that is read next.
        RunRequestLoop();
        result = s.dialogResult;
    }
    if (runFromLayvance) {
        // After its own message, an out-of-memory result is returned as 1 instead of -108; a
        // general error keeps -1. Outside a replay, both codes go back unchanged and without a
        // message.
        if (result == -108) {
            ShowFilterError("The filter ran out of available memory while rendering the effect.");
            return 1;
        }
        if (result == -1) {
            ShowFilterError("A general error occurred while rendering the effect.");
            return -1;
        }
    }
    return static_cast<int16_t>(result);
}

// Recording comes before the quit because it asks the server for its parameters. The return value
// is the run's stored result, replaced by -108 if memory runs out here.
int16_t FilterGlobals::Finish() {
    PluginState& s = State();
    if (s.lastRunResult == -1 || !connected_) {
        // The run failed, but a server that can still hear us is told to go.
        QuitServerIfLinked();
        return s.lastRunResult;
    }
    try {
        // Only a run that went through is recorded: a refused, cancelled or failed one leaves
        // the stored parameters and the descriptor as the host passed them.
        if (okPressed && s.lastRunResult == 0) {
            RecordRun();
        }
        // The server is kept only in the case where RecordRun also stores its link name and
        // process id, so a later replay can find it. The two conditions must stay the same.
        if (newLayerChosen && IsDialogDisplayMode()) {
            SendKeepAlive();
        } else {
            SendQuit();
            if (!okPressed) {
                AnswerRequestsUntilServerEnds();
            }
        }
        connected_ = false;
    } catch (const std::bad_alloc&) {
        // Covers recording as well as sending. The server is still told to quit if the link allows
        // it.
        s.lastRunResult = -108;
        QuitServerIfLinked();
    }
    return s.lastRunResult;
}

void FilterGlobals::AnswerRequestsUntilServerEnds() {
    // The editing was cancelled (Cancel in the program, Enter in the wait dialog) while the
    // program's window was still at work: the server may be waiting for the answer to a request
    // (a display correction, a pixel read) posted after the dialog stopped serving, and it reads
    // the quit only once that answer came. Its requests are answered while it lives, until it
    // has asked nothing for as long as the request loop waits before it tests the peer.
    using Clock = std::chrono::steady_clock;
    auto asked = Clock::now();
    try {
        while (IsClientAlive() &&
               Clock::now() - asked < std::chrono::milliseconds(timeouts_.requestIdleMs)) {
            // Each served request restarts the idle period, so a busy server is not cut off by the
            // total time spent.
            if (ServeOneRequest()) {
                asked = Clock::now();
            }
        }
    } catch (const std::exception& error) {
        // Failures are only logged, since the run's result is already settled by now.
        platform::DebugOutput(error.what());
    }
}

void FilterGlobals::RecordRun() {
    // Asks the server again instead of reusing what Start fetched, so the values are those current
    // at the end of the run.
    ParameterMap map = GetParams();
    if (newLayerChosen && IsDialogDisplayMode()) {
        map[kNLrt] = ParameterValue(linkName_);
        map[kNLri] = ParameterValue(static_cast<int32_t>(peerProcessId_));
    }
    WriteScriptDescriptor(map, *this);
    WriteParametersHandle(map);
}

void FilterGlobals::SendStart() {
    msgHostInfo host;
    HostRecord& h = host.host;
    h.newLayerAvailable = IsNewLayerOptionAvailable() ? 1 : 0;
    h.maskFromTransparency = maskFromTransparency ? 1 : 0;
    h.maskCoversAll = fullCoverageMask ? 1 : 0;
    h.parametersFromDescriptor = State().parametersFromDescriptor ? 1 : 0;
    h.inSmartLayer = HostPropertyNumber(sdk::kPropertyInSmartLayer) != 0 ? 1 : 0;
    // The conditional applies to the whole test: the flag is 1 only while an action is playing and
    // this is not a Layvance replay.
    h.playedBackInAction =
        HostPropertyNumber(sdk::kPropertyPlayingInAction) != 0 && !State().layvanceReplay ? 1 : 0;
    uint8_t background[3];
    uint8_t foreground[3];
    HostBackgroundRGB8(background);
    HostForegroundRGB8(foreground);
    for (int i = 0; i < 3; ++i) {
        h.background[i] = background[i];
        h.foreground[i] = foreground[i];
    }
    // The host supplies three components; the fourth is fixed at 255.
    h.background[3] = 255;
    h.foreground[3] = 255;
    sendMessage(host);
}

// The saved size falls back to the whole document size. Stored dimensions replace it only when
// both keys are present, so width and height always come from the same source.
void FilterGlobals::SendImageInfoWithSavedSize(const ParameterMap& map, int32_t selector) {
    const PixelRect current = HostImageRect();
    PixelRect saved = HostWholeRect();
    const auto width = map.find(kSSow);
    const auto height = map.find(kSSoh);
    if (width != map.end() && height != map.end()) {
        saved = PixelRect(0, 0, width->second.As<LongValue>().value,
                          height->second.As<LongValue>().value);
    }
    SendImageInfo(current, saved, selector);
}

void FilterGlobals::SendImageInfo(const PixelRect& current, const PixelRect& saved,
                                  int32_t selector) {
    msgImageRecord image;
    image.selector = selector;
    image.imageId = 1;
    image.bytesPerSample = static_cast<uint8_t>(HostBytesPerSample());
    image.hasMask = maskImage ? 1 : 0;
    image.hasSelection = HasSelection() ? 1 : 0;
    sdk::FilterRecord& record = *State().record;
    // The document name is optional: any failure along the way leaves the message's name field
    // untouched and the rest is still sent.
    if (record.handleProcs != nullptr && record.propertyProcs != nullptr &&
        record.propertyProcs->getPropertyProc != nullptr) {
        sdk::Handle name = nullptr;
        intptr_t simple = 0;
        const sdk::OSErr err = record.propertyProcs->getPropertyProc(
            sdk::kPropertyClass, sdk::kPropertyDocumentName, 0, &simple, &name);
        if (err == 0 && name != nullptr) {
            const int32_t size = HostHandleSize(name);
            // Names of 512 bytes or more are left out, not cut short; the longest one copied is
            // 511 bytes.
            if (size >= 0 && size < 512) {
                char* bytes = record.handleProcs->lockProc(name, 0);
                if (bytes != nullptr) {
                    std::memcpy(image.documentName, bytes, static_cast<std::size_t>(size));
                    record.handleProcs->unlockProc(name);
                }
            }
        }
        // Disposal does not depend on the error code or on whether the name was copied, because a
        // handle may have been returned in any of those cases.
        if (name != nullptr && State().handles != nullptr) {
            State().handles->DisposeRegularHandle(name);
        }
    }
    image.imageRect = WireRect::From(current);
    image.savedSizeRect = WireRect::From(saved);
    image.maskRect = WireRect::From(MaskOrFilterBounds());
    const PixelLayout layout = HostPixelLayout();
    // The mode travels as one byte, so the duotone mode 500 goes out as 244.
    image.layoutMode = static_cast<uint8_t>(layout.mode & 0xFF);
    image.layoutChannels = static_cast<uint8_t>(layout.colorChannels);
    image.layoutAlpha = layout.hasAlpha ? 1 : 0;
    sendMessage(image);
}

void FilterGlobals::SendShowEditor() {
    sendMessage(msgStart{});
}

void FilterGlobals::SendNewLayerFlag() {
    msgAutomationFlag flag;
    flag.flag = automationFlag ? 1 : 0;
    sendMessage(flag);
}

void FilterGlobals::SendRender() {
    sendMessage(msgRenderRequest{});
}

void FilterGlobals::OnAccept(const msgBase* /*message*/) {
    EndWaitDialog();
    running_ = false;
    sendMessage(msgAcceptAck{});
    // Set after the acknowledgement has been sent, so if sending throws, the earlier value of 1
    // remains.
    State().dialogResult = 0;
}

void FilterGlobals::OnCancel(const msgBase* /*message*/) {
    EndWaitDialog();
    running_ = false;
    // The server is told at once, but connected_ stays true, so Finish still goes through its own
    // quit and answers late requests.
    SendQuit();
    State().dialogResult = 1;
}

// Handles each finished render, successful ones included: a result of 0 arrives here as well as an
// error.
void FilterGlobals::OnServerError(const msgBase* message) {
    const auto finished = ReadMessage<msgRenderFinished>(message);
    running_ = false;
    State().dialogResult = ReduceToHostResult(finished.result);
}

// Works in two exchanges: the first gets the size, then a shared block of that size is created and
// the server is asked to fill it. An empty map comes back when there is nothing to fetch or the
// server reports a non-zero status.
ParameterMap FilterGlobals::GetParams() {
    const auto size = SendRequestAwaitResponse<msgGetParametersSizeResponse>(
        msgGetParametersSize{}, Selector::GetParametersSizeResponse);
    if (size.value <= 0) {
        return {};
    }
    const std::unique_ptr<IPCMemoryBuffer> block =
        MakeParameterBlock(kPluginParameterBlocks[0], size.value);
    msgGetParameters request;
    if (!request.block.Assign(block->Name())) {
        throw std::runtime_error("The parameter block's name is too long.");
    }
    const auto status = SendRequestAwaitResponse<msgGetParametersResponse>(
        request, Selector::GetParametersResponse);
    if (status.value != 0) {
        return {};
    }
    // Copied out while the block is still owned here; the block goes away when the function
    // returns.
    const std::vector<uint8_t> bytes(block->Data(), block->Data() + size.value);
    return DecodeParameterMap(bytes);
}

void FilterGlobals::SetParams(const ParameterMap& map) {
    if (map.empty()) {
        return;
    }
    const std::vector<uint8_t> bytes = EncodeParameterMap(map);
    const std::unique_ptr<IPCMemoryBuffer> block =
        MakeParameterBlock(kPluginParameterBlocks[1], static_cast<int32_t>(bytes.size()));
    std::memcpy(block->Data(), bytes.data(), bytes.size());
    msgSetParameters request;
    if (!request.block.Assign(block->Name())) {
        throw std::runtime_error("The parameter block's name is too long.");
    }
    // Waiting for the reply keeps the block alive until the server has answered, since the block
    // is released on return.
    SendRequestAwaitResponse<msgSetParametersResponse>(request, Selector::SetParametersResponse);
}

FilterGlobals::NewLayerParams FilterGlobals::GetNewLayerParams() {
    const auto reply = SendRequestAwaitResponse<msgGetNewLayerParametersResponse>(
        msgGetNewLayerParameters{}, Selector::GetNewLayerParametersResponse);
    NewLayerParams params;
    const auto text = [](const WireText<32>& field) {
        // Bounded by the field's size, so text that fills the whole field without a terminating
        // zero is read no further than its end.
        return std::string(field.bytes, strnlen(field.bytes, sizeof field.bytes));
    };
    params.filterName = text(reply.filterName);
    params.productKey = text(reply.productKey);
    params.flags[0] = reply.notKind2 != 0;
    params.flags[1] = reply.kind3 != 0;
    params.flags[2] = reply.kind4 != 0;
    params.title = reply.Title();
    return params;
}

bool CheckEditableTransparency(bool quiet) {
    const int16_t c = State().record->filterCase;
    // Cases 6 and 7 are refused outright. Otherwise input and output must agree on alpha: a
    // transparency plane on the input with none on the output is refused.
    if (c != 6 && c != 7 && InputHasAlpha() == OutputHasAlpha()) {
        return true;
    }
    if (!quiet) {
        ShowFilterError(
            "This filter requires editable transparency.  Please turn off Lock Transparent "
            "Pixels in the Layers palette.");
    }
    return false;
}

bool IsNewLayerOptionAvailable() {
    PluginState& s = State();
    // Tested on each call because these states can change between runs, whereas the host's
    // registry is probed once and remembered.
    if (HostPropertyNumber(sdk::kPropertyPlayingInAction) != 0 ||
        HostPropertyNumber(sdk::kPropertyInSmartLayer) != 0) {
        return false;
    }
    if (!s.newLayerProbed) {
        // Marked before probing, so an early return is remembered too: newLayerHostReady stays
        // false and later calls answer no without asking again.
        s.newLayerProbed = true;
        if (s.registry == nullptr || s.descriptors == nullptr) {
            return false;
        }
        sdk::ActionDescriptor found = nullptr;
        if (s.registry->Get(NewLayerRegistryKey().c_str(), &found) != 0 || found == nullptr) {
            return false;
        }
        // Only the entry's presence matters, so the descriptor is freed at once; the same holds
        // for the second lookup.
        s.descriptors->Free(found);
        sdk::ActionDescriptor limited = nullptr;
        if (s.registry->Get("1111a5ef-2c42-4cd0-80fa-c15fbb04551b", &limited) == 0 &&
            limited != nullptr) {
            s.limitedHost = true;
            s.descriptors->Free(limited);
        }
        s.newLayerHostReady = true;
    }
    if (!s.newLayerHostReady) {
        return false;
    }
    if (!s.limitedHost) {
        return true;
    }
    // On a limited host only 16-bit documents are excluded; a depth of 8 or 32 still allows the
    // new layer.
    return s.record->depth != 16;
}
