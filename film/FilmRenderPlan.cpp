#include "film/FilmRenderPlan.h"

#include <algorithm>

#include "film/FilmMargin.h"
#include "film/ParameterLookup.h"
#include "film/TaskFrame.h"
#include "model/ParameterKeys.h"

namespace {

// Blur strength of the focus step: CFbo plus the softening of push processing.
float BlurStrength(const ParameterSet& set) {
    const float s = static_cast<float>(GetIntParameter(set, Key::CFbo) * 0.01) +
                    static_cast<float>(GetDoubleParameter(set, Key::BWpu) / 3) * 0.6f;
    return std::clamp(s, 0.0f, 1.0f);
}

// Float samples per working pixel at the peak of each chain. Focus holds one scratch copy at a
// time (the halation's glow, then the blur's and the sharpening's copy); infrared holds its gray
// record and that record's glow. The texture passes hold an 8-bit placed texture and its
// converted copy over the working rectangle (at most 4 bytes per pixel each), counted as two
// floats.
int PeakFloats(const FilmRenderPlan& plan, const ParameterSet& set, const PixelLayout& source) {
    const int c = std::max(1, static_cast<int>(source.totalChannels));
    const int gray = 1 + (source.hasAlpha ? 1 : 0);
    const int copy = plan.outputIntensity < 1.0f ? 1 : 0;
    const bool halation = GetIntParameter(set, Key::IRho) > 0;
    const int focus = plan.focus.active ? 1 : 0;
    constexpr int kTextures = 2;
    if (plan.mode == Code::m7bw) {
        // The colour image is released after the gray conversion and made again for toning.
        const int start = c + gray;
        const int middle = gray * (1 + copy + focus);
        return std::max({start, middle + kTextures, c + gray});
    }
    const int infrared = plan.infrared ? c * (2 + copy) + gray * (1 + (halation ? 1 : 0)) : 0;
    const int middle = c * (1 + copy + focus);
    return std::max({infrared, middle, c * (1 + copy) + kTextures});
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
    rule.outputOnNewLayer = inputs.outputOnNewLayer;
    rule.renderKindFlag = inputs.notFinalOutput;
    plan.composite = ShouldCompositeOverOriginal(rule);
    plan.grainDisabled = inputs.grainDisabled;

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
        const float h = plan.outputIntensity;
        plan.inkToning = PrepareSplitToning(
            set, static_cast<float>(GetIntParameter(set, Key::BW1s)) * 0.01f * h,
            static_cast<float>(GetIntParameter(set, Key::BW2s)) * 0.01f * h, inputs.sourceLayout);
    }

    plan.infrared = GetIntParameter(set, Key::IRco) != 0;
    plan.splitToningWeighted =
        GetIntParameter(set, Key::BW1s) != 0 || GetIntParameter(set, Key::BW2s) != 0;
    plan.focusWeighted = BlurStrength(set) > 0.0f || GetDoubleParameter(set, Key::CFsa) > 0.0;
    plan.grainWeighted = GetDoubleParameter(set, Key::CGst) != 0.0;

    plan.peakFloatsPerPixel = PeakFloats(plan, set, inputs.sourceLayout);
    return plan;
}

ProgressSlices ColorFilmProgressSlices(const FilmRenderPlan& plan, bool hasOverlayLayers,
                                       bool hasBorderLayers) {
    const double weights[10] = {
        1.0,
        1.0,
        1.0,
        1.0,
        plan.splitToningWeighted ? 1.0 : 0.0,
        plan.infrared ? 1.0 : 0.0,
        plan.focusWeighted ? 1.0 : 0.0,
        hasOverlayLayers ? 1.0 : 0.0,
        !plan.grainDisabled && plan.grainWeighted ? 5.0 : 0.0,
        hasBorderLayers ? 1.0 : 0.0,
    };
    double total = 0.0;
    for (const double w : weights) {
        total += w;
    }
    total = std::max(total, 1.0);
    ProgressSlices slices;
    double start = 0.0;
    for (size_t i = 0; i < slices.size(); ++i) {
        const double end = i + 1 == slices.size() ? 1.0 : start + weights[i] / total;
        slices[i] = {start, end};
        start = end;
    }
    return slices;
}

size_t MainTaskWorkingBytes(const PixelRect& tile, int margin, const PixelRect& sourceBounds,
                            int floatsPerPixel) {
    const PixelRect working = tile.Inflated(margin).Intersected(sourceBounds);
    if (working.IsEmpty()) {
        return 0;
    }
    return static_cast<size_t>(working.Width()) * static_cast<size_t>(working.Height()) *
           static_cast<size_t>(floatsPerPixel) * sizeof(float);
}

size_t ConcurrentWorkingBytes(const PixelRect& region, int count, int poolThreads, int margin,
                              const PixelRect& sourceBounds, int floatsPerPixel) {
    size_t total = 0;
    size_t largest = 0;
    for (const PixelRect& tile : region.SplitIntoTiles(static_cast<unsigned>(count))) {
        const size_t bytes = MainTaskWorkingBytes(tile, margin, sourceBounds, floatsPerPixel);
        total += bytes;
        largest = std::max(largest, bytes);
    }
    const int running = std::max(1, poolThreads);
    return count <= running ? total : largest * static_cast<size_t>(running);
}

int MainStageTileCount(const PixelRect& region, int threadCount, int poolThreads, int margin,
                       const PixelRect& sourceBounds, int floatsPerPixel, size_t budget) {
    const int threads = std::max(1, threadCount);
    int count = threads;
    const PixelRect covered = region.Intersected(sourceBounds);
    if (threads > 1 && threads >= poolThreads && !covered.IsEmpty()) {
        const auto area = static_cast<double>(covered.Width()) * covered.Height();
        for (const int perThread : {4, 2}) {
            double working = 0.0;
            for (const PixelRect& tile :
                 region.SplitIntoTiles(static_cast<unsigned>(threads * perThread))) {
                const PixelRect w = tile.Inflated(margin).Intersected(sourceBounds);
                working += w.IsEmpty() ? 0.0 : static_cast<double>(w.Width()) * w.Height();
            }
            if (working <= area * 1.25) {
                count = threads * perThread;
                break;
            }
        }
    }
    while (count > 1 && ConcurrentWorkingBytes(region, count, poolThreads, margin, sourceBounds,
                                               floatsPerPixel) > budget) {
        count = count > threads ? threads : count - 1;
    }
    return count;
}
