#pragma once
// What the film pipeline's stages share: the pointer to the pipeline that lists them (which
// outlives them) and the input rectangle, the region grown on every side by the film margin
// (not clipped: the renderer clips it to the image).
//
// The main stages make their tasks through CreateMainTasks: on the thread that drives the render
// it prepares the region's FilmRenderPlan (with the current file index and the new-layer offer of
// the context's world), cuts the region image into
// MainStageTileCount tiles (for the global pool's thread count) and makes one task per non-empty
// tile, each sharing the plan. Without a region image there are no tasks.

#include <QThreadPool>
#include <memory>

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

// A main task: one tile and the region's plan (which carries the set-up stage's result); the
// task never reads the pipeline.
template <typename T>
class FilmMainRenderStageTask : public TileRenderStageTask<T> {
public:
    FilmMainRenderStageTask(FilmRenderStage<T>* stage_, RenderStageContext<T>* context_,
                            std::shared_ptr<Image<T>> tile_,
                            std::shared_ptr<const FilmRenderPlan> plan_)
        : TileRenderStageTask<T>(stage_, context_, std::move(tile_)),
          plan(std::move(plan_)),
          setup(plan->setup) {}

    // The context's abort tester, or one that never stops a render.
    const AbortTester& Abort() const {
        static const DummyAbortTester never;
        return this->context->abortTester != nullptr ? *this->context->abortTester : never;
    }

    std::shared_ptr<const FilmRenderPlan> plan;
    std::shared_ptr<const FilmSetup> setup;
};

template <typename Task, typename T>
void CreateMainTasks(FilmRenderStage<T>& stage, typename RenderStage<T>::TaskList& tasks,
                     int threadCount, RenderStageContext<T>& context) {
    if (!context.regionImage) {
        return;
    }
    std::shared_ptr<const FilmRenderPlan> plan = PrepareRegionPlan(*stage.pipeline, context);
    const PixelRect sourceBounds = context.inputImage ? context.inputImage->Bounds() : PixelRect();
    const int count = MainStageTileCount(context.regionImage->Bounds(), threadCount,
                                         QThreadPool::globalInstance()->maxThreadCount(),
                                         plan->margin, sourceBounds, plan->peakFloatsPerPixel);
    for (auto& view : SplitIntoTileViews(*context.regionImage, count)) {
        tasks.push_back(std::make_shared<Task>(&stage, &context, std::move(view), plan));
    }
}

extern template std::shared_ptr<const FilmRenderPlan> PrepareRegionPlan(
    const EmulsorRenderPipeline<unsigned char>&, const RenderStageContext<unsigned char>&);
extern template std::shared_ptr<const FilmRenderPlan> PrepareRegionPlan(
    const EmulsorRenderPipeline<unsigned short>&, const RenderStageContext<unsigned short>&);
