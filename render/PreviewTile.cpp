/*
 * Renders the visible part of a zoomed preview in 8 bits, stage by stage on the thread pool, and
 * makes the pixmaps for the screen. SetRequest fixes the geometry and marks the source unread and
 * the result stale; ReadSource or SourcePixmap fetches the pixels, and StartStageTasks fills the
 * context and starts the first stage. The end of each stage's job leads back to advanceStage,
 * which starts the next stage or lets FinishRender compose the result. Requests and source reads
 * raise generation, so a render begun under an older value is not shown.
 */
#include "render/PreviewTile.h"

#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "imaging/BadAllocation.h"
#include "imaging/ResamplingFilters.h"
#include "imaging/ScaleImageRegion.h"
#include "imaging/ThreadCount.h"
#include "imaging/core/PixelConversion.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "render/ProcessTask.h"

namespace {

// Counts the holds of all tiles together. While it is not zero, ReadSource, SourcePixmap and
// SourceStillCurrent start no host read. It is a plain int, so it must stay on one thread.
int g_renderGuard = 0;

// Without a filter instance the answer is QSize(), whose sides are -1; sizes and divisors made
// from it are therefore clamped to at least 1.
QSize OutputSizeOrEmpty() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->OutputSize() : QSize();
}

PixelRect SizeRect(QSize size) {
    return PixelRect(0, 0, size.width(), size.height());
}

QSize RectSize(const PixelRect& rect) {
    return QSize(rect.Width(), rect.Height());
}

bool SameSize(const PixelRect& a, const PixelRect& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// Halves go up on both sides of zero, so rectangles shift evenly across the origin: 2.5 gives 3
// and -2.5 gives -2.
int32_t FloorHalfUp(double v) {
    return static_cast<int32_t>(std::floor(v + 0.5));
}

PixelLayout WithTotal(PixelLayout layout) {
    layout.UpdateTotalChannels();
    return layout;
}

}  // namespace

// Only the two codes tested here set a text; any other code leaves message_ as it was constructed.
PreviewErrorException::PreviewErrorException(int code) {
    if (code == VLResult::kError) {
        message_ = QCoreApplication::translate(
            "QObject",
            "A general error occurred during previewing.  Restarting the application may fix "
            "the problem.");
    } else if (code == VLResult::kOutOfMemory) {
        message_ = QCoreApplication::translate(
            "QObject", "The filter ran out of available memory while rendering the preview image.");
    }
}

// Lets host calls be written as plain statements: the code after the call runs only on success. An
// abort throws as well, and a code not listed counts as a general error.
void ThrowOnFailure(VLResult result) {
    switch (result.Value()) {
        case VLResult::kSuccess:
            return;
        case VLResult::kAborted:
            throw RenderAbortException();
        case VLResult::kOutOfMemory:
            throw BadAllocation();
        default:
            throw RenderException();
    }
}

// Copies the area both buffers cover, each pixel staying at its own coordinates; destination
// pixels outside the source are left alone. A 16-bit source for an 8-bit destination is first
// narrowed as a whole, and a pixel size that still differs is refused before anything is written.
VLResult CopyBufferRegion(const PixelLayout& /*layout*/,
                          const std::shared_ptr<VLImageBuffer>& source,
                          VLImageBuffer& destination) {
    if (!source) {
        return VLResult::kError;
    }
    const VLImageBuffer* from = source.get();
    std::unique_ptr<VLImageBuffer> narrowed;
    if (destination.bytesPerSample == 1 && source->bytesPerSample == 2) {
        const PixelRect& bounds = source->bounds;
        narrowed = std::make_unique<VLImageBuffer>(bounds, 1, source->channels);
        const int32_t samples = bounds.Width() * source->channels;
        for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
            const auto* s =
                reinterpret_cast<const unsigned short*>(source->PixelAddress(bounds.left, y));
            unsigned char* d = narrowed->PixelAddress(bounds.left, y);
            for (int32_t i = 0; i < samples; ++i) {
                d[i] = Narrow16To8(s[i]);
            }
        }
        from = narrowed.get();
    }
    // A block copy of the destination's pixel size must not read past a narrower source pixel.
    if (from->pixelBytes != destination.pixelBytes) {
        return VLResult::kError;
    }
    const PixelRect overlap = from->bounds.Intersected(destination.bounds);
    const size_t bytes = static_cast<size_t>(overlap.Width()) * destination.pixelBytes;
    for (int32_t y = overlap.top; y < overlap.bottom; ++y) {
        std::memcpy(destination.PixelAddress(overlap.left, y), from->PixelAddress(overlap.left, y),
                    bytes);
    }
    return VLResult::kSuccess;
}

