#include "film/ColorFilmMainRenderStage.h"

#include "film/ColorFilter.h"
#include "film/CurveLookup.h"
#include "film/EmulsorRenderPipeline.h"
#include "film/FloatTile.h"
#include "film/Grain.h"
#include "film/MainTaskFrame.h"
#include "film/TaskFrame.h"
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
    const AbortTester* abort = context.abortTester;
    ProgressUpdateSink* sink = this->progressSink.get();
    if (abort != nullptr) {
        abort->Test();
    }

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

        ApplyVignette(plan.vignette, *image, abort, slice(0));
        if (pipeline.colorCurveNeutral || !pipeline.colorCurveLut) {
            ApplyNeutralCurveLimit(*image, image->layout.colorChannels);
        } else {
            ApplyToneCurveChannels(*pipeline.colorCurveLut, *image);
        }
        slice(2)->Update(1.0);
        ApplyColorFilter(plan.colorFilter, *image, abort, slice(3));
        ClampColorSamples(*image);
        if (!plan.grainDisabled) {
            ApplyColorGrain(plan.grain, *image, abort, slice(8));
        }
        if (copy) {
            BlendOutputIntensity(*copy, *image, o);
            copy.reset();
        }
        ConvertFloatToTile(*image, tile);
    }
    CompositeTileUnderMask(context, plan, tile);
    this->ReportProgress(1.0);
    return VLResult::kSuccess;
}

template class ColorFilmMainRenderStage<unsigned char>;
template class ColorFilmMainRenderStage<unsigned short>;
template class ColorFilmMainRenderStageTask<unsigned char>;
template class ColorFilmMainRenderStageTask<unsigned short>;
