#pragma once
// FilmSetup: what the set-up stage derives for a render from the parameters and the
// preferences. The set-up task builds a new one per region and publishes it in the pipeline
// before the main stage makes its tasks; after that nothing changes it, so the plan and the
// main tasks share it read-only without a lock.

#include <memory>

#include "imaging/core/Image.h"
#include "model/TextureLayerList.h"

struct FilmSetup {
    // "FilterDialog" / <filter> / "Disable Grain", and "FilterDialog" / "Output On New Layer".
    bool grainDisabled = false;
    bool outputOnNewLayer = true;
    // Tone-curve lookup images, 10000 samples wide, one per mode; the set-up replaces the one of
    // the render's mode and keeps the other.
    std::shared_ptr<const Image<float>> colorCurveLut;
    std::shared_ptr<const Image<float>> grayCurveLut;
    // The lookups are still the ramp (no curve adjustment, no push): the chains apply only the
    // limits of the ramp (ApplyNeutralCurveLimit), so neutral settings keep every sample.
    bool colorCurveNeutral = true;
    bool grayCurveNeutral = true;
    // The pipeline's layer lists with their textures loaded (they outlive the render).
    const TextureLayerList* overlayLayers = nullptr;
    const TextureLayerList* borderLayers = nullptr;

    bool HasOverlayLayers() const { return overlayLayers != nullptr && overlayLayers->Count() > 0; }
    bool HasBorderLayers() const { return borderLayers != nullptr && borderLayers->Count() > 0; }
};
