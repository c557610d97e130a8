#pragma once
// The vignette: darkens (VGva > 0) or lightens (VGva < 0) the picture towards its edges with a
// soft outline (feather VGvf) that can be squarer (VGrn < 0) or rounder (VGrn > 0), sized by
// VGvs, centred at VGce and made irregular by two noise fields (VGda, VGds, seeded by RndS and
// RndS + 1).
//
// Coordinates: the buffer's pixel coordinates are render coordinates, the same as those of the
// scaled output rectangle, so every tile computes the same outline. The distortion cell and
// amplitude follow the full-size output rectangle and are divided by the render's scale factor,
// so previews and the full render look alike.
//
// PrepareVignette reads the ParameterSet once per region; the kernels touch only their
// arguments. The passes poll the abort tester before each row (RenderAbortException) and report
// (y - top) / (bottom - top); they change every colour channel and leave alpha alone.

#include <QString>
#include <memory>

#include "film/effects/KernelControl.h"
#include "film/effects/NoiseField.h"
#include "film/effects/PointText.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "model/ParameterSet.h"

// What the per-pixel passes need of the shape.
struct VignetteShape {
    int centerX = 0;
    int centerY = 0;
    float scaleX = 1.0f;  // inverse half-width of the output rectangle times the size factor
    float scaleY = 1.0f;
    float feather = 0.4f;
    float amount = 0.0f;
    float squareness = 0.0f;
};

// powf(v, 1 / 2.2) of the darkening pass for every value an 8-bit or a 16-bit tile converts to
// (k / 255 and k / 32768): the colour chain darkens the unprocessed tile, so most pixels hit a
// table entry instead of calling powf; other values take powf as before, with identical results.
struct VignetteRootTables {
    float value8[256];
    float root8[256];
    float root16[32769];
};

struct VignetteParams {
    bool active = false;  // VGva is not 0
    VignetteShape shape;
    PixelRect outputRect;  // the scaled output rectangle
    bool distortion = false;
    float cellSize = 1.0f;        // distortion cell in full-size pixels
    float noiseAmplitude = 0.0f;  // in render pixels
    int32_t seed = 0;
    float scaleFactor = 1.0f;
    std::shared_ptr<const VignetteRootTables> roots;  // darkening only
};

// scaledOutputRect: the whole output at render scale; fullOutputRect: the output rectangle at
// full size; scaleFactor: full-resolution pixels per rendered pixel.
VignetteParams PrepareVignette(const ParameterSet& parameters, const PixelRect& scaledOutputRect,
                               const PixelRect& fullOutputRect, double scaleFactor);

// ApplyVignette: builds the two noise fields and runs the lightening or darkening pass over the
// buffer's bounds; nothing when the vignette is inactive.
void ApplyVignette(const VignetteParams& params, Image<float>& buffer,
                   const KernelControl& control);

void ApplyVignetteLighten(Image<float>& buffer, const PixelRect& outputRect,
                          const NoiseField<float>& fieldX, const NoiseField<float>& fieldY,
                          const VignetteShape& shape, bool distortion,
                          const KernelControl& control);
void ApplyVignetteDarken(Image<float>& buffer, const PixelRect& outputRect,
                         const NoiseField<float>& fieldX, const NoiseField<float>& fieldY,
                         const VignetteShape& shape, bool distortion, const KernelControl& control,
                         const VignetteRootTables* roots = nullptr);

// The mask of one point (0 inside, 1 in the full-strength zone), for tests and tools.
float VignetteMask(const PixelRect& outputRect, const VignetteShape& shape, float x, float y);
