/*
 * Reads and writes the user's preferences through one QSettings store that the object owns. Typed
 * reads and writes go through Value and SetValue, which name the entry with KeyPath from a group,
 * an optional subgroup (a filter's name) and a key. A default is supplied at the moment of reading
 * and is not stored, so changing one here also changes what users see who never set that
 * preference. Writing to disk is left to QSettings, except in Sync and in SetFlickrAccount, which
 * must know that the write succeeded.
 */
#include "system/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "system/PreferenceKeys.h"
#include "system/ProductInfo.h"

// The two names select the store's file. If either changes, the program starts with an empty store
// and the old preferences stay behind under the old name.
Preferences::Preferences()
    : store(std::make_unique<QSettings>(CompanyName(), ProductNameWithVersion())) {}

// Defined here because the unique_ptr needs the complete QSettings type to destroy it. Destroying
// the store also writes changes that are still pending.
Preferences::~Preferences() = default;

// The default replaces an absent key, not an unreadable one: a stored text that is no number gives
// 0 from toInt, not 50. The same holds for the other integer getters.
int Preferences::FavorSpeedFactor() const {
    return Value(Group::Root, {}, Pref::kFavorSpeedFactor, 50).toInt();
}

void Preferences::SetFavorSpeedFactor(int factor) {
    SetValue(Group::Root, {}, Pref::kFavorSpeedFactor, factor);
}

int Preferences::JpegCompressionLevel() const {
    return Value(Group::Root, {}, Pref::kJpegCompressionLevel, 80).toInt();
}

bool Preferences::ForceSrgb() const {
    return Value(Group::Root, {}, Pref::kForceSrgb, false).toBool();
}

int Preferences::ColorPickerComponentId() const {
    return Value(Group::Root, {}, Pref::kColorPickerComponentId, 2).toInt();
}

void Preferences::SetColorPickerComponentId(int id) {
    SetValue(Group::Root, {}, Pref::kColorPickerComponentId, id);
}

// The index in decimal is the whole key, so index 0 reads "ColorHistory/0". A slot that was never
// written gives an empty string.
QString Preferences::ColorHistoryEntry(int index) const {
    // The bytes are kept in a named local so that constData() stays valid during the call.
    const QByteArray key = QByteArray::number(index);
    return Value(Group::ColorHistory, {}, key.constData()).toString();
}

void Preferences::SetColorHistoryEntry(int index, const QString& color) {
    const QByteArray key = QByteArray::number(index);
    SetValue(Group::ColorHistory, {}, key.constData(), color);
}

// Three answers are possible: yes, no, and not asked yet. No default is passed, so an absent key
// yields an empty text below and ends as nullopt, which callers must not treat as false.
std::optional<bool> Preferences::AnalyticsEnabled() const {
    const QVariant value = Value(Group::FilterDialog, {}, Pref::kAnalyticsEnabled);
    // A value set through this store in the same run is still a bool; after a reload from the file
    // it arrives as text and takes the comparisons below.
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    // The store gives text back ("true"/"false"); any other text is no answer, so that only a
    // stored true counts as consent and the question is asked again.
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    return std::nullopt;
}

void Preferences::SetAnalyticsEnabled(bool enabled) {
    SetValue(Group::FilterDialog, {}, Pref::kAnalyticsEnabled, enabled);
}

int Preferences::OutputOnNewLayer() const {
    return Value(Group::FilterDialog, {}, Pref::kOutputOnNewLayer, 1).toInt();
}

void Preferences::SetOutputOnNewLayer(bool on) {
    // Stored as a number because the getter uses toInt: a bool would come back from the file as
    // "true", which toInt reads as 0.
    SetValue(Group::FilterDialog, {}, Pref::kOutputOnNewLayer, on ? 1 : 0);
}

int Preferences::ReportCountLimitReached() const {
    return Value(Group::FilterDialog, {}, Pref::kReportCountLimitReached, 0).toInt();
}

void Preferences::SetReportCountLimitReached(int count) {
    SetValue(Group::FilterDialog, {}, Pref::kReportCountLimitReached, count);
}

