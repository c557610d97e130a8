#pragma once
// The per-user preferences: the Qt settings store of organisation "Velmora",
// application "Emulsor 5" (native INI under the XDG config folder). This is
// the one place that opens that store. Each key has one getter carrying its
// one default (a key never stored reads as that default) and a setter where
// the program writes it; key names and groups come from PreferenceKeys.h.
//
// The store is addressed by its explicit names, so the same file is read with
// the application object (which sets the same names) and in a tool or test
// without one.
//
// Threads: an object belongs to the thread that made it; objects on
// different threads may exist at once (QSettings is reentrant and the store
// is shared safely within the process). A render on pool threads reads no
// preferences: the thread that starts a render reads the values the render
// needs (FavorSpeedFactor, OutputOnNewLayer, DisableGrain,
// UseProgressivePreview) through the plain getters and hands them over.
//
// Writes are seen at once by every other object in the process and reach the
// file at Sync() or when the writing object is destroyed.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

// The photo-sharing upload dialog's options ("Flickr" group).
struct FlickrUploadOptions {
    bool isPublic = true;
    bool family = false;
    bool friends = false;
    bool addToOurGroup = true;
    bool addOurTag = true;
    QString tags;
    int resizeIndex = 2;
    QString photoset;
};

class Preferences {
public:
    Preferences();
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Root keys.
    // 0..100, default 50: larger means fewer, larger render regions.
    int FavorSpeedFactor() const;
    void SetFavorSpeedFactor(int factor);
    // JPEG quality 0..100, default 80.
    int JpegCompressionLevel() const;
    // Default false: true shows the preview in sRGB instead of the display's profile.
    bool ForceSrgb() const;
    // The colour dialog's dominant component as stored, default 2 (the caller checks the range).
    int ColorPickerComponentId() const;
    void SetColorPickerComponentId(int id);

    // "ColorHistory": the recent colour under key "0".."5" as its text; empty when absent.
    QString ColorHistoryEntry(int index) const;
    void SetColorHistoryEntry(int index, const QString& color);

    // "FilterDialog".
    // Absent until the user has answered the consent question; a stored text other than true
    // or false reads as no answer.
    std::optional<bool> AnalyticsEnabled() const;
    void SetAnalyticsEnabled(bool enabled);
    // 1 or 0, default 1. Stored as an int: the plug-in's parameter and the
    // usage report take the integer, which a stored bool text would not give.
    int OutputOnNewLayer() const;
    void SetOutputOnNewLayer(bool on);
    // Count of starts that found the usage reports folder full, default 0.
    int ReportCountLimitReached() const;
    void SetReportCountLimitReached(int count);
    void RemoveReportCountLimitReached();
    // The editor window's state: the screens and geometry it was saved with (empty when never
    // saved), the last filter mode's name, the unsaved-changes question (default true), tool
    // tips (default true), the import of a previous version's user settings (default false) and
    // the navigator's quick zoom (default 0.5).
    bool HasScreens() const;
    QByteArray Screens() const;
    void SetScreens(const QByteArray& screens);
    QByteArray Geometry() const;
    void SetGeometry(const QByteArray& geometry);
    void SetLastMode(const QString& mode);
    bool UnsavedWarningEnabled() const;
    void SetUnsavedWarningEnabled(bool on);
    bool TooltipsEnabled() const;
    void SetTooltipsEnabled(bool on);
    bool UserSettingsImported() const;
    void SetUserSettingsImported(bool imported);
    // The presets pane's width: default 450; a stored 100 or less, or a text, gives 100.
    int SettingsWidgetWidth() const;
    void SetSettingsWidgetWidth(int width);
    // Thumbnails per row in the preset browser, as stored; default 3.
    int PresetNumberColumns() const;
    void SetPresetNumberColumns(int columns);
    double ZoomChoice() const;
    void SetZoomChoice(double zoom);
    // When the machine description was last written (local time); absent before the first.
    std::optional<QDateTime> LastTimeMachineSpecsSent() const;
    void SetLastTimeMachineSpecsSent(const QDateTime& when);
    // Version of the machine description last written, default 0.
    int MachineSpecVersion() const;
    void SetMachineSpecVersion(int version);

    // The preview background ("FilterDialog"): style 0..4 (default 0), the
    // checkerboard's square size as stored (default 8; users of it bound it
    // to 2..30) and the colours as VLColor texts with their defaults.
    int PreviewMatte() const;
    int PreviewCheckerboardSize() const;
    QString PreviewCheckerboardColor1() const;
    QString PreviewCheckerboardColor2() const;
    QString CustomMatteColor() const;
    void SetPreviewMatte(int style);
    void SetPreviewCheckerboardSize(int size);
    void SetPreviewCheckerboardColor1(const QString& color);
    void SetPreviewCheckerboardColor2(const QString& color);
    void SetCustomMatteColor(const QString& color);

