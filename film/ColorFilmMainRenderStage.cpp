#include "film/ColorFilmMainRenderStage.h"

#include "film/ColorFilter.h"
#include "film/CurveLookup.h"
#include "film/DyeStrips.h"
#include "film/EmulsorRenderPipeline.h"
#include "film/FloatTile.h"
#include "film/Focus.h"
#include "film/Grain.h"
#include "film/Infrared.h"
#include "film/MainTaskFrame.h"
#include "film/SplitToning.h"
#include "film/TaskFrame.h"
#include "film/TextureBlend.h"
#include "film/Vignette.h"

template <typename T>
void ColorFilmMainRenderStage<T>::CreateTasks(typename RenderStage<T>::TaskList& tasks,
                                              int threadCount, RenderStageContext<T>& context) {
    CreateMainTasks<ColorFilmMainRenderStageTask<T>>(*this, tasks, threadCount, context);
}

template <typename T>
VLResult ColorFilmMainRenderStageTask<T>::Run() {
    if (!this->tile) {
        return VLResult::kSuccess;
    }
    const RenderStageContext<T>& context = *this->context;
    const FilmRenderPlan& plan = *this->plan;
    const EmulsorRenderPipeline<T>& pipeline = *this->pipeline;
    Image<T>& tile = *this->tile;
    const DummyAbortTester never;
    const AbortTester& abort = context.abortTester != nullptr ? *context.abortTester : never;
    ProgressUpdateSink* sink = this->progressSink.get();
    abort.Test();

    CopySourceIntoTile(context, tile);
    const ProgressSlices slices = ColorFilmProgressSlices(plan, pipeline.overlayLayers.Count() > 0,
                                                          pipeline.borderLayers.Count() > 0);
    const PixelRect working = MainTaskWorkingRect(context, tile.Bounds(), plan.margin);
    if (!working.IsEmpty()) {
        const Image<T>& source = *context.inputImage;
        const float o = plan.outputIntensity;
        ProgressRange range;
        const auto slice = [&](int i) {
            range.Set(sink, slices[static_cast<size_t>(i)].first,
                      slices[static_cast<size_t>(i)].second);
            return &range;
        };

        auto image = CreateFloatBuffer(tile.layout, working);
        ConvertTileToFloat(source, *image);
        std::unique_ptr<Image<float>> copy;
        if (o < 1.0f) {
            copy = CreateFloatBuffer(image->layout, working);
            copy->CopyRegionFrom(*image, working);
        }
        std::unique_ptr<Image<float>> infraredCopy;
        if (plan.infrared) {
            infraredCopy = CreateFloatBuffer(image->layout, working);
            infraredCopy->CopyRegionFrom(*image, working);
        }

        ApplyVignette(plan.vignette, *image, &abort, slice(0));
        ApplyDyeStrips(plan.dyeStrips, *image, abort, slice(1));
        if (pipeline.colorCurveNeutral || !pipeline.colorCurveLut) {
            ApplyNeutralCurveLimit(*image, image->layout.colorChannels);
        } else {
            ApplyToneCurveChannels(*pipeline.colorCurveLut, *image);
        }
        slice(2)->Update(1.0);
        ApplyColorFilter(plan.colorFilter, *image, &abort, slice(3));
        if (plan.colorToning.active) {
            ApplyColorInkToning(plan.colorToning.inks, *image);
        }
        slice(4)->Update(1.0);
        if (infraredCopy) {
            ApplyInfrared(plan.infraredParams, *infraredCopy, *image, abort, slice(5));
            infraredCopy.reset();  // read by the infrared step only
        }
        ApplyFocus(plan.focus, *image, abort, slice(6));
        // Focus was the last step to read the margin; the steps after it work pixel by pixel at
        // absolute positions, so they run on the tile's part of the working image only.
        Image<float> inner(*image, tile.Bounds());
        ClampColorSamples(inner);
        const TexturePass& effects = plan.effectsTextures;
        if (pipeline.overlayLayers.Count() > 0) {
            ApplyTextureLayers(pipeline.overlayLayers, context.scaledSourceRect, slice(7), inner,
                               effects.opacity, effects.protect, effects.centre);
        }
        if (!plan.grainDisabled) {
            ApplyColorGrain(plan.grain, inner, &abort, slice(8));
        }
        if (copy) {
            BlendOutputIntensity(*copy, inner, o);
            copy.reset();
        }
        const TexturePass& border = plan.borderTextures;
        if (pipeline.borderLayers.Count() > 0) {
            ApplyTextureLayers(pipeline.borderLayers, context.scaledSourceRect, slice(9), inner,
                               border.opacity, border.protect, border.centre);
        }
        ConvertFloatToTile(inner, tile);
    }
    CompositeTileUnderMask(context, plan, tile);
    this->ReportProgress(1.0);
    return VLResult::kSuccess;
}

template class ColorFilmMainRenderStage<unsigned char>;
template class ColorFilmMainRenderStage<unsigned short>;
template class ColorFilmMainRenderStageTask<unsigned char>;
template class ColorFilmMainRenderStageTask<unsigned short>;
