#pragma once
// Names of the per-user preferences (the QSettings store of organisation
// "Velmora", application "Emulsor 5"). Each key is defined once here;
// stored preferences must stay readable, so the spellings never change.
// Groups are noted with each key.

namespace Pref {

// Group of the filter window's preferences; its subgroups are named after
// Filter::FilterName.
inline constexpr char kFilterDialogGroup[] = "FilterDialog";
// Groups of the news feed, of the dismissed notices and of the photo-sharing
// account.
inline constexpr char kRssFeedGroup[] = "RSSFeed";
inline constexpr char kNotificationDismissGroup[] = "NotificationDismiss";
inline constexpr char kFlickrGroup[] = "Flickr";

// Root keys.
// Int 0..100, default 50: larger means fewer, larger render regions.
inline constexpr char kFavorSpeedFactor[] = "Favor Speed Factor";
inline constexpr char kJpegCompressionLevel[] = "JPEG Compression Level";
inline constexpr char kForceSrgb[] = "Force sRGB Default Color Space";

// Keys of the "FilterDialog" group.
// Bool, absent until the user has answered the consent question.
inline constexpr char kAnalyticsEnabled[] = "AnalyticsEnabled";
// Int 1 or 0, default 1; the plug-in and the usage report take the integer.
inline constexpr char kOutputOnNewLayer[] = "Output On New Layer";
inline constexpr char kReportCountLimitReached[] = "ReportCountLimitReached";
// Int, default 450: the presets pane's width; 100 or less (or a text) reads as 100.
inline constexpr char kSettingsWidgetWidth[] = "SettingsWidgetWidth";
// Int, default 3: thumbnails per row in the preset browser.
inline constexpr char kPresetNumberColumns[] = "PresetNumberColumns";

// Keys of the "FilterDialog/<filter name>" subgroup.
// Bool, default false.
inline constexpr char kDisableGrain[] = "Disable Grain";
// Bool, default true: the preview renders a reduced pass before the
// full-resolution one (below zoom 2).
inline constexpr char kUseProgressivePreview[] = "Use Progressive Preview";

}  // namespace Pref
