/*
 * Builds the preset catalogue from the manifest or, failing that, from a scan of both trees, and
 * then marks the favourites in it. A browser scene may attach later: until then manifest writes
 * and import scans are only noted in flags, and AttachScene carries them out after filling the
 * scene. Entries are found by key in a map, while a separate key list holds the order for the
 * scene. Loading, deleting and marking favourites start from a key and do nothing when it has no
 * entry.
 */
#include "presets/SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>

#include "app/EditorWindow.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/PresetNaming.h"
#include "model/SettingFile.h"
#include "model/SettingsFolders.h"
#include "presets/EditSettingsDlg.h"
#include "presets/ISettingsScene.h"
#include "presets/PresetListing.h"
#include "presets/PresetPrompts.h"
#include "presets/VerifyManifestThread.h"
#include "system/UsageValues.h"

namespace {

// A tree folder: "<root>/<filter short name>", or empty when the root is
// missing (no tree).
QString TreeFolder(const QString& root) {
    const QString filterName = FilterShortName();
    // With an empty filter name the result would be the root itself, and a scan would take in
    // everything below it.
    if (root.isEmpty() || filterName.isEmpty()) {
        return QString();
    }
    return root + QLatin1Char('/') + filterName;
}

}  // namespace

SettingsManager* SettingsManager::Instance() {
    static SettingsManager catalogue;
    return &catalogue;
}

SettingsManager::SettingsManager() : QObject(nullptr), recentCategory(tr("Recently Used")) {
    Initialize();
}

SettingsManager::~SettingsManager() {
    // The thread was given a pointer to this catalogue, so the catalogue must outlive its run. The
    // QPointer is null once the thread object has been deleted.
    if (verification) {
        verification->wait();
    }
}

// Leaves heldFavorites alone; Initialize empties that set itself, before new entries can claim
// from it.
void SettingsManager::ClearCatalogue() {
    entries.clear();
    keys.clear();
    if (scene != nullptr) {
        scene->Clear();
    }
}

void SettingsManager::Initialize() {
    GeneralFilter* const context = GeneralFilter::Instance();
    factoryTree = context != nullptr ? TreeFolder(context->FactorySettingsFolder()) : QString();
    userTree = TreeFolder(UserSettingsFolder());
    heldFavorites.clear();
    ClearCatalogue();
    if (!ReadManifest()) {
        // ReadManifest adds entries while it reads and can fail at a later line, so what it left
        // behind goes before the scan.
        ClearCatalogue();
        ScanTree(FactoryPresetFolder(), false, false);
        ScanTree(UserPresetFolder(), true, false);
        DumpSettingsInfo();
    }
    // Without a manifest on disk there is nothing to verify. The snapshot is copied here, on the
    // calling thread, so the thread does not read the live map.
    if (!ManifestPath().isEmpty() && QFileInfo::exists(ManifestPath())) {
        verification = new VerifyManifestThread(this, MakeSnapshot());
        verification->start(QThread::InheritPriority);
    }
    // Comes after the entries exist: a favourite is marked on its entry, and a key without one is
    // checked against the disk.
    ReadFavorites();
}

QString SettingsManager::FactoryPresetFolder() const {
    return factoryTree;
}

QString SettingsManager::UserPresetFolder() const {
    return userTree;
}

QString SettingsManager::UserSettingsFolder() const {
    GeneralFilter* const context = GeneralFilter::Instance();
    return context != nullptr ? context->UserSettingsFolder() : QString();
}

QString SettingsManager::ManifestPath() const {
    const QString folder = UserPresetFolder();
    // Without a tree the bare file name would point at the file-system root, so the path stays
    // empty and callers test for that.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/manifest.xml");
}

QString SettingsManager::FavoritesPath() const {
    const QString folder = UserPresetFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Fav.dat");
}

