#pragma once
// What the film pipeline's stages share: the pointer to the pipeline that lists them (which
// outlives them) and the input rectangle, the region grown on every side by the film margin
// (not clipped: the renderer clips it to the image).
//
// The main stages make their tasks through CreateMainTasks: on the thread that drives the render
// it prepares the region's FilmRenderPlan (with the current file index and the new-layer offer of
// the context's world), cuts the region image into MainStageTileCount tiles (a grid that follows
// the image, not the thread count, so that the pixels do not depend on the machine) and makes
// MainStageTaskCount tasks (one per thread, within the memory budget), each sharing the plan and
// the tiles. A task takes the next tile nobody has taken until none is left; which task renders
// a tile does not change its pixels. Without a region image there are no tasks.
//
// Progress: a task reports the share of the region's tiles done, its own tile's progress
// counting as a part of one; 1 when no tile is left for it. With the context's tileFinished set,
// the tiles are taken by their bottom edge and each is reported there once it is done.

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "film/FilmMargin.h"
#include "film/FilmRenderPlan.h"
#include "imaging/core/AbortTester.h"
#include "render/RenderStage.h"

template <typename T>
class EmulsorRenderPipeline;

template <typename T>
class FilmRenderStage : public RenderStage<T> {
public:
    explicit FilmRenderStage(EmulsorRenderPipeline<T>& pipeline_) : pipeline(&pipeline_) {}

    void InputRect(const PixelRect& region, const PixelRect& /*scaledRenderRect*/,
                   RenderStageContext<T>& context, int /*width*/, int /*height*/,
                   PixelRect& input) override {
        const ParameterSet empty;
        const ParameterSet& parameters =
            context.parameters != nullptr ? *context.parameters : empty;
        input = region.Inflated(FilmMargin(parameters, context.imageRect));
    }

    EmulsorRenderPipeline<T>* pipeline;  // not owned
};

// The plan of the context's current region (see the header comment).
template <typename T>
std::shared_ptr<const FilmRenderPlan> PrepareRegionPlan(const EmulsorRenderPipeline<T>& pipeline,
                                                        const RenderStageContext<T>& context);

// The tiles of one region's main stage, shared by its tasks.
template <typename T>
struct MainStageTiles {
    explicit MainStageTiles(std::vector<std::shared_ptr<Image<T>>> views_)
        : views(std::move(views_)) {}

    // The next tile nobody has taken, or null when none is left or a task failed.
    std::shared_ptr<Image<T>> Take() {
        if (failed.load(std::memory_order_relaxed)) {
            return nullptr;
        }
        const size_t i = next.fetch_add(1, std::memory_order_relaxed);
        return i < views.size() ? views[i] : nullptr;
    }

    const std::vector<std::shared_ptr<Image<T>>> views;  // views of the region image
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::atomic<bool> failed{false};  // a tile threw: the other tasks take no more
};

// Forwards a tile's progress as the share of the region's tiles done.
template <typename T>
class TileShareProgress : public ProgressUpdateSink {
public:
    TileShareProgress(ProgressUpdateSink* target_, const MainStageTiles<T>& tiles_)
        : target(target_), tiles(tiles_) {}

    void Update(double x) override {
        const auto total = static_cast<double>(tiles.views.size());
        const auto done = static_cast<double>(tiles.finished.load(std::memory_order_relaxed));
        target->Update(std::min(1.0, (done + x) / total));
    }

private:
    ProgressUpdateSink* target;
    const MainStageTiles<T>& tiles;
};

// A main task: the region's shared tiles and plan (which carries the set-up stage's result);
// the task never reads the pipeline. Run renders tiles until none is left; a subclass renders
// one tile through its chain.
template <typename T>
class FilmMainRenderStageTask : public RenderStageTask<T> {
public:
    FilmMainRenderStageTask(FilmRenderStage<T>* stage_, RenderStageContext<T>* context_,
                            std::shared_ptr<MainStageTiles<T>> tiles_,
                            std::shared_ptr<const FilmRenderPlan> plan_)
        : RenderStageTask<T>(stage_, context_),
          tiles(std::move(tiles_)),
          plan(std::move(plan_)),
          setup(plan->setup) {}

    VLResult Run() override {
        try {
            while (const std::shared_ptr<Image<T>> tile = tiles->Take()) {
                if (this->progressSink) {
                    TileShareProgress<T> share(this->progressSink.get(), *tiles);
                    RenderTile(*tile, &share);
                } else {
                    RenderTile(*tile, nullptr);
                }
                if (this->context->tileFinished) {
                    this->context->tileFinished(tile->Bounds());
                }
                tiles->finished.fetch_add(1, std::memory_order_relaxed);
            }
        } catch (...) {
            tiles->failed.store(true, std::memory_order_relaxed);
            throw;
        }
        this->ReportProgress(1.0);
        return VLResult::kSuccess;
    }

    // The context's abort tester, or one that never stops a render.
    const AbortTester& Abort() const {
        static const DummyAbortTester never;
        return this->context->abortTester != nullptr ? *this->context->abortTester : never;
    }

    std::shared_ptr<MainStageTiles<T>> tiles;
    std::shared_ptr<const FilmRenderPlan> plan;
    std::shared_ptr<const FilmSetup> setup;

protected:
    // Renders one tile of the region image; progress 0..1 into sink (may be null). Throws
    // RenderAbortException and std::bad_alloc.
    virtual void RenderTile(Image<T>& tile, ProgressUpdateSink* sink) = 0;
};

template <typename Task, typename T>
void CreateMainTasks(FilmRenderStage<T>& stage, typename RenderStage<T>::TaskList& tasks,
                     int threadCount, RenderStageContext<T>& context) {
    if (!context.regionImage) {
        return;
    }
    std::shared_ptr<const FilmRenderPlan> plan = PrepareRegionPlan(*stage.pipeline, context);
    const PixelRect sourceBounds = context.inputImage ? context.inputImage->Bounds() : PixelRect();
    const PixelRect region = context.regionImage->Bounds();
    std::vector<std::shared_ptr<Image<T>>> views = SplitIntoTileViews(
        *context.regionImage, MainStageTileCount(region, plan->margin, sourceBounds));
    if (views.empty()) {
        return;
    }
    if (context.tileFinished) {
        // Rows finished from the top down (a strip as tall as the region would hold every row
        // back); which tile is taken when changes no pixel.
        std::stable_sort(views.begin(), views.end(), [](const auto& a, const auto& b) {
            const PixelRect& x = a->Bounds();
            const PixelRect& y = b->Bounds();
            return x.bottom != y.bottom ? x.bottom < y.bottom : x.top < y.top;
        });
    }
    auto tiles = std::make_shared<MainStageTiles<T>>(std::move(views));
    std::vector<PixelRect> rects;
    for (const auto& view : tiles->views) {
        rects.push_back(view->Bounds());
    }
    const int count =
        MainStageTaskCount(rects, threadCount, QThreadPool::globalInstance()->maxThreadCount(),
                           plan->margin, sourceBounds, plan->peakFloatsPerPixel);
    for (int i = 0; i < count; ++i) {
        tasks.push_back(std::make_shared<Task>(&stage, &context, tiles, plan));
    }
}

extern template std::shared_ptr<const FilmRenderPlan> PrepareRegionPlan(
    const EmulsorRenderPipeline<unsigned char>&, const RenderStageContext<unsigned char>&);
extern template std::shared_ptr<const FilmRenderPlan> PrepareRegionPlan(
    const EmulsorRenderPipeline<unsigned short>&, const RenderStageContext<unsigned short>&);
