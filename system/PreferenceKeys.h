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
// Group of the colour controls' six recent colours, keys "0" (newest) to "5", each a VLColor
// text.
inline constexpr char kColorHistoryGroup[] = "ColorHistory";

// Root keys.
// Int 0..100, default 50: larger means fewer, larger render regions.
inline constexpr char kFavorSpeedFactor[] = "Favor Speed Factor";
// Int 0..100, default 80.
inline constexpr char kJpegCompressionLevel[] = "JPEG Compression Level";
inline constexpr char kForceSrgb[] = "Force sRGB Default Color Space";
// Int, default 2: the component the colour dialog's strip shows (0 H, 1 S, 2 B, 3 R, 4 G, 5 B).
inline constexpr char kColorPickerComponentId[] = "Color Picker Component Id";

// Keys of the "RSSFeed" group.
// Bool, default true: false means the news feed is never downloaded.
inline constexpr char kAllowNetworkConnection[] = "Allow Network Connection";
// Date-time, absent until the news feed writes it.
inline constexpr char kLastMessageViewTime[] = "Last Message View Time";

// Keys of the "NotificationDismiss" group, one per notice kind (critical, warning, tip).
// Bool, default false: true means notices of that kind are no longer shown.
inline constexpr char kNotificationCritical[] = "NotificationCritical";
inline constexpr char kNotificationWarning[] = "NotificationWarning";
inline constexpr char kNotificationTip[] = "NotificationTip";

// Keys of the "Flickr" group: the photo-sharing upload dialog's options and the authorised
// account. Bools "Public" (default true), "Family", "Friends" (false), "AddToOurGroup" and
// "AddOurTag" (true); texts "tags" and "Photoset" (default ""); int "resizeIndex" (default 2, the
// size box's index); texts "token" and "username", absent until the user has authorised.
inline constexpr char kFlickrPublic[] = "Public";
inline constexpr char kFlickrFamily[] = "Family";
inline constexpr char kFlickrFriends[] = "Friends";
inline constexpr char kFlickrAddToOurGroup[] = "AddToOurGroup";
inline constexpr char kFlickrAddOurTag[] = "AddOurTag";
inline constexpr char kFlickrTags[] = "tags";
inline constexpr char kFlickrResizeIndex[] = "resizeIndex";
inline constexpr char kFlickrPhotoset[] = "Photoset";
inline constexpr char kFlickrToken[] = "token";
inline constexpr char kFlickrUserName[] = "username";

// Keys of the "FilterDialog" group.
// Bool, absent until the user has answered the consent question: absent means
// reports are written but not sent, false neither.
inline constexpr char kAnalyticsEnabled[] = "AnalyticsEnabled";
// Int 1 or 0, default 1; the plug-in and the usage report take the integer.
inline constexpr char kOutputOnNewLayer[] = "Output On New Layer";
// Int, default 0: starts that found the usage reports folder full.
inline constexpr char kReportCountLimitReached[] = "ReportCountLimitReached";
// Bool: a roll-up section is expanded. The key is the filter's name, "::", the section's
// translated title and this suffix, so each UI language keeps its own state.
inline constexpr char kRollUpVisibleSuffix[] = "::visible";
// Int, default 450: the presets pane's width; 100 or less (or a text) reads as 100.
inline constexpr char kSettingsWidgetWidth[] = "SettingsWidgetWidth";
// Int, default 3: thumbnails per row in the preset browser.
inline constexpr char kPresetNumberColumns[] = "PresetNumberColumns";
// Bool, default false: set after every import of the previous version's settings.
inline constexpr char kUserSettingsImported[] = "User Settings Imported";
// Colour texts ("RGB: r g b ") of the preview background; defaults
// "RGB: 0 255 255 ", "RGB: 204 204 204 " and "RGB: 255 255 255 ".
inline constexpr char kCustomMatteColor[] = "Custom Matte Color";
inline constexpr char kPreviewCheckerboardColor1[] = "Preview Checkerboard Color 1";
inline constexpr char kPreviewCheckerboardColor2[] = "Preview Checkerboard Color 2";
// Int 0..4, default 0: grid, black, gray, white, custom colour.
inline constexpr char kPreviewMatte[] = "Preview Matte";
// Int 2..30, default 8: side of one checkerboard square in pixels.
inline constexpr char kPreviewCheckerboardSize[] = "Preview Checkerboard Size";
// Bool, default true.
inline constexpr char kTooltipsEnabled[] = "TooltipsEnabled";
// Bool, default true (spelled so in every stored file).
inline constexpr char kUnavedWarningEnabled[] = "UnavedWarningEnabled";
// Local date-time, absent until the first machine description was written.
inline constexpr char kLastTimeMachineSpecsSent[] = "LastTimeMachineSpecsSent";
// Int, default 0: version of the machine description last written.
inline constexpr char kMachineSpecVersion[] = "MachineSpecVersion";
// The editor window: the screens it was saved on (a Qt 4.8 big-endian stream: int32 count, then
// one QRect per screen), its saved geometry, the last filter mode's name and the navigator's
// quick zoom (double, default 0.5).
inline constexpr char kScreens[] = "screens";
inline constexpr char kGeometry[] = "geometry";
inline constexpr char kLastMode[] = "Last Mode";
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
// Bool, default false: the editor window offers the Strips page.
inline constexpr char kShowStripTab[] = "Show Strip Tab";
// Bool, default true: the preview renders a reduced pass before the
// full-resolution one (below zoom 2).
inline constexpr char kUseProgressivePreview[] = "Use Progressive Preview";
// String, default empty (the documents folder): where the last preset export went.
inline constexpr char kExportFolder[] = "Export Folder";
// Bool, default false: whether a section preset group shows its folded controls; %1 is the
// group's disclosure id in decimal.
inline constexpr char kPresetGroupboxOpen[] = "Preset Groupbox (%1)";

// The preview, its panes and the save-to-folder dialog.
// "FilterDialog": the preview's background colour as a colour name ("#8c8c8c"), absent until
// chosen; the strip's height, int, default 200; a pane's docked state, bool, default true, under
// the prefix followed by the pane's object name. (The matte's keys are above.)
inline constexpr char kPreviewBackground[] = "PreviewBackground";
inline constexpr char kBatchWidgetHeight[] = "BatchWidgetHeight";
inline constexpr char kPaneAutoHidePrefix[] = "PaneAutoHide-";
// "FilterDialog/<filter name>": the save-to-folder choices.
inline constexpr char kProcessSelection[] = "Process Selection";
inline constexpr char kSaveToOriginalFolder[] = "Save To Original Folder";
inline constexpr char kSaveFolder[] = "Save Folder";
inline constexpr char kSaveFileSuffix[] = "Save File Suffix";
// Display name of the output-intensity parameter in the parameter table.
inline constexpr char kOutputIntensityName[] = "Output Intensity";

}  // namespace Pref
