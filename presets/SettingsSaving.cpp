// Saving, copying, editing and exporting presets, and the recently used
// settings. Every flow writes its new file completely before it removes or
// replaces anything, and changes the catalogue only after the write
// succeeded.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <algorithm>
#include <optional>

#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "model/SettingNames.h"
#include "presets/EditSettingsDlg.h"
#include "presets/ISettingsScene.h"
#include "presets/PresetPrompts.h"
#include "presets/SettingsManager.h"
#include "system/Preferences.h"
#include "system/SystemServices.h"
#include "system/UsageValues.h"

// The current setting as the filter context gives it, with its filter mode.
struct CurrentSettingCopy {
    // Held by reference, so the struct is good only while the context and its filter live;
    // SaveCurrent takes it and uses it up within one call.
    GeneralFilter& context;
    Filter& filter;
    // Read once from the context's parameters; the setting name, the category and the sub-folder
    // of one save are all looked up with it.
    int mode;
    ParameterSet set;
};

namespace {

// Counted before the new file is written: with 12 dated files in the folder one is deleted, 11
// stay, and the save brings the number back to 12.
constexpr int kRecentKept = 11;
// Fields are zero-padded and run from year to second, so names sort by time even as text.
// TrimRecentlyUsed parses names with this same format and deletes those that do not fit, so a
// changed format would cost users their earlier recent presets.
const char kRecentTimeFormat[] = "yyyy_MM_dd_hh_mm_ss";

// The static lives inside the function and is made on the first call, so it can be set or read at
// any point of start-up. The returned reference is what the setter writes through.
SettingsManager::FolderChooser& InstalledFolderChooser() {
    static SettingsManager::FolderChooser chooser;
    return chooser;
}

SettingsManager::Clock& InstalledClock() {
    static SettingsManager::Clock clock;
    return clock;
}

QDateTime Now() {
    return InstalledClock() ? InstalledClock()() : QDateTime::currentDateTime();
}

// An empty result means that the user cancelled; ExportSetting ends on it.
QString ChooseFolder(QWidget* parent, const QString& start) {
    if (InstalledFolderChooser()) {
        return InstalledFolderChooser()(parent, start);
    }
    return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
}

// The flows call this first, so one that the user then cancels, or that fails, is counted as well.
void CountUsage(const char* name) {
    ++UsageCounters()[QString::fromLatin1(name)];
}

void ShowWriteError() {
    AskPreset(UserPrompt::Icon::kCritical, SettingsManager::tr("The file could not be written."),
              UserPrompt::kOk, UserPrompt::kOk);
}

// Gives nothing when there is no context or no filter, so the save flows behind it can use both
// references without testing them.
std::optional<CurrentSettingCopy> CopyCurrentSetting() {
    GeneralFilter* const context = GeneralFilter::Instance();
    if (context == nullptr || !context->GetFilter()) {
        return std::nullopt;
    }
    // The context fills a fresh record, so the texts that a save puts into it later do not touch
    // the context's own parameters.
    ParameterSet set = EmptySettingsRecord();
    context->GetParameters(set);
    return CurrentSettingCopy{*context, *context->GetFilter(),
                              context->CurrentParameters().value(Key::FiMO).toInt(),
                              std::move(set)};
}

// "Factory Default": the registered default name of the set's filter mode.
bool IsFactoryDefaultName(const QString& name, const ParameterSet& set) {
    return name == SettingBaseName(set);
}

}  // namespace

// The chooser is shared by the whole process, not held per manager. An empty one brings back the
// Qt folder dialog.
void SettingsManager::SetFolderChooser(FolderChooser chooser) {
    InstalledFolderChooser() = std::move(chooser);
}

// An empty clock returns to the system time. The recent save is what reads it.
void SettingsManager::SetClock(Clock clock) {
    InstalledClock() = std::move(clock);
}

// Collects each category of the user's presets once, in the order in which the entries first name
// it.
QStringList SettingsManager::Categories() const {
    QStringList categories;
    for (const std::shared_ptr<SettingEntry>& entry : entries) {
        if (entry->user && !categories.contains(entry->category)) {
            categories.append(entry->category);
        }
    }
    return categories;
}

