/*
 * Copies what a region's plan needs from the pipeline and the stage context into FilmRenderInputs,
 * and returns the prepared plan as a shared, read-only object.
 */
#include "film/FilmRenderStage.h"

#include "film/EmulsorRenderPipeline.h"

template <typename T>
std::shared_ptr<const FilmRenderPlan> PrepareRegionPlan(const EmulsorRenderPipeline<T>& pipeline,
                                                        const RenderStageContext<T>& context) {
    FilmRenderInputs inputs;
    inputs.parameters = context.parameters;
    inputs.imageRect = context.imageRect;
    inputs.scaledOutputRect = context.scaledSourceRect;
    inputs.fullOutputRect = context.sourceRect;
    inputs.scaleFactor = context.inverseZoom;
    // The input image's layout wins; the region image's is used only without one, and with neither
    // the default layout stays.
    if (context.inputImage) {
        inputs.sourceLayout = context.inputImage->layout;
    } else if (context.regionImage) {
        inputs.sourceLayout = context.regionImage->layout;
    }
    inputs.fileSeed = pipeline.seed + context.world.currentFileIndex;
    inputs.setup = pipeline.setup;
    inputs.hasMask = context.scaledMask != nullptr;
    inputs.hostOffersNewLayer = context.world.newLayerAvailable;
    inputs.notFinalOutput = context.notFinalOutput;
    return std::make_shared<const FilmRenderPlan>(PrepareFilmRenderPlan(inputs));
}

// The template's body is visible only here, so a further sample type needs its own instantiation
// here, matching the extern declarations in the header.
template std::shared_ptr<const FilmRenderPlan> PrepareRegionPlan(
    const EmulsorRenderPipeline<unsigned char>&, const RenderStageContext<unsigned char>&);
template std::shared_ptr<const FilmRenderPlan> PrepareRegionPlan(
    const EmulsorRenderPipeline<unsigned short>&, const RenderStageContext<unsigned short>&);
