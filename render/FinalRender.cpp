#include "render/FinalRender.h"

#include <QEventLoop>
#include <QSize>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "imaging/BandCopy.h"
#include "imaging/ThreadCount.h"
#include "imaging/WorkerThreads.h"
#include "imaging/core/Image.h"
#include "imaging/core/PixelMemory.h"
#include "imaging/core/RowGate.h"
#include "imaging/core/SingleChannelImage.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "render/ProcessTask.h"
#include "render/ProgressAbortDelegate.h"
#include "render/RenderStageContext.h"

namespace {

bool g_finalRenderRunning = false;

// Marks the one final render of the process for its lifetime.
class RunningRender {
public:
    RunningRender() : refused_(g_finalRenderRunning) { g_finalRenderRunning = true; }
    ~RunningRender() {
        if (!refused_) {
            g_finalRenderRunning = false;
        }
    }
    RunningRender(const RunningRender&) = delete;
    RunningRender& operator=(const RunningRender&) = delete;

    bool Refused() const { return refused_; }

private:
    bool refused_;
};

constexpr int kProgressIntervalMs = 33;

// A render that reads rows still being decoded and hands finished rows to an encoder goes through
// its regions by their bottom edge (the input rows they wait for), and among those with the same
// bottom the one that reaches higher first: a region as tall as the image then comes before the
// regions below the rows it holds back, so those rows are encoded while the rest renders. A render
// whose regions go back to a host goes the same way, so the host has finished rows early. Each
// region is rendered on its own, so the order changes no pixel.
void OrderForRowsInAndOut(std::vector<PixelRect>& regions) {
    std::stable_sort(regions.begin(), regions.end(), [](const PixelRect& a, const PixelRect& b) {
        return a.bottom != b.bottom ? a.bottom < b.bottom : a.top < b.top;
    });
}

// Pixel memory reused by every region of a render for one kind of image (the region image, the
// stages' input). The regions are all about the same size; fresh memory for each one is mapped
// from the system and has its pages faulted in on first touch, which at 16 bits costs more than
// the film effects themselves. An image made here views the memory; the previous one must no
// longer be used.
class ReusedPixels {
public:
    template <typename T>
    std::shared_ptr<Image<T>> ImageOver(PixelLayout layout, const PixelRect& rect) {
        layout.UpdateTotalChannels();
        const auto sampleBytes = static_cast<int32_t>(sizeof(T));
        int32_t rowBytes = 0;
        int64_t total = 0;
        if (!VLImageBuffer::ComputeGeometry(rect, sampleBytes, layout.totalChannels, &rowBytes,
                                            &total)) {
            throw std::bad_array_new_length();
        }
        const auto needed = static_cast<size_t>(total);
        if (needed > size_) {
            bytes_.reset();
            size_ = 0;
            bytes_.reset(AllocatePixelMemory(needed));
            size_ = needed;
        }
        return std::make_shared<Image<T>>(
            layout, VLImageBuffer(bytes_.get(), rowBytes, sampleBytes, layout.totalChannels, rect));
    }

private:
    PixelMemory bytes_;
    size_t size_ = 0;
};

// The rows of one region that its finished tiles complete from the top, copied to the output and
// handed to the encoder as soon as no region still to come writes them (below `limit`). Tiles are
// reported from the tasks' threads; the copy and the hand-over happen under the lock, so the gate
// only ever moves over rows already copied.
class RegionRowsOut {
public:
    RegionRowsOut(const PixelRect& region, int32_t limit, RowGate& rows, VLImageBuffer& output,
                  const VLImageBuffer& pixels)
        : region_(region),
          limit_(limit),
          rows_(rows),
          output_(output),
          pixels_(pixels),
          filled_(static_cast<size_t>(std::max(0, region.Height())), 0),
          complete_(region.top),
          copied_(region.top) {}

    void TileFinished(const PixelRect& tile) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const PixelRect part = tile.Intersected(region_);
        for (int32_t y = part.top; y < part.bottom; ++y) {
            filled_[static_cast<size_t>(y - region_.top)] += part.Width();
        }
        while (complete_ < region_.bottom &&
               filled_[static_cast<size_t>(complete_ - region_.top)] >= region_.Width()) {
            ++complete_;
        }
        const int32_t end = std::min(complete_, limit_);
        if (end <= copied_) {
            return;
        }
        output_.CopyOverlap(PixelRect(region_.left, copied_, region_.right, end), pixels_);
        copied_ = end;
        rows_.Advance(end);
    }