// Stores each text twice: plain under one key, and in a map by language under another. The map is
// read, extended and put back, so a preset named in one language and renamed under a second keeps
// both names.
void SettingsManager::SetSettingTexts(ParameterSet& parameters, const QString& name,
                                      const QString& category, const QString& description) {
    parameters.insert(Key::SEna, name);
    parameters.insert(Key::SEca, category);
    parameters.insert(Key::SEde, description);
    const QString locale = SystemUiLanguage();
    const auto put = [&parameters, &locale](int key, const QString& text) {
        // A key that is not there yet gives an empty map, so the first save needs no special case.
        QVariantMap map = parameters.value(key).toMap();
        map.insert(locale, text);
        parameters.insert(key, map);
    };
    put(Key::SEls, name);
    put(Key::SElc, category);
    // This placeholder stands for no description. It is still stored as the plain text, but the
    // map for the languages stays as it was.
    if (description != QLatin1String("emptydesc")) {
        put(Key::SEld, description);
    }
}

// The three texts are both input and output: they fill the dialog and are assigned only after it
// was accepted, so a caller that gets false must simply stop.
bool SettingsManager::RunEditDialog(QString& name, QString& category, QString& description,
                                    const QString& title) {
    EditSettingsDlg dialog(DialogParent(), name, category, Categories(), description, true);
    if (!title.isEmpty()) {
        dialog.setWindowTitle(title);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    name = dialog.Name();
    category = dialog.Category();
    description = dialog.Description();
    return true;
}

// Returns false on failure so that the caller stops before it touches the catalogue. The recent
// save passes false for reportFailure, as no user is waiting for its result.
bool SettingsManager::WritePresetFile(const QString& path, const ParameterSet& set,
                                      bool reportFailure) {
    if (SaveSettingFile(path, set, FilterShortName())) {
        return true;
    }
    if (reportFailure) {
        ShowWriteError();
    }
    return false;
}

void SettingsManager::SaveCurrent() {
    SaveCurrent(false);
}

void SettingsManager::SaveCurrent(bool recent) {
    if (!recent) {
        CountUsage("Setting Saved");  // the recent save is no user action
    }
    // Without a context or filter there is nothing to save, and both kinds of save end here
    // without a message.
    std::optional<CurrentSettingCopy> current = CopyCurrentSetting();
    if (!current) {
        return;
    }
    if (UserPresetFolder().isEmpty()) {
        // No user data folder could be made: the user's save says so, the recent one is silent.
        if (!recent) {
            ShowWriteError();
        }
        return;
    }
    if (recent) {
        SaveRecentPreset(*current);
    } else {
        SaveUserPreset(*current);
    }
}

void SettingsManager::SaveUserPreset(CurrentSettingCopy& current) {
    GeneralFilter& context = current.context;
    Filter& filter = current.filter;
    const int mode = current.mode;
    ParameterSet& set = current.set;
    QString name = filter.SettingName(mode);
    // The default name has a meaning of its own in these tests, so the dialog proposes a neutral
    // name instead of it.
    if (IsFactoryDefaultName(name, context.CurrentParameters())) {
        name = tr("New Preset");
    }
    QString category = filter.SettingCategory(mode);
    QString description = context.CurrentParameters().value(Key::SEde).toString();
    if (!RunEditDialog(name, category, description, QString())) {
        return;
    }
    // Built from the texts as they came back from the dialog, not from the proposed ones.
    const QString path = MakeSettingPath(category, name, UserSettingsFolder(), FilterShortName(),
                                         SubFolderName(mode), false);
    // The result is used as an entry key: TakeSavedUserPreset removes that entry once the new file
    // is written. Empty means that the catalogue has no such preset, and then no question is
    // asked.
    const QString oldKey = FindSettingPath(category, name, true);
    if (!oldKey.isEmpty() && !ConfirmReplaceFile(DialogParent(), path, name)) {
        return;
    }
    SetSettingTexts(set, name, category, description);
    // The new file replaces the old one only once it is complete.
    if (!WritePresetFile(path, set, true)) {
        return;
    }
    TakeSavedUserPreset(oldKey, false, path, category, name, description,
                        set.value(Key::FiMO).toInt());
}

// Copies an existing preset from its file, so unsaved changes to the current setting do not enter
// the copy. Unlike SaveUserPreset and EditSetting it removes no entry; the source stays as it is.
void SettingsManager::SaveSettingAs(const QString& key) {
    CountUsage("Setting Saved");
    GeneralFilter* const context = GeneralFilter::Instance();
    if (context == nullptr || !entries.contains(key)) {
        return;
    }
    if (UserPresetFolder().isEmpty()) {
        ShowWriteError();
        return;
    }
    ParameterSet set = EmptySettingsRecord();
    if (!ReadSettingFile(FullPathOf(key), set)) {
        return;
    }
    QString name = set.value(Key::SEna).toString();
    if (IsFactoryDefaultName(name, set)) {
        name = tr("New Preset");
    }
    QString category = set.value(Key::SEca).toString();
    QString description = set.value(Key::SEde).toString();
    if (!RunEditDialog(name, category, description, QString())) {
        return;
    }
    // The mode comes from the file that is copied, not from the running filter, and decides the
    // sub-folder and the mode of the new entry.
    const int mode = set.value(Key::FiMO).toInt();
    const QString path = MakeSettingPath(category, name, UserSettingsFolder(), FilterShortName(),
                                         SubFolderName(mode), false);
    if (!ConfirmReplaceFile(DialogParent(), path, name)) {
        return;
    }
    SetSettingTexts(set, name, category, description);
    if (!WritePresetFile(path, set, true)) {
        return;
    }
    {
        // The copy becomes the current setting without telling the window.
        const QSignalBlocker blocker(context);
        // Inserted after the file was written, so this change reaches the context but not the
        // file.
        set.insert(Key::SEus, true);
        context->ApplyHostParameters(set);
    }
    const QString newKey =
        AddEntry(category, name, RelativeToUserTree(path), description, true, false, mode);
    AddToScene(newKey);
    DumpSettingsInfo();
    // The catalogue is complete at this point; a missing scene only drops the steps that show the
    // new preset.
    if (scene != nullptr) {
        scene->RefreshThumbnail(newKey);
        scene->SelectByKey(newKey);
        scene->showUser();
    }
}

// Rewrites a preset with new texts and keeps its parameter values, which are read from its file. A
// changed name or category can lead to another path, and then the old file has to go as well.
void SettingsManager::EditSetting(const QString& key) {
    CountUsage("Setting Edited");
    // An unknown key gives a null pointer, tested below. The shared pointer also keeps the entry
    // alive while the dialog is open.
    const std::shared_ptr<SettingEntry> entry = entries.value(key);
    GeneralFilter* const context = GeneralFilter::Instance();
    if (!entry || context == nullptr || UserPresetFolder().isEmpty()) {
        return;
    }
    QString name = entry->name;
    QString category = entry->category;
    const QString oldPath = FullPathOf(key);
    ParameterSet set = EmptySettingsRecord();
    if (!ReadSettingFile(oldPath, set)) {
        // Written back, the edit would replace the preset by one without its values.
        AskPreset(UserPrompt::Icon::kCritical,
                  tr("The preset '%1' could not be read.").arg(entry->name), UserPrompt::kOk,
                  UserPrompt::kOk);
        return;
    }
    QString description = set.value(Key::SEde).toString();
    if (!RunEditDialog(name, category, description, QString())) {
        return;
    }
    const int mode = set.value(Key::FiMO).toInt();
    const QString newPath = MakeSettingPath(category, name, UserSettingsFolder(), FilterShortName(),
                                            SubFolderName(mode), false);
    // If only the description changes, the path stays the same: the file is replaced in place,
    // with no question asked and nothing to delete.
    const bool moved = newPath != oldPath;
    if (moved && !ConfirmReplaceFile(DialogParent(), newPath, name)) {
        return;
    }
    SetSettingTexts(set, name, category, description);
    if (!WritePresetFile(newPath, set, true)) {
        return;
    }
    // The old file goes only after its successor is on disk; one that cannot
    // be removed keeps its entry, as it is still there.
    const bool oldGone = !moved || DeleteFileWithMessage(DialogParent(), oldPath);
    // An empty key tells the method to remove no entry. After a rename whose old file could not be
    // deleted, the catalogue thus lists both presets, matching the disk.
    TakeSavedUserPreset(oldGone ? key : QString(), true, newPath, category, name, description,
                        mode);
}

// The common end of saving and editing, called once the file is on disk: it swaps the entries,
// loads the new preset and gives the filter its names.
void SettingsManager::TakeSavedUserPreset(const QString& oldKey, bool selectNext,
                                          const QString& path, const QString& category,
                                          const QString& name, const QString& description,
                                          int mode) {
    // The old entry goes before the new one is added. A preset saved over itself can have the same
    // key twice, and the other order would then remove the fresh entry.
    if (!oldKey.isEmpty()) {
        if (scene != nullptr) {
            scene->RemoveSetting(oldKey, selectNext);
        }
        entries.remove(oldKey);
    }
    const QString key =
        AddEntry(category, name, RelativeToUserTree(path), description, true, false, mode);
    AddToScene(key);
    DumpSettingsInfo();
    // Needs the entry added above, as it finds the preset by its key.
    LoadSetting(key, true);
    if (scene != nullptr) {
        scene->RefreshThumbnail(key);
        scene->showUser();
    }
    // SaveUserPreset reads these two back for the same mode, so the next save proposes the
    // preset's own name and category.
    if (GeneralFilter* const context = GeneralFilter::Instance(); context && context->GetFilter()) {
        context->GetFilter()->SetSettingCategory(category, mode);
        context->GetFilter()->SetSettingName(name, mode);
    }
}

// Exports in one of two ways: a recent preset gets new texts from the dialog and is written anew
// from its parameters, any other file is copied byte for byte under its own name.
void SettingsManager::ExportSetting(const QString& key) {
    CountUsage("Setting Exported");
    const std::shared_ptr<SettingEntry> entry = entries.value(key);
    if (!entry) {
        return;
    }
    Preferences preferences;
    QString lastFolder = preferences.ExportFolder(FilterShortName());
    // The folder is remembered per filter; until one is stored, the dialog starts in the user's
    // documents.
    if (lastFolder.isEmpty()) {
        lastFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    const QString sourcePath = FullPathOf(key);
    ParameterSet set = EmptySettingsRecord();
    // True once a recent preset has its new texts in the set. A file that could not be read as
    // settings leaves it false and takes the way of the plain copy.
    bool named = false;
    QString name;
    QString category;
    // A recently used preset is known by its folder: its file names the category in the language
    // it was saved under, which need not be the one running now.
    if (ReadSettingFile(sourcePath, set) && entry->recent) {
        QString description = set.value(Key::SEde).toString();
        name = tr("Exported Preset Name");
        category = recentCategory;
        if (!RunEditDialog(name, category, description, tr("Enter Preset Details"))) {
            return;
        }
        SetSettingTexts(set, name, category, description);
        named = true;
    }
    const QString folder = ChooseFolder(DialogParent(), lastFolder);
    if (folder.isEmpty()) {
        return;
    }
    // Stored as soon as a folder is chosen, so it is remembered even if the user then declines to
    // replace a file.
    preferences.SetExportFolder(FilterShortName(), folder);
    // A recent file is named after its time, so a newly named preset takes its file name from the
    // texts just entered.
    const QString fileName =
        named ? MakeSettingFileName(category, name) : QFileInfo(sourcePath).fileName();
    const QString destination = folder + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(destination) &&
        !AskPresetYesNo(tr(" '%1' already exists. Would you like to replace it? This operation "
                           "cannot be undone")
                            .arg(entry->name))) {
        return;
    }
    // Written to a temporary beside the destination and renamed over it, so
    // a failure leaves an existing file as it was.
    bool written = false;
    if (named) {
        written = SaveSettingFile(destination, set, FilterShortName());
    } else {
        QFile source(sourcePath);
        QSaveFile target(destination);
        if (source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly)) {
            const QByteArray bytes = source.readAll();
            // The order matters: readAll returns what it got even after an error, so the error is
            // tested before anything is written, and commit, which puts the file in place, runs
            // only when every byte was taken. Without commit the target is discarded.
            written = source.error() == QFileDevice::NoError &&
                      target.write(bytes) == bytes.size() && target.commit();
        }
    }
    if (written) {
        AskPreset(UserPrompt::Icon::kInformation, tr("The preset file was exported successfully."),
                  UserPrompt::kOk, UserPrompt::kOk);
    } else {
        AskPreset(UserPrompt::Icon::kWarning, tr("The preset file could not be exported."),
                  UserPrompt::kOk, UserPrompt::kOk);
    }
}

