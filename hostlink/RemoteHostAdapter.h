#pragma once
// RemoteHostAdapter: the image source of the program in server mode. The image lives in the image
// editor; the plug-in announces the host, the images and their settings over the link, and the
// adapter fetches pixels and the mask from it through named blocks, hands the final render back
// (message 20, answered by 21) and reports progress (36).
//
// The poll takes at most one plug-in message per tick (10 ms, 100 ms once the run has started).
// For a short while after a message the poll looks again every millisecond: the plug-in's posts
// come in bursts and each answer is followed by its next request, which should not wait a tick.
// A plug-in found dead after 3000 ms of silence ends the run with a box; after a keep-alive the
// process exits with 0 once its deadline has passed, unlinking what it owns first.
// The session ends at most once and always ends the process: one message (the plug-in's death,
// or the general error when a handler failed), then every event loop is left, whatever the
// window would still ask, and what the link owns (the dead plug-in's channel included) is
// unlinked as the application takes the adapter down.
//
// Rectangles travel as left, right, top, bottom and are kept as PixelRects. Every size, rectangle,
// row-bytes value and name from the plug-in is checked against the real block before use; a bad
// one fails the request with -1.
//
// GUI thread, except ConvertColor (any thread: the cache lock, then the link's request lock).
// Link failures are std::runtime_error; the poll catches what a handler lets out, since nothing
// may leave an event handler, and ends the session with it.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "hostlink/transport/ClientProxy.h"
#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/MessageCatalogue.h"
#include "imaging/ImagePyramid.h"
#include "model/IHostAdapter.h"
#include "render/ProgressAbortDelegate.h"

// The session's waits; tests shorten them.
struct SessionTimeouts {
    int pollMs = 10;
    int startedPollMs = 100;
    int activePollMs = 1;     // the poll's tick for a while after a message
    int activeSpanMs = 250;   // how long after the last message the poll stays that quick
    int silenceMs = 3000;     // then the plug-in's liveness is tested
    int writeTakeMs = 1000;   // a waiting write-back takes messages this long each
    int writeWaitMs = 10000;  // the previous write's answer, at most
};

class RemoteHostAdapter : public IHostAdapter, public ClientProxy, public ProgressAbortDelegate {
    Q_OBJECT

public:
    struct ImageRecord {
        std::int32_t id = 0;
        std::uint8_t bytesPerSample = 0;
        bool hasMask = false;
        std::uint8_t hasSelection = 0;
        QString documentName;
        PixelRect imageRect;
        PixelRect savedSizeRect;
        PixelRect maskRect;
        std::uint8_t layoutMode = 0;
        std::uint8_t layoutChannels = 0;
        std::uint8_t layoutAlpha = 0;
    };

    RemoteHostAdapter(const QString& linkName, qint32 clientProcessId,
                      const SessionTimeouts& timeouts = {});
    ~RemoteHostAdapter() override;

    int BytesPerSample() override;
    PixelRect DocumentBounds() override;
    QString CurrentFilePath() override;
    PixelRect ImageBounds() override;
    PixelRect FilterBounds() override;
    bool HasMask() override;
    VLResult ReadMask(const PixelRect& region, VLImageBuffer& out) override;
    VLResult ReadSourcePixels(VLImageBuffer& out) override;
    VLResult ReadScaledPixels(Image<unsigned char>& out, QSize size, bool allowPyramid) override;
    VLResult ReadSourcePixelsAtSize(VLImageBuffer& out, QSize size) override;
    VLResult HeldSourcePixels(QSize size, int bytesPerSample, const VLImageBuffer*& held) override;
    VLResult ReadScaledMask(Image<unsigned char>& out, QSize size) override;
    std::shared_ptr<VLImageBuffer> MaskBuffer() override;
    VLResult WriteResult(const VLImageBuffer& result) override;
    ::PixelLayout PixelLayout(const std::shared_ptr<VLImageBuffer>& image) override;
    void ConvertColor(int fromMode, const HostColor& in, int toMode, HostColor& out) override;
    VLResult ConvertImageColorSpace(Image<unsigned char>& image, QPoint position) override;
    VLResult ForegroundColor(HostColor& out) override;
    VLResult BackgroundColor(HostColor& out) override;
    bool NewLayerAvailable() override;
    bool JobFlag() override;
    bool HostFlag() override;
    void ColorCorrectForDisplay(Image<unsigned char>& image, QPoint offset,
                                unsigned char* out) override;
    bool HasMultipleFiles() override;
    int FileCount() override;
    int CurrentFileIndex() override;
    bool LoadFile(int id, bool interactive) override;
    void SetFileParameters(int id, const ParameterSet& parameters) override;
    ParameterSet FileParameters(int id) override;
    QString FilePath(int id) override;
    bool ImageFlag() override;
    int FileRandomValue(int id) override;
    bool HostRecordFlag() override;
    int HostKind() override;
    QString HostNameAndVersion() override;
    bool ParametersFromDescriptor() override;
    bool InSmartLayer() override;
    bool PlayedBackInAction() override;
    void PrepareResultBuffer(QSize size) override;
    bool ImageModeFlag() override;
    std::shared_ptr<VLImageBuffer> LoadFileViaImageIO(int id, ::PixelLayout& layout) override;
    QList<int> FileIds() override;
    void RemoveFiles(const QList<int>& ids) override;
    void AddFiles(const QStringList& paths) override;
    bool AutomationFlag() override;
    bool HasStarted() override;