// nullopt means that no time was ever stored. A stored value that can't be read as a date still
// gives an engaged optional, holding an invalid QDateTime.
std::optional<QDateTime> Preferences::LastTimeMachineSpecsSent() const {
    const QVariant value = Value(Group::FilterDialog, {}, Pref::kLastTimeMachineSpecsSent);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toDateTime();
}

void Preferences::SetLastTimeMachineSpecsSent(const QDateTime& when) {
    SetValue(Group::FilterDialog, {}, Pref::kLastTimeMachineSpecsSent, when);
}

int Preferences::MachineSpecVersion() const {
    return Value(Group::FilterDialog, {}, Pref::kMachineSpecVersion, 0).toInt();
}

void Preferences::SetMachineSpecVersion(int version) {
    SetValue(Group::FilterDialog, {}, Pref::kMachineSpecVersion, version);
}

// Deletes the entry instead of storing 0. Readers see the same result, since
// ReportCountLimitReached falls back to 0.
void Preferences::RemoveReportCountLimitReached() {
    store->remove(KeyPath(Group::FilterDialog, {}, Pref::kReportCountLimitReached));
}

bool Preferences::UnsavedWarningEnabled() const {
    return Value(Group::FilterDialog, {}, Pref::kUnavedWarningEnabled, true).toBool();
}

void Preferences::SetUnsavedWarningEnabled(bool on) {
    SetValue(Group::FilterDialog, {}, Pref::kUnavedWarningEnabled, on);
}

bool Preferences::TooltipsEnabled() const {
    return Value(Group::FilterDialog, {}, Pref::kTooltipsEnabled, true).toBool();
}

void Preferences::SetTooltipsEnabled(bool on) {
    SetValue(Group::FilterDialog, {}, Pref::kTooltipsEnabled, on);
}

bool Preferences::UserSettingsImported() const {
    return Value(Group::FilterDialog, {}, Pref::kUserSettingsImported, false).toBool();
}

void Preferences::SetUserSettingsImported(bool imported) {
    SetValue(Group::FilterDialog, {}, Pref::kUserSettingsImported, imported);
}

void Preferences::SetPreviewMatte(int style) {
    SetValue(Group::FilterDialog, {}, Pref::kPreviewMatte, style);
}

void Preferences::SetPreviewCheckerboardSize(int size) {
    SetValue(Group::FilterDialog, {}, Pref::kPreviewCheckerboardSize, size);
}

void Preferences::SetPreviewCheckerboardColor1(const QString& color) {
    SetValue(Group::FilterDialog, {}, Pref::kPreviewCheckerboardColor1, color);
}

void Preferences::SetPreviewCheckerboardColor2(const QString& color) {
    SetValue(Group::FilterDialog, {}, Pref::kPreviewCheckerboardColor2, color);
}

void Preferences::SetCustomMatteColor(const QString& color) {
    SetValue(Group::FilterDialog, {}, Pref::kCustomMatteColor, color);
}

bool Preferences::AllowNetworkConnection() const {
    return Value(Group::RssFeed, {}, Pref::kAllowNetworkConnection, true).toBool();
}

void Preferences::SetAllowNetworkConnection(bool allowed) {
    SetValue(Group::RssFeed, {}, Pref::kAllowNetworkConnection, allowed);
}

// An absent entry gives an invalid QDateTime instead of an empty optional, so callers test
// isValid().
QDateTime Preferences::LastMessageViewTime() const {
    return Value(Group::RssFeed, {}, Pref::kLastMessageViewTime).toDateTime();
}

void Preferences::SetLastMessageViewTime(const QDateTime& when) {
    SetValue(Group::RssFeed, {}, Pref::kLastMessageViewTime, when);
}

// The key is appended to the group as given, without a check against the known notice kinds; an
// unknown one reads as not dismissed.
bool Preferences::NotificationDismissed(const char* key) const {
    return Value(Group::NotificationDismiss, {}, key, false).toBool();
}

void Preferences::SetNotificationDismissed(const char* key, bool dismissed) {
    SetValue(Group::NotificationDismiss, {}, key, dismissed);
}

// The default and the lower limit are handled apart: an absent key gives 450, while a stored value
// is raised to at least 100. So 60 gives 100 and 450 stays 450.
int Preferences::SettingsWidgetWidth() const {
    const QVariant stored = Value(Group::FilterDialog, {}, Pref::kSettingsWidgetWidth);
    if (!stored.isValid()) {
        return 450;
    }
    // Text that is no number becomes 0 in toInt and then 100. The limit applies on reading; the
    // setter stores the width unchanged.
    return std::max(100, stored.toInt());
}