// Recently used settings ------------------------------------------------

void SettingsManager::SaveRecentPreset(CurrentSettingCopy& current) {
    // Runs without a dialog: the time serves as name, the description is put together here, and a
    // failed write ends quietly.
    GeneralFilter& context = current.context;
    Filter& filter = current.filter;
    const int mode = current.mode;
    ParameterSet& set = current.set;
    // One reading serves the file name, the shown name and the description, so they cannot differ
    // by a second. At 14:07:09 the file name ends in 14_07_09 and the shown name in 14:07:09;
    // colons are not allowed in Windows file names.
    const QDateTime now = Now();
    const QString name = now.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    const QString fileName =
        now.toString(QLatin1String(kRecentTimeFormat)) + QStringLiteral(".f1s");
    const QString category = recentCategory;

    const QString settingName = filter.SettingName(mode);
    QString description = tr("Based on ");
    // A factory default is shown by its name alone, any other setting as category and name, with a
    // bar between them.
    description += IsFactoryDefaultName(settingName, context.CurrentParameters())
                       ? settingName
                       : filter.SettingCategory(mode) + QStringLiteral(" | ") + settingName;
    if (filter.IsModified(mode)) {
        description += QLatin1Char(' ') + tr("(modified)");
    }
    // Without a host adapter the path stays empty and the description keeps just the label.
    IHostAdapter* const host = context.HostAdapter();
    const QString imagePath =
        host != nullptr ? host->FilePath(host->CurrentFileIndex()) : QString();
    description += QStringLiteral("\n\n") + tr("Used on file: ") + imagePath;
    description += QStringLiteral("\n\n") + tr("Applied on: ") +
                   QLocale::system().toString(now, QLocale::LongFormat);

    const QString folder = SaveFolder(category, name, UserSettingsFolder(), FilterShortName(),
                                      SubFolderName(mode), true);
    // Trimming comes before the write, so the new file is neither counted nor at risk of being
    // deleted.
    TrimRecentlyUsed(folder);
    // Joined without a separator, so the folder has to end in one.
    const QString path = folder + fileName;
    SetSettingTexts(set, name, category, description);
    // A save within the same second replaces the earlier file whole.
    if (!WritePresetFile(path, set, false)) {
        return;
    }
    // The entry is added but not loaded, so the current setting stays as the user has it.
    const QString key = AddEntry(category, name, RelativeToUserTree(path), description, true, true,
                                 set.value(Key::FiMO).toInt());
    AddToScene(key);
    DumpSettingsInfo();
}