    bool IsAborted() override;
    void SetProgress(double fraction, QString text) override;
    void SetImageIndex(int current, int total) override;

    // The host's form of the image conversion: `image` becomes an 8-bit image of `target`
    // (without alpha). On failure the caller's image is left as it was.
    VLResult ConvertImageColorSpace(std::shared_ptr<Image<unsigned char>>& image,
                                    const ::PixelLayout& target);

    // "<name> <major>.<minor>" of the executable process `pid` runs, from its version note;
    // "VersionError" when it cannot be read.
    static QString HostNameAndVersionOf(int pid);

    // Whether the last fill of the source cache failed.
    bool ImageReadFailed() const { return imageReadFailed; }

public slots:
    void onOK() override;
    void onCancel() override;
    void onFinishedRendering(int id, int result) override;

    virtual void BuildImagePyramid();
    virtual void DestroyImagePyramid();
    void PyramidCompleted();

private slots:
    void processClientMessage();
    void requestCancel();

private:
    void OnHostInfo(const msgBase* message);
    void OnStart(const msgBase* message);
    void OnAcceptAcknowledged(const msgBase* message);
    void OnRaiseWindow(const msgBase* message);
    void OnQuit(const msgBase* message);
    void OnKeepAlive(const msgBase* message);
    void OnImageRecord(const msgBase* message);
    void OnImagesAdded(const msgBase* message);
    void OnRenderRequest(const msgBase* message);
    void OnAutomationFlag(const msgBase* message);
    void OnSetParameters(const msgBase* message);
    void OnGetParameters(const msgBase* message);
    void OnGetParametersSize(const msgBase* message);
    void OnGetNewLayerParameters(const msgBase* message);
    void OnResultWritten(const msgBase* message);
    void OnAbortRequest(const msgBase* message);

    const ImageRecord* CurrentRecord() const;
    QByteArray CurrentSettingsRecordBytes();
    VLResult ReadInputTiles(VLImageBuffer& destination, int samplingFactor);
    void LoadSourceImage();
    // The source cache read whole (LoadSourceImage), or the read's failure with no cache kept.
    VLResult HoldSourceImage();
    void MakeEightBitSource();
    void FetchMask();
    // A post of the abort poll or progress: time-out 0, a full ring drops it.
    void PostProgress(std::int32_t done);
    void PostSelector(std::int32_t selector);
    // Stops a running build and drops the levels.
    void StopPyramid();
    // The deadline exit: unlinks what the process owns, then ends it with 0.
    [[noreturn]] void ExitAtDeadline();
    // The one end of a session that went wrong: the plug-in has gone, or a handler failed.
    void EndSession(bool handlerFailed);

    QMap<int, ImageRecord> imageRecords;
    QMap<int, ParameterSet> settingsRecords;
    QMap<int, int> imageValues;
    qint32 currentImageId = -1;
    std::unique_ptr<HostRecord> hostRecord;
    QTimer pollTimer;
    std::chrono::steady_clock::time_point lastMessage;
    QString linkName;
    // Link name and process id: the middle of every block name this end creates; a name that
    // is taken draws a random part in place of the link (blockRedraw).
    std::string blockSuffix;
    IPCMemoryBuffer::SuffixDraw blockRedraw;
    qint32 clientProcessId = 0;
    // Held by pointer so that the deadline exit can unlink them.
    std::unique_ptr<IPCMemoryBuffer> outputBlock;
    std::unique_ptr<IPCMemoryBuffer> colorCorrectionOutBlock;
    std::unique_ptr<IPCMemoryBuffer> colorCorrectionInBlock;
    std::shared_ptr<VLImageBuffer> maskBuffer;
    std::shared_ptr<VLImageBuffer> sourceImage;
    std::shared_ptr<VLImageBuffer> sourceImage8;
    ImagePyramid pyramid;
    QMutex colorConversionLock;
    QMutex imageConversionLock;
    std::optional<std::chrono::steady_clock::time_point> exitDeadline;
    bool aborted = false;
    bool sessionEnded = false;
    double progressValue = -1.0;
    bool imageReadFailed = false;
    // What the failed fill answered (1 when the user cancelled), for the read that asked.
    VLResult imageReadResult = VLResult::kSuccess;
    bool automationFlag = false;
    bool writePending = false;
    // The plug-in refused a write (21 with a failure): later writes answer -1.
    bool writeRefused = false;
    bool started = false;
    SessionTimeouts sessionTimeouts;
};
