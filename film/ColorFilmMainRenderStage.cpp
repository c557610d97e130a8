/*
 * Renders one tile through the colour-film effects. RenderTile copies the source into the tile,
 * converts it to a float image that can reach past the tile by the plan's margin, changes that
 * image in place step by step, then converts the tile's part back and composites it. The context,
 * plan and film setup are only read here, while the float image and the optional unprocessed
 * copies belong to the one call. Infrared and focus get the whole working image; the other steps
 * are handed out in row bands.
 */
#include "film/ColorFilmMainRenderStage.h"

#include "film/FloatTile.h"
#include "film/MainTaskFrame.h"
#include "film/RowBands.h"
#include "film/TaskFrame.h"
#include "film/effects/ColorFilter.h"
#include "film/effects/CurveLookup.h"
#include "film/effects/DyeStrips.h"
#include "film/effects/Focus.h"
#include "film/effects/Grain.h"
#include "film/effects/Infrared.h"
#include "film/effects/SplitToning.h"
#include "film/effects/TextureBlend.h"
#include "film/effects/Vignette.h"

template <typename T>
void ColorFilmMainRenderStage<T>::CreateTasks(typename RenderStage<T>::TaskList& tasks,
                                              int threadCount, RenderStageContext<T>& context) {
    CreateMainTasks<ColorFilmMainRenderStageTask<T>>(*this, tasks, threadCount, context);
}

