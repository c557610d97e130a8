#pragma once
// What the editor window asks of the subsystems that join it later: the settings browser, the
// preset catalogue, the thumbnail renderer, the preferences dialog, the news feed, the
// notification banner, photo sharing, the usage-report consent and the about box. Each is
// reached through the hooks below, installed by the subsystem when it exists; until then a call
// does nothing and a question answers the neutral value, so the window runs without them.
//
// GUI thread only.

#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QWidget;

// The settings browser (SettingsWidget).
class SettingsBrowserLink {
public:
    virtual ~SettingsBrowserLink() = default;
    virtual void SelectSetting(const QString& category, const QString& name, bool user) = 0;
    virtual void ClearSelection() = 0;
    virtual void SelectNext() = 0;
    virtual void SelectPrevious() = 0;
    virtual void UpdateThumbnailSize() = 0;
    virtual void ShowAll() = 0;
    virtual void ExpandSelectedCategory() = 0;
};

// The preset catalogue (SettingsManager).
class PresetCatalogueLink {
public:
    virtual ~PresetCatalogueLink() = default;
    // The catalogue's key of the setting, empty when it has none of that name.
    virtual QString FindSettingPath(const QString& category, const QString& name, bool user) = 0;
    // Loads that setting into the filter context (newSettingLoaded follows); true when it did.
    virtual bool LoadSetting(const QString& path, bool select) = 0;
    // Saves the current setting as a user setting, asking for its name; with `recent` also
    // files it under "Recently Used". True when a file was written.
    virtual bool SaveCurrent(bool recent) = 0;
};

// The process's preset catalogue (SettingsManager) behind that interface. Whether a save wrote a
// file shows in the setting it loads afterwards: a save the user cancelled loads nothing.
class CatalogueOfSettings : public PresetCatalogueLink {
public:
    QString FindSettingPath(const QString& category, const QString& name, bool user) override;
    bool LoadSetting(const QString& path, bool select) override;
    bool SaveCurrent(bool recent) override;
};

// The thumbnail renderer's flags that the window's waits read and set.
struct ThumbnailRendererFlags {
    bool busy = false;
    bool abort = false;
};

// The process's links; the browser link is null until a browser exists.
struct WindowNeighbours {
    SettingsBrowserLink* browser = nullptr;
    PresetCatalogueLink* catalogue = nullptr;  // null means CatalogueOfSettings
    ThumbnailRendererFlags thumbnails;

    // Preferences: runs the dialog modally; runs the import of a previous version's user
    // settings (the dialog's doUpdate, which sets "User Settings Imported"; true when settings
    // were added).
    std::function<void(QWidget* parent)> showPreferences;
    std::function<bool()> importUserSettings;
    // Gives the matte items (Grid, Black, Gray, White) the swatch icons the dialog draws.
    std::function<void(QComboBox* matte)> fillMatteSwatches;
    // The news feed: the count of new items, the tool tip, and opening the news page (false when
    // the browser could not be started).
    std::function<int()> newsCount;
    std::function<QString()> newsText;
    std::function<bool()> openNews;
    // The notification banner: shows (type, text, info, url) or hides.
    std::function<void(int type, const QString& text, int info, const QString& url)> showNotice;
    std::function<void()> hideNotice;
    // Photo sharing of the listed images.
    std::function<void(QWidget* parent, const QList<int>& ids)> shareImages;
    // The catalogue's rescan after settings were imported.
    std::function<void()> scanForImportedSettings;
};

WindowNeighbours& Neighbours();
// The installed catalogue, or the process's own.
PresetCatalogueLink& Catalogue();