int RenderGuardLevel() {
    return g_renderGuard;
}

void RaiseRenderGuard() {
    ++g_renderGuard;
}

void ReleaseRenderGuard() {
    --g_renderGuard;
}

PreviewTile::PreviewTile(double resolutionDivisor_, int resampleFilter_, QObject* parent)
    : QObject(parent), resolutionDivisor(resolutionDivisor_), resampleFilter(resampleFilter_) {
    connect(&watcher, &QFutureWatcherBase::finished, this, &PreviewTile::advanceStage);
    connect(&watcher, &QFutureWatcherBase::canceled, this, &PreviewTile::OnFutureCanceled);
}

// The slots are disconnected first so that no notification reaches a tile being destroyed. The
// wait is needed because running tasks use the context, whose parameters, abort tester and masks
// are members of this object; the abort flag makes that wait short.
PreviewTile::~PreviewTile() {
    disconnect(&watcher, &QFutureWatcherBase::finished, this, &PreviewTile::advanceStage);
    disconnect(&watcher, &QFutureWatcherBase::canceled, this, &PreviewTile::OnFutureCanceled);
    abortTester.SetAbort();
    watcher.cancel();
    watcher.waitForFinished();
}

// Code that cannot work without an image source goes through here and gets an exception instead of
// a null pointer. SetRequest reads the pointer directly, because it accepts a request without a
// source.
IHostAdapter& PreviewTile::Host() const {
    if (requestWorld.imageSource == nullptr) {
        throw RenderException();
    }
    return *requestWorld.imageSource;
}

int PreviewTile::EffectiveDivisor() const {
    if (zoom >= 2.0) {
        return 1;
    }
    return std::max(1, static_cast<int>(resolutionDivisor));
}

// Only records the request and derives the rectangles; no pixels are read here. Until the next
// read and render, GetPixmap returns null.
void PreviewTile::SetRequest(const QRectF& visibleScene, const QRectF& visibleDisplay, QSize size,
                             double zoomFactor, double ratio, const RenderWorld& world) {
    requestWorld = world;
    pixelRatio = ratio > 0.0 ? ratio : 1.0;
    visibleSceneRect = visibleScene;
    visibleDisplayRect = visibleDisplay;
    displaySize = size;
    zoom = zoomFactor;
    ++generation;

    const QSize out = OutputSizeOrEmpty();
    const GeneralFilter* filterContext = GeneralFilter::Instance();
    IHostAdapter* host = requestWorld.imageSource;
    const PixelRect bounds = host != nullptr ? host->DocumentBounds() : PixelRect();
    const int c = EffectiveDivisor();
    const int displayWidth = std::max(1, size.width());
    const int displayHeight = std::max(1, size.height());

    displayRect = PixelRect(0, 0, displayWidth, displayHeight);
    // Enlarged views are rendered at the output's own resolution and scaled up only for display,
    // so the work does not grow with the zoom.
    if (c == 1 && zoom > 1.0) {
        workRect = PixelRect(0, 0, std::max(1, out.width()), std::max(1, out.height()));
        sourceRect = PixelRect(0, 0, bounds.Width(), bounds.Height());
    } else {
        // Otherwise the working space is the display size over the divisor: a display 1001 wide
        // with divisor 2 gives 500. A filter that needs the whole image gets a source rectangle
        // made from the document's size instead of the display's.
        workRect = PixelRect(0, 0, std::max(1, size.width() / c), std::max(1, size.height() / c));
        const bool whole = filterContext != nullptr && filterContext->GetFilter() &&
                           filterContext->GetFilter()->NeedsWholeImage();
        sourceRect = whole ? PixelRect(0, 0, std::max(1, bounds.Width() / c),
                                       std::max(1, bounds.Height() / c))
                           : workRect;
    }
    readPending = true;
    resultStale = true;
    // The running job still has the old geometry. Once cancelled it ends without a result, so the
    // new request needs its own StartStageTasks call.
    if (watcher.isRunning()) {
        abortTester.SetAbort();
        watcher.cancel();
    }
}