template <typename T>
void ColorFilmMainRenderStageTask<T>::RenderTile(Image<T>& tile, ProgressUpdateSink* sink) {
    const RenderStageContext<T>& context = *this->context;
    const FilmRenderPlan& plan = *this->plan;
    const FilmSetup& film = *this->setup;
    const AbortTester& abort = this->Abort();
    abort.Test();

    // If the working rectangle turns out empty, the chain below is skipped and the tile goes from
    // this copy straight to compositing.
    CopySourceIntoTile(context, tile);
    const ProgressSlices slices =
        ColorFilmProgressSlices(plan, film.HasOverlayLayers(), film.HasBorderLayers());
    // The margin gives focus neighbours outside the tile. The steps before focus must therefore
    // cover the margin too, or focus would mix processed with unprocessed pixels along tile edges.
    const PixelRect working = MainTaskWorkingRect(context, tile.Bounds(), plan.margin);
    if (!working.IsEmpty()) {
        const Image<T>& source = *context.inputImage;
        const float o = plan.outputIntensity;
        ProgressRange range;
        // All steps share the one range object: each call aims it at that step's slice and returns
        // its address. A step must be finished with its sink before the next call moves the range.
        const auto slice = [&](ColorStep step) {
            const auto [from, to] = slices[static_cast<size_t>(step)];
            range.Set(sink, from, to);
            return &range;
        };

        auto image = CreateFloatBuffer(tile.layout, working);
        std::unique_ptr<Image<float>> copy;
        // At full intensity nothing is blended back, so the buffer is not allocated.
        if (o < 1.0f) {
            copy = CreateFloatBuffer(image->layout, working);
        }
        std::unique_ptr<Image<float>> infraredCopy;
        if (plan.infrared) {
            infraredCopy = CreateFloatBuffer(image->layout, working);
        }
        // Large working images run their pixel-by-pixel steps band by band on idle threads
        // (InRowBands).
        InRowBands(*image, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
            ConvertTileToFloat(source, band);
            // The copies are filled in the same pass as the conversion, before the vignette starts
            // changing the samples in place. Each band writes only its own rows of a copy.
            for (Image<float>* unprocessed : {copy.get(), infraredCopy.get()}) {
                if (unprocessed != nullptr) {
                    Image<float>(*unprocessed, band.Bounds()).CopyRegionFrom(band, band.Bounds());
                }
            }
        });

        // The steps before infrared and focus work pixel by pixel at absolute positions.
        InRowBands(*image, slice(ColorStep::kVignette),
                   [&](Image<float>& band, ProgressUpdateSink* progress) {
                       ApplyVignette(plan.vignette, band, {abort, progress});
                   });
        InRowBands(*image, slice(ColorStep::kDyeStrips),
                   [&](Image<float>& band, ProgressUpdateSink* progress) {
                       ApplyDyeStrips(plan.dyeStrips, band, {abort, progress});
                   });
        InRowBands(*image, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
            // The table is dereferenced only after both tests, so a film without a table takes the
            // neutral path.
            if (film.colorCurveNeutral || !film.colorCurveLut) {
                ApplyNeutralCurveLimit(band, band.layout.colorChannels);
            } else {
                ApplyToneCurveChannels(*film.colorCurveLut, band);
            }
        });
        // The curve pass gets no sink, so its slice is completed here in one go. With a slice of
        // 0.2 to 0.3, progress moves to 0.3.
        slice(ColorStep::kCurves)->Update(1.0);
        InRowBands(*image, slice(ColorStep::kColorFilter),
                   [&](Image<float>& band, ProgressUpdateSink* progress) {
                       ApplyColorFilter(plan.colorFilter, band, {abort, progress});
                       // Split toning runs inside the colour filter's band, directly on the
                       // filtered samples, which saves a second pass over the image. Its own slice
                       // is closed after the pass, whether toning is active or not.
                       if (plan.colorToning.active) {
                           ApplyColorInkToning(plan.colorToning.inks, band);
                       }
                   });
        slice(ColorStep::kSplitToning)->Update(1.0);
        // The copy exists exactly when the plan asks for infrared. The step gets the unprocessed
        // samples besides the processed image, and the copy is released before focus starts, which
        // keeps the two from holding memory together.
        if (infraredCopy) {
            ApplyInfrared(plan.infraredParams, *infraredCopy, *image,
                          {abort, slice(ColorStep::kInfrared)});
            infraredCopy.reset();  // read by the infrared step only
        }
        ApplyFocus(plan.focus, *image, {abort, slice(ColorStep::kFocus)});
        // Focus was the last step to read the margin; the steps after it work pixel by pixel at
        // absolute positions, so they run on the tile's part of the working image only.
        Image<float> inner(*image, tile.Bounds());
        InRowBands(inner, nullptr,
                   [&](Image<float>& band, ProgressUpdateSink*) { ClampColorSamples(band); });
        const TexturePass& effects = plan.effectsTextures;
        if (film.HasOverlayLayers()) {
            InRowBands(inner, slice(ColorStep::kEffectsTextures),
                       [&](Image<float>& band, ProgressUpdateSink* progress) {
                           ApplyTextureLayers(*film.overlayLayers, context.scaledSourceRect,
                                              progress, band, effects.opacity, effects.protect,
                                              effects.centre);
                       });
        }
        if (!plan.grainDisabled) {
            InRowBands(inner, slice(ColorStep::kGrain),
                       [&](Image<float>& band, ProgressUpdateSink* progress) {
                           ApplyColorGrain(plan.grain, band, {abort, progress});
                       });
        }
        // The blend comes after the effects textures and grain, so the output intensity covers
        // them, and before the border, which keeps its own opacity. The copy spans the margin as
        // well, so every band of the inner image lies within it.
        if (copy) {
            InRowBands(inner, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
                BlendOutputIntensity(*copy, band, o);
            });
            copy.reset();
        }
        const TexturePass& border = plan.borderTextures;
        if (film.HasBorderLayers()) {
            InRowBands(inner, slice(ColorStep::kBorderTextures),
                       [&](Image<float>& band, ProgressUpdateSink* progress) {
                           ApplyTextureLayers(*film.borderLayers, context.scaledSourceRect,
                                              progress, band, border.opacity, border.protect,
                                              border.centre);
                       });
        }
        // Bands come from the inner image, so margin pixels are never written to the tile. The
        // tile view uses the band's bounds, which keeps both in the same coordinates.
        InRowBands(inner, nullptr, [&](Image<float>& band, ProgressUpdateSink*) {
            Image<T> tileBand(tile, band.Bounds());
            ConvertFloatToTile(band, tileBand);
        });
    }
    CompositeTileUnderMask(context, plan, tile);
    // Reports completion even when steps, or the whole chain, were skipped.
    if (sink != nullptr) {
        sink->Update(1.0);
    }
}

// The templates are defined in this source file, so another sample type needs its instantiation
// here and the matching extern declaration in the header.
template class ColorFilmMainRenderStage<unsigned char>;
template class ColorFilmMainRenderStage<unsigned short>;
template class ColorFilmMainRenderStageTask<unsigned char>;
template class ColorFilmMainRenderStageTask<unsigned short>;
