/*
 * Turns one region's inputs into the values its tasks read, then sizes the work.
 * PrepareFilmRenderPlan fills the plan from top to bottom, because later fields depend on earlier
 * ones, and ends with the peak floats per working pixel. The plan's margin then feeds
 * MainStageTileCount, and the cut tiles go with that peak to MainStageTaskCount, which lowers its
 * count until ConcurrentWorkingBytes fits the budget. The sizing functions keep no state between
 * calls.
 */
#include "film/FilmRenderPlan.h"

#include <algorithm>
#include <cmath>

#include "film/ChainSteps.h"
#include "film/FilmMargin.h"
#include "film/ParameterLookup.h"
#include "film/TaskFrame.h"
#include "model/ParameterKeys.h"

namespace {

// Blur strength of the focus step: CFbo plus the softening of push processing.
float BlurStrength(const ParameterSet& set) {
    // CFbo 50 with BWpu 1.5 gives 0.5 + 0.5 * 0.6 = 0.8; CFbo 100 with BWpu 3 gives 1.6, which the
    // clamp cuts to 1.
    const float s = static_cast<float>(GetIntParameter(set, Key::CFbo) * 0.01) +
                    static_cast<float>(GetDoubleParameter(set, Key::BWpu) / 3) * 0.6f;
    return std::clamp(s, 0.0f, 1.0f);
}

// The chain's working-memory terms for the plan (ChainPeakFloats reads them).
ChainFacts MemoryFacts(const FilmRenderPlan& plan, const ParameterSet& set,
                       const PixelLayout& source) {
    ChainFacts facts;
    facts.colour = std::max(1, static_cast<int>(source.totalChannels));
    // One tone sample, plus alpha if present: a four-channel source with alpha gives colour 4 and
    // gray 2.
    facts.gray = 1 + (source.hasAlpha ? 1 : 0);
    facts.copy = plan.outputIntensity < 1.0f ? 1 : 0;
    facts.halation = GetIntParameter(set, Key::IRho) > 0;
    facts.focus = plan.focus.active ? 1 : 0;
    return facts;
}

}  // namespace

FilmRenderPlan PrepareFilmRenderPlan(const FilmRenderInputs& inputs) {
    const ParameterSet empty;
    const ParameterSet& set = inputs.parameters != nullptr ? *inputs.parameters : empty;
    FilmRenderPlan plan;
    plan.mode = GetIntParameter(set, Key::FiMO);
    const bool colour = plan.mode == Code::m7cf;
    plan.margin = FilmMargin(set, inputs.imageRect);
    plan.outputIntensity = OutputIntensity(set);
    CompositeRuleInputs rule;
    rule.hasMask = inputs.hasMask;
    rule.hostOffersNewLayer = inputs.hostOffersNewLayer;
    // A default FilmSetup replaces a null one, so the reads below can dereference plan.setup
    // without a check.
    plan.setup = inputs.setup ? inputs.setup : std::make_shared<const FilmSetup>();
    rule.outputOnNewLayer = plan.setup->outputOnNewLayer;
    rule.renderKindFlag = inputs.notFinalOutput;
    plan.composite = ShouldCompositeOverOriginal(rule);
    plan.grainDisabled = plan.setup->grainDisabled;

    plan.colorFilter = PrepareColorFilter(set);
    if (!colour) {
        plan.greyMix = PrepareGreyMix(set);
    }
    plan.vignette =
        PrepareVignette(set, inputs.scaledOutputRect, inputs.fullOutputRect, inputs.scaleFactor);
    plan.focus = PrepareFocus(set, inputs.imageRect, inputs.scaleFactor, inputs.scaledOutputRect,
                              colour ? FocusForm::kColor : FocusForm::kBlackAndWhite);
    plan.grain = PrepareGrain(set, inputs.imageRect, inputs.scaleFactor, inputs.fileSeed, colour);
    plan.effectsTextures = PrepareEffectsTexturePass(set);
    plan.borderTextures = PrepareBorderTexturePass(set);
    if (colour) {
        plan.dyeStrips = PrepareDyeStrips(set);
        plan.colorToning = PrepareColorSplitToning(set, inputs.sourceLayout);
        plan.infraredParams = PrepareInfrared(set, inputs.imageRect, inputs.scaleFactor);
    } else {
        // The ink strengths are percentages scaled by the output intensity, which must be set by
        // now: BW1s 50 at intensity 0.5 gives 0.25.
        const float h = plan.outputIntensity;
        plan.inkToning = PrepareSplitToning(
            set, static_cast<float>(GetIntParameter(set, Key::BW1s)) * 0.01f * h,
            static_cast<float>(GetIntParameter(set, Key::BW2s)) * 0.01f * h, inputs.sourceLayout);
    }

    plan.infrared = GetIntParameter(set, Key::IRco) != 0;
    plan.splitToningWeighted =
        GetIntParameter(set, Key::BW1s) != 0 || GetIntParameter(set, Key::BW2s) != 0;
    // Tests the parameters rather than plan.focus.active; push softening alone (BWpu above 0, CFbo
    // 0) is enough to set it.
    plan.focusWeighted = BlurStrength(set) > 0.0f || GetDoubleParameter(set, Key::CFsa) > 0.0;
    plan.grainWeighted = GetDoubleParameter(set, Key::CGst) != 0.0;

    // Has to come last: MemoryFacts reads outputIntensity and focus.active from the plan, and
    // ChainPeakFloats takes the plan too.
    plan.peakFloatsPerPixel = ChainPeakFloats(plan, MemoryFacts(plan, set, inputs.sourceLayout));
    return plan;
}

