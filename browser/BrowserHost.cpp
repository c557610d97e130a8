/*
 * Connects the preset browser to its surroundings through two process-wide pointers. The browser
 * asks for the current window or catalogue at the time of use, so installing another one takes
 * effect from the next request. Catalogue operations go to an installed catalogue first, or else
 * to a built-in adapter that forwards them to SettingsManager.
 */
#include "browser/BrowserHost.h"

#include "browser/SettingsScene.h"
#include "presets/SettingsManager.h"

namespace {
// Plain pointers without ownership: replacing one does not delete the object it named, and the
// installer has to clear it before destroying that object.
PresetBrowserWindow* g_window = nullptr;
PresetBrowserCatalogue* g_catalogue = nullptr;
}  // namespace

void SetPresetBrowserWindow(PresetBrowserWindow* window) {
    g_window = window;
}
PresetBrowserWindow* CurrentPresetBrowserWindow() {
    return g_window;
}
void SetPresetBrowserCatalogue(PresetBrowserCatalogue* catalogue) {
    g_catalogue = catalogue;
}
namespace {

// The program's catalogue behind the browser's interface.
class SettingsManagerCatalogue final : public PresetBrowserCatalogue {
public:
    void AttachScene(SettingsScene* scene) override { Manager()->AttachScene(scene); }
    void DetachScene(SettingsScene* scene) override { Manager()->DetachScene(scene); }
    void LoadSetting(const QString& key, bool select) override {
        Manager()->LoadSetting(key, select);
    }
    void LoadSettingParameters(const QString& key, ParameterSet& parameters) override {
        Manager()->LoadSettingParameters(key, parameters);
    }
    QString FindSettingPath(const QString& category, const QString& name, bool user) override {
        return Manager()->FindSettingPath(category, name, user);
    }
    void ToggleFavorite(const QString& key) override { Manager()->ToggleFavorite(key); }
    void SaveSettingAs(const QString& key) override { Manager()->SaveSettingAs(key); }
    void EditSetting(const QString& key) override { Manager()->EditSetting(key); }
    void ExportSetting(const QString& key) override { Manager()->ExportSetting(key); }
    void DeleteSetting(const QString& key, bool silent, bool selectNext) override {
        Manager()->DeleteSetting(key, silent, selectNext);
    }
    void deleteSelectedSetting() override { Manager()->deleteSelectedSetting(); }
    void SaveCurrent(bool recent) override { Manager()->SaveCurrent(recent); }

private:
    // Looked up on every call, so the adapter holds no state and no pointer that could go stale.
    static SettingsManager* Manager() { return SettingsManager::Instance(); }
};

}  // namespace

// The result is never null: without an installed catalogue it is the adapter, built on the first
// call and kept until the program ends.
PresetBrowserCatalogue* CurrentPresetBrowserCatalogue() {
    static SettingsManagerCatalogue program;
    return g_catalogue != nullptr ? g_catalogue : &program;
}
