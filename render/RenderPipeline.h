#pragma once
// RenderPipeline: the ordered stages a filter renders with, and how a large area is cut into
// regions that are rendered one after another.
//
// The renderer calls Reset, Configure and SplitIntoRegions on the thread that drives the render
// and takes copies of the stage list (Stages) for each region; a pipeline keeps its stages
// between renders until Configure decides to rebuild them.

#include <memory>
#include <vector>

#include "imaging/core/PixelRect.h"
#include "model/ParameterSet.h"
#include "render/RenderStage.h"
#include "render/RenderWorld.h"

template <typename T>
class RenderPipeline {
public:
    using StageList = std::vector<std::shared_ptr<RenderStage<T>>>;

    RenderPipeline() = default;
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;
    virtual ~RenderPipeline() = default;

    // Rebuilds the stage list for a parameter set; the base does nothing.
    virtual void Configure(const ParameterSet& parameters) { (void)parameters; }

    // Forgets what Configure remembered so that the next Configure rebuilds; the final render
    // passes 1. The base does nothing.
    virtual void Reset(int how) { (void)how; }

    // Regions of `area`, rendered in the order given; the base cuts squares of side 1000.
    virtual void SplitIntoRegions(std::vector<PixelRect>& regions, const PixelRect& area,
                                  const ParameterSet& parameters,
                                  const RenderPreferences& preferences) {
        (void)parameters;
        (void)preferences;
        regions = area.SplitIntoSquares(1000);
    }

    // A copy of the stage list.
    StageList Stages() const { return stages; }

protected:
    StageList stages;
};