    // "RSSFeed": network use (default true) and the last look at the news; the view time is
    // null when absent or unreadable.
    bool AllowNetworkConnection() const;
    void SetAllowNetworkConnection(bool allowed);
    QDateTime LastMessageViewTime() const;
    void SetLastMessageViewTime(const QDateTime& when);

    // "NotificationDismiss": a notice kind silenced for good (key from PreferenceKeys.h),
    // default false.
    bool NotificationDismissed(const char* key) const;
    void SetNotificationDismissed(const char* key, bool dismissed);

    // "FilterDialog/<filterName>" (Filter::FilterName); an empty name reads
    // and writes "FilterDialog" itself.
    // Default false.
    bool DisableGrain(const QString& filterName) const;
    void SetDisableGrain(const QString& filterName, bool disabled);
    // Default false.
    bool ShowStripTab(const QString& filterName) const;
    void SetShowStripTab(const QString& filterName, bool shown);
    // Default true.
    bool UseProgressivePreview(const QString& filterName) const;
    void SetUseProgressivePreview(const QString& filterName, bool on);
    // The editor window's open tab (default 0), split mode (default 0), last used setting text
    // (default empty) and the folder its open dialog starts in (default the home folder).
    int LastTab(const QString& filterName) const;
    void SetLastTab(const QString& filterName, int tab);
    int SplitMode(const QString& filterName) const;
    void SetSplitMode(const QString& filterName, int mode);
    QString LastUsed(const QString& filterName) const;
    void SetLastUsed(const QString& filterName, const QString& text);
    QString DefaultFileOpen(const QString& filterName) const;
    void SetDefaultFileOpen(const QString& filterName, const QString& folder);
    // Default empty.
    QString ExportFolder(const QString& filterName) const;
    void SetExportFolder(const QString& filterName, const QString& folder);
    // Default false: the open state of the section preset groups of a disclosure id.
    bool PresetGroupboxOpen(const QString& filterName, int disclosureId) const;
    void SetPresetGroupboxOpen(const QString& filterName, int disclosureId, bool open);

    // "FilterDialog/<state key>": whether a roll-up section is expanded (the key is
    // "<filter name>::<translated title>::visible"); absent until the section is first toggled.
    std::optional<bool> RollUpVisible(const QString& stateKey) const;
    void SetRollUpVisible(const QString& stateKey, bool visible);
    // The preview, its panes and the save-to-folder dialog.
    // "FilterDialog": the background colour's name, absent until chosen.
    std::optional<QString> PreviewBackground() const;
    void SetPreviewBackground(const QString& colorName);
    // Default 200.
    int BatchWidgetHeight() const;
    void SetBatchWidgetHeight(int height);
    // The pane of that object name is docked; default true.
    bool PaneDocked(const QString& paneName) const;
    void SetPaneDocked(const QString& paneName, bool docked);
    // Root: the JPEG quality the save-to-folder dialog sets.
    void SetJpegCompressionLevel(int level);
    // "FilterDialog/<filterName>": the save-to-folder choices; the folder's and the suffix's
    // defaults depend on the machine and the filter, so the caller gives them.
    bool ProcessSelection(const QString& filterName) const;
    void SetProcessSelection(const QString& filterName, bool selection);
    bool SaveToOriginalFolder(const QString& filterName) const;
    void SetSaveToOriginalFolder(const QString& filterName, bool original);
    QString SaveFolder(const QString& filterName, const QString& fallback) const;
    void SetSaveFolder(const QString& filterName, const QString& folder);
    QString SaveFileSuffix(const QString& filterName, const QString& fallback) const;
    void SetSaveFileSuffix(const QString& filterName, const QString& suffix);

    // "Flickr": the upload dialog's options, each with its default when absent.
    FlickrUploadOptions FlickrOptions() const;
    // Stores "Family", "Friends", "Public", "AddOurTag", "AddToOurGroup", "resizeIndex" and
    // "Photoset", in this order; the tags are only read.
    void SetFlickrOptions(const FlickrUploadOptions& options);
    // The authorised account; empty when there is none.
    QString FlickrToken() const;
    QString FlickrUserName() const;
    // Stores "username" and then "token". The token is a secret: the store's file is made
    // readable and writable by the user only before the token goes into it. False when the
    // file could not be protected or written (nothing is stored then).
    bool SetFlickrAccount(const QString& userName, const QString& token);
    // Removes "token" and "username".
    void RemoveFlickrAccount();

    // The store itself, for the preferences dialog's hooks that take it whole.
    QSettings& Store();

    // Writes pending changes to the file.
    void Sync();
    // The store's file.
    QString FileName() const;

private:
    enum class Group { Root, FilterDialog, RssFeed, NotificationDismiss, Flickr, ColorHistory };

    static QString KeyPath(Group group, const QString& subgroup, const char* key);
    QVariant Value(Group group, const QString& subgroup, const char* key,
                   const QVariant& fallback = QVariant()) const;
    void SetValue(Group group, const QString& subgroup, const char* key, const QVariant& value);

    std::unique_ptr<QSettings> store;
};
