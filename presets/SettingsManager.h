#pragma once
// SettingsManager: the process-wide catalogue of every main preset, the
// setting files (*.f1s, at any depth) of the factory tree and of the user
// tree. Both trees are "<settings root>/<Filter::FilterName>" below the
// filter context's factory and user settings folders; an empty root means no
// tree (nothing is read from or written at the file-system root). The user
// tree also holds "manifest.xml" (the catalogue's cache), "Fav.dat" (the
// favourites) and the "Recently Used" folder.
//
// Presets are named by their preset entry key: "<" for a user or recently
// used preset, ">" for a factory preset, followed by the file's path below
// its tree folder ("/Film/Warm.f1s"); case-sensitive. `keys` is the order the
// presets are handed to the browser in; it may name keys without an entry (a
// file whose header cannot be read), which every user of the list skips. A
// key that names no entry makes LoadSetting, FullPathOf, DeleteSetting and
// the flows do nothing.
//
// The catalogue drives the browser scene through ISettingsScene once it is
// attached. Files are never lost: the manifest, "Fav.dat" and every preset
// are written completely before they replace an old file, and the catalogue
// changes only after a write succeeded.
//
// GUI thread only, except the verification thread, which works on a copy of
// the keys and paths and hands its findings back through a queued call.
// Messages go through the current prompt with the editor window as owner.
//
// A favourite is dropped from "Fav.dat" only when a full scan could not find its preset either:
// a manifest that lacks presets does not cost their favourites.

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "model/ParameterSet.h"
#include "presets/PresetListing.h"
#include "presets/VerifyManifestThread.h"

class ISettingsScene;
struct CurrentSettingCopy;
class QWidget;

struct SettingEntry {
    QString path;  // below the tree folder, beginning with "/"
    QString tooltip;
    bool favorite = false;
    bool user = false;  // a user preset that is not a recently used one
    int filterMode = 0;
    bool recent = false;
    QString category;
    QString name;
    // The file as its header was read, so that the manifest's check notices a
    // file that changed since.
    FileStamp stamp;
};

class SettingsManager : public QObject {
    Q_OBJECT

public:
    // The one catalogue, made on the first call (on the GUI thread).
    static SettingsManager* Instance();

    // Builds a catalogue at once (Initialize). Public so that tests can build
    // catalogues over temporary trees; the program uses Instance().
    SettingsManager();
    // Waits for a verification that still runs.
    ~SettingsManager() override;

    void Initialize();

    QString FactoryPresetFolder() const;
    QString UserPresetFolder() const;
    QString ManifestPath() const;
    QString FavoritesPath() const;

    static QString MakeEntryKey(const QString& relativePath, bool userTree, bool recent);
    // Empty for a key that names no entry.
    QString FullPathOf(const QString& key) const;

    void ScanTree(const QString& folder, bool userTree, bool addOnly);
    QString AddEntry(const QString& category, const QString& name, const QString& relativePath,
                     const QString& tooltip, bool userTree, bool recent, int filterMode);
    void AttachScene(ISettingsScene* scene);
    // Stops driving the scene if it is the attached one (its pane is going away).
    void DetachScene(ISettingsScene* scene);
    ISettingsScene* AttachedScene() const { return scene; }
    void AddToScene(const QString& key);

    // Manifest cache.
    bool ReadManifest();

    // Favourites.
    void ReadFavorites();
    void WriteFavorites();
    void ToggleFavorite(const QString& key);

    // Loading.
    void LoadSetting(const QString& key, bool select);
    void LoadSettingParameters(const QString& key, ParameterSet& parameters) const;
    QString FindSettingPath(const QString& category, const QString& name, bool user) const;

    // Saving, copying, editing and exporting.
    void SaveSettingAs(const QString& key);
    void EditSetting(const QString& key);
    void ExportSetting(const QString& key);
    bool RunEditDialog(QString& name, QString& category, QString& description,
                       const QString& title);
    QStringList Categories() const;
    static void SetSettingTexts(ParameterSet& parameters, const QString& name,
                                const QString& category, const QString& description);