QString SettingsManager::MakeEntryKey(const QString& relativePath, bool userTree, bool recent) {
    // Recent presets reach this with userTree true from a scan but false from a manifest line,
    // which stores user="NO" for them. Testing both flags gives the same "<" key either way.
    return (userTree || recent ? QLatin1Char('<') : QLatin1Char('>')) + relativePath;
}

QString SettingsManager::FullPathOf(const QString& key) const {
    const std::shared_ptr<SettingEntry> entry = entries.value(key);
    if (!entry) {
        return QString();
    }
    // The user flag is false for a recent preset, so both flags are needed to pick the user tree,
    // as in MakeEntryKey.
    const QString folder =
        entry->user || entry->recent ? UserPresetFolder() : FactoryPresetFolder();
    return folder.isEmpty() ? QString() : folder + entry->path;
}

void SettingsManager::ScanTree(const QString& folder, bool userTree, bool addOnly) {
    // One set serves the whole walk, so a link back to a parent folder ends the descent instead of
    // repeating it.
    VisitedFolders visited;
    ScanTree(folder, userTree, addOnly, visited);
}

void SettingsManager::ScanTree(const QString& folder, bool userTree, bool addOnly,
                               VisitedFolders& visited) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !visited.Enter(folder)) {
        return;
    }
    // Decided for each folder by the end of its own path, so files in a sub-folder of "Recently
    // Used" do not count as recent.
    const bool recent = folder.endsWith(QLatin1String("Recently Used"));
    const QString tree = userTree ? UserPresetFolder() : FactoryPresetFolder();
    QStringList relativePaths;
    for (const QString& file : ListSettingFiles(folder)) {
        // Cuts by length alone, so the folder must lie in the chosen tree: with tree "/u/Grain"
        // and folder "/u/Grain/Film", "Warm.f1s" becomes "/Film/Warm.f1s".
        const QString relative = (folder + QLatin1Char('/') + file).mid(tree.size());
        const QString key = MakeEntryKey(relative, userTree, recent);
        // Presets already listed are not read again, so an add-only scan finds new files but not
        // changed ones.
        if (addOnly && entries.contains(key)) {
            continue;
        }
        // Listed before the header is read; if the read below fails, the key stays without an
        // entry.
        keys.append(key);
        relativePaths.append(relative);
    }
    for (const QString& relative : relativePaths) {
        QString name;
        QString category;
        QString description;
        int filterMode = 0;
        // Taken before the read: a file that changes meanwhile differs from its stamp.
        const FileStamp stamp = StampOfFile(tree + relative);
        if (!ReadSettingInfo(tree + relative, QString(), name, category, description,
                             &filterMode)) {
            continue;
        }
        const QString key =
            AddEntry(category, name, relative, description, userTree, recent, filterMode, stamp);
        // A full scan leaves showing to AttachScene, which hands over the whole key list; only
        // presets added later are shown one by one.
        if (addOnly) {
            AddToScene(key);
        }
    }
    // The folder's own files come before those of its sub-folders, which sets the order of the key
    // list.
    for (const QString& sub : ListSubFolders(folder)) {
        ScanTree(folder + QLatin1Char('/') + sub, userTree, addOnly, visited);
    }
}

QString SettingsManager::AddEntry(const QString& category, const QString& name,
                                  const QString& relativePath, const QString& tooltip,
                                  bool userTree, bool recent, int filterMode) {
    // A preset whose file was just written.
    const QString tree = userTree || recent ? UserPresetFolder() : FactoryPresetFolder();
    // With no tree the relative path alone would name a file at the file-system root, so the stamp
    // stays unknown.
    return AddEntry(category, name, relativePath, tooltip, userTree, recent, filterMode,
                    tree.isEmpty() ? FileStamp() : StampOfFile(tree + relativePath));
}

