#pragma once
// RenderStageContext: the record of one render pass that every stage and task reads.
//
// Rectangles follow PixelRect (right and bottom exclusive). The "full-size" ones are in source
// pixels; the "scaled" ones and the region and input images are in output pixels.
//
// Ownership: the context owns its two image pointers; everything else (masks, parameters, abort
// tester) it only refers to, and the renderer keeps those alive for the whole pass. `world` is
// the request's copy: stages read the file index, the new-layer offer and the preferences there,
// never from the filter context, and no task asks its image source anything.
//
// Threads: the renderer fills the context on its own thread before a stage's tasks start and
// changes it only between stages; the tasks read it concurrently and never write it. Only
// tileFinished is called from the tasks' threads.

#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/core/AbortTester.h"
#include "imaging/core/Image.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/SingleChannelImage.h"
#include "model/ParameterSet.h"
#include "render/RenderWorld.h"

// What a render pass is for.
enum RenderPurpose : int32_t {
    kRenderFinalOutput = 0,
    kRenderPreviewLowResolution = 1,
    kRenderPreviewFullResolution = 2,
    kRenderPresetThumbnail = 3,
    kRenderBatchThumbnail = 4,
};

template <typename T>
struct RenderStageContext {
    PixelRect sourceRect;        // full-size source rectangle of the job
    PixelRect renderRect;        // full-size area to render
    PixelRect imageRect;         // full-size bounds of the whole image (size reference of effects)
    PixelRect sourceBounds;      // the source rectangle once more
    PixelRect scaledSourceRect;  // source rectangle at output scale
    PixelRect outputBounds;      // (0, 0, output width, output height)
    PixelRect scaledRenderRect;  // area to render at output scale
    std::shared_ptr<Image<T>> inputImage;         // the running stage's input; none without input
    std::shared_ptr<Image<T>> regionImage;        // the region being rendered; tasks view its tiles
    SingleChannelImage<T>* scaledMask = nullptr;  // selection at output scale, or none
    SingleChannelImage<T>* mask = nullptr;        // selection over the full-size render area
    const ParameterSet* parameters = nullptr;
    const AbortTester* abortTester = nullptr;
    double inverseZoom = 1.0;  // source pixels per output pixel
    bool maskFlag = false;
    bool notFinalOutput = false;  // purpose != kRenderFinalOutput
    int32_t purpose = kRenderFinalOutput;
    int32_t randomSeed = 0;
    int32_t regionIndex = 0;
    int32_t regionCount = 0;
    bool automationFlag = false;
    RenderWorld world;
    // Set by the final render for the last stage of a region whose finished rows go to an encoder
    // while it renders; empty otherwise. A task whose tiles together cover the region image calls
    // it with each tile once the tile's pixels are final (none of the stage's tasks writes them
    // again), and then takes its tiles by their bottom edge, so that the region's rows are
    // finished from the top down. Thread-safe.
    std::function<void(const PixelRect& tile)> tileFinished;
};
