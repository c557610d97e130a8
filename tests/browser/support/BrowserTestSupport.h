#pragma once
// What the browser tests share: one application with private preference and data folders,
// the film pipelines, the filter context over a standalone image source (the sample photograph
// open or no image at all), and a small catalogue double that lists the factory presets the
// build stages and records what the browser asks of it.

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "browser/BrowserHost.h"

#include <functional>
#include <ostream>

// Readable strings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class CategoryObject;
class SettingsScene;
class StandaloneHostAdapter;

// The application and the filter context, made on first use (offscreen or on the private X
// server the runner started).
void EnsureBrowserApplication();
StandaloneHostAdapter& Host();
// Opens the sample photograph as the current image; false when it cannot be loaded.
bool OpenSamplePhotograph();
// Closes every open image.
void CloseImages();
// The factory tree the build stages.
QString FactoryTree();
// Runs the event loop until `done` or `ms` pass; true when done.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);

// Waits until the thumbnail renderer has nothing queued and nothing running.
bool RendererIdle(int ms = 60000);
// Expects that exactly the thumbnails of `open` inside the first view's rectangle show rendered
// pixmaps of their wanted size, without spinners, and every other thumbnail its placeholder;
// answers how many were in view.
int ExpectOnlyVisibleRendered(SettingsScene& scene, const CategoryObject* open);

// One preset as the catalogue shows it.
struct ListedPreset {
    QString key;
    QString category;
    QString name;
    int mode = 0;
    bool user = false;
    bool recent = false;
};

// The factory presets on disk (category and name from the file name, mode from the file).
const QList<ListedPreset>& FactoryPresets();

class CatalogueDouble : public PresetBrowserCatalogue {
public:
    CatalogueDouble();
    ~CatalogueDouble() override;

    // Presets AttachScene shows (the factory ones unless replaced before the pane is made).
    QList<ListedPreset> presets;
    QSet<QString> favorites;
    QStringList loaded;  // keys LoadSetting received
    QStringList deleted;
    QStringList calls;  // "ToggleFavorite <key>", "SaveSettingAs <key>", ...
    SettingsScene* scene = nullptr;

    // Fills the scene as the catalogue does: clear, add with item data, show all.
    void Fill();

    void AttachScene(SettingsScene* attached) override;
    void DetachScene(SettingsScene* detached) override {
        if (scene == detached) {
            scene = nullptr;
        }
    }
    void LoadSetting(const QString& key, bool select) override;
    void LoadSettingParameters(const QString& key, ParameterSet& parameters) override;
    QString FindSettingPath(const QString& category, const QString& name, bool user) override;
    void ToggleFavorite(const QString& key) override;
    void SaveSettingAs(const QString& key) override;
    void EditSetting(const QString& key) override;
    void ExportSetting(const QString& key) override;
    void DeleteSetting(const QString& key, bool silent, bool selectNext) override;
    void deleteSelectedSetting() override;
    void SaveCurrent(bool recent) override;
};
