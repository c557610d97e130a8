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
// The editor window: the screens it was saved on (a Qt 4.8 big-endian stream: int32 count, then
// one QRect per screen), its saved geometry, the last filter mode's name, whether closing with
// unsaved images asks (bool, default true; the spelling is the stored one), whether tool tips
// show (bool, default true), whether a previous version's user settings were imported (bool,
// default false) and the navigator's quick zoom (double, default 0.5).
inline constexpr char kScreens[] = "screens";
inline constexpr char kGeometry[] = "geometry";
inline constexpr char kLastMode[] = "Last Mode";
inline constexpr char kUnsavedWarningEnabled[] = "UnavedWarningEnabled";
inline constexpr char kTooltipsEnabled[] = "TooltipsEnabled";
inline constexpr char kUserSettingsImported[] = "User Settings Imported";
inline constexpr char kZoomChoice[] = "zoom_choice";
// "FilterDialog/<filter name>": the open tab (int), the preview's split mode (int), the last used
// setting (setting XML text) and the folder the open dialog starts in.
inline constexpr char kLastTab[] = "last tab";
inline constexpr char kSplitMode[] = "split mode";
inline constexpr char kLastUsed[] = "last used";
inline constexpr char kDefaultFileOpen[] = "Default File Open";

// Keys of the "FilterDialog/<filter name>" subgroup.
// Bool, default false.
inline constexpr char kDisableGrain[] = "Disable Grain";
// Bool, default true: the preview renders a reduced pass before the
// full-resolution one (below zoom 2).
inline constexpr char kUseProgressivePreview[] = "Use Progressive Preview";

}  // namespace Pref
