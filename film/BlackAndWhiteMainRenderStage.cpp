/*
 * Renders one tile in black and white: source samples become a float colour image, then a gray one
 * that takes the effects, and toning turns the gray back into colour for the tile. CreateTasks
 * hands the work to CreateMainTasks, and RenderTile holds the order of the steps. Steps that
 * handle each pixel by itself run through InRowBands on views of the shared buffers, while focus
 * gets the whole gray image at once. Large buffers live only as long as a later step reads them,
 * which keeps the peak memory of a tile down.
 */
#include "film/BlackAndWhiteMainRenderStage.h"

#include "film/FloatTile.h"
#include "film/MainTaskFrame.h"
#include "film/RowBands.h"
#include "film/TaskFrame.h"
#include "film/effects/ColorFilter.h"
#include "film/effects/CurveLookup.h"
#include "film/effects/Focus.h"
#include "film/effects/Grain.h"
#include "film/effects/GreyMix.h"
#include "film/effects/SplitToning.h"
#include "film/effects/TextureBlend.h"
#include "film/effects/Vignette.h"

// The alpha flag is carried over because RenderTile asks the gray image, not the tile, whether to
// clamp.
PixelLayout GrayWorkingLayout(const PixelLayout& tile) {
    return PixelLayout(PixelLayout::kModeGray, 1, tile.hasAlpha, 1, 1);
}

template <typename T>
void BlackAndWhiteMainRenderStage<T>::CreateTasks(typename RenderStage<T>::TaskList& tasks,
                                                  int threadCount, RenderStageContext<T>& context) {
    CreateMainTasks<BlackAndWhiteMainRenderStageTask<T>>(*this, tasks, threadCount, context);
}