void Preferences::SetSettingsWidgetWidth(int width) {
    SetValue(Group::FilterDialog, {}, Pref::kSettingsWidgetWidth, width);
}

int Preferences::PresetNumberColumns() const {
    return Value(Group::FilterDialog, {}, Pref::kPresetNumberColumns, 3).toInt();
}

void Preferences::SetPresetNumberColumns(int columns) {
    SetValue(Group::FilterDialog, {}, Pref::kPresetNumberColumns, columns);
}

int Preferences::PreviewMatte() const {
    return Value(Group::FilterDialog, {}, Pref::kPreviewMatte, 0).toInt();
}

int Preferences::PreviewCheckerboardSize() const {
    return Value(Group::FilterDialog, {}, Pref::kPreviewCheckerboardSize, 8).toInt();
}

// The default keeps the blank after the last number, as the stored colour texts have it, so both
// can be parsed alike.
QString Preferences::PreviewCheckerboardColor1() const {
    return Value(Group::FilterDialog, {}, Pref::kPreviewCheckerboardColor1,
                 QStringLiteral("RGB: 204 204 204 "))
        .toString();
}

QString Preferences::PreviewCheckerboardColor2() const {
    return Value(Group::FilterDialog, {}, Pref::kPreviewCheckerboardColor2,
                 QStringLiteral("RGB: 255 255 255 "))
        .toString();
}

QString Preferences::CustomMatteColor() const {
    return Value(Group::FilterDialog, {}, Pref::kCustomMatteColor,
                 QStringLiteral("RGB: 0 255 255 "))
        .toString();
}

// The filter's name becomes a subgroup, so each filter keeps its own value: "Film" reads
// "FilterDialog/Film/Disable Grain". With an empty name KeyPath drops that level and the entry
// lies directly in "FilterDialog", shared by whoever passes no name.
bool Preferences::DisableGrain(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kDisableGrain, false).toBool();
}

void Preferences::SetDisableGrain(const QString& filterName, bool disabled) {
    SetValue(Group::FilterDialog, filterName, Pref::kDisableGrain, disabled);
}

bool Preferences::ShowStripTab(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kShowStripTab, false).toBool();
}

void Preferences::SetShowStripTab(const QString& filterName, bool shown) {
    SetValue(Group::FilterDialog, filterName, Pref::kShowStripTab, shown);
}

bool Preferences::UseProgressivePreview(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kUseProgressivePreview, true).toBool();
}

void Preferences::SetUseProgressivePreview(const QString& filterName, bool on) {
    SetValue(Group::FilterDialog, filterName, Pref::kUseProgressivePreview, on);
}

// Tells a window layout that was never saved from one saved as empty bytes; Screens() returns an
// empty array for both.
bool Preferences::HasScreens() const {
    return store->contains(KeyPath(Group::FilterDialog, {}, Pref::kScreens));
}

QByteArray Preferences::Screens() const {
    return Value(Group::FilterDialog, {}, Pref::kScreens).toByteArray();
}

void Preferences::SetScreens(const QByteArray& screens) {
    SetValue(Group::FilterDialog, {}, Pref::kScreens, screens);
}

QByteArray Preferences::Geometry() const {
    return Value(Group::FilterDialog, {}, Pref::kGeometry).toByteArray();
}

void Preferences::SetGeometry(const QByteArray& geometry) {
    SetValue(Group::FilterDialog, {}, Pref::kGeometry, geometry);
}

void Preferences::SetLastMode(const QString& mode) {
    SetValue(Group::FilterDialog, {}, Pref::kLastMode, mode);
}

double Preferences::ZoomChoice() const {
    return Value(Group::FilterDialog, {}, Pref::kZoomChoice, 0.5).toDouble();
}

void Preferences::SetZoomChoice(double zoom) {
    SetValue(Group::FilterDialog, {}, Pref::kZoomChoice, zoom);
}

int Preferences::LastTab(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kLastTab, 0).toInt();
}

void Preferences::SetLastTab(const QString& filterName, int tab) {
    SetValue(Group::FilterDialog, filterName, Pref::kLastTab, tab);
}

