#pragma once
// FilmRenderPlan: what the main-stage tasks of one region need: the set-up stage's FilmSetup,
// every effect's prepared values, the output intensity, the
// texture pass arguments, the grain seed, the composite decision and the film margin.
//
// The main stage prepares it once per region on the thread that drives the render (where the
// image source may be asked), before its tasks exist; the tasks share it read-only. Preparing
// reads the ParameterSet only through the typed lookups, so missing keys read as 0, false or
// the empty text.
//
// Working memory: PeakFloatsPerPixel says how many float samples a task holds at its peak for
// every pixel of its working rectangle (tile plus margin); the main stage limits the tasks that
// run at once by it (MainStageTaskCount).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "film/ChainSteps.h"
#include "film/FilmSetup.h"
#include "film/effects/ColorFilter.h"
#include "film/effects/DyeStrips.h"
#include "film/effects/Focus.h"
#include "film/effects/Grain.h"
#include "film/effects/GreyMix.h"
#include "film/effects/Infrared.h"
#include "film/effects/SplitToning.h"
#include "film/effects/TextureBlend.h"
#include "film/effects/Vignette.h"
#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "model/ParameterSet.h"

// What the plan is made from besides the parameters.
struct FilmRenderInputs {
    const ParameterSet* parameters = nullptr;
    PixelRect imageRect;         // full-size size reference of the effects
    PixelRect scaledOutputRect;  // the whole output at the render's scale
    PixelRect fullOutputRect;    // the output rectangle before scaling
    double scaleFactor = 1.0;    // full-resolution pixels per rendered pixel
    PixelLayout sourceLayout;    // layout of the source image (and of the tiles)
    int32_t fileSeed = 0;        // the pipeline's seed plus the current file index
    // The set-up stage's result ("Disable Grain", "Output On New Layer"); none reads as
    // grain on and output on a new layer.
    std::shared_ptr<const FilmSetup> setup;
    // Composite rule inputs (ShouldCompositeOverOriginal).
    bool hasMask = false;
    bool hostOffersNewLayer = false;
    bool notFinalOutput = false;
};

struct FilmRenderPlan {
    int32_t mode = 0;  // FiMO
    int margin = 2;    // film margin in pixels on every side of a tile
    float outputIntensity = 1.0f;
    bool composite = false;
    bool grainDisabled = false;
    // The set-up stage's result the tasks read (lookup images, layer lists); never null in a
    // prepared plan.
    std::shared_ptr<const FilmSetup> setup;

    ColorFilterParams colorFilter;
    GreyMixParams greyMix;  // black and white
    VignetteParams vignette;
    FocusParams focus;  // the black-and-white or the colour form by mode
    GrainParams grain;  // likewise
    // Texture passes: TLop, TLpr and the centre of TLcp for the effects layers; full opacity,
    // no protection and the same centre for the border.
    TexturePass effectsTextures;
    TexturePass borderTextures;
    // Black and white: the inks with their strengths times the output intensity.
    InkToning inkToning;
    // Colour film.
    DyeStripParams dyeStrips;
    ColorSplitToning colorToning;
    InfraredParams infraredParams;

    // Colour film: infrared runs (IRco is not 0); split toning and focus take progress.
    bool infrared = false;
    bool splitToningWeighted = false;
    bool focusWeighted = false;
    bool grainWeighted = false;  // CGst is not 0

    // Float samples per working pixel at a task's peak, and the source's total channels.
    int peakFloatsPerPixel = 1;
};

FilmRenderPlan PrepareFilmRenderPlan(const FilmRenderInputs& inputs);

// Bytes of float working memory a task holds at its peak for its tile.
size_t MainTaskWorkingBytes(const PixelRect& tile, int margin, const PixelRect& sourceBounds,
                            int floatsPerPixel);

// The float working memory that the tasks of one region may hold at once. With the largest
// margins one task per region already holds about as much (a tile cannot shrink below twice its
// margin), and more tasks then add overlap faster than they save time.
inline constexpr size_t kMainStageMemoryBudget = size_t{1} << 30;

// The tiles of a main stage follow the region, the film margin and the source only, never the
// thread count: the blurs are recursive, so a tile's pixels depend a little on where its working
// image ends, and the same file and setting must give the same bytes on any machine. The tasks
// (one per thread) share the tiles out among themselves.
//
// MainStageTileCount: as many tiles of about kMainTileArea pixels as the region holds, fewer
// while their working images (tile plus margin, within the source) would together cover more
// than a quarter more than the region. Small tiles keep every thread busy to the end of the
// stage (tiles take unequal time) and keep their working images in the cache, but each reads its
// margin again. When that leaves fewer than kParallelTiles, up to kParallelTiles of at least a
// quarter of kMainTileArea while their working images cover at most twice the region, so that a
// many-core machine has a tile for every thread; a machine with few cores then reads more margin.
// At least 1. Large tiles share their large steps with the idle threads (InRowBands, the blurs).
inline constexpr int kMainTileArea = 1 << 15;
inline constexpr int kParallelTiles = 16;
int MainStageTileCount(const PixelRect& region, int margin, const PixelRect& sourceBounds);

// MainStageTaskCount: how many tasks share the tiles: one per thread of the render
// (threadCount), no more than there are tiles, and fewer while the working images of the tasks
// that run at once (each holds one tile's at a time; the pool runs poolThreads) would exceed the
// budget. At least 1.
int MainStageTaskCount(const std::vector<PixelRect>& tiles, int threadCount, int poolThreads,
                       int margin, const PixelRect& sourceBounds, int floatsPerPixel,
                       size_t budget = kMainStageMemoryBudget);

// The working memory that `tasks` tasks over these tiles hold at once when the pool runs
// poolThreads: the largest tile's working images once per task that runs.
size_t ConcurrentWorkingBytes(const std::vector<PixelRect>& tiles, int tasks, int poolThreads,
                              int margin, const PixelRect& sourceBounds, int floatsPerPixel);
