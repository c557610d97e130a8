#include "film/BlackAndWhiteMainRenderStage.h"

#include "film/ColorFilter.h"
#include "film/CurveLookup.h"
#include "film/EmulsorRenderPipeline.h"
#include "film/FloatTile.h"
#include "film/Grain.h"
#include "film/GreyMix.h"
#include "film/MainTaskFrame.h"
#include "film/TaskFrame.h"
#include "film/Vignette.h"

PixelLayout GrayWorkingLayout(const PixelLayout& tile) {
    return PixelLayout(PixelLayout::kModeGray, 1, tile.hasAlpha, 1, 1);
}

namespace {

// Until the inks are applied, every colour channel carries the gray value.
void SpreadGray(const Image<float>& gray, Image<float>& rgb) {
    const PixelRect area = gray.Bounds().Intersected(rgb.Bounds());
    const int start = rgb.layout.ColorStart();
    for (int y = area.top; y < area.bottom; ++y) {
        const float* g = gray.PixelAt(area.left, y);
        float* p = rgb.PixelAt(area.left, y) + start;
        for (int x = area.left; x < area.right; ++x, g += gray.pixelStride, p += rgb.pixelStride) {
            for (int c = 0; c < rgb.layout.colorChannels; ++c) {
                p[c] = g[0];
            }
        }
    }
}

}  // namespace

template <typename T>
void BlackAndWhiteMainRenderStage<T>::CreateTasks(typename RenderStage<T>::TaskList& tasks,
                                                  int threadCount, RenderStageContext<T>& context) {
    CreateMainTasks<BlackAndWhiteMainRenderStageTask<T>>(*this, tasks, threadCount, context);
}

template <typename T>
VLResult BlackAndWhiteMainRenderStageTask<T>::Run() {
    if (!this->tile) {
        return VLResult::kSuccess;
    }
    const RenderStageContext<T>& context = *this->context;
    const FilmRenderPlan& plan = *this->plan;
    const EmulsorRenderPipeline<T>& pipeline = *this->pipeline;
    Image<T>& tile = *this->tile;
    const AbortTester* abort = context.abortTester;
    ProgressUpdateSink* sink = this->progressSink.get();

    CopySourceIntoTile(context, tile);
    const PixelRect working = MainTaskWorkingRect(context, tile.Bounds(), plan.margin);
    if (!working.IsEmpty()) {
        const Image<T>& source = *context.inputImage;
        const float h = plan.outputIntensity;
        ProgressRange range;

        auto gray = CreateFloatBuffer(GrayWorkingLayout(tile.layout), working);
        auto colour = CreateFloatBuffer(source.layout, working);
        ConvertTileToFloat(source, *colour);
        range.Set(sink, 0.0, 0.05);
        ApplyColorFilter(plan.colorFilter, *colour, abort, &range);
        range.Set(sink, 0.05, 0.075);
        ConvertToBlackAndWhite(plan.greyMix, *colour, *gray, abort, &range);
        // The colour image is not read again before toning overwrites it: release it while the
        // gray effects need their memory.
        colour.reset();

        std::unique_ptr<Image<float>> copy;
        if (h < 1.0f) {
            copy = CreateFloatBuffer(gray->layout, working);
            copy->CopyRegionFrom(*gray, working);
        }
        range.Set(sink, 0.075, 0.15);
        ApplyVignette(plan.vignette, *gray, abort, &range);
        if (pipeline.grayCurveNeutral || !pipeline.grayCurveLut) {
            ApplyNeutralCurveLimit(*gray, 1);
        } else {
            ApplyCurveLut(*pipeline.grayCurveLut, *gray);
        }
        if (gray->layout.hasAlpha) {
            ClampColorSamples(*gray);
        }
        if (!plan.grainDisabled) {
            range.Set(sink, 0.6, 0.8);
            ApplyGrain(plan.grain, *gray, abort, &range);
        }
        if (copy) {
            BlendOutputIntensity(*copy, *gray, h);
            copy.reset();
        }

        colour = CreateFloatBuffer(source.layout, working);
        if (colour->layout.hasAlpha) {
            // Toning writes the colour samples only; alpha comes from the source.
            ConvertTileToFloat(source, *colour);
        }
        SpreadGray(*gray, *colour);
        ConvertFloatToTile(*colour, tile);
    }
    CompositeTileUnderMask(context, plan, tile);
    this->ReportProgress(1.0);
    return VLResult::kSuccess;
}

template class BlackAndWhiteMainRenderStage<unsigned char>;
template class BlackAndWhiteMainRenderStage<unsigned short>;
template class BlackAndWhiteMainRenderStageTask<unsigned char>;
template class BlackAndWhiteMainRenderStageTask<unsigned short>;