QString SettingsManager::AddEntry(const QString& category, const QString& name,
                                  const QString& relativePath, const QString& tooltip,
                                  bool userTree, bool recent, int filterMode,
                                  const FileStamp& stamp) {
    // Fills the map only: the caller adds the key to the key list and shows the preset. An entry
    // already under this key is replaced by the new object.
    auto entry = std::make_shared<SettingEntry>();
    entry->stamp = stamp;
    entry->path = relativePath;
    entry->tooltip = tooltip;
    entry->category = category;
    entry->name = name;
    entry->filterMode = filterMode;
    entry->recent = recent;
    // A scan of "Recently Used" passes userTree true and recent true; the entry then has user
    // false, so the two flags are never both set.
    entry->user = userTree && !recent;
    const QString key = MakeEntryKey(relativePath, userTree, recent);
    // A favourite kept for a preset the catalogue lacked.
    entry->favorite = heldFavorites.remove(key);
    entries.insert(key, entry);
    return key;
}

void SettingsManager::DetachScene(ISettingsScene* detached) {
    // A pane that closes after another one has attached must not cut off the newer scene.
    if (scene == detached) {
        scene = nullptr;
    }
}

void SettingsManager::AttachScene(ISettingsScene* attached) {
    scene = attached;
    if (scene == nullptr) {
        return;
    }
    scene->Clear();
    // Keys without an entry, such as those of unreadable or deleted files, are passed over by
    // AddToScene.
    for (const QString& key : std::as_const(keys)) {
        AddToScene(key);
    }
    scene->showAll();
    // The manifest takes its order from the scene's OrderedKeys, so a write asked for without a
    // scene has to wait until the presets are in it.
    if (dumpPending) {
        DumpSettingsInfo();
    }
    if (userFilesChanged) {
        // Cleared before the scan is queued. If the scene is gone when the timer fires,
        // scanForImportedSettings sets the flag again and the next attach retries.
        userFilesChanged = false;
        QTimer::singleShot(10, this, &SettingsManager::scanForImportedSettings);
    }
}

void SettingsManager::AddToScene(const QString& key) {
    const std::shared_ptr<SettingEntry> entry = entries.value(key);
    if (scene == nullptr || !entry) {
        return;
    }
    // The recently used presets show under the category's name in the interface's language,
    // whatever their files say (those saved while the program ran in another language name it
    // in that one).
    const QString category = entry->recent ? recentCategory : entry->category;
    scene->AddSetting(key, category, entry->name, WrapDescription(entry->tooltip));
    scene->SetSettingData(key, QStringLiteral("favs"), entry->favorite);
    scene->SetSettingData(key, QStringLiteral("SEus"), entry->user);
    scene->SetSettingData(key, QStringLiteral("FiMO"), entry->filterMode);
    scene->SetSettingData(key, QStringLiteral("recs"), entry->recent);
    scene->SetSettingData(key, QStringLiteral("seID"), key);
}

void SettingsManager::scanForImportedSettings() {
    if (scene == nullptr) {
        userFilesChanged = true;
        return;
    }
    // Add-only over the user tree: entries already there keep their favourite marks and their
    // place in the scene.
    ScanTree(UserPresetFolder(), true, true);
    DumpSettingsInfo();
}

// Favourites ------------------------------------------------------------

void SettingsManager::ReadFavorites() {
    const QString path = FavoritesPath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return;
    }
    QByteArray bytes = file.readAll();
    // A byte-order mark left in place would become part of the first key, which would then match
    // no entry.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    QList<QByteArray> lines = bytes.split('\n');
    // "a\nb\n" splits into "a", "b" and an empty part, and an empty file into one empty part.
    // Taken as a key, that part would force a rewrite each time.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();  // the end of the last line, not an empty line
    }
    bool rewrite = false;
    heldFavorites.clear();
    for (QByteArray line : std::as_const(lines)) {
        // Splitting at LF leaves the CR of a CRLF line end on the key.
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const QString key = QString::fromUtf8(line);
        const std::shared_ptr<SettingEntry> entry = entries.value(key);
        if (!entry) {
            // A key without an entry is kept when its file would pass a scan, since the manifest
            // may just be out of date. Otherwise the line is dropped, which is what makes the file
            // need rewriting.
            if (KeyNamesReadableSetting(key)) {
                heldFavorites.insert(key);
            } else {
                rewrite = true;
            }
            continue;
        }
        entry->favorite = true;
        if (scene != nullptr) {
            scene->SetSettingData(key, QStringLiteral("favs"), true);
        }
    }
    // Waits for the end of the loop because WriteFavorites writes from the entry marks and
    // heldFavorites, and both are complete only now. Writing earlier would lose the lines not yet
    // read.
    if (rewrite) {
        WriteFavorites();
    }
}

