#pragma once
// Names of the per-user preferences (the QSettings store of organisation
// "Velmora", application "Emulsor 5"). Each key is defined once here;
// stored preferences must stay readable, so the spellings never change.

inline constexpr char kFilterDialogGroup[] = "FilterDialog";

// Root keys.
inline constexpr char kJpegCompressionLevelKey[] = "JPEG Compression Level";
inline constexpr char kForceSrgbKey[] = "Force sRGB Default Color Space";
inline constexpr char kAnalyticsEnabledKey[] = "AnalyticsEnabled";

// Keys of the "FilterDialog" group.
inline constexpr char kOutputOnNewLayerKey[] = "Output On New Layer";
inline constexpr char kReportCountLimitReachedKey[] = "ReportCountLimitReached";

// Key of the "FilterDialog/<filter name>" subgroup.
inline constexpr char kDisableGrainKey[] = "Disable Grain";
