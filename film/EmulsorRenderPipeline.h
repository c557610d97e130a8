#pragma once
// EmulsorRenderPipeline: the render pipeline of the film filter, one over 8-bit and one over
// 16-bit samples (T = unsigned char, unsigned short; identical logic).
//
// Stages by filter mode (FiMO): m7cf lists SetupRenderStage then ColorFilmMainRenderStage, m7bw
// SetupRenderStage then BlackAndWhiteMainRenderStage; any other mode lists none, so a render runs
// no stage. Configure rebuilds the list only when the mode changes; Reset makes the next
// Configure rebuild it anyway (fresh stages, fresh set-up work).
//
// Regions: SplitIntoRegions cuts the area into as many near-square regions as the preference
// "Favor Speed Factor" (0..100, default 50) allows: a side of 1000 + 25 x factor pixels for
// colour film, 500 more for black and white. A larger factor means fewer, larger regions.
//
// Film state shared by a render's stages: the set-up stage's single task loads the layer lists
// and publishes a new immutable FilmSetup before the main stage creates its tasks (the renderer
// runs stages one after another); the main tasks only read it, in parallel, without a lock. The
// preferences the tasks depend on come from the stage context's snapshot, built with the request.
// Configure, Reset and SplitIntoRegions run on the thread that drives the render.
//
// The filter's pipelines are made by the factory that InstallEmulsorPipelines sets on the model:
// call it once at start-up, before the first filter is created.

#include <cstdint>
#include <memory>
#include <vector>

#include "film/FilmSetup.h"
#include "imaging/core/Image.h"
#include "model/EmulsorFilter.h"
#include "model/TextureLayerList.h"
#include "render/RenderPipeline.h"

template <typename T>
class EmulsorRenderPipeline : public RenderPipeline<T> {
public:
    explicit EmulsorRenderPipeline(EmulsorFilter& owner_);
    ~EmulsorRenderPipeline() override;

    void Configure(const ParameterSet& parameters) override;
    void Reset(int how) override;
    void SplitIntoRegions(std::vector<PixelRect>& regions, const PixelRect& area,
                          const ParameterSet& parameters,
                          const RenderPreferences& preferences) override;

    EmulsorFilter& owner;
    // Light leak (layer 0, TLLy) and dust and scratches (layer 1, TDLy).
    TextureLayerList overlayLayers;
    // Border (layer 0, TBLy).
    TextureLayerList borderLayers;
    // What the last set-up task derived (null before the first render); shared read-only by
    // the main tasks.
    std::shared_ptr<const FilmSetup> setup;
    // The millisecond part (0..999) of the local time when the pipeline was made.
    int32_t seed = 0;
    // The filter mode the stage list was last built for; 0 before the first Configure.
    int32_t configuredMode = 0;
};

extern template class EmulsorRenderPipeline<unsigned char>;
extern template class EmulsorRenderPipeline<unsigned short>;

// Region count for an area: ceil(area / side^2) computed in single precision, with the side
// from the speed factor (clamped to 0..100) and the mode; 0 for an empty area.
int RegionCountFor(const PixelRect& area, int favorSpeedFactor, int mode);

// Makes every EmulsorFilter created from now on build its two pipelines.
void InstallEmulsorPipelines();