// True means that a read was due, not that it took place: while the guard is held the read stays
// pending and a later call has to do it.
bool PreviewTile::ReadSource() {
    if (!readPending) {
        return false;
    }
    if (RenderGuardLevel() != 0) {
        return true;
    }
    ReadSourceNow();
    return true;
}

// Reads the source at working scale and works out which part of it is visible. A failed read
// throws before readPending is cleared, so the next call tries again.
void PreviewTile::ReadSourceNow() {
    const int c = EffectiveDivisor();
    const RenderGuardHold guard;
    IHostAdapter& host = Host();
    // The pixmaps are placed by the rectangle as requested, so it is saved before the block below
    // may replace visibleDisplayRect with scene coordinates.
    lastDisplayRect = visibleDisplayRect;

    // When working space is the full output resolution, the visible part is given in image
    // coordinates.
    const QSize out = OutputSizeOrEmpty();
    if (int64_t{out.width()} * c <= displayRect.Width() ||
        int64_t{out.height()} * c <= displayRect.Height()) {
        visibleDisplayRect = visibleSceneRect;
    }
    const QRectF& r = visibleDisplayRect;
    // Display coordinates become working ones, with one pixel added on each side against rounding
    // gaps at the edge. With divisor 2, a range from 101 to 301 becomes 50.5 to 150.5, rounds to
    // 51 and 151, and ends up as 50 to 152.
    visibleSourceRect = PixelRect(FloorHalfUp(r.x() / c) - 1, FloorHalfUp(r.y() / c) - 1,
                                  FloorHalfUp((r.x() + r.width()) / c) + 1,
                                  FloorHalfUp((r.y() + r.height()) / c) + 1)
                            .Intersected(workRect);

    const PixelLayout layout = host.PixelLayout(nullptr);
    if (!sourceImage) {
        try {
            sourceImage = std::make_shared<Image<unsigned char>>(layout, sourceRect);
        } catch (const std::bad_alloc&) {
            throw BadAllocation();
        }
    } else {
        EnsureImage(sourceImage, layout, sourceRect);
    }
    // Raised before the pixels are overwritten, so a render in progress does not mix old and new
    // source. Its running tasks are not disturbed: their context holds stageInput, not
    // sourceImage.
    ++generation;
    ThrowOnFailure(host.ReadScaledPixels(*sourceImage, RectSize(sourceRect), true));
    sourcePixmap = QPixmap();
    readPending = false;
}

// The pixmap is made on demand and kept until the next source read clears it. The pointer refers
// to a member, so its content changes with later reads, and the pixmap is null when there is no
// source or nothing is visible.
QPixmap* PreviewTile::SourcePixmap(QPoint screenPosition) {
    if (readPending && RenderGuardLevel() == 0) {
        ReadSourceNow();
    }
    if (sourcePixmap.isNull() && sourceImage) {
        MakePixmap(sourceImage, sourceRect, sourcePixmap, lastDisplayRect, screenPosition);
    }
    return &sourcePixmap;
}

// Null stands for a result that is out of date, as opposed to a null pixmap, which means that
// nothing is visible.
QPixmap* PreviewTile::GetPixmap(QPoint screenPosition) {
    if (resultStale) {
        return nullptr;
    }
    if (resultPixmap.isNull()) {
        MakePixmap(resultImage, workRect, resultPixmap, lastDisplayRect, screenPosition);
    }
    return &resultPixmap;
}