// Removes files whose names are no valid time, then the oldest ones beyond the limit. A folder
// that is not there yet needs no trimming.
void SettingsManager::TrimRecentlyUsed(const QString& folder) {
    QDir directory(folder);
    if (folder.isEmpty() || !directory.exists()) {
        return;
    }
    QStringList names = directory.entryList(
        {QStringLiteral("*.f1s")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
        QDir::NoSort);
    // Where two names give the same time, the first one met is kept in the map; this order makes
    // that the greater name.
    std::sort(names.begin(), names.end(), std::greater<>());
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // A file known to the catalogue is deleted through its entry, any other directly. The
    // existence test covers files that vanished after the listing.
    const auto remove = [this, &base](const QString& fileName) {
        const QString path = base + fileName;
        if (!QFileInfo::exists(path)) {
            return;
        }
        // Must be formed as the catalogue forms it, from the path inside the user tree with the
        // user and recent marks, or the entry would not be found.
        const QString key = MakeEntryKey(RelativeToUserTree(path), true, true);
        if (entries.contains(key)) {
            DeleteSetting(key, true, false);
        } else {
            DeleteFileWithMessage(DialogParent(), path);
        }
    };
    // The map sorts by time, so its first element is the oldest file.
    QMap<QDateTime, QString> byTime;
    for (const QString& fileName : std::as_const(names)) {
        QString stem = fileName;
        stem.remove(QStringLiteral(".f1s"), Qt::CaseSensitive);
        const QDateTime time = QDateTime::fromString(stem, QLatin1String(kRecentTimeFormat));
        if (!time.isValid()) {
            remove(fileName);
        } else if (!byTime.contains(time)) {
            byTime.insert(time, fileName);
        }
    }
    // With 14 dated files the three oldest go. The element is erased whether or not its file could
    // be deleted, so the loop ends in any case.
    while (byTime.size() > kRecentKept) {
        remove(byTime.first());
        byTime.erase(byTime.begin());
    }
}
