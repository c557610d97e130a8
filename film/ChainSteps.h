#pragma once
// The steps of the two chains, one table row each: the share of a task's progress the step
// reports and the float samples per working pixel a task holds while it runs. The progress
// slices and the working-memory estimate (FilmRenderPlan::peakFloatsPerPixel) are both read off
// these tables, so a new effect adds its kernel call and one row.
//
// Colour film: progress weights, turned into consecutive slices of 0..1. Black and white: fixed
// ranges of 0..1 (a step that does not run leaves its range unreported; the tone curve reports
// nothing).

#include <array>
#include <cstddef>
#include <utility>

struct FilmRenderPlan;

// What a row reads besides the plan.
struct ChainFacts {
    bool hasOverlayLayers = false;
    bool hasBorderLayers = false;
    // Working-memory terms, in float samples per working pixel.
    int colour = 1;         // the source's total channels
    int gray = 1;           // the gray image: one sample plus alpha
    int copy = 0;           // 1 when the output intensity keeps an unprocessed copy
    int focus = 0;          // 1 when focus holds a scratch copy
    bool halation = false;  // the infrared record glows
};

enum class ColorStep {
    kVignette,
    kDyeStrips,
    kCurves,
    kColorFilter,
    kSplitToning,
    kInfrared,
    kFocus,
    kEffectsTextures,
    kGrain,
    kBorderTextures,
    kCount
};

enum class GrayStep {
    kColorFilter,
    kGrayConversion,
    kVignette,
    kFocus,
    kEffectsTextures,
    kGrain,
    kBorderTextures,
    kSplitToning,
    kCount
};

inline constexpr size_t kColorStepCount = static_cast<size_t>(ColorStep::kCount);
inline constexpr size_t kGrayStepCount = static_cast<size_t>(GrayStep::kCount);

// The progress slices of the colour chain: consecutive ranges of 0..1, each as wide as its
// weight over the total (at least 1), the last ending at 1.
using ProgressSlices = std::array<std::pair<double, double>, kColorStepCount>;
ProgressSlices ColorFilmProgressSlices(const FilmRenderPlan& plan, bool hasOverlayLayers,
                                       bool hasBorderLayers);

// The fixed progress range of a black-and-white step.
std::pair<double, double> GrayStepRange(GrayStep step);

// The most float samples per working pixel any step of the plan's chain holds.
int ChainPeakFloats(const FilmRenderPlan& plan, const ChainFacts& facts);