// Prepares a render and starts its first stage. False means that an earlier job was still running:
// it has been told to stop, and the caller has to try again later. Exceptions from the set-up
// reach the caller, but those raised while a stage starts are handled in advanceStage, so true
// does not promise a result.
bool PreviewTile::StartStageTasks() {
    IHostAdapter& host = Host();
    GeneralFilter& filterContext = *GeneralFilter::Instance();
    const PixelRect src = host.DocumentBounds();
    // Document pixels per working pixel, never below 1: a document 4000 wide in a working space of
    // 500 gives 8.
    const double scaleX = std::max(1.0, static_cast<double>(src.Width()) / workRect.Width());
    const double scaleY = std::max(1.0, static_cast<double>(src.Height()) / workRect.Height());

    if (watcher.isRunning()) {
        abortTester.SetAbort();
        watcher.cancel();
        return false;
    }

    const PixelRect fb = host.FilterBounds();
    parameters = filterContext.CurrentParameters();
    // Cleared only here, with no job running; clearing it earlier could let a cancelled job carry
    // on.
    abortTester.ClearAbort();

    // The selection in working space.
    const QSize out = filterContext.OutputSize();
    const double sx = static_cast<double>(displayRect.Width()) / std::max(1, out.width());
    const double sy = static_cast<double>(displayRect.Height()) / std::max(1, out.height());
    const int c = EffectiveDivisor();
    PixelRect selection = fb;
    // When the display is larger than the output in both directions and the divisor is 1, working
    // space is the full output and the selection needs no scaling. Otherwise it is scaled outwards
    // to display pixels and then divided. With sx 0.25 and c 2, 101 to 203 gives 25 to 51 and then
    // 12 to 25, while 104 to 108 gives 26 to 27 and then 13 to 13, which is empty.
    if (!(sx > 1.0 && sy > 1.0 && c == 1)) {
        selection = PixelRect(static_cast<int32_t>(std::floor(fb.left * sx)) / c,
                              static_cast<int32_t>(std::floor(fb.top * sy)) / c,
                              static_cast<int32_t>(std::ceil(fb.right * sx)) / c,
                              static_cast<int32_t>(std::ceil(fb.bottom * sy)) / c);
    }
    selection.Intersect(sourceRect);

    const bool hasMask = host.HasMask();
    if (hasMask) {
        if (!maskImage) {
            const std::shared_ptr<VLImageBuffer> b = host.MaskBuffer();
            if (!b) {
                throw RenderException();
            }
            // The preview uses only the 8-bit pipeline, so a deeper mask is narrowed once and
            // kept.
            if (b->bytesPerSample == 1) {
                maskBuffer = b;
            } else {
                auto narrowed = std::make_shared<VLImageBuffer>(b->bounds, 1, 1);
                ThrowOnFailure(
                    CopyBufferRegion(PixelLayout(PixelLayout::kModeGray, 1, false), b, *narrowed));
                maskBuffer = narrowed;
            }
            maskImage = std::make_shared<SingleChannelImage<unsigned char>>(*maskBuffer);
        }
        if (!scaledMask || scaledMask->Bounds() != selection) {
            // A selection that vanishes at this scale still gets one pixel of mask.
            PixelRect m = selection;
            const int32_t ix = std::max(1, static_cast<int32_t>(scaleX));
            const int32_t iy = std::max(1, static_cast<int32_t>(scaleY));
            if (m.IsEmpty()) {
                // The selection's first corner at this scale: with a left edge of 104 and a factor
                // of 8, the column from 13 to 14.
                m = PixelRect(fb.left / ix, fb.top / iy, fb.left / ix + 1, fb.top / iy + 1)
                        .Intersected(sourceRect);
            }
            if (m.IsEmpty()) {
                // If that corner lies outside the source, the last pixel before the selection's
                // right and bottom edges is tried, and after that the whole source rectangle, so
                // the mask is not created from an empty rectangle.
                const int32_t right = std::min(fb.right / ix, sourceRect.right);
                const int32_t bottom = std::min(fb.bottom / iy, sourceRect.bottom);
                m = PixelRect(right - 1, bottom - 1, right, bottom).Intersected(sourceRect);
            }
            if (m.IsEmpty()) {
                m = sourceRect;
            }
            scaledMask.reset();
            auto read = std::make_shared<SingleChannelImage<unsigned char>>(m);
            ThrowOnFailure(host.ReadScaledMask(*read, RectSize(sourceRect)));
            scaledMask = read;  // only a mask that was read completely is kept
        }
    }

    context.sourceRect = src;
    context.renderRect = fb;
    context.imageRect = host.ImageBounds();
    context.sourceBounds = src;
    context.scaledSourceRect = sourceRect;
    context.outputBounds = workRect;
    context.scaledRenderRect = selection;
    context.inverseZoom = std::max(scaleX, scaleY);
    context.maskFlag = host.JobFlag();
    context.automationFlag = host.AutomationFlag();
    context.notFinalOutput = true;
    context.purpose =
        resolutionDivisor <= 1.0 ? kRenderPreviewFullResolution : kRenderPreviewLowResolution;
    context.randomSeed = host.FileRandomValue(requestWorld.currentFileIndex);
    context.world = requestWorld;
    // The context gets bare pointers; the shared pointers in this object keep the masks alive, so
    // they must not be replaced while tasks run.
    context.scaledMask = hasMask ? scaledMask.get() : nullptr;
    context.mask = hasMask ? maskImage.get() : nullptr;
    context.parameters = &parameters;
    context.abortTester = &abortTester;
    context.regionIndex = 0;
    context.regionCount = 1;  // the preview renders one region

    filter = filterContext.GetFilter();
    pipeline = filter ? filter->Pipeline8() : nullptr;
    if (!pipeline) {
        throw RenderException();
    }
    pipeline->Configure(parameters);
    stages = pipeline->Stages();

    doneWeight = 0.0;
    currentWeight = 0.0;
    totalWeight = 0.0;
    // The weights are summed up before the first stage starts, so that TotalProgress has a fixed
    // total to divide by.
    for (const auto& stage : stages) {
        totalWeight += stage->Weight(context);
    }
    tasks.clear();
    currentStage = 0;
    rendering = true;
    errorReported = false;
    // Later stages and FinishRender compare with this value to notice a new request or source
    // read.
    startedGeneration = generation;
    advanceStage();
    return true;
}

