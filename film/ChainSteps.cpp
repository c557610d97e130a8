#include "film/ChainSteps.h"

#include <algorithm>

#include "film/FilmRenderPlan.h"
#include "model/ParameterKeys.h"

namespace {

// The texture passes hold an 8-bit placed texture and its converted copy over the working
// rectangle (at most 4 bytes per pixel each), counted as two floats.
constexpr int kTextures = 2;

// Row i of a table describes step i.
template <typename Row, size_t N>
constexpr bool InStepOrder(const Row (&rows)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (static_cast<size_t>(rows[i].step) != i) {
            return false;
        }
    }
    return true;
}

struct ColorRow {
    ColorStep step;
    double (*weight)(const FilmRenderPlan&, const ChainFacts&);
    int (*floats)(const FilmRenderPlan&, const ChainFacts&);
};

// The working image and the copy of the output intensity.
int Working(const FilmRenderPlan&, const ChainFacts& f) {
    return f.colour * (1 + f.copy);
}
double Always(const FilmRenderPlan&, const ChainFacts&) {
    return 1.0;
}

// Focus holds one scratch copy at a time (the halation's glow, then the blur's and the
// sharpening's copy); infrared holds the unprocessed copy, its gray record and that record's
// glow.
constexpr ColorRow kColorChain[] = {
    {ColorStep::kVignette, Always, Working},
    {ColorStep::kDyeStrips, Always, Working},
    {ColorStep::kCurves, Always, Working},
    {ColorStep::kColorFilter, Always, Working},
    {ColorStep::kSplitToning,
     [](const FilmRenderPlan& p, const ChainFacts&) { return p.splitToningWeighted ? 1.0 : 0.0; },
     Working},
    {ColorStep::kInfrared,
     [](const FilmRenderPlan& p, const ChainFacts&) { return p.infrared ? 1.0 : 0.0; },
     [](const FilmRenderPlan& p, const ChainFacts& f) {
         return p.infrared ? f.colour * (2 + f.copy) + f.gray * (1 + (f.halation ? 1 : 0)) : 0;
     }},
    {ColorStep::kFocus,
     [](const FilmRenderPlan& p, const ChainFacts&) { return p.focusWeighted ? 1.0 : 0.0; },
     [](const FilmRenderPlan&, const ChainFacts& f) { return f.colour * (1 + f.copy + f.focus); }},
    {ColorStep::kEffectsTextures,
     [](const FilmRenderPlan&, const ChainFacts& f) { return f.hasOverlayLayers ? 1.0 : 0.0; },
     [](const FilmRenderPlan& p, const ChainFacts& f) { return Working(p, f) + kTextures; }},
    {ColorStep::kGrain,
     [](const FilmRenderPlan& p, const ChainFacts&) {
         return !p.grainDisabled && p.grainWeighted ? 5.0 : 0.0;
     },
     Working},
    {ColorStep::kBorderTextures,
     [](const FilmRenderPlan&, const ChainFacts& f) { return f.hasBorderLayers ? 1.0 : 0.0; },
     [](const FilmRenderPlan& p, const ChainFacts& f) { return Working(p, f) + kTextures; }},
};
static_assert(std::size(kColorChain) == kColorStepCount);
static_assert(InStepOrder(kColorChain));

struct GrayRow {
    GrayStep step;
    double from;
    double to;
    int (*floats)(const ChainFacts&);
};

// The colour image is released after the gray conversion and made again for toning; the gray
// steps hold the gray image, its copy of the output intensity and the focus scratch copy (the
// texture passes are counted on top of all three).
int ColourAndGray(const ChainFacts& f) {
    return f.colour + f.gray;
}
int GrayWorking(const ChainFacts& f) {
    return f.gray * (1 + f.copy + f.focus);
}
int GrayTextures(const ChainFacts& f) {
    return GrayWorking(f) + kTextures;
}

constexpr GrayRow kGrayChain[] = {
    {GrayStep::kColorFilter, 0.0, 0.05, ColourAndGray},
    {GrayStep::kGrayConversion, 0.05, 0.075, ColourAndGray},
    {GrayStep::kVignette, 0.075, 0.15, GrayWorking},
    {GrayStep::kFocus, 0.35, 0.5, GrayWorking},
    {GrayStep::kEffectsTextures, 0.5, 0.6, GrayTextures},
    {GrayStep::kGrain, 0.6, 0.8, GrayWorking},
    {GrayStep::kBorderTextures, 0.8, 0.9, GrayTextures},
    {GrayStep::kSplitToning, 0.9, 1.0, ColourAndGray},
};
static_assert(std::size(kGrayChain) == kGrayStepCount);
static_assert(InStepOrder(kGrayChain));

}  // namespace

ProgressSlices ColorFilmProgressSlices(const FilmRenderPlan& plan, bool hasOverlayLayers,
                                       bool hasBorderLayers) {
    ChainFacts facts;
    facts.hasOverlayLayers = hasOverlayLayers;
    facts.hasBorderLayers = hasBorderLayers;
    double weights[kColorStepCount];
    double total = 0.0;
    for (size_t i = 0; i < kColorStepCount; ++i) {
        weights[i] = kColorChain[i].weight(plan, facts);
        total += weights[i];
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

std::pair<double, double> GrayStepRange(GrayStep step) {
    const GrayRow& row = kGrayChain[static_cast<size_t>(step)];
    return {row.from, row.to};
}

int ChainPeakFloats(const FilmRenderPlan& plan, const ChainFacts& facts) {
    int peak = 0;
    if (plan.mode == Code::m7bw) {
        for (const GrayRow& row : kGrayChain) {
            peak = std::max(peak, row.floats(facts));
        }
    } else {
        for (const ColorRow& row : kColorChain) {
            peak = std::max(peak, row.floats(plan, facts));
        }
    }
    return peak;
}