size_t MainTaskWorkingBytes(const PixelRect& tile, int margin, const PixelRect& sourceBounds,
                            int floatsPerPixel) {
    // Margin outside the source costs nothing: a 100 x 100 tile in a corner of a larger source,
    // with margin 10, works on 110 x 110 pixels, and at 4 floats each that is 193600 bytes.
    const PixelRect working = tile.Inflated(margin).Intersected(sourceBounds);
    if (working.IsEmpty()) {
        return 0;
    }
    return static_cast<size_t>(working.Width()) * static_cast<size_t>(working.Height()) *
           static_cast<size_t>(floatsPerPixel) * sizeof(float);
}

namespace {

// The pixels the tiles' working images cover together.
double WorkingArea(const PixelRect& region, int count, int margin, const PixelRect& sourceBounds) {
    double working = 0.0;
    for (const PixelRect& tile : region.SplitIntoTiles(static_cast<unsigned>(count))) {
        const PixelRect w = tile.Inflated(margin).Intersected(sourceBounds);
        // Overlap counts once for every tile that reads it. Multiplying in double keeps large
        // areas from overflowing int.
        working += w.IsEmpty() ? 0.0 : static_cast<double>(w.Width()) * w.Height();
    }
    return working;
}

}  // namespace

int MainStageTileCount(const PixelRect& region, int margin, const PixelRect& sourceBounds) {
    const PixelRect covered = region.Intersected(sourceBounds);
    if (covered.IsEmpty()) {
        return 1;
    }
    const auto area = static_cast<double>(covered.Width()) * covered.Height();
    // A 256 x 256 region inside the source has area 65536, so most is 2 and parallel below is 8.
    const auto most = static_cast<int>(std::ceil(area / kMainTileArea));
    int count = 1;
    // Counting down makes the first fit the largest. Each n is tried on the real split, since the
    // margin's cost depends on the tiles' shapes and the clipping. If none fits, count stays 1.
    for (int n = most; n > 1; --n) {
        if (WorkingArea(region, n, margin, sourceBounds) <= area * 1.25) {
            count = n;
            break;
        }
    }
    // Enough tiles for a many-core machine, as long as their working images cover at most twice
    // the region and the tiles stay a quarter of kMainTileArea or larger.
    const int parallel = std::min(kParallelTiles, static_cast<int>(area / (kMainTileArea / 4)));
    for (int n = parallel; n > count; --n) {
        if (WorkingArea(region, n, margin, sourceBounds) <= area * 2.0) {
            return n;
        }
    }
    return count;
}

size_t ConcurrentWorkingBytes(const std::vector<PixelRect>& tiles, int tasks, int poolThreads,
                              int margin, const PixelRect& sourceBounds, int floatsPerPixel) {
    size_t largest = 0;
    for (const PixelRect& tile : tiles) {
        largest =
            std::max(largest, MainTaskWorkingBytes(tile, margin, sourceBounds, floatsPerPixel));
    }
    // Tasks beyond the pool's threads wait without a working image, so they add nothing.
    const int running = std::max(1, std::min(tasks, poolThreads));
    return largest * static_cast<size_t>(running);
}

int MainStageTaskCount(const std::vector<PixelRect>& tiles, int threadCount, int poolThreads,
                       int margin, const PixelRect& sourceBounds, int floatsPerPixel,
                       size_t budget) {
    int count = std::clamp(static_cast<int>(tiles.size()), 1, std::max(1, threadCount));
    // With 8 tasks on a pool of 4, the estimate stays the same down to 4 tasks and first shrinks
    // at 3. A single task is kept even when it exceeds the budget.
    while (count > 1 && ConcurrentWorkingBytes(tiles, count, poolThreads, margin, sourceBounds,
                                               floatsPerPixel) > budget) {
        --count;
    }
    return count;
}