int Preferences::SplitMode(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kSplitMode, 0).toInt();
}

void Preferences::SetSplitMode(const QString& filterName, int mode) {
    SetValue(Group::FilterDialog, filterName, Pref::kSplitMode, mode);
}

QString Preferences::LastUsed(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kLastUsed).toString();
}

void Preferences::SetLastUsed(const QString& filterName, const QString& text) {
    SetValue(Group::FilterDialog, filterName, Pref::kLastUsed, text);
}

// The home folder is looked up at each call while nothing is stored, so it follows the user's
// environment and is not frozen into the preferences.
QString Preferences::DefaultFileOpen(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kDefaultFileOpen, QDir::homePath())
        .toString();
}

void Preferences::SetDefaultFileOpen(const QString& filterName, const QString& folder) {
    SetValue(Group::FilterDialog, filterName, Pref::kDefaultFileOpen, folder);
}

// nullopt means that no colour was chosen yet. A stored empty text is still a value and is
// returned as one.
std::optional<QString> Preferences::PreviewBackground() const {
    const QVariant value = Value(Group::FilterDialog, {}, Pref::kPreviewBackground);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString();
}

void Preferences::SetPreviewBackground(const QString& colorName) {
    SetValue(Group::FilterDialog, {}, Pref::kPreviewBackground, colorName);
}

int Preferences::BatchWidgetHeight() const {
    return Value(Group::FilterDialog, {}, Pref::kBatchWidgetHeight, 200).toInt();
}

void Preferences::SetBatchWidgetHeight(int height) {
    SetValue(Group::FilterDialog, {}, Pref::kBatchWidgetHeight, height);
}

// The stored bool is true for a docked pane, although the key's prefix speaks of hiding. A pane
// named "Tools" uses "PaneAutoHide-Tools", so renaming the widget object loses its saved state.
// SetPaneDocked must build the key in the same way.
bool Preferences::PaneDocked(const QString& paneName) const {
    const QByteArray key = QByteArray(Pref::kPaneAutoHidePrefix) + paneName.toUtf8();
    return Value(Group::FilterDialog, {}, key.constData(), true).toBool();
}

void Preferences::SetPaneDocked(const QString& paneName, bool docked) {
    const QByteArray key = QByteArray(Pref::kPaneAutoHidePrefix) + paneName.toUtf8();
    SetValue(Group::FilterDialog, {}, key.constData(), docked);
}

void Preferences::SetJpegCompressionLevel(int level) {
    SetValue(Group::Root, {}, Pref::kJpegCompressionLevel, level);
}

bool Preferences::ProcessSelection(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kProcessSelection, false).toBool();
}

void Preferences::SetProcessSelection(const QString& filterName, bool selection) {
    SetValue(Group::FilterDialog, filterName, Pref::kProcessSelection, selection);
}

bool Preferences::SaveToOriginalFolder(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kSaveToOriginalFolder, false).toBool();
}

void Preferences::SetSaveToOriginalFolder(const QString& filterName, bool original) {
    SetValue(Group::FilterDialog, filterName, Pref::kSaveToOriginalFolder, original);
}

// The caller's fallback stands in for an absent key alone; a folder stored as empty text comes
// back empty. SaveFileSuffix works the same way, which lets a user choose to have no suffix.
QString Preferences::SaveFolder(const QString& filterName, const QString& fallback) const {
    return Value(Group::FilterDialog, filterName, Pref::kSaveFolder, fallback).toString();
}

void Preferences::SetSaveFolder(const QString& filterName, const QString& folder) {
    SetValue(Group::FilterDialog, filterName, Pref::kSaveFolder, folder);
}

QString Preferences::SaveFileSuffix(const QString& filterName, const QString& fallback) const {
    return Value(Group::FilterDialog, filterName, Pref::kSaveFileSuffix, fallback).toString();
}

void Preferences::SetSaveFileSuffix(const QString& filterName, const QString& suffix) {
    SetValue(Group::FilterDialog, filterName, Pref::kSaveFileSuffix, suffix);
}

// An empty result means that no export folder was stored; the caller picks the folder to start in.
QString Preferences::ExportFolder(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kExportFolder, QString()).toString();
}

