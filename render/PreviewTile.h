#pragma once
// PreviewTile: renders the part of the image that the preview shows, at one resolution, and
// turns it into display pixmaps. The tile renderer (TileRenderer.h) owns a reduced tile
// (divisor 3) and a full-resolution tile (divisor 1) and drives them through one cycle per
// redraw: SetRequest, ReadSource, StartStageTasks; the stages then chain themselves.
//
// Spaces. Display space is the image at the current zoom (origin at the image's top-left).
// Working space holds the pixels the tile renders: display space divided by the effective
// divisor c (1 at zoom 2 or more, else the tile's divisor), or, when c is 1 and the zoom is above
// 1, the filter's full output resolution (the pixmap then enlarges it). Source space is what the
// tile reads from the image source; for a filter that does not need the whole image it is working
// space. All PixelRects follow the right/bottom-exclusive convention.
//
// Rendering. The source is read once per request at working resolution (the image source may
// answer from its pyramid). The filter's 8-bit pipeline then runs over the visible part of
// working space only, stage after stage, each stage as one mapped-reduce of per-tile tasks on the
// global thread pool; the watcher's finished() starts the next stage on the GUI thread. A render
// is valid only while `generation` equals `startedGeneration`: a newer request or source read
// makes it worthless, and the chain then stops (forcePipelineRerun() at a stage boundary, no
// signal at its end).
//
// Signals of one render: at most one of processDone(), renderingError() from a job result and
// forcePipelineRerun(), plus one renderingError() for each exception caught on the way; nothing
// when the render was cancelled or aborted.
//
// Errors: reads of the image source go through ThrowOnFailure. In ReadSource, SourcePixmap and
// StartStageTasks the exceptions reach the caller with the render guard restored and the read
// still pending; inside the stage chain they become renderingError().
//
// Threads: everything here runs on the GUI thread (the watcher lives there too); only the stage
// tasks run on pool threads. While a job runs the GUI thread touches nothing the tasks read
// except the abort flag and the tasks' progress values, both atomics. The preview always renders
// 8-bit samples. Each request carries its world (RenderWorld.h), built on the GUI thread: the
// tile reads and converts through its image source, and the stages get a copy of it; a request
// without an image source fails its reads and renders.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "imaging/core/AbortTester.h"
#include "imaging/core/Image.h"
#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/SingleChannelImage.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/core/VLResult.h"
#include "model/Filter.h"
#include "model/ParameterSet.h"
#include "render/RenderPipeline.h"
#include "render/RenderStage.h"
#include "render/RenderStageContext.h"
#include "render/RenderWorld.h"

// The error object of the preview, built from a result code: -1 and -108 carry the texts the
// preview shows, any other code an empty message. Copies share the text; it travels by value
// through direct signal connections only.
class PreviewErrorException : public std::exception {
public:
    explicit PreviewErrorException(int code = 0);

    const QString& Message() const { return message_; }

private:
    QString message_;
};

// 0 returns; 1 throws RenderAbortException, -108 std::bad_alloc ("bad allocation"), any other
// code RenderException.
void ThrowOnFailure(VLResult result);

// Copies the overlap of the two buffers' bounds from source into destination, row by row. An
// 8-bit destination takes a 16-bit source narrowed ((v * 255 + 16384) >> 15); otherwise both must
// have the same pixel size. `layout` describes both buffers. 0, or -1 for a pixel-size mismatch
// (nothing is copied then).
VLResult CopyBufferRegion(const PixelLayout& layout, const std::shared_ptr<VLImageBuffer>& source,
                          VLImageBuffer& destination);

// The render guard: one process-wide counter on the GUI thread that keeps reads of the image
// source from nesting. A source read (or a navigator paint) that finds it 0 raises it for its
// duration; one that finds it raised skips its work.
int RenderGuardLevel();
void RaiseRenderGuard();
void ReleaseRenderGuard();

// Holds the render guard for a scope; lowers it also when the scope is left by an exception.
class RenderGuardHold {
public:
    RenderGuardHold() { RaiseRenderGuard(); }
    ~RenderGuardHold() { ReleaseRenderGuard(); }
    RenderGuardHold(const RenderGuardHold&) = delete;
    RenderGuardHold& operator=(const RenderGuardHold&) = delete;
};

class PreviewTile : public QObject {
    Q_OBJECT

public:
    using ImagePointer = std::shared_ptr<Image<unsigned char>>;

    PreviewTile(double resolutionDivisor, int resampleFilter, QObject* parent = nullptr);
    // Stops the running job and waits for it before anything it uses is released.
    ~PreviewTile() override;
    PreviewTile(const PreviewTile&) = delete;
    PreviewTile& operator=(const PreviewTile&) = delete;