// There is no early return: an empty working rectangle skips the whole chain, but the tile, which
// then still holds the copied source, is composited and reported as done like the others.
template <typename T>
void BlackAndWhiteMainRenderStageTask<T>::RenderTile(Image<T>& tile, ProgressUpdateSink* sink) {
    const RenderStageContext<T>& context = *this->context;
    const FilmRenderPlan& plan = *this->plan;
    const FilmSetup& film = *this->setup;
    const AbortTester& abort = this->Abort();

    CopySourceIntoTile(context, tile);
    // Larger than the tile by the plan's margin, so that focus finds neighbouring pixels beyond
    // the tile's edge.
    const PixelRect working = MainTaskWorkingRect(context, tile.Bounds(), plan.margin);
    if (!working.IsEmpty()) {
        const Image<T>& source = *context.inputImage;
        const float h = plan.outputIntensity;
        ProgressRange range;

        auto gray = CreateFloatBuffer(GrayWorkingLayout(tile.layout), working);
        auto colour = CreateFloatBuffer(source.layout, working);
        // Large working images run their pixel-by-pixel steps band by band on idle threads
        // (InRowBands); bands report no progress of their own.
        const auto step = [&](GrayStep s) {
            // All steps share this one range object, and each call points it at another part of
            // the progress. A step must therefore be finished before the next call, and a returned
            // pointer must not be kept.
            const auto [from, to] = GrayStepRange(s);
            range.Set(sink, from, to);
            return &range;
        };
        ProgressRange filterRange(sink, GrayStepRange(GrayStep::kColorFilter).first,
                                  GrayStepRange(GrayStep::kColorFilter).second);
        ProgressRange grayRange(sink, GrayStepRange(GrayStep::kGrayConversion).first,
                                GrayStepRange(GrayStep::kGrayConversion).second);
        // Spans both steps, 0 to 0.075, because they run in one pass. When the image is not split,
        // the filter reports into 0 to 0.05 and the gray conversion into 0.05 to 0.075; the
        // pointer given to the lambda only tells which case applies.
        ProgressRange conversion(sink, filterRange.from, grayRange.to);
        InRowBands(*colour, &conversion, [&](Image<float>& band, ProgressUpdateSink* whole) {
            ConvertTileToFloat(source, band);
            ApplyColorFilter(plan.colorFilter, band, {abort, whole ? &filterRange : nullptr});
            // A view on the same rows of the gray image, so what the band writes lands in the
            // shared buffer.
            Image<float> grayBand(*gray, band.Bounds());
            ConvertToBlackAndWhite(plan.greyMix, band, grayBand,
                                   {abort, whole ? &grayRange : nullptr});
        });
        // The colour image is not read again before toning overwrites it: release it while the
        // gray effects need their memory.
        colour.reset();

        // Taken after the gray conversion and before the vignette, so a lower output intensity
        // leads back to the plain gray picture and not to the colours of the source. At full
        // intensity the copy and its memory are saved.
        std::unique_ptr<Image<float>> copy;
        if (h < 1.0f) {
            copy = CreateFloatBuffer(gray->layout, working);
            copy->CopyRegionFrom(*gray, working);
        }
        InRowBands(*gray, step(GrayStep::kVignette),
                   [&](Image<float>& band, ProgressUpdateSink* progress) {
                       ApplyVignette(plan.vignette, band, {abort, progress});
                       // Vignette and curve share one pass, and the curve reports no progress: the
                       // tile goes from 0.15 straight to 0.35, where focus begins. A missing table
                       // is handled like a neutral curve, so the pointer is not followed when
                       // null.
                       if (film.grayCurveNeutral || !film.grayCurveLut) {
                           ApplyNeutralCurveLimit(band, 1);
                       } else {
                           ApplyCurveLut(*film.grayCurveLut, band);
                       }
                   });
        // Not split into bands, because this step reads pixels around the one it writes.
        ApplyFocus(plan.focus, *gray, {abort, step(GrayStep::kFocus)});
        // Focus was the last step to read the margin; the steps after it work pixel by pixel at
        // absolute positions, so they run on the tile's part of the working images only.
        Image<float> inner(*gray, tile.Bounds());
        if (inner.layout.hasAlpha) {
            ClampColorSamples(inner);
        }
        const TexturePass& effects = plan.effectsTextures;
        if (film.HasOverlayLayers()) {
            InRowBands(inner, step(GrayStep::kEffectsTextures),
                       [&](Image<float>& band, ProgressUpdateSink* progress) {
                           ApplyTextureLayers(*film.overlayLayers, context.scaledSourceRect,
                                              progress, band, effects.opacity, effects.protect,
                                              effects.centre);
                       });
        }
        if (!plan.grainDisabled) {
            InRowBands(inner, step(GrayStep::kGrain),
                       [&](Image<float>& band, ProgressUpdateSink* progress) {
                           ApplyGrain(plan.grain, band, {abort, progress});
                       });
        }
        // The blend's place in the chain decides what the output intensity weakens: vignette,
        // curve, focus, effects textures and grain come before it, while the border textures come
        // after it and keep their full strength.
        if (copy) {
            InRowBands(inner, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
                BlendOutputIntensity(*copy, band, h);
            });
            copy.reset();
        }
        const TexturePass& border = plan.borderTextures;
        if (film.HasBorderLayers()) {
            InRowBands(inner, step(GrayStep::kBorderTextures),
                       [&](Image<float>& band, ProgressUpdateSink* progress) {
                           ApplyTextureLayers(*film.borderLayers, context.scaledSourceRect,
                                              progress, band, border.opacity, border.protect,
                                              border.centre);
                       });
        }

        // Covers only the tile's part this time, since no later step needs the margin.
        colour = CreateFloatBuffer(source.layout, inner.Bounds());
        if (colour->layout.hasAlpha) {
            // Toning writes the colour samples only; alpha comes from the source.
            ConvertTileToFloat(source, *colour);
        }
        InRowBands(*colour, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
            // Toning and write-back share the pass, so each band is converted to the tile's sample
            // type right after its colours are made.
            ApplyInkToning(plan.inkToning, inner, band);
            Image<T> tileBand(tile, band.Bounds());
            ConvertFloatToTile(band, tileBand);
        });
        // The bands above get no progress sink, so the range from 0.9 to 1.0 is completed here in
        // one go.
        step(GrayStep::kSplitToning)->Update(1.0);
    }
    // Must follow the write-back, since it works on the finished samples in the tile.
    CompositeTileUnderMask(context, plan, tile);
    if (sink != nullptr) {
        sink->Update(1.0);
    }
}

// The template bodies are in this file and the header declares these instances extern, so another
// sample type needs a line here and one there, or linking fails.
template class BlackAndWhiteMainRenderStage<unsigned char>;
template class BlackAndWhiteMainRenderStage<unsigned short>;
template class BlackAndWhiteMainRenderStageTask<unsigned char>;
template class BlackAndWhiteMainRenderStageTask<unsigned short>;