// Runs when a job's finished notification arrives, and once directly from StartStageTasks. No
// exception leaves it, because Qt's event loop does not support exceptions thrown through it.
void PreviewTile::advanceStage() {
    // A notification that belongs to an earlier job: the one being watched still runs.
    if (watcher.isRunning()) {
        return;
    }
    try {
        if (currentStage < stages.size()) {
            StartNextStage();
        } else {
            FinishRender();
        }
    } catch (const std::bad_alloc&) {
        CancelWatcher();
        emit renderingError(PreviewErrorException(VLResult::kOutOfMemory));
    } catch (const RenderException&) {
        CancelWatcher();
        emit renderingError(PreviewErrorException(VLResult::kError));
    } catch (...) {
        // Anything else stops the render without a message.
        CancelWatcher();
    }
}

// Decides whether the job just finished forbids going on. Setting currentStage to the end keeps a
// late notification from starting another stage.
bool PreviewTile::StopOnFailedJob() {
    const auto stop = [this] {
        rendering = false;
        currentStage = stages.size();
    };
    // Asked before result(), because a cancelled future may hold no result to fetch.
    if (watcher.isCanceled() || abortTester.IsAborted()) {
        stop();
        return true;
    }
    const VLResult result = future.result();
    if (result == VLResult::kError || result == VLResult::kOutOfMemory) {
        stop();
        if (!errorReported) {
            // One render reports at most one error through this flag, which FinishRender checks
            // too.
            errorReported = true;
            emit renderingError(PreviewErrorException(result));
        }
        return true;
    }
    if (result == VLResult::kAborted) {
        stop();
        return true;
    }
    return false;
}

