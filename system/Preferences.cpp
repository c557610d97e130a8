#include "system/Preferences.h"

#include <QSettings>
#include <algorithm>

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

int Preferences::SettingsWidgetWidth() const {
    const QVariant stored = Value(Group::FilterDialog, {}, Pref::kSettingsWidgetWidth);
    if (!stored.isValid()) {
        return 450;
    }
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