void Preferences::SetExportFolder(const QString& filterName, const QString& folder) {
    SetValue(Group::FilterDialog, filterName, Pref::kExportFolder, folder);
}

// Gives direct access for entries without a method of their own. Such calls bypass KeyPath, so the
// caller spells the full path with its group. The reference is valid as long as this object lives.
QSettings& Preferences::Store() {
    return *store;
}

bool Preferences::PresetGroupboxOpen(const QString& filterName, int disclosureId) const {
    // The id fills the "%1" of the pattern: 12 gives "Preset Groupbox (12)". The setter builds the
    // same text, and the two must stay alike or saved states are no longer found.
    const QByteArray key =
        QString::fromLatin1(Pref::kPresetGroupboxOpen).arg(disclosureId).toLatin1();
    return Value(Group::FilterDialog, filterName, key.constData(), false).toBool();
}

void Preferences::SetPresetGroupboxOpen(const QString& filterName, int disclosureId, bool open) {
    const QByteArray key =
        QString::fromLatin1(Pref::kPresetGroupboxOpen).arg(disclosureId).toLatin1();
    SetValue(Group::FilterDialog, filterName, key.constData(), open);
}

// Each option is read on its own, so a store that holds just some of the keys gives a mix of
// stored and default values.
FlickrUploadOptions Preferences::FlickrOptions() const {
    // An untouched instance supplies the defaults, so they are defined once, in the struct, and
    // not repeated here.
    const FlickrUploadOptions defaults;
    FlickrUploadOptions options;
    options.isPublic = Value(Group::Flickr, {}, Pref::kFlickrPublic, defaults.isPublic).toBool();
    options.family = Value(Group::Flickr, {}, Pref::kFlickrFamily, defaults.family).toBool();
    options.friends = Value(Group::Flickr, {}, Pref::kFlickrFriends, defaults.friends).toBool();
    options.addToOurGroup =
        Value(Group::Flickr, {}, Pref::kFlickrAddToOurGroup, defaults.addToOurGroup).toBool();
    options.addOurTag =
        Value(Group::Flickr, {}, Pref::kFlickrAddOurTag, defaults.addOurTag).toBool();
    options.tags = Value(Group::Flickr, {}, Pref::kFlickrTags, defaults.tags).toString();
    options.resizeIndex =
        Value(Group::Flickr, {}, Pref::kFlickrResizeIndex, defaults.resizeIndex).toInt();
    options.photoset =
        Value(Group::Flickr, {}, Pref::kFlickrPhotoset, defaults.photoset).toString();
    return options;
}

void Preferences::SetFlickrOptions(const FlickrUploadOptions& options) {
    SetValue(Group::Flickr, {}, Pref::kFlickrFamily, options.family);
    SetValue(Group::Flickr, {}, Pref::kFlickrFriends, options.friends);
    SetValue(Group::Flickr, {}, Pref::kFlickrPublic, options.isPublic);
    SetValue(Group::Flickr, {}, Pref::kFlickrAddOurTag, options.addOurTag);
    SetValue(Group::Flickr, {}, Pref::kFlickrAddToOurGroup, options.addToOurGroup);
    SetValue(Group::Flickr, {}, Pref::kFlickrResizeIndex, options.resizeIndex);
    SetValue(Group::Flickr, {}, Pref::kFlickrPhotoset, options.photoset);
}

QString Preferences::FlickrToken() const {
    return Value(Group::Flickr, {}, Pref::kFlickrToken).toString();
}

QString Preferences::FlickrUserName() const {
    return Value(Group::Flickr, {}, Pref::kFlickrUserName).toString();
}