void PreviewTile::StartNextStage() {
    if (!sourceImage) {
        watcher.cancel();
        rendering = false;
        emit forcePipelineRerun();
        return;
    }
    const PixelLayout layout = sourceImage->layout;
    // The rectangles or the source changed between two stages. Going on would combine pixels of
    // two requests, so the render is given up and a rerun is asked for.
    if (generation != startedGeneration) {
        watcher.cancel();
        rendering = false;
        emit forcePipelineRerun();
        return;
    }
    // The stage before this one must have succeeded: its output is what this one builds on.
    if (currentStage > 0 && StopOnFailedJob()) {
        return;
    }

    IHostAdapter& host = Host();
    const std::shared_ptr<RenderStage<unsigned char>> stage = stages[currentStage];

    // Each stage renders only the visible part.
    const PixelRect region = filter
                                 ->OutputRect(context.scaledRenderRect, context.imageRect,
                                              context.inverseZoom, parameters)
                                 .Intersected(workRect)
                                 .Intersected(visibleSourceRect);

    const PixelRect sourceSpace = SizeRect(RectSize(sourceRect));
    PixelRect input;
    stage->InputRect(region, context.scaledRenderRect, context, sourceRect.Width(),
                     sourceRect.Height(), input);
    // A stage may ask for pixels beyond its region, so its wish is clipped to what exists at this
    // scale.
    input.Intersect(sourceSpace);
    if (!input.IsEmpty()) {
        EnsureImage(stageInput, layout, input);
        // Pixels already in the source image are copied, which spares a host read. The copy also
        // keeps the tasks independent of later changes to sourceImage.
        if (input.IsEmptyOrInside(sourceImage->Bounds())) {
            stageInput->CopyRegionFrom(*sourceImage, input);
        } else if (RenderGuardLevel() == 0) {
            const RenderGuardHold guard;
            ThrowOnFailure(host.ReadScaledPixels(*stageInput, RectSize(sourceRect),
                                                 SameSize(workRect, sourceRect)));
        }
        context.inputImage = stageInput;
    }

    if (VLImageBuffer* extra = stage->ExtraInput(layout, context)) {
        ThrowOnFailure(host.ReadSourcePixelsAtSize(*extra, RectSize(extra->bounds)));
    }

    // Within one render the region is the same for each stage, so EnsureImage keeps the buffer and
    // with it the pixels the previous stage wrote. Clearing or replacing it here would lose them.
    EnsureImage(context.regionImage, layout, region);

    tasks.clear();
    stage->CreateTasks(tasks, IdealThreadCount(), context);
    // Each task gets a sink of its own; TotalProgress reads them to find the slowest one.
    for (const auto& task : tasks) {
        task->SetProgressSink(std::make_shared<RenderStageTaskProgress>());
    }
    // The previous stage's weight moves to the finished part before the new one takes its place;
    // for the first stage it is still 0.
    doneWeight += currentWeight;
    currentWeight = stage->Weight(context);

    // Results may be combined in any order, but by one thread at a time, so CombineRenderResults
    // needs no lock.
    future = QtConcurrent::mappedReduced<VLResult>(
        QThreadPool::globalInstance(), tasks, ProcessTask<unsigned char>(), CombineRenderResults,
        VLResult(), QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
    // A new job is never the one already watched. Setting it also drops the notifications
    // of the previous job that are still queued.
    watcher.setFuture(future);
    // From here on currentStage names the next stage, and the running one is currentStage - 1. If
    // something above throws, the count does not move.
    ++currentStage;
}

// Checks the last job and composes the result. Each early return leaves resultStale set, so
// GetPixmap keeps answering null instead of showing a partial image.
void PreviewTile::FinishRender() {
    rendering = false;
    if (!stages.empty()) {
        if (watcher.isCanceled()) {
            return;
        }
        if (watcher.isFinished()) {
            const VLResult result = future.result();
            if (result == VLResult::kError || result == VLResult::kOutOfMemory) {
                if (!errorReported) {
                    errorReported = true;
                    emit renderingError(PreviewErrorException(result));
                }
                return;
            }
            // An aborted job left its tiles unfinished: nothing of it is shown.
            if (result == VLResult::kAborted) {
                return;
            }
        }
    }
    if (generation != startedGeneration || !sourceImage) {
        return;
    }

    // An empty visible rectangle resets resultImage; the render still counts as done, and the
    // pixmap made from it is null.
    EnsureImage(resultImage, sourceImage->layout, visibleSourceRect);
    if (resultImage) {
        const auto& region = context.regionImage;
        if (region && region->Bounds() == resultImage->Bounds()) {
            ScaleImageRegion(*resultImage, *sourceImage, context.scaledSourceRect,
                             context.outputBounds, FilterLanczosScaled);
        } else {
            resultImage->CopyRegionFrom(*sourceImage, sourceImage->Bounds());
        }
        // The rendered region goes on last, over the source pixels. Whatever the filter did not
        // render keeps showing the source.
        if (region) {
            resultImage->CopyRegionFrom(*region, region->Bounds());
        }
    }
    resultPixmap = QPixmap();
    resultStale = false;
    emit processDone();
}

// With currentStage at the end, the finished notification that follows a cancel goes to
// FinishRender, which sees the cancelled watcher and returns.
void PreviewTile::OnFutureCanceled() {
    rendering = false;
    currentStage = stages.size();
}

// True means idle already. After false the tasks are still winding down, so the caller must not
// yet count on them being gone.
bool PreviewTile::Cancel() {
    if (!watcher.isRunning()) {
        return true;
    }
    abortTester.SetAbort();
    watcher.cancel();
    return false;
}

// Reads the source again into a scratch image and compares it with the one in use, which stays
// untouched. With nothing read yet there is nothing outdated, so the answer is true; while the
// guard is held no comparison is possible and the answer is false.
bool PreviewTile::SourceStillCurrent() {
    if (readPending || !sourceImage) {
        return true;
    }
    if (RenderGuardLevel() != 0) {
        return false;
    }
    const RenderGuardHold guard;
    ImagePointer fresh;
    EnsureImage(fresh, sourceImage->layout, sourceImage->Bounds());
    ThrowOnFailure(Host().ReadScaledPixels(*fresh, RectSize(sourceRect), true));
    const PixelRect bounds = sourceImage->Bounds();
    // Only the bytes of real pixels are compared, because padding at the end of a row may differ
    // without any change to the image.
    const size_t rowBytes =
        static_cast<size_t>(bounds.Width()) * static_cast<size_t>(sourceImage->pixelStride);
    for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
        if (std::memcmp(fresh->Row(y), sourceImage->Row(y), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

// Both parts are needed: rendering covers the gap between two stages, when no job runs, and the
// watcher covers a cancelled job whose tasks have not ended yet.
bool PreviewTile::IsRendering() const {
    return rendering || watcher.isRunning();
}

// Weighted share of the work done, with the current stage counted by its slowest task. With stage
// weights 1 and 3 and the second stage's slowest task at 0.5, it is (0.5 * 3 + 1) / 4 = 0.625.
// Tasks without a readable sink are skipped, and without any weight the answer is 0.
double PreviewTile::TotalProgress() const {
    if (!(totalWeight > 0.0)) {
        return 0.0;
    }
    double slowest = 1.0;
    for (const auto& task : tasks) {
        const std::shared_ptr<ProgressUpdateSink> sink = task->GetProgressSink();
        if (const auto* value = dynamic_cast<const RenderStageTaskProgress*>(sink.get())) {
            slowest = std::min(slowest, value->Value());
        }
    }
    return (slowest * currentWeight + doneWeight) / totalWeight;
}

// Rounded to whole pixels and at least 1 by 1: an output 1001 wide at zoom 0.25 gives 250.
QSize PreviewTile::ScaledImageSize(double zoomFactor) {
    const QSize out = OutputSizeOrEmpty();
    return QSize(std::max(1, FloorHalfUp(out.width() * zoomFactor)),
                 std::max(1, FloorHalfUp(out.height() * zoomFactor)));
}

// Scales the visible part of an image to display size, has the host colour-correct it and stores
// it in target. imageRect is stretched over displayRect, so with 500 working and 1000 display
// columns each working pixel covers two.
void PreviewTile::MakePixmap(const ImagePointer& image, const PixelRect& imageRect, QPixmap& target,
                             const QRectF& visible, QPoint screenPosition) {
    const PixelRect dst =
        PixelRect(static_cast<int32_t>(visible.x()), static_cast<int32_t>(visible.y()),
                  static_cast<int32_t>(visible.x() + visible.width()),
                  static_cast<int32_t>(visible.y() + visible.height()))
            .Intersected(displayRect);
    if (!image || dst.IsEmpty()) {
        target = QPixmap();
        return;
    }
    // Only the visible rectangle is allocated and scaled. The source and the result pixmap share
    // this scratch image, so nothing may rely on its content after the call.
    EnsureImage(displayImage, image->layout, dst);
    ScaleImageRegionInBands(*displayImage, *image, imageRect, displayRect, resampleFilter);

    IHostAdapter& host = Host();
    const int width = dst.Width();
    const int height = dst.Height();
    const int32_t mode = image->layout.mode;
    if (host.PixelLayout(nullptr).hasAlpha || mode == PixelLayout::kModeCMYK ||
        mode == PixelLayout::kModeGray) {
        // Blue, green, red, 255 per pixel, rows without gaps: the layout of ARGB32 in memory.
        // The image owns these bytes, so the pixmap never refers to memory released here.
        QImage converted(width, height, QImage::Format_ARGB32);
        if (converted.isNull()) {
            throw BadAllocation();
        }
        host.ColorCorrectForDisplay(*displayImage, screenPosition, converted.bits());
        target = QPixmap::fromImage(converted);
        target.setDevicePixelRatio(pixelRatio);
    } else {
        // No separate destination is passed here; the corrected pixels are taken from displayImage
        // itself.
        host.ColorCorrectForDisplay(*displayImage, screenPosition, nullptr);
        // The pixmap takes its own copy (RGB888 is never a pixmap's native format), so the
        // scratch image can be reused.
        const QImage wrapped(displayImage->buffer.data, width, height,
                             displayImage->buffer.rowBytes, QImage::Format_RGB888);
        target = QPixmap::fromImage(wrapped);
        // Tells Qt how many pixels make one logical unit: at ratio 2 a pixmap 800 pixels wide is
        // drawn 400 units wide.
        target.setDevicePixelRatio(pixelRatio);
    }
}

// Makes image fit the layout and rectangle, reusing its buffer where possible; an empty rectangle
// releases it, so callers must expect null. The channel total is recomputed on a copy of the
// layout, so that the comparison uses up-to-date totals.
void PreviewTile::EnsureImage(ImagePointer& image, const PixelLayout& layout,
                              const PixelRect& rect) {
    if (rect.IsEmpty()) {
        image.reset();
        return;
    }
    const PixelLayout wanted = WithTotal(layout);
    // A buffer of the same size and pixel kind is kept: only its bounds move.
    if (image && SameSize(image->Bounds(), rect) && image->layout == wanted) {
        // The old pixels stay in the buffer under the new coordinates. Callers either overwrite
        // them or, as with the region image between stages, depend on them.
        image->buffer.bounds = rect;
        return;
    }
    // The old image is let go before the new one is allocated, so the two need not fit in memory
    // together.
    image.reset();
    try {
        image = std::make_shared<Image<unsigned char>>(wanted, rect);
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

// When tasks are still running, rendering stays set and the watcher's later notifications clear
// it.
void PreviewTile::CancelWatcher() {
    watcher.cancel();
    if (!watcher.isRunning()) {
        rendering = false;
    }
}