void SettingsManager::WriteFavorites() {
    const QString path = FavoritesPath();
    if (path.isEmpty()) {
        return;
    }
    QStringList favorites;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.value()->favorite) {
            favorites.append(it.key());
        }
    }
    // Held keys whose file has since gone are left out. The set has no fixed order, hence the sort
    // afterwards, which puts "<" keys before ">" keys.
    for (const QString& key : std::as_const(heldFavorites)) {
        if (QFileInfo::exists(KeyFilePath(key))) {
            favorites.append(key);
        }
    }
    // The catalogue's key order.
    std::sort(favorites.begin(), favorites.end());
    QByteArray bytes;
    for (const QString& key : std::as_const(favorites)) {
        bytes += key.toUtf8() + '\n';
    }
    QDir().mkpath(UserPresetFolder());
    // The bytes go to a temporary file, and commit replaces the old one only if every write
    // worked, so a failure leaves the previous favourites in place.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

void SettingsManager::ToggleFavorite(const QString& key) {
    const std::shared_ptr<SettingEntry> entry = entries.value(key);
    if (!entry) {
        return;
    }
    entry->favorite = !entry->favorite;
    if (scene != nullptr) {
        scene->SetSettingData(key, QStringLiteral("favs"), entry->favorite);
    }
    // The whole file is written again from the marks, held favourites included.
    WriteFavorites();
}

// Loading ---------------------------------------------------------------

void SettingsManager::LoadSetting(const QString& key, bool select) {
    const std::shared_ptr<SettingEntry> entry = entries.value(key);
    GeneralFilter* const context = GeneralFilter::Instance();
    if (!entry || context == nullptr) {
        return;
    }
    // The file is read into a local set, so a failed read leaves the filter's current settings
    // untouched.
    ParameterSet set = EmptySettingsRecord();
    if (!ReadSettingFile(FullPathOf(key), set)) {
        return;
    }
    // Set after the read, so that the catalogue's own flag is the one passed on; it is false for
    // recent presets as well as factory ones.
    set.insert(Key::SEus, entry->user);
    // ApplySetting, not ApplyHostParameters: the window follows through
    // newSettingLoaded().
    context->ApplySetting(set);
    if (select && scene != nullptr) {
        scene->SelectByKey(key);
    }
}

void SettingsManager::LoadSettingParameters(const QString& key, ParameterSet& parameters) const {
    // A key without an entry leaves the parameters as they were. The result of the read is not
    // passed on, so the caller cannot tell a failure from here.
    const QString path = FullPathOf(key);
    if (!path.isEmpty()) {
        ReadSettingFile(path, parameters);
    }
}

QString SettingsManager::FindSettingPath(const QString& category, const QString& name,
                                         bool user) const {
    // The answer is an entry key, not a file path. The search runs in key order, and user false
    // fits both recent and factory presets; as "<" sorts before ">", a recent preset of the same
    // name and category is found first.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const SettingEntry& entry = *it.value();
        if (entry.name == name && entry.category == category && entry.user == user) {
            return it.key();
        }
    }
    return QString();
}

// Deleting --------------------------------------------------------------

void SettingsManager::deleteSelectedSetting() {
    if (scene != nullptr) {
        DeleteSetting(scene->SelectedKey(), false, true);
    }
}