    // The rows from the region's top that are in the output already.
    int32_t CopiedTo() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return copied_;
    }

private:
    const PixelRect region_;
    const int32_t limit_;
    RowGate& rows_;
    VLImageBuffer& output_;
    const VLImageBuffer& pixels_;
    std::mutex mutex_;
    std::vector<int32_t> filled_;  // pixels of each row finished so far
    int32_t complete_;
    int32_t copied_;
};

// What the threads of one stage share: the tasks are taken in order from `next`, their results
// combined into `total`; `running` counts the helpers that have not yet returned, and the last
// one to return wakes `waiting` and `helpersDone` (under `mutex`, which also guards `total`).
template <typename T>
struct StageRun {
    const typename RenderStage<T>::TaskList* tasks = nullptr;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    VLResult total = VLResult::kSuccess;
    int running = 0;
    QEventLoop* waiting = nullptr;
    std::condition_variable helpersDone;

    bool Running() {
        const std::lock_guard<std::mutex> lock(mutex);
        return running != 0;
    }

    void HelperDone() {
        const std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0) {
            if (waiting != nullptr) {
                QMetaObject::invokeMethod(waiting, &QEventLoop::quit, Qt::QueuedConnection);
            }
            helpersDone.notify_all();
        }
    }

    void WaitForHelpers() {
        std::unique_lock<std::mutex> lock(mutex);
        helpersDone.wait(lock, [this] { return running == 0; });
    }

    void RunTasks() {
        for (;;) {
            const size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= tasks->size()) {
                return;
            }
            const VLResult result = ProcessTask<T>()((*tasks)[index]);
            const std::lock_guard<std::mutex> lock(mutex);
            CombineRenderResults(total, result);
        }
    }
};

// Runs one stage's tasks on the worker threads and waits for them in a nested event loop that
// forwards progress every 33 ms. Workers the system does not give leave their share to the
// others; with none at all the calling thread runs every task itself.
template <typename T>
VLResult RunStageTasks(const typename RenderStage<T>::TaskList& tasks,
                       const FinalRenderingAbort& tester, RenderJob& job,
                       std::shared_ptr<ProgressRange> range, FinalRenderingProgress& progress) {
    QEventLoop loop;
    auto* proxy =
        new FinalRenderProxy<T>(&tester, &job, &tasks, std::move(range), &progress, &loop);
    auto run = std::make_shared<StageRun<T>>();
    run->tasks = &tasks;
    run->waiting = &loop;

    const int wanted = static_cast<int>(std::min<size_t>(tasks.size(), WorkerThreadLimit()));
    int started = 0;
    for (; started < wanted; ++started) {
        {
            const std::lock_guard<std::mutex> lock(run->mutex);
            ++run->running;
        }
        if (!TryStartWorker([run] {
                run->RunTasks();
                run->HelperDone();
            })) {
            const std::lock_guard<std::mutex> lock(run->mutex);
            --run->running;
            break;
        }
    }
    if (started == 0) {
        run->RunTasks();
        proxy->update();
        return run->total;
    }

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, proxy, &FinalRenderProxyBase::update);
    // Also ends the wait should a wake-up have been missed.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&run, &loop] {
        if (!run->Running()) {
            loop.quit();
        }
    });
    timer.start(kProgressIntervalMs);
    if (run->Running()) {
        loop.exec();
    }
    // A loop the application left from outside (it is ending) does not run again: entering it
    // would return at once, round and round. The helpers are waited for without events.
    run->WaitForHelpers();
    timer.stop();
    // A stage shorter than the report interval still reports where it ended.
    proxy->update();
    // No helper may wake this loop once it is gone.
    const std::lock_guard<std::mutex> lock(run->mutex);
    run->waiting = nullptr;
    return run->total;
}

