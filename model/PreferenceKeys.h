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
}  // namespace Pref