    // The naming helpers (model/PresetNaming.h).
    static QString EscapeFileName(const QString& text);
    static QString MakeSettingFileName(const QString& category, const QString& name);
    static QString SaveFolder(const QString& category, const QString& name,
                              const QString& userSettingsFolder, const QString& filterShortName,
                              const QString& subFolderName, bool recent);
    static QString MakeSettingPath(const QString& category, const QString& name,
                                   const QString& userSettingsFolder,
                                   const QString& filterShortName, const QString& subFolderName,
                                   bool recent);
    static QString WrapDescription(const QString& text);

    // Recently used settings.
    void TrimRecentlyUsed(const QString& folder);

    // Deleting.
    void DeleteSetting(const QString& key, bool silent, bool selectNext);

    // What the catalogue holds, for its users and tests.
    const QMap<QString, std::shared_ptr<SettingEntry>>& Entries() const { return entries; }
    const QStringList& Keys() const { return keys; }
    QString RecentCategory() const { return recentCategory; }
    bool DumpingDisabled() const { return dumpingDisabled; }
    // The verification thread while it exists.
    VerifyManifestThread* VerificationThread() const { return verification; }

    // The export's folder choice: (parent, start folder) -> folder, empty when
    // cancelled. Replaceable so tests never block; an empty one restores the
    // folder dialog.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
    static void SetFolderChooser(FolderChooser chooser);
    // The clock of the recently used saves; an empty one restores the
    // system's local time.
    using Clock = std::function<QDateTime()>;
    static void SetClock(Clock clock);

public slots:
    void deleteSelectedSetting();
    void SaveCurrent(bool recent);
    void SaveCurrent();
    void DumpSettingsInfo();
    void SanitizeManifest();
    void scanForImportedSettings();

private:
    void ScanTree(const QString& folder, bool userTree, bool addOnly, VisitedFolders& visited);
    friend class VerifyManifestThread;

    void ClearCatalogue();
    // AddEntry with the stamp of the file as it was read.
    QString AddEntry(const QString& category, const QString& name, const QString& relativePath,
                     const QString& tooltip, bool userTree, bool recent, int filterMode,
                     const FileStamp& stamp);
    // The copy of keys and paths the verification works on.
    ManifestSnapshot MakeSnapshot() const;
    // The verification's findings, applied on the GUI thread.
    void ApplyFindings(const ManifestFindings& findings);
    bool WriteManifestFile(const QStringList& orderedKeys) const;
    void SaveUserPreset(CurrentSettingCopy& current);
    void SaveRecentPreset(CurrentSettingCopy& current);
    // After a saved or edited preset's file is on disk: the old entry (when
    // given) leaves, the new user preset is shown, cached, loaded, selected
    // and becomes the filter's setting name.
    void TakeSavedUserPreset(const QString& oldKey, bool selectNext, const QString& path,
                             const QString& category, const QString& name,
                             const QString& description, int mode);
    // Writes the set to path, or shows the write error; true on success.
    bool WritePresetFile(const QString& path, const ParameterSet& set, bool reportFailure);
    QString RelativeToUserTree(const QString& path) const;
    // The file a key names, inside its tree; empty when the key names none.
    QString KeyFilePath(const QString& key) const;
    // The key's file is a setting file whose header a scan would accept.
    bool KeyNamesReadableSetting(const QString& key) const;
    // The filter's short name and the sub-folder of a filter mode.
    QString FilterShortName() const;
    QString SubFolderName(int mode) const;
    QString UserSettingsFolder() const;
    QWidget* DialogParent() const;

    QString recentCategory;
    // The tree folders, looked up once per Initialize (the filter context
    // answers them from the disk).
    QString factoryTree;
    QString userTree;
    ISettingsScene* scene = nullptr;
    QMap<QString, std::shared_ptr<SettingEntry>> entries;
    QStringList keys;
    bool dumpPending = false;
    bool userFilesChanged = false;
    bool dumpingDisabled = false;
    // Favourites of "Fav.dat" whose presets the catalogue does not list (a stale manifest) but
    // whose files a full scan would find: kept in the file, and marked once their entries appear.
    QSet<QString> heldFavorites;
    QPointer<VerifyManifestThread> verification;
};