template <typename T>
VLResult RenderFinal(RenderJob& job, RenderPipeline<T>& pipeline) {
    const RunningRender running;
    if (running.Refused() || !job.filter || !(job.zoom > 0.0) || !std::isfinite(job.zoom)) {
        return VLResult::kError;
    }
    // Keys the set lacks take their registered defaults rather than reading as zeros.
    AddMissingDefaults(job.parameters);

    // 1-3: sizes and the area to render at output scale.
    const PixelLayout layout = job.layout;
    const PixelRect scaledSource = job.ScaledSourceRect();
    const PixelRect scaledRender = job.ScaledRenderRect();
    const int width = scaledSource.Width();
    const int height = scaledSource.Height();
    QSize outputSize;
    if (job.outputBuffer) {
        outputSize = QSize(job.outputBuffer->bounds.Width(), job.outputBuffer->bounds.Height());
    } else {
        outputSize = job.filter->OutputSize(job.purpose, job.parameters, QSize(width, height));
    }
    const PixelRect outputBounds(0, 0, outputSize.width(), outputSize.height());
    const PixelRect area =
        job.filter->OutputRect(scaledRender, job.imageRect, 1.0 / job.zoom, job.parameters)
            .Intersected(outputBounds);

    // 4-5: stages, regions, progress and the tester (which clears the abort flag).
    pipeline.Reset(1);
    pipeline.Configure(job.parameters);
    std::vector<PixelRect> regions;
    pipeline.SplitIntoRegions(regions, area, job.parameters, job.world.preferences);
    // A host that takes the regions back can likewise write out the rows they complete.
    if (job.sourceRows != nullptr || job.resultRows != nullptr || job.imageSource != nullptr) {
        OrderForRowsInAndOut(regions);
    }
    // Without stages (a filter mode the pipeline does not know) every region would be handed
    // over unrendered: the render fails before anything is written.
    if (!regions.empty() && pipeline.Stages().empty()) {
        return VLResult::kError;
    }
    FinalRenderingProgress progress(regions);
    const FinalRenderingAbort tester;

    // 6: the selection mask at full size and at output scale.
    std::shared_ptr<SingleChannelImage<T>> mask;
    std::shared_ptr<SingleChannelImage<T>> scaledMask;
    if (job.HasMask()) {
        mask = std::make_shared<SingleChannelImage<T>>(job.renderRect);
        const VLResult read = job.ReadMask(mask->Bounds(), mask->buffer);
        if (read != VLResult::kSuccess) {
            return read;
        }
        if (job.scaledMaskBuffer) {
            if (job.scaledMaskBuffer->pixelBytes != mask->buffer.pixelBytes) {
                return VLResult::kError;
            }
            scaledMask = std::make_shared<SingleChannelImage<T>>(scaledRender);
            // Pixels the given mask does not cover count as not selected.
            for (int32_t y = scaledRender.top; y < scaledRender.bottom; ++y) {
                std::fill_n(scaledMask->Row(y), scaledRender.Width(), T{0});
            }
            scaledMask->buffer.CopyOverlap(scaledMask->Bounds(), *job.scaledMaskBuffer);
        } else {
            scaledMask = std::make_shared<SingleChannelImage<T>>(mask->buffer);
        }
    }

    // 7: the context of the pass.
    RenderStageContext<T> context;
    context.sourceRect = job.sourceRect;
    context.renderRect = job.renderRect;
    context.imageRect = job.imageRect;
    context.sourceBounds = job.sourceRect;
    context.scaledSourceRect = scaledSource;
    context.outputBounds = outputBounds;
    context.scaledRenderRect = scaledRender;
    context.scaledMask = scaledMask.get();
    context.mask = mask.get();
    context.parameters = &job.parameters;
    context.abortTester = &tester;
    context.inverseZoom = 1.0 / job.zoom;
    context.maskFlag = job.maskFlag && layout.hasAlpha;
    context.notFinalOutput = job.purpose != kRenderFinalOutput;
    context.purpose = job.purpose;
    context.randomSeed = job.randomSeed;
    context.automationFlag = job.automationFlag;
    context.world = job.world;
    context.regionCount = static_cast<int32_t>(regions.size());

    // 8
    const int threadCount = job.multiThreaded ? IdealThreadCount() : 1;

    // The rows of the output that no region from index k on writes: the top of the highest
    // region still to come (the whole output once none is left).
    std::vector<int32_t> finalRowsFrom(regions.size() + 1, outputBounds.bottom);
    for (size_t k = regions.size(); k-- > 0;) {
        finalRowsFrom[k] = std::min(finalRowsFrom[k + 1], regions[k].top);
    }

    // The layout of a stage input viewed in a held source.
    PixelLayout heldLayout = layout;
    heldLayout.UpdateTotalChannels();

    // 9: the regions in order, each stage after the other.
    ReusedPixels regionPixels;
    ReusedPixels inputPixels;
    for (size_t i = 0; i < regions.size(); ++i) {
        try {
            context.regionIndex = static_cast<int32_t>(i);
            auto regionImage = regionPixels.ImageOver<T>(layout, regions[i]);

            double totalWeight = 0.0;
            for (const auto& stage : pipeline.Stages()) {
                totalWeight += stage->Weight(context);
            }
            double start = 0.0;
            std::unique_ptr<RegionRowsOut> rowsOut;
            for (const auto& stage : pipeline.Stages()) {
                // A pipeline whose stages all weigh nothing moves only between regions.
                const double share = totalWeight > 0.0 ? stage->Weight(context) / totalWeight : 0.0;
                const double end = start + share;
                auto range = std::make_shared<ProgressRange>(&progress, start, end);
                start = end;

                PixelRect in;
                stage->InputRect(regions[i], scaledRender, context, width, height, in);
                in.Intersect(PixelRect(0, 0, width, height));
                std::shared_ptr<Image<T>> input;
                if (!in.IsEmpty()) {
                    // A source held whole at the render's size and depth is read in place.
                    const VLImageBuffer* held = nullptr;
                    const VLResult found = job.HeldScaledSource(
                        width, height, static_cast<int>(sizeof(T)), held);
                    if (found != VLResult::kSuccess) {
                        return found;
                    }
                    if (held != nullptr && in.IsEmptyOrInside(held->bounds) &&
                        held->channels == heldLayout.totalChannels) {
                        input = std::make_shared<Image<T>>(heldLayout, held->Window(in));
                    } else {
                        input = inputPixels.ImageOver<T>(layout, in);
                        const VLResult read = job.ReadScaledSource(input->buffer, width, height);
                        if (read != VLResult::kSuccess) {
                            return read;
                        }
                    }
                    context.inputImage = input;
                    // Pixels no task writes keep the source's values.
                    CopyRegionInBands(*regionImage, *input, input->Bounds());
                }
                if (VLImageBuffer* extra = stage->ExtraInput(layout, context)) {
                    const VLResult read =
                        job.ReadScaledSource(*extra, extra->bounds.Width(), extra->bounds.Height());
                    if (read != VLResult::kSuccess) {
                        return read;
                    }
                }
                context.regionImage = regionImage;

                // The last stage's finished rows go to the encoder while the region renders.
                if (job.resultRows != nullptr && job.imageSource == nullptr && job.outputBuffer &&
                    stage == pipeline.Stages().back()) {
                    rowsOut = std::make_unique<RegionRowsOut>(regions[i], finalRowsFrom[i + 1],
                                                              *job.resultRows, *job.outputBuffer,
                                                              regionImage->buffer);
                    context.tileFinished = [out = rowsOut.get()](const PixelRect& tile) {
                        out->TileFinished(tile);
                    };
                }
                typename RenderStage<T>::TaskList tasks;
                stage->CreateTasks(tasks, threadCount, context);
                for (const auto& task : tasks) {
                    task->SetProgressSink(std::make_shared<RenderStageTaskProgress>());
                }
                const VLResult result = RunStageTasks<T>(tasks, tester, job, range, progress);
                context.tileFinished = nullptr;
                if (result != VLResult::kSuccess) {
                    return result;
                }
                // A Cancel after the stage's tasks had passed their checks.
                if (job.progressDelegate != nullptr && job.progressDelegate->IsAborted()) {
                    return VLResult::kAborted;
                }
                context.inputImage.reset();
            }

            // Rows handed over while the region rendered are in the output already.
            const PixelRect& region = regions[i];
            const int32_t copied = rowsOut ? rowsOut->CopiedTo() : region.top;
            VLImageBuffer rest = copied > region.top
                                     ? regionImage->buffer.Window(PixelRect(
                                           region.left, copied, region.right, region.bottom))
                                     : VLImageBuffer(regionImage->buffer);
            const VLResult written = job.WriteResult(rest);
            if (written != VLResult::kSuccess) {
                return written;
            }
            if (job.resultRows != nullptr) {
                job.resultRows->Advance(finalRowsFrom[i + 1]);
            }
            progress.SetCompletedRegions(static_cast<int>(i) + 1);
            context.regionImage.reset();
        } catch (const std::bad_alloc&) {
            return VLResult::kOutOfMemory;
        } catch (const std::exception&) {
            return VLResult::kError;
        } catch (...) {
            return VLResult::kError;
        }
    }

    // 10: the filter keeps the parameters it rendered with.
    const int mode =
        job.parameters.contains(Key::FiMO) ? job.parameters.value(Key::FiMO).toInt() : -1;
    job.filter->Params(mode) = job.parameters;
    return VLResult::kSuccess;
}

}  // namespace

