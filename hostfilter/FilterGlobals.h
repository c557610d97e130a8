#pragma once
// One filter run seen from the plug-in: the client end of the link to the program in server
// mode. Made on the host's first call of a run that is not About, deleted at the end of Finish
// (also after a failed Start), so every field lives for one run. Handlers run inside the wait
// dialog's loop or Continue's request loop, on the host's thread; failures leave them as
// exceptions, which the entry turns into host results.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostfilter/CopyThreads.h"
#include "hostfilter/ParameterMap.h"
#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/ServerProxy.h"
#include "imaging/core/VLImageBuffer.h"

class FilterGlobals : public ServerProxy {
public:
    FilterGlobals();
    ~FilterGlobals() override;

    void TakeReserved(int32_t reserved) { (void)reserved; }

    // Start, Continue and Finish; each returns the host result.
    int16_t Start();
    int16_t Continue();
    int16_t Finish();

    ParameterMap GetParams();
    void SetParams(const ParameterMap& map);

    struct NewLayerParams {
        std::string filterName;
        std::string productKey;
        bool flags[3] = {};
        std::u16string title;
    };
    NewLayerParams GetNewLayerParams();

    // The wait dialog: serves requests until OK or Cancel, Enter, or a lost server (throws).
    int RunWaitDialog(unsigned long owner);
    void EndWaitDialog();

    bool Connected() const { return connected_; }
    // Tells a server that can still hear us to quit; never throws.
    void QuitServerIfLinked() noexcept;

    std::unique_ptr<VLImageBuffer> maskImage;
    bool fullCoverageMask = false;
    bool maskFromTransparency = false;
    bool newLayerChosen = false;
    bool runFromLayvance = false;
    bool okPressed = true;
    bool suppressFinalRender = false;
    bool smartLayerReplay = false;
    bool automationFlag = false;

private:
    void SendStart();
    void SendImageInfoWithSavedSize(const ParameterMap& map, int32_t selector);
    void SendImageInfo(const PixelRect& current, const PixelRect& saved, int32_t selector);
    void SendShowEditor();
    void SendNewLayerFlag();
    void SendRender();
    void RecordRun();

    void OnAccept(const msgBase* message);
    void OnCancel(const msgBase* message);
    void OnServerError(const msgBase* message);
    void OnReadScaledInputPixels(const msgBase* message);
    void OnReadScaledMaskPixels(const msgBase* message);
    void OnWritePixels(const msgBase* message);
    void OnPickColor(const msgBase* message);
    void OnConvertColor(const msgBase* message);
    void OnConvertByteImageColorSpace(const msgBase* message);
    void OnColorCorrect(const msgBase* message);
    void OnProgress(const msgBase* message);

    IPCMemoryBuffer inputBlock_{true};
    IPCMemoryBuffer maskBlock_{true};
    IPCMemoryBuffer resultBlock_{true};
    IPCMemoryBuffer correctSourceBlock_{true};
    IPCMemoryBuffer correctOutputBlock_{true};
    // Shares the copies of squares and regions between threads.
    CopyThreads copyThreads_;
    // The display drawing surface of request 34, kept while its size stays.
    std::vector<uint8_t> surfacePixels_;
    int32_t surfaceWidth_ = 0;
    int32_t surfaceHeight_ = 0;
    bool connected_ = false;
    bool dialogRunning_ = false;

    void AnswerRequestsUntilServerEnds();
};

// Helpers shared by the handlers and tests.
bool CheckEditableTransparency(bool quiet);
bool IsNewLayerOptionAvailable();
int32_t ReduceToHostResult(int32_t code);