// Stores the account and reports whether the token is kept with the user's rights alone. True is
// returned only after the store reported no error and the file showed no rights for group or
// others. The early failures return before the account entries are touched, so an earlier account
// stays as it was.
bool Preferences::SetFlickrAccount(const QString& userName, const QString& token) {
    // The file exists with the user's rights only before the token is written; the store
    // replaces the file through a new one that takes over the old one's rights.
    const QFile::Permissions userOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QString path = store->fileName();
    // On a first start the folder may not exist yet, and the open below would fail. A failure to
    // create it shows up in that open, so the result isn't tested here.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Append creates a missing file without emptying an existing one; WriteOnly alone would
    // truncate it and lose the other preferences. The rights passed here apply only to a newly
    // created file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, userOnly)) {
        return false;
    }
    file.close();
    // Covers a file that already existed, perhaps with wider rights. This must come before the
    // token is set.
    if (!QFile::setPermissions(path, userOnly)) {
        return false;
    }
    SetValue(Group::Flickr, {}, Pref::kFlickrUserName, userName);
    SetValue(Group::Flickr, {}, Pref::kFlickrToken, token);
    // SetValue changes the store in memory; without this sync, status() below could not tell
    // whether the write to disk worked.
    store->sync();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The rights are read again after the write because the sync may have replaced the file. For
    // example, mode 0600 passes, while 0640 has ReadGroup set and is refused.
    if (store->status() != QSettings::NoError || (QFile::permissions(path) & others)) {
        store->remove(KeyPath(Group::Flickr, {}, Pref::kFlickrToken));
        // The removal is synced at once so that the token doesn't wait in the file for a later
        // write.
        store->sync();
        return false;
    }
    return true;
}

// The getters return empty texts right after this, but the file changes when QSettings next
// writes; a caller that needs it gone from disk at once calls Sync afterwards.
void Preferences::RemoveFlickrAccount() {
    store->remove(KeyPath(Group::Flickr, {}, Pref::kFlickrToken));
    store->remove(KeyPath(Group::Flickr, {}, Pref::kFlickrUserName));
}

// Works in both directions: pending changes are written, and changes that other processes made to
// the file are read in.
void Preferences::Sync() {
    store->sync();
}

QString Preferences::FileName() const {
    return store->fileName();
}

// The state key goes in as the subgroup with an empty key, which KeyPath drops, leaving
// "FilterDialog/" plus the state key. Passing it as a QString keeps the letters of translated
// titles, which the Latin-1 key argument could not carry. Nothing is appended here, so the caller
// gives the complete name, suffix included. nullopt lets the caller choose the state of a section
// that was never toggled.
std::optional<bool> Preferences::RollUpVisible(const QString& stateKey) const {
    const QVariant value = Value(Group::FilterDialog, stateKey, "");
    if (!value.isValid())
        return std::nullopt;
    return value.toBool();
}

void Preferences::SetRollUpVisible(const QString& stateKey, bool visible) {
    SetValue(Group::FilterDialog, stateKey, "", visible);
}

// Joins the non-empty parts with '/'. FilterDialog, "Film" and "last tab" give
// "FilterDialog/Film/last tab"; the root group with no subgroup gives the bare key. These paths
// are the names in users' stored files, so a change here makes existing preferences unreachable.
QString Preferences::KeyPath(Group group, const QString& subgroup, const char* key) {
    // In the order of Group; the root has no name.
    static constexpr const char* kGroupNames[] = {"",
                                                  Pref::kFilterDialogGroup,
                                                  Pref::kRssFeedGroup,
                                                  Pref::kNotificationDismissGroup,
                                                  Pref::kFlickrGroup,
                                                  Pref::kColorHistoryGroup};
    // The enum's value is the index, so a new group needs its name at the same position in the
    // table; otherwise entries land in the wrong group or the index runs past the end.
    QString path = QLatin1String(kGroupNames[static_cast<int>(group)]);
    for (const QString& part : {subgroup, QString(QLatin1String(key))}) {
        if (part.isEmpty()) {
            continue;
        }
        // No separator is put before the first part, so a root key doesn't begin with '/'.
        if (!path.isEmpty()) {
            path += QLatin1Char('/');
        }
        // The part is added unescaped; a '/' inside a filter's name would open a further group
        // level.
        path += part;
    }
    return path;
}

// The fallback is returned only when the key is absent. A value loaded from the file usually
// arrives as text, and the calling getter converts it.
QVariant Preferences::Value(Group group, const QString& subgroup, const char* key,
                            const QVariant& fallback) const {
    return store->value(KeyPath(group, subgroup, key), fallback);
}

// The new value is visible to Value at once; QSettings writes it to the file later, or when Sync
// is called.
void Preferences::SetValue(Group group, const QString& subgroup, const char* key,
                           const QVariant& value) {
    store->setValue(KeyPath(group, subgroup, key), value);
}