bool FinalRenderRunning() {
    return g_finalRenderRunning;
}

VLResult RenderFinalImage(RenderJob& job) {
    if (!job.filter) {
        return VLResult::kError;
    }
    const int depth = (job.imageSource != nullptr || job.sourceBuffer) ? job.BytesPerSample() : 0;
    if (depth == 1) {
        const auto pipeline = job.filter->Pipeline8();
        return pipeline ? RenderFinalImage8(job, *pipeline) : VLResult(VLResult::kError);
    }
    if (depth == 2) {
        const auto pipeline = job.filter->Pipeline16();
        return pipeline ? RenderFinalImage16(job, *pipeline) : VLResult(VLResult::kError);
    }
    return VLResult::kError;
}

VLResult RenderFinalImage8(RenderJob& job, RenderPipeline<unsigned char>& pipeline) {
    return RenderFinal(job, pipeline);
}

VLResult RenderFinalImage16(RenderJob& job, RenderPipeline<unsigned short>& pipeline) {
    return RenderFinal(job, pipeline);
}

FinalRenderingProgress::FinalRenderingProgress(const std::vector<PixelRect>& regions)
    : regionCount(static_cast<int32_t>(regions.size())) {
    weights.reserve(regions.size());
    double total = 0.0;
    for (const PixelRect& region : regions) {
        // 64-bit area: a region side past 46340 would overflow 32 bits.
        const double weight =
            static_cast<double>(int64_t{region.bottom - region.top} * (region.right - region.left));
        weights.push_back(weight);
        total += weight;
    }
    for (double& weight : weights) {
        weight = total > 0.0 ? weight / total : 0.0;
    }
}

