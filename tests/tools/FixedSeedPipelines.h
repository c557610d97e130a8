#pragma once
// Pipelines whose grain seed does not come from the clock, so that two runs over one file can
// be compared byte for byte (the overlapped-render tests and their benchmark).

#include <memory>

#include "film/EmulsorRenderPipeline.h"
#include "model/EmulsorFilter.h"
#include "model/FilterFactory.h"

inline FilterPipelines FixedSeedPipelines(EmulsorFilter& owner) {
    FilterPipelines pipelines;
    auto eight = std::make_shared<EmulsorRenderPipeline<unsigned char>>(owner);
    auto sixteen = std::make_shared<EmulsorRenderPipeline<unsigned short>>(owner);
    eight->seed = 17;
    sixteen->seed = 17;
    pipelines.pipeline8 = eight;
    pipelines.pipeline16 = sixteen;
    return pipelines;
}
