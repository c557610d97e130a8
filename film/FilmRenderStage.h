#pragma once
// What the film pipeline's stages share: the pointer to the pipeline that lists them (which
// outlives them) and the input rectangle, the region grown on every side by the film margin
// (not clipped: the renderer clips it to the image).

#include "film/FilmMargin.h"
#include "imaging/RenderStage.h"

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

// One task per non-empty tile of the context's region image, made by `make(tile view)`; none
// without a region image.
template <typename T, typename MakeTask>
void CreateTileTasks(typename RenderStage<T>::TaskList& tasks, int threadCount,
                     RenderStageContext<T>& context, MakeTask make) {
    if (!context.regionImage) {
        return;
    }
    for (auto& view : SplitIntoTileViews(*context.regionImage, threadCount)) {
        tasks.push_back(make(std::move(view)));
    }
}
