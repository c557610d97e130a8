/*
 * Holds the process-wide table of hooks and hands out the preset catalogue: the installed one,
 * looked up again on each call, or a fallback on SettingsManager. The fallback tells whether a
 * load or save took effect by counting newSettingLoaded signals while the manager works.
 */
#include "window/WindowNeighbours.h"

#include "model/GeneralFilter.h"
#include "presets/SettingsManager.h"

WindowNeighbours& Neighbours() {
    static WindowNeighbours neighbours;
    return neighbours;
}

PresetCatalogueLink& Catalogue() {
    static CatalogueOfSettings settings;
    PresetCatalogueLink* installed = Neighbours().catalogue;
    return installed != nullptr ? *installed : settings;
}

namespace {

// Runs the step and tells whether it loaded a setting into the filter context.
template <typename Step>
bool LoadsASetting(Step step) {
    GeneralFilter* context = GeneralFilter::Instance();
    // Without a filter context the step is not run, so nothing is loaded or saved.
    if (context == nullptr) {
        return false;
    }
    int loads = 0;
    // The lambda refers to a local counter, so the connection has to end before this function
    // returns.
    const QMetaObject::Connection counting =
        QObject::connect(context, &GeneralFilter::newSettingLoaded, [&loads] { ++loads; });
    step();
    QObject::disconnect(counting);
    return loads > 0;
}

}  // namespace

QString CatalogueOfSettings::FindSettingPath(const QString& category, const QString& name,
                                             bool user) {
    return SettingsManager::Instance()->FindSettingPath(category, name, user);
}

bool CatalogueOfSettings::LoadSetting(const QString& path, bool select) {
    return LoadsASetting([&] { SettingsManager::Instance()->LoadSetting(path, select); });
}

bool CatalogueOfSettings::SaveCurrent(bool recent) {
    return LoadsASetting([&] { SettingsManager::Instance()->SaveCurrent(recent); });
}