void FinalRenderingProgress::Update(double x) {
    const double weight = currentRegion >= 0 && currentRegion < regionCount
                              ? weights[static_cast<size_t>(currentRegion)]
                              : 0.0;
    const auto value = static_cast<int32_t>(std::floor(scale * (x * weight + doneFraction) + 0.5));
    lastReported = std::max(lastReported, value);
}

void FinalRenderingProgress::SetCompletedRegions(int n) {
    currentRegion = n;
    doneFraction = 0.0;
    for (int k = 0; k < n && k < regionCount; ++k) {
        doneFraction += weights[static_cast<size_t>(k)];
    }
}

FinalRenderProxyBase::FinalRenderProxyBase(const AbortTester* tester, RenderJob* job,
                                           std::shared_ptr<ProgressRange> stageRange,
                                           FinalRenderingProgress* progress, QObject* parent)
    : QObject(parent),
      tester_(tester),
      job_(job),
      stageRange_(std::move(stageRange)),
      progress_(progress) {}

void FinalRenderProxyBase::update() {
    try {
        if (tester_->IsAborted()) {
            return;
        }
        if (job_->progressDelegate != nullptr && job_->progressDelegate->IsAborted()) {
            FinalRenderingAbort::SetAborted();
        }
        stageRange_->Update(SlowestTaskProgress());
        if (job_->progressDelegate != nullptr) {
            job_->progressDelegate->SetProgress(
                static_cast<double>(progress_->lastReported) / progress_->scale, QString());
        }
    } catch (...) {
        FinalRenderingAbort::SetAborted();
    }
}
