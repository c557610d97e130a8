#pragma once
// Pieces of the main-stage task frame that do not need the task itself: the output-intensity
// factor and blend, and the rule that decides whether a tile is composited over the source
// under the selection mask. The task reads the preferences and the image source; these only
// take the values it read.
//
// The blend works over the overlap of both images' bounds and touches colour samples only
// (every colour sample of a colour image, the gray sample of a gray one), never alpha.

#include "imaging/core/Image.h"
#include "model/ParameterSet.h"

// h = OvIn x 0.01, clamped to 0..1 (a missing OvIn reads 0). Below 1 the task keeps a copy of
// its working image for BlendOutputIntensity; at 1 there is no copy and no blend.
float OutputIntensity(const ParameterSet& parameters);

// Every colour sample v becomes copy + (v - copy) x h.
void BlendOutputIntensity(const Image<float>& copy, Image<float>& image, float h);

// Every colour sample of the image clamped to 0..1 over its bounds; alpha is left alone. A sample
// that is NaN or infinite throws NonFiniteSamples (FloatTile.h).
void ClampColorSamples(Image<float>& image);

struct CompositeRuleInputs {
    bool hasMask = false;             // the render context carries a selection mask
    bool hostOffersNewLayer = false;  // IHostAdapter::NewLayerAvailable
    // "FilterDialog" / "Output On New Layer" (default true); read only when the host offers a
    // new layer, else ignored.
    bool outputOnNewLayer = true;
    bool renderKindFlag = false;  // set for renders that are not the final render of a file
};

// ShouldCompositeOverOriginal: never without a mask; otherwise always, except for a final render
// (render-kind flag clear) on a host that offers a new layer with the preference on, whose host
// then receives the unmasked result.
bool ShouldCompositeOverOriginal(const CompositeRuleInputs& inputs);
