#pragma once
// ISettingsScene: what the preset catalogue needs of the preset browser's
// scene. The catalogue owns this interface and drives the scene through it
// by direct calls (it has no signals); the browser implements it and hands
// itself over with SettingsManager::AttachScene. Presets are named by their
// preset entry key ("<" user or recently used, ">" factory, then the path
// below the tree folder). GUI thread only.

#include <QString>
#include <QStringList>
#include <QVariant>

class ISettingsScene {
public:
    virtual ~ISettingsScene() = default;

    // Removes every thumbnail and category.
    virtual void Clear() = 0;
    // Shows a preset (replacing a thumbnail of the same key) in its category
    // with the already wrapped tool tip.
    virtual void AddSetting(const QString& key, const QString& category, const QString& name,
                            const QString& tooltip) = 0;
    // Removes a preset's thumbnail; with selectNext the next preset becomes
    // the selection.
    virtual void RemoveSetting(const QString& key, bool selectNext) = 0;
    // Sets one item data value ("favs", "SEus", "FiMO", "recs", "seID").
    virtual void SetSettingData(const QString& key, const QString& dataKey,
                                const QVariant& value) = 0;
    // Renders the preset's thumbnail again.
    virtual void RefreshThumbnail(const QString& key) = 0;
    // Every shown key in display order, presets hidden by a filter included.
    virtual QStringList OrderedKeys() const = 0;
    // Selects the preset; a change of selection loads it on the next turn of
    // the event loop.
    virtual void SelectByKey(const QString& key) = 0;
    // The selected preset's key; empty when none is selected.
    virtual QString SelectedKey() const = 0;
    // The All and User filters.
    virtual void showAll() = 0;
    virtual void showUser() = 0;
};
