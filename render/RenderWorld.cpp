#include "render/RenderWorld.h"

#include <QSettings>

#include "model/Filter.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "system/PreferenceKeys.h"
#include "system/ProductInfo.h"

RenderPreferences ReadRenderPreferences(const QString& filterName) {
    RenderPreferences preferences;
    QSettings settings(CompanyName(), ProductNameWithVersion());
    preferences.favorSpeedFactor =
        settings.value(QLatin1String(Pref::kFavorSpeedFactor), preferences.favorSpeedFactor)
            .toInt();
    settings.beginGroup(QLatin1String(Pref::kFilterDialogGroup));
    preferences.outputOnNewLayer =
        settings.value(QLatin1String(Pref::kOutputOnNewLayer), preferences.outputOnNewLayer)
            .toBool();
    if (!filterName.isEmpty()) {
        settings.beginGroup(filterName);
    }
    preferences.grainDisabled =
        settings.value(QLatin1String(Pref::kDisableGrain), preferences.grainDisabled).toBool();
    preferences.progressivePreview =
        settings.value(QLatin1String(Pref::kUseProgressivePreview), preferences.progressivePreview)
            .toBool();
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
    world.preferences = ReadRenderPreferences(filter != nullptr ? filter->FilterName() : QString());
    return world;
}
