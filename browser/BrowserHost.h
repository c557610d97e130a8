#pragma once
// What the preset browser needs of its surroundings, as two small interfaces the program
// installs, so the browser links neither the editor window nor the preset catalogue's
// internals and works (doing nothing for the missing parts) without either:
//
// - PresetBrowserWindow, implemented by the editor window: the width it leaves beside its
//   preview (the most the presets pane may grow to), and the files dropped on the browser.
// - PresetBrowserCatalogue: the operations the browser starts on presets, all named by their
//   preset entry key; the program's catalogue (SettingsManager) unless another one is installed
//   (tests and benchmarks install doubles).
//
// Neither is owned here; the installer keeps it alive while installed. GUI thread only.
// The catalogue drives the scene in turn through its own interface, ISettingsScene.

#include <QList>
#include <QString>
#include <QUrl>

#include "model/ParameterSet.h"

class QWidget;
class SettingsScene;

class PresetBrowserWindow {
public:
    virtual ~PresetBrowserWindow() = default;
    // The top-level window widget (for its screen).
    virtual QWidget* Window() = 0;
    // The widest the presets pane may become beside the preview.
    virtual int AvailablePreviewWidth() = 0;
    // Opens files dropped on the browser as if dropped on the window.
    virtual void urlsDropped(const QList<QUrl>& urls) = 0;
};

class PresetBrowserCatalogue {
public:
    virtual ~PresetBrowserCatalogue() = default;
    // The catalogue fills the scene and drives it from now on.
    virtual void AttachScene(SettingsScene* scene) = 0;
    // The pane goes: the catalogue lets go of its scene if it still drives that one.
    virtual void DetachScene(SettingsScene* /*scene*/) {}
    // Loads the preset into the filter's current setting.
    virtual void LoadSetting(const QString& key, bool select) = 0;
    // Reads the preset's setting file over `parameters` (keys it lacks keep their values); a
    // preset that cannot be read leaves them as they were.
    virtual void LoadSettingParameters(const QString& key, ParameterSet& parameters) = 0;
    // The key of the preset of that category and name in the user or factory tree; empty when
    // there is none.
    virtual QString FindSettingPath(const QString& category, const QString& name, bool user) = 0;
    virtual void ToggleFavorite(const QString& key) = 0;
    virtual void SaveSettingAs(const QString& key) = 0;
    virtual void EditSetting(const QString& key) = 0;
    virtual void ExportSetting(const QString& key) = 0;
    // Asks (unless silent) and deletes; with selectNext the next preset is selected.
    virtual void DeleteSetting(const QString& key, bool silent, bool selectNext) = 0;
    virtual void deleteSelectedSetting() = 0;
    // Saves the current setting as a new user preset (or as a recent one).
    virtual void SaveCurrent(bool recent) = 0;
};

// Installs the window / catalogue (null removes it: no window, the program's catalogue).
void SetPresetBrowserWindow(PresetBrowserWindow* window);
PresetBrowserWindow* CurrentPresetBrowserWindow();
void SetPresetBrowserCatalogue(PresetBrowserCatalogue* catalogue);
PresetBrowserCatalogue* CurrentPresetBrowserCatalogue();
