#include "window/WindowNeighbours.h"

#include <QFileInfo>

#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "model/SettingsFolders.h"

WindowNeighbours& Neighbours() {
    static WindowNeighbours neighbours;
    return neighbours;
}

PresetCatalogueLink& Catalogue() {
    static FolderPresetCatalogue folders;
    PresetCatalogueLink* installed = Neighbours().catalogue;
    return installed != nullptr ? *installed : folders;
}

QString FolderPresetCatalogue::FindSettingPath(const QString& category, const QString& name,
                                               bool user) {
    GeneralFilter* context = GeneralFilter::Instance();
    if (context == nullptr || name.trimmed().isEmpty()) {
        return QString();
    }
    const QString root = user ? UserSettingsRoot() : FactorySettingsRoot();
    // Names come from setting files and the host: escaped, and refused when they would leave
    // the settings folder.
    const QString path =
        ResolveInsideFolder(root, context->GetFilter()->FilterName() + QLatin1Char('/') +
                                      SettingFileName(category, name.trimmed()));
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

bool FolderPresetCatalogue::LoadSetting(const QString& path, bool /*select*/) {
    GeneralFilter* context = GeneralFilter::Instance();
    if (context == nullptr) {
        return false;
    }
    ParameterSet set;
    context->GetFilter()->FillDefaultParameters(set);
    if (!ReadSettingFile(path, set)) {
        return false;
    }
    const QString userRoot = UserSettingsRoot();
    set.insert(Key::SEus, !userRoot.isEmpty() && path.startsWith(userRoot + QLatin1Char('/')));
    return context->ApplySetting(set) == VLResult::kSuccess;
}

bool FolderPresetCatalogue::SaveCurrent(bool /*recent*/) {
    // Saving under a name the user gives needs the catalogue's own dialog.
    return false;
}
