#pragma once
// Render stages and their per-tile tasks.
//
// A stage turns the pixels of one region into tasks (normally one per tile of the context's
// regionImage); the renderer runs a stage's tasks concurrently on the global thread pool through
// ProcessTask and runs the stages of a region one after another, so whatever a stage's tasks
// write into shared pipeline state is complete before the next stage creates its tasks.
//
// Rules for tasks:
// - Run() executes on a pool thread; it reads the context and what it refers to, and writes
//   only its own tile.
// - Between its steps it calls context->abortTester->Test(), which throws RenderAbortException
//   when the render is to stop; any exception is turned into a result code by ProcessTask
//   (1 abort, -108 out of memory, -1 anything else) and never crosses the pool.
// - It reports progress 0..1 through its sink (typically through stack-local ProgressRanges
//   over the shares of its steps) and reports 1.0 when done.
//
// Stages are created, asked and destroyed on the thread that drives the render.

#include <memory>
#include <utility>
#include <vector>

#include "imaging/core/PixelLayout.h"
#include "imaging/core/Progress.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/core/VLResult.h"
#include "render/RenderStageContext.h"

template <typename T>
class RenderStageTask;

template <typename T>
class RenderStage {
public:
    using TaskList = std::vector<std::shared_ptr<RenderStageTask<T>>>;

    virtual ~RenderStage() = default;

    // Appends this stage's tasks for the context's current region to `tasks`.
    virtual void CreateTasks(TaskList& tasks, int threadCount, RenderStageContext<T>& context) = 0;

    // The source pixels, in scaled-source coordinates, the stage needs for `region`. The caller
    // presets `input` empty and clips the answer to (0, 0, width, height); the base leaves it
    // unchanged, so a stage that does not override this reads no input.
    virtual void InputRect(const PixelRect& region, const PixelRect& scaledRenderRect,
                           RenderStageContext<T>& context, int width, int height,
                           PixelRect& input) {
        (void)region;
        (void)scaledRenderRect;
        (void)context;
        (void)width;
        (void)height;
        (void)input;
    }

    // A further buffer, owned by the stage, that the renderer fills with the whole source
    // scaled to the buffer's own width and height before the tasks run; none by default.
    virtual VLImageBuffer* ExtraInput(const PixelLayout& layout, RenderStageContext<T>& context) {
        (void)layout;
        (void)context;
        return nullptr;
    }

    // The stage's share of a region's progress.
    virtual double Weight(RenderStageContext<T>& context) {
        (void)context;
        return 1.0;
    }

protected:
    RenderStage() = default;
};

template <typename T>
class RenderStageTask {
public:
    RenderStageTask(RenderStage<T>* stage_, RenderStageContext<T>* context_)
        : stage(stage_), context(context_) {}
    RenderStageTask(const RenderStageTask&) = delete;
    RenderStageTask& operator=(const RenderStageTask&) = delete;

    // The base does nothing and succeeds.
    virtual VLResult Run() { return VLResult::kSuccess; }

    virtual std::shared_ptr<ProgressUpdateSink> GetProgressSink() const { return progressSink; }
    virtual void SetProgressSink(std::shared_ptr<ProgressUpdateSink> sink) {
        progressSink = std::move(sink);
    }

    virtual ~RenderStageTask() = default;

    RenderStage<T>* stage;           // not owned
    RenderStageContext<T>* context;  // not owned
    std::shared_ptr<ProgressUpdateSink> progressSink;

protected:
    // Forwards a fraction to the sink, when there is one.
    void ReportProgress(double fraction) const {
        if (progressSink) {
            progressSink->Update(fraction);
        }
    }
};

// A task that writes one tile of the region image.
template <typename T>
class TileRenderStageTask : public RenderStageTask<T> {
public:
    TileRenderStageTask(RenderStage<T>* stage_, RenderStageContext<T>* context_,
                        std::shared_ptr<Image<T>> tile_)
        : RenderStageTask<T>(stage_, context_), tile(std::move(tile_)) {}

    // A view of the task's tile of the region image; it does not own the pixels.
    std::shared_ptr<Image<T>> tile;
};

// Views of `image` over `SplitIntoTiles(count)` of its bounds, in the split's order, without the
// empty pieces (a region thinner than the grid yields fewer tiles than asked for).
template <typename T>
std::vector<std::shared_ptr<Image<T>>> SplitIntoTileViews(Image<T>& image, int count) {
    std::vector<std::shared_ptr<Image<T>>> views;
    const std::vector<PixelRect> pieces =
        image.Bounds().SplitIntoTiles(static_cast<unsigned>(count < 1 ? 1 : count));
    views.reserve(pieces.size());
    for (const PixelRect& piece : pieces) {
        if (!piece.IsEmpty()) {
            views.push_back(std::make_shared<Image<T>>(image, piece));
        }
    }
    return views;
}
