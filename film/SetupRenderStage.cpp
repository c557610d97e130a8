/*
 * Builds a FilmSetup for a region and publishes it through the pipeline. The stage queues one
 * task, whose Run copies the previous setup, refreshes the preference switches, texture layers and
 * the tone-curve lookup of the current mode, and then replaces the pipeline's setup pointer. The
 * layer lists stay in the pipeline and the setup only points to them.
 */
#include "film/SetupRenderStage.h"

#include "film/EmulsorRenderPipeline.h"
#include "film/ParameterLookup.h"
#include "film/effects/CurveLookup.h"
#include "film/effects/TextureFiles.h"
#include "model/ParameterKeys.h"
#include "system/Preferences.h"

template <typename T>
void SetupRenderStage<T>::CreateTasks(typename RenderStage<T>::TaskList& tasks, int /*threadCount*/,
                                      RenderStageContext<T>& context) {
    // One task whatever the thread count, because Run changes the pipeline's layer lists and setup
    // without a lock.
    tasks.push_back(std::make_shared<SetupRenderStageTask<T>>(this, &context));
}

template <typename T>
void SetupRenderStage<T>::InputRect(const PixelRect& /*region*/,
                                    const PixelRect& /*scaledRenderRect*/,
                                    RenderStageContext<T>& /*context*/, int /*width*/,
                                    int /*height*/, PixelRect& /*input*/) {}

template <typename T>
double SetupRenderStage<T>::Weight(RenderStageContext<T>& /*context*/) {
    return 0.0;
}

template <typename T>
VLResult SetupRenderStageTask<T>::Run() {
    RenderStageContext<T>& context = *this->context;
    EmulsorRenderPipeline<T>& pipeline = *setupStage->pipeline;
    const ParameterSet empty;
    const ParameterSet& parameters = context.parameters != nullptr ? *context.parameters : empty;
    if (context.abortTester != nullptr) {
        context.abortTester->Test();
    }

    // Works on a copy, so holders of the previous shared setup keep an unchanged object. Fields
    // not written below carry over, such as the lookup of the other mode.
    FilmSetup next = pipeline.setup ? *pipeline.setup : FilmSetup();
    next.outputOnNewLayer = context.world.preferences.outputOnNewLayer;
    next.grainDisabled = context.world.preferences.grainDisabled;

    // Layers are added only to an empty list, so later regions reuse the same entries and the At
    // calls below find theirs.
    if (pipeline.overlayLayers.Count() == 0) {
        pipeline.overlayLayers.AddLayer();
        pipeline.overlayLayers.AddLayer();
    }
    if (pipeline.borderLayers.Count() == 0) {
        pipeline.borderLayers.AddLayer();
    }
    pipeline.overlayLayers.At(0)->FromString(GetStringParameter(parameters, Key::TLLy));
    pipeline.overlayLayers.At(1)->FromString(GetStringParameter(parameters, Key::TDLy));
    pipeline.borderLayers.At(0)->FromString(GetStringParameter(parameters, Key::TBLy));
    LoadTextures(pipeline.overlayLayers);
    LoadTextures(pipeline.borderLayers);
    // These are plain addresses of the pipeline's lists: the setup is usable only while they
    // exist, and it sees later changes to them.
    next.overlayLayers = &pipeline.overlayLayers;
    next.borderLayers = &pipeline.borderLayers;

    static const DummyAbortTester never;
    const AbortTester& abort = context.abortTester != nullptr ? *context.abortTester : never;
    ProgressRange range(this->progressSink.get(), 0.0, 1.0);
    const int mode = GetIntParameter(parameters, Key::FiMO);
    if (mode == Code::m7cf) {
        // Takes the layout of the source, else of the region, else plain RGB. Alpha is dropped
        // because the curve needs colour only, and the channel total must then be recomputed.
        PixelLayout layout = context.inputImage    ? context.inputImage->layout
                             : context.regionImage ? context.regionImage->layout
                                                   : PixelLayout(PixelLayout::kModeRGB, 3, false);
        layout.hasAlpha = false;
        layout.UpdateTotalChannels();
        auto lookup = MakeSharedFloatImage(layout, kCurveLookupSize);
        ToneCurve curve = PrepareToneCurveWithPush(parameters);
        // The lookup starts as an identity ramp, so after this call each sample holds the curve's
        // result for its own position.
        ApplyColorToneCurveWithPush(curve, *lookup, {abort, &range});
        next.colorCurveLut = std::move(lookup);
        next.colorCurveNeutral = !curve.HasEffect();
    } else if (mode == Code::m7bw) {
        auto lookup =
            MakeSharedFloatImage(PixelLayout(PixelLayout::kModeGray, 1, false), kCurveLookupSize);
        ToneCurve curve = PrepareToneCurveWithPush(parameters);
        ApplyToneCurveWithPush(curve, *lookup, {abort, &range});
        next.grayCurveLut = std::move(lookup);
        next.grayCurveNeutral = !curve.HasEffect();
    }
    // Published last and as a whole: an exception thrown above leaves the previous setup in place,
    // though the layer lists may already have changed.
    pipeline.setup = std::make_shared<const FilmSetup>(std::move(next));
    range.Update(1.0);
    return VLResult::kSuccess;
}

std::shared_ptr<Image<float>> MakeSharedFloatImage(const PixelLayout& layout, int n) {
    auto lut = std::make_shared<Image<float>>(layout, PixelRect(0, 0, n, 1));
    const int32_t start = lut->layout.ColorStart();
    float* pixel = lut->Row(0);
    for (int i = 0; i < n; ++i, pixel += lut->pixelStride) {
        // With n = 5 the samples are 0, 0.25, 0.5, 0.75 and 1; the test avoids 0 / 0 for a single
        // pixel.
        const float value = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        for (int32_t c = 0; c < lut->layout.colorChannels; ++c) {
            pixel[start + c] = value;
        }
        if (lut->layout.hasAlpha) {
            pixel[lut->layout.AlphaPosition()] = 1.0f;
        }
    }
    return lut;
}

// The member templates are defined here and declared extern in the header, so another sample type
// needs an entry in both places.
template class SetupRenderStage<unsigned char>;
template class SetupRenderStage<unsigned short>;
template class SetupRenderStageTask<unsigned char>;
template class SetupRenderStageTask<unsigned short>;
