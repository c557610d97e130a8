#pragma once
// Names of the application's preferences, spelled as they are stored (QSettings with the
// organisation CompanyName() and the application ProductNameWithVersion()); stored preferences
// must stay readable, so these spellings never change. Groups are noted with each key.

namespace Pref {
// Root. Int 0..100, default 50: larger means fewer, larger render regions.
inline constexpr char kFavorSpeedFactor[] = "Favor Speed Factor";
// Group of the filter window's preferences; its subgroups are named after Filter::FilterName.
inline constexpr char kFilterDialogGroup[] = "FilterDialog";
// Group "FilterDialog", subgroup the filter's name. Bool, default false.
inline constexpr char kDisableGrain[] = "Disable Grain";
// Group "FilterDialog", subgroup the filter's name. Bool, default true: the preview renders a
// reduced pass before the full-resolution one (below zoom 2).
inline constexpr char kUseProgressivePreview[] = "Use Progressive Preview";
// Root. Int, default 80: the quality of JPEG files written by batch renders.
inline constexpr char kJpegCompressionLevel[] = "JPEG Compression Level";
// Group "FilterDialog". Int, default 1: the host puts the output on a new layer.
inline constexpr char kOutputOnNewLayer[] = "Output On New Layer";
}  // namespace Pref
