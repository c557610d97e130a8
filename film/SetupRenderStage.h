#pragma once
// SetupRenderStage: the first stage of every film render. It makes one task per region, which
// prepares what the main stage's tasks of that region read from the pipeline: the "Disable
// Grain" switch, the texture layer settings and the tone-curve lookup image of the render's mode.
// Its weight is 0, so it takes no share of the progress.
//
// The task also reads "FilterDialog" / "Output On New Layer" for the composite rule, so that no
// main task reads preferences. It runs alone, before the region's main tasks are made.

#include <memory>

#include "film/FilmRenderStage.h"
#include "imaging/core/Image.h"

template <typename T>
class SetupRenderStage : public FilmRenderStage<T> {
public:
    using FilmRenderStage<T>::FilmRenderStage;

    void CreateTasks(typename RenderStage<T>::TaskList& tasks, int threadCount,
                     RenderStageContext<T>& context) override;
    // No source pixels: the set-up reads only the parameters and the region's layout, and the
    // renderer would otherwise read and copy the whole region with its margin once more.
    void InputRect(const PixelRect& region, const PixelRect& scaledRenderRect,
                   RenderStageContext<T>& context, int width, int height,
                   PixelRect& input) override;
    double Weight(RenderStageContext<T>& context) override;
};

template <typename T>
class SetupRenderStageTask : public TileRenderStageTask<T> {
public:
    SetupRenderStageTask(SetupRenderStage<T>* stage_, RenderStageContext<T>* context_)
        : TileRenderStageTask<T>(stage_, context_, nullptr), setupStage(stage_) {}

    VLResult Run() override;

private:
    SetupRenderStage<T>* setupStage;
};

// A lookup image one row high and n samples wide over (0, 0, n, 1) whose every colour sample of
// pixel i holds i / (n - 1); throws std::bad_alloc.
std::shared_ptr<Image<float>> MakeSharedFloatImage(const PixelLayout& layout, int n);

extern template class SetupRenderStage<unsigned char>;
extern template class SetupRenderStage<unsigned short>;
extern template class SetupRenderStageTask<unsigned char>;
extern template class SetupRenderStageTask<unsigned short>;