    // Stores the request (visible rectangle in image and in display coordinates, display size,
    // zoom, all in the screen's device pixels; `ratio` device pixels per logical pixel, which the
    // pixmaps carry) and its world, sizes the three spaces and marks a source read pending;
    // cancels a running job.
    void SetRequest(const QRectF& visibleScene, const QRectF& visibleDisplay, QSize size,
                    double zoomFactor, double ratio = 1.0,
                    const RenderWorld& world = CurrentRenderWorld());

    // Reads the source for the pending request: false when no read was pending; true when it
    // read, or when the render guard is held (the read then stays pending).
    bool ReadSource();

    // Starts a render of the current request; false when a job still ran (it is cancelled
    // instead and the caller tries again later).
    bool StartStageTasks();

    // The rendered pixmap; null while the result does not belong to the current request.
    QPixmap* GetPixmap(QPoint screenPosition);
    // The unfiltered pixmap; performs a pending source read first when the guard allows. A null
    // pixmap until the source has been read once.
    QPixmap* SourcePixmap(QPoint screenPosition);

    // Whether the pixels read for the current request are those a read would give now (the image
    // source's reduced copies may have changed since): true while the read is still pending;
    // false while the render guard is held, as no read may run then.
    bool SourceStillCurrent();

    // True when no job runs; otherwise raises the abort flag, cancels the watcher and answers
    // false.
    bool Cancel();
    bool IsRendering() const;
    // Fraction of the render done, 0..1.
    double TotalProgress() const;

    // The filter context's output size times zoom, each side rounded half up, at least 1.
    static QSize ScaledImageSize(double zoomFactor);

    // Members, in the order of their description: see the header comment for their meaning.
    ImagePointer resultImage;  // last finished render over visibleSourceRect, working space
    QPixmap resultPixmap;      // display pixmap of resultImage; null until built
    QPixmap sourcePixmap;      // display pixmap of sourceImage; null until built
    double resolutionDivisor;
    int resampleFilter;  // ScaleImageRegion filter from working to display size
    PixelRect workRect;
    PixelRect displayRect;
    PixelRect sourceRect;  // the area read from the image source
    ImagePointer displayImage;
    PreviewRenderAbortTester abortTester;
    QFuture<VLResult> future;
    QFutureWatcher<VLResult> watcher;
    RenderStage<unsigned char>::TaskList tasks;
    std::size_t currentStage = 0;  // index of the next stage to start
    RenderPipeline<unsigned char>::StageList stages;
    // The filter and pipeline of the running render, kept alive while their stages run.
    std::shared_ptr<Filter> filter;
    std::shared_ptr<RenderPipeline<unsigned char>> pipeline;
    RenderStageContext<unsigned char> context;
    ParameterSet parameters;
    ImagePointer stageInput;
    std::shared_ptr<VLImageBuffer> maskBuffer;
    std::shared_ptr<SingleChannelImage<unsigned char>> maskImage;
    std::shared_ptr<SingleChannelImage<unsigned char>> scaledMask;
    double totalWeight = 0.0;
    double doneWeight = 0.0;
    double currentWeight = 0.0;
    QRectF lastDisplayRect;
    QRectF visibleSceneRect;
    QRectF visibleDisplayRect;
    QSize displaySize;
    double zoom = 1.0;
    double pixelRatio = 1.0;  // device pixels per logical pixel of the pixmaps
    bool readPending = false;
    bool resultStale = true;
    bool rendering = false;
    bool errorReported = false;
    ImagePointer sourceImage;
    PixelRect visibleSourceRect;
    int generation = 1;
    int startedGeneration = 0;
    RenderWorld requestWorld;  // of the last SetRequest

signals:
    void processDone();
    void renderingError(PreviewErrorException error);
    void forcePipelineRerun();

public slots:
    // Starts the next stage, or finishes the render.
    void advanceStage();
    // The job was cancelled: no further stage starts.
    void OnFutureCanceled();

private:
    // The request's image source; RenderException without one.
    IHostAdapter& Host() const;
    // 1 at zoom 2 or more, else the divisor truncated (at least 1).
    int EffectiveDivisor() const;
    // Steps 3 to 10 of a source read: the guard is held while the pixels are read.
    void ReadSourceNow();
    void StartNextStage();
    void FinishRender();
    // Stops the chain after a failed or aborted stage; false when the last job succeeded.
    bool StopOnFailedJob();
    void MakePixmap(const ImagePointer& image, const PixelRect& imageRect, QPixmap& target,
                    const QRectF& visible, QPoint screenPosition);
    static void EnsureImage(ImagePointer& image, const PixelLayout& layout, const PixelRect& rect);
    void CancelWatcher();
};
