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

// The preview, its panes and the save-to-folder dialog.
// "FilterDialog": the preview's background colour as a colour name ("#8c8c8c"), absent until
// chosen; the strip's height, int, default 200; a pane's docked state, bool, default true, under
// the prefix followed by the pane's object name; the matte under transparent images and around
// the navigator's picture: style int 0..4 (default 0, the checkerboard), the checkerboard's square
// size int (default 8) and its two colours, and the custom colour, as VLColor text.
inline constexpr char kPreviewBackground[] = "PreviewBackground";
inline constexpr char kBatchWidgetHeight[] = "BatchWidgetHeight";
inline constexpr char kPaneAutoHidePrefix[] = "PaneAutoHide-";
inline constexpr char kPreviewMatte[] = "Preview Matte";
inline constexpr char kPreviewCheckerboardSize[] = "Preview Checkerboard Size";
inline constexpr char kPreviewCheckerboardColor1[] = "Preview Checkerboard Color 1";
inline constexpr char kPreviewCheckerboardColor2[] = "Preview Checkerboard Color 2";
inline constexpr char kCustomMatteColor[] = "Custom Matte Color";
// "FilterDialog/<filter name>": the save-to-folder choices.
inline constexpr char kProcessSelection[] = "Process Selection";
inline constexpr char kSaveToOriginalFolder[] = "Save To Original Folder";
inline constexpr char kSaveFolder[] = "Save Folder";
inline constexpr char kSaveFileSuffix[] = "Save File Suffix";

}  // namespace Pref
