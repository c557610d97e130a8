#include "system/Preferences.h"

#include <QDir>
#include <QSettings>

#include "system/PreferenceKeys.h"
#include "system/ProductInfo.h"

Preferences::Preferences()
    : store(std::make_unique<QSettings>(CompanyName(), ProductNameWithVersion())) {}

Preferences::~Preferences() = default;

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

std::optional<bool> Preferences::AnalyticsEnabled() const {
    const QVariant value = Value(Group::FilterDialog, {}, Pref::kAnalyticsEnabled);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toBool();
}

int Preferences::OutputOnNewLayer() const {
    return Value(Group::FilterDialog, {}, Pref::kOutputOnNewLayer, 1).toInt();
}

void Preferences::SetOutputOnNewLayer(bool on) {
    SetValue(Group::FilterDialog, {}, Pref::kOutputOnNewLayer, on ? 1 : 0);
}

int Preferences::ReportCountLimitReached() const {
    return Value(Group::FilterDialog, {}, Pref::kReportCountLimitReached, 0).toInt();
}

void Preferences::RemoveReportCountLimitReached() {
    store->remove(KeyPath(Group::FilterDialog, {}, Pref::kReportCountLimitReached));
}

bool Preferences::DisableGrain(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kDisableGrain, false).toBool();
}

void Preferences::SetDisableGrain(const QString& filterName, bool disabled) {
    SetValue(Group::FilterDialog, filterName, Pref::kDisableGrain, disabled);
}

bool Preferences::UseProgressivePreview(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kUseProgressivePreview, true).toBool();
}

void Preferences::SetUseProgressivePreview(const QString& filterName, bool on) {
    SetValue(Group::FilterDialog, filterName, Pref::kUseProgressivePreview, on);
}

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

bool Preferences::UnsavedWarningEnabled() const {
    return Value(Group::FilterDialog, {}, Pref::kUnsavedWarningEnabled, true).toBool();
}

void Preferences::SetUnsavedWarningEnabled(bool on) {
    SetValue(Group::FilterDialog, {}, Pref::kUnsavedWarningEnabled, on);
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

QString Preferences::DefaultFileOpen(const QString& filterName) const {
    return Value(Group::FilterDialog, filterName, Pref::kDefaultFileOpen, QDir::homePath())
        .toString();
}

void Preferences::SetDefaultFileOpen(const QString& filterName, const QString& folder) {
    SetValue(Group::FilterDialog, filterName, Pref::kDefaultFileOpen, folder);
}

void Preferences::Sync() {
    store->sync();
}

QString Preferences::FileName() const {
    return store->fileName();
}

QString Preferences::KeyPath(Group group, const QString& subgroup, const char* key) {
    // In the order of Group; the root has no name.
    static constexpr const char* kGroupNames[] = {"", Pref::kFilterDialogGroup, Pref::kRssFeedGroup,
                                                  Pref::kNotificationDismissGroup,
                                                  Pref::kFlickrGroup};
    QString path = QLatin1String(kGroupNames[static_cast<int>(group)]);
    for (const QString& part : {subgroup, QString(QLatin1String(key))}) {
        if (part.isEmpty()) {
            continue;
        }
        if (!path.isEmpty()) {
            path += QLatin1Char('/');
        }
        path += part;
    }
    return path;
}

QVariant Preferences::Value(Group group, const QString& subgroup, const char* key,
                            const QVariant& fallback) const {
    return store->value(KeyPath(group, subgroup, key), fallback);
}

void Preferences::SetValue(Group group, const QString& subgroup, const char* key,
                           const QVariant& value) {
    store->setValue(KeyPath(group, subgroup, key), value);
}