void SettingsManager::DeleteSetting(const QString& key, bool silent, bool selectNext) {
    const std::shared_ptr<SettingEntry> entry = entries.value(key);
    if (!entry) {
        return;
    }
    // Silent skips the question and the usage count, not the message about a file that cannot be
    // deleted.
    if (!silent) {
        ++UsageCounters()[QStringLiteral("Setting Deleted")];
        if (!AskPresetYesNo(
                tr("Are you sure you want to delete '%1'? This operation cannot be undone.")
                    .arg(entry->name))) {
            return;
        }
    }
    // The file goes first: if that fails, scene and entry stay and still agree with the disk.
    if (!DeleteFileWithMessage(DialogParent(), FullPathOf(key))) {
        return;
    }
    if (scene != nullptr) {
        scene->RemoveSetting(key, selectNext);
    }
    // The key stays in the key list, where it is skipped for want of an entry.
    entries.remove(key);
    // Once the manifest is written this also rewrites the favourites, so a deleted favourite
    // leaves "Fav.dat" too.
    DumpSettingsInfo();
}

// Shared helpers --------------------------------------------------------

QWidget* SettingsManager::DialogParent() const {
    return CurrentEditorWindowWidget();
}

QString SettingsManager::FilterShortName() const {
    // The leading :: reaches the free function; without it the member would call itself without
    // end. The same goes for the naming helpers further down.
    return ::FilterShortName();
}

QString SettingsManager::SubFolderName(int mode) const {
    GeneralFilter* const context = GeneralFilter::Instance();
    return context != nullptr && context->GetFilter() ? context->GetFilter()->LastModeName(mode)
                                                      : QString();
}

QString SettingsManager::RelativeToUserTree(const QString& path) const {
    // Removes as many characters as the user tree's path has, without comparing them, so the path
    // must lie in that tree.
    return path.mid(UserPresetFolder().size());
}

QString SettingsManager::KeyFilePath(const QString& key) const {
    const QString relative = key.mid(1);
    // The path must already be in its shortest form: "</Film/../Warm.f1s" cleans to "/Warm.f1s",
    // differs, and gives an empty result. This keeps one file from having several keys.
    if (!relative.startsWith(QLatin1Char('/')) || QDir::cleanPath(relative) != relative) {
        return QString();
    }
    const QString tree = key.startsWith(QLatin1Char('<'))   ? UserPresetFolder()
                         : key.startsWith(QLatin1Char('>')) ? FactoryPresetFolder()
                                                            : QString();
    // Works from the key's text alone, so unlike FullPathOf it also serves keys that have no
    // entry.
    return ResolveInsideFolder(tree, relative.mid(1));
}

bool SettingsManager::KeyNamesReadableSetting(const QString& key) const {
    const QString path = KeyFilePath(key);
    if (path.isEmpty() || !path.endsWith(QLatin1String(".f1s"), Qt::CaseInsensitive)) {
        return false;
    }
    QString name;
    QString category;
    QString description;
    int filterMode = 0;
    // The same header check as in ScanTree, so a held favourite is one that a scan could list. The
    // texts are thrown away; only the verdict counts.
    return ReadSettingInfo(path, QString(), name, category, description, &filterMode);
}

QString SettingsManager::EscapeFileName(const QString& text) {
    return ::EscapeFileName(text);
}

QString SettingsManager::MakeSettingFileName(const QString& category, const QString& name) {
    return ::MakeSettingFileName(category, name);
}

QString SettingsManager::SaveFolder(const QString& category, const QString& name,
                                    const QString& userSettingsFolder,
                                    const QString& filterShortName, const QString& subFolderName,
                                    bool recent) {
    return ::SaveFolder(category, name, userSettingsFolder, filterShortName, subFolderName, recent);
}

QString SettingsManager::MakeSettingPath(const QString& category, const QString& name,
                                         const QString& userSettingsFolder,
                                         const QString& filterShortName,
                                         const QString& subFolderName, bool recent) {
    return ::MakeSettingPath(category, name, userSettingsFolder, filterShortName, subFolderName,
                             recent);
}

QString SettingsManager::WrapDescription(const QString& text) {
    return ::WrapDescription(text);
}
