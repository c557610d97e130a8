/*
 * Takes a snapshot of host state and preferences on the calling thread. The filter context yields
 * the image source, the source yields the file index and new-layer offer, and the preferences are
 * then looked up under the filter's name.
 */
#include "render/RenderWorld.h"

#include "model/Filter.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "system/Preferences.h"

RenderPreferences ReadRenderPreferences(const QString& filterName) {
    const Preferences stored;
    RenderPreferences preferences;
    preferences.favorSpeedFactor = stored.FavorSpeedFactor();
    preferences.outputOnNewLayer = stored.OutputOnNewLayer() != 0;
    preferences.grainDisabled = stored.DisableGrain(filterName);
    preferences.progressivePreview = stored.UseProgressivePreview(filterName);
    return preferences;
}

RenderWorld CurrentRenderWorld(const Filter* filter) {
    RenderWorld world;
    const GeneralFilter* context = GeneralFilter::Instance();
    if (context != nullptr) {
        world.imageSource = context->HostAdapter();
        if (filter == nullptr) {
            filter = context->GetFilter().get();
        }
    }
    if (world.imageSource != nullptr) {
        world.currentFileIndex = world.imageSource->CurrentFileIndex();
        world.newLayerAvailable = world.imageSource->NewLayerAvailable();
    }
    // With neither an argument nor a context filter, the per-filter preferences are looked up
    // under an empty name.
    world.preferences = ReadRenderPreferences(filter != nullptr ? filter->FilterName() : QString());
    return world;
}
