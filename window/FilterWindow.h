#pragma once
// FilterWindow: the generic editor window. It holds the preview, the navigator, the strip of
// open images, the parameter pane and the OK and Cancel buttons, and routes every edited value
// between the controls, the filter context's current set and the image source's per-image sets.
//
// - Edits arrive as OnUIParameterChanged (key, value) and go into the current set and into the
//   set of the image on show; AddStepToUndoStack records a copy of the whole set, Undo and Redo
//   apply such copies through the filter context. Values pushed into the controls
//   (CopyCurrentParametersToControls) that come back as edits change nothing.
// - OK and Cancel end the editing by host kind: standalone (1) OK renders the chosen images to
//   disk and stays open; kinds 2 and 3 store the sets and close. A close with unsaved images
//   asks first, unless "UnavedWarningEnabled" is off.
// - The window installs itself as the application's event filter: its single keys, its wheel
//   rule and its tool-tip switch hold in every window of the process.
// - It never blocks on renders: an image switch retries every 1 ms, a close every 5 ms, until the
//   thumbnail renderers have stopped.
// - Window state (screens, geometry, split mode, the last used setting) lives in the settings
//   group "FilterDialog" and its subgroup named by the filter.
//
// Subsystems that join later are reached through WindowNeighbours.h. GUI thread only.

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMultiMap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "app/EditorWindow.h"
#include "browser/BrowserHost.h"
#include "controls/PreviewSceneSource.h"
#include "model/ParameterSet.h"
#include "preview/SaveDialog.h"
#include "render/ProgressAbortDelegate.h"
#include "sectionpresets/IPresetGroupHost.h"
#include "window/BatchThumbnails.h"

class Filter;
class GeneralFilter;
class IHostAdapter;
class QAction;
class QActionGroup;
class QComboBox;
class QGridLayout;
class QBoxLayout;
class QKeyEvent;
class QMenu;
class QPushButton;
class QShortcut;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class ParameterControl;
class ControlLayoutWidget;
class CustomButton;
class MultipleThumbnailsWidget;
class PaneAutoHide;
class Preview;
class PreviewView;
class SettingsBrowserLink;
class SettingsWidget;
class ThumbnailWidget;

// The geometry of every screen in the stream form the window state keeps: a Qt 4.8 big-endian
// QDataStream of an int32 count and one QRect (left, top, right, bottom inclusive) per screen.
QByteArray EncodeScreens(const QList<QRect>& screens);
// The saved screens; a rectangle that cannot be read is the null rectangle. False when not even
// the count can be read.
bool DecodeScreens(const QByteArray& bytes, QList<QRect>& screens);
// Whether a window saved on `saved` screens may reuse its geometry on `current` ones: every saved
// screen still exists and contains its saved rectangle.
bool SavedScreensStillFit(const QList<QRect>& saved, const QList<QRect>& current);

// Asks the save-to-folder question for the selected images; no answer when cancelled.
using SaveToFolderQuestion =
    std::function<std::optional<SaveToFolderOptions>(QWidget* parent, const QList<int>& selected)>;
// Replaces the save-to-folder dialog (an empty function puts it back).
void SetSaveToFolderQuestionForTesting(SaveToFolderQuestion question);
// Asks the installed question, else runs the save-to-folder dialog.
std::optional<SaveToFolderOptions> AskSaveToFolder(QWidget* parent, const QList<int>& selected);

// The open dialog for several images: (parent, caption, folder, filter) -> the chosen files.
using FileOpenQuestion = std::function<QStringList(QWidget* parent, const QString& caption,
                                                   const QString& folder, const QString& filter)>;
// Replaces the system open dialog (an empty function puts it back).
void SetFileOpenQuestionForTesting(FileOpenQuestion question);

// The process-wide flag that counts the first edit after each recorded undo step.
bool& CountNextModification();

// What a window starts by itself shortly after it is made: the import of a previous version's
// user settings (until one ran), the usage-report question (until it was answered) and the news
// feed. All on in the program; tests of the window turn off what they do not look at.
struct WindowStartTasks {
    bool settingsImport = true;
    bool consentQuestion = true;
    bool newsFeed = true;
};
WindowStartTasks& StartTasks();

class FilterWindow : public QMainWindow,
                     public EditorWindow,
                     public PreviewSceneSource,
                     public PresetBrowserWindow,
                     public IPresetGroupHost {
    Q_OBJECT

public:
    explicit FilterWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~FilterWindow() override;

    // EditorWindow and PresetBrowserWindow
    QWidget* Window() override { return this; }
    void Initialize() override;
    bool IsCancelled() const override { return wasCancelled != 0; }
    // PreviewSceneSource: the controls that pick a point of the image map it through this scene.
    QGraphicsScene* PreviewScene() const override;

    // IPresetGroupHost
    bool UndoOrRedoInProgress() const override { return restoringUndoStep; }

    // Members read by the tests and by the product's window.
    QMap<int, BatchThumbnailRecord> batchThumbnails;
    QMultiMap<int, ParameterControl*> parameterControls;
    ParameterSet parameterClipboard = EmptySettingsRecord();
    QList<ParameterSet> undoHistory;
    int undoCursor = -1;
    bool pushingToControls = false;
    bool restoringUndoStep = false;
    bool openingExternal = false;
    int previewToolMode = 0;
    bool batchThumbnailBusy = false;
    LowPriorityAbort lowPriorityAbort;
    int wasCancelled = 1;
    bool tooltipsEnabled = true;
    int previousImageId = -1;
    int requestedImageId = -1;
    // True while triggerNewImage loads: the strip's reaction to a file the load removed asks for
    // no switch of its own.
    bool loadingImage = false;
    QElapsedTimer lastAutoSwitch;  // not started: the first additions always switch
    bool fitActive = true;
    int zoomFollowsChoice = 0;
    bool step1Done = true;
    bool step2Done = true;
    bool previewProcessingDone = false;
    int step1Delay = 10;
    int step2Delay = 500;
    QTimer redrawTimer;
    // The pacing clock: monotonic milliseconds (tests install a fake one), and when the view last
    // changed (-1: not yet, which counts as long ago).
    std::function<qint64()> pacingClock;
    qint64 redrawClockStart = -1;
    std::shared_ptr<QImage> stripPlaceholder;
    std::shared_ptr<Filter> batchThumbnailFilter;

    ControlLayoutWidget* parameterPane = nullptr;
    Preview* previewScene = nullptr;
    PreviewView* previewView = nullptr;
    ThumbnailWidget* navigator = nullptr;
    MultipleThumbnailsWidget* batchStrip = nullptr;
    SettingsWidget* settingsWidget = nullptr;  // the presets pane
    PaneAutoHide* leftPane = nullptr;
    PaneAutoHide* rightPane = nullptr;
    PaneAutoHide* bottomPane = nullptr;
    QWidget* rightPaneWidget = nullptr;
    QVBoxLayout* rightColumnLayout = nullptr;
    QWidget* bottomRightWidget = nullptr;
    QToolButton* nextImageButton = nullptr;
    QToolButton* previousImageButton = nullptr;
    QToolButton* selectAllButton = nullptr;
    QToolButton* addImagesButton = nullptr;
    QShortcut* openShortcut = nullptr;
    QShortcut* removeShortcut = nullptr;
    QComboBox* splitModeBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QToolButton* handButton = nullptr;
    CustomButton* zoomToolButton = nullptr;
    QToolButton* inPreviewToolButton = nullptr;
    QToolButton* compareButton = nullptr;
    QToolButton* newsButton = nullptr;
    QToolButton* quickZoomButton = nullptr;
    QAction* oneToOneAction = nullptr;
    QAction* fitAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* helpAction = nullptr;
    QAction* preferencesAction = nullptr;
    QComboBox* matteBox = nullptr;  // never shown: relays "Preview Matte" to the preview
    QMenu* helpMenu = nullptr;
    QMenu* previewMenu = nullptr;  // the preview's context menu: backgrounds, then zoom
    QActionGroup* zoomActionGroup = nullptr;
    QWidget* centralPanel = nullptr;
    QWidget* notificationsWidget = nullptr;  // holds the notification banner
    QGridLayout* mainLayout = nullptr;

    // How many key presses the application-wide filter has consumed.
    int consumedKeyPresses = 0;
    // How many images the window has loaded for showing.
    int imageLoads = 0;

    // Part of the window's own state that the tests look at.
    IHostAdapter* Source() const;
    static GeneralFilter* Context();
    int HostKind() const;

    // The window's virtual hooks (the product's window replaces some).
    virtual void ManageinPreviewControlVisibility();
    virtual void ManageinPreviewModeButtonStates() {}
    virtual void CopyCurrentParametersToControls();
    virtual void LoadLastSettings(const QString& filterName);
    virtual void scanForImportedPartialPresets() {}
    virtual bool IsRenderParameter(int key);
    virtual void AfterLastSettingsLoaded() {}
    virtual void CopyParametersToFile(const ParameterSet& source, ParameterSet& target,
                                      int imageIndex);
    virtual void OnOkHook() {}
    virtual QSize DefaultWindowSize();
    virtual void StoreBatchThumbnail(int imageIndex, const BatchThumbnailRecord& record);
    virtual BatchThumbnailRecord BatchThumbnail(int imageIndex);
    virtual int LayoutType();
    void UpdateWindowTitle() override;
    virtual void BuildLayout();
    virtual QString AdjustmentToolTip();
    virtual void ToolBarHook() {}
    virtual void BuildParameterTabs() {}
    virtual void SaveWindowState(bool alsoLastUsed);
    virtual void RestoreWindowState();
    virtual bool ShouldLoadLastUsed();
    virtual void PushValueToControls(int key, const QVariant& value);
    virtual int ParameterPaneMinimumWidth();
    virtual int PaneMargin();
    virtual int ParameterPaneWidth();
    virtual int ControlWidth();
    virtual int LabelWidth();
    virtual void RefreshBatchThumbnail();
    // Renders the next image the strip waits for, small and with its own setting.
    void RenderSelectedBatchThumbnail();
    virtual void CopyCurrentParameters(ParameterSet& set);
    virtual bool ShowFlickrButton() { return true; }
    virtual void PasteParameters(const ParameterSet& set);
    virtual void ApplyToSelectedFiles(const ParameterSet& set);
    virtual bool GrainInSidePane() { return false; }

    // The navigator section: the navigator with its zoom buttons and zoom menu (the product's
    // page builder puts it on top of its pane).
    QWidget* CreateNavigator();

    // The width the settings browser may take.
    int AvailablePreviewWidth() override;
    // Whether the window runs on its own or for a photo manager (host kinds 1 and 2), with the
    // open images in its own strip.
    bool IsLocalHost() const;
    // Appends the supported images of the folder (not its sub-folders) to `files`.
    static void AddImagesInFolder(QStringList& files, const QString& folder);
    // The supported images among dropped URLs: files first, then each folder's images.
    static QStringList DroppedImagePaths(const QList<QUrl>& urls);

    bool eventFilter(QObject* target, QEvent* event) override;

public slots:
    void showFileOpen() override;
    void OnOk();
    void OnCancel();
    virtual void reject();
    virtual void currentTabChanged() { ManageinPreviewControlVisibility(); }
    void OnNewSettingLoaded();
    void onSaveCurrentSettings();
    void setHandDrag();
    void setInPreviewTool();
    void setZoomTool();
    void ShowNotifyPanel(int type, const QString& text, int info = 0, const QString& url = {});
    void HideNotifyPanel();

    // Routing and undo.
    void OnUIParameterChanged(int key, const QVariant& value);
    void AddStepToUndoStack();
    void Undo();
    void Redo();
    void ForceReloadOfImages();
    void TriggerRedraw(int reason);
    void RedrawTimerTimeout() { TriggerRedraw(1); }
    // The preview's own requests: a new pass, and a finished full-resolution pass.
    void UpdateView() { TriggerRedraw(3); }
    void PreviewProcessingDone() { previewProcessingDone = true; }
    // The view's zoom reports, and the background chosen in its context menu.
    void ZoomOneToOneInView();
    void ZoomFitInView(double zoom);
    void changePreviewBackgroundColorFromAction(QAction* action);

    // Batch images.
    virtual void UpdateForNewImageSelected(int previousId, int newId);
    virtual void UpdateForNewImageLoaded(int previousId, int newId);
    void triggerNewImage();
    void cancelAllProcessingNoWait();
    void updateImagesFromHost();
    void filesAdded(const QList<int>& ids);
    void urlsDropped(const QList<QUrl>& urls) override;
    void removeSelected();
    void MoveNext();
    void MovePrevious();
    void SelectAllNone();
    void LoadLastSettings();
    virtual void LoadNeutralSettings();
    void Save();
    void HandleSplitModeChange();
    void OnEnterKey();

    // Commands.
    void newZoomChosen(QAction* action);
    void ZoomMenuButtonClicked(bool checked);
    void ZoomStepped(double zoom);
    void originalPressed();
    void originalReleased();
    void UpdatePreview();
    void RollUpToggled(bool visible, QWidget* section);
    void Help();
    void OnHelpMenuAbout();
    void ShowPreferences();
    void RSSStateChanged();
    void OnRSSFeedClicked(bool checked);
    void OnToFlickrClicked(bool checked);
    void runUserSettingsImport();
    void BackgroundStyleUpdated();
    void onReloadStyle();
    void onClearStyle();

signals:
    void CurrentParametersChanged(int key, const QVariant& value);
    void SaveCurrentSettings();
    void FilterStep1();
    void FilterStep2();
    void rerunFilterComingSoon();
    void InPreviewToolSelected();
    void mainWindowClosed();
    void UndoOccured();
    void RedoOccured();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The zoom, help and preferences actions and the editing shortcuts.
    void CreateViewActions();
    // The preview tools, split mode, Before, news and help; also the hidden matte box.
    QToolBar* CreateToolBar();
    QToolButton* CreateHelpButton();
    // The stored "Preview Matte".
    static int ReadPreviewMatte();
    // The preview scene and view with their wiring, shortcuts and context menu.
    void CreatePreviewArea();
    // Sets the OK and Cancel texts and tool tips by host kind.
    void UpdateButtonTexts();
    // The application's unsaved-changes test.
    bool HasUnsavedImages();
    // The preview area's part: whether its tiles render, switching its tool (0 hand, 1
    // in-preview, 2 zoom), its minimum width.
    bool PreviewRendering();
    void PreviewUseTool(int mode);
    int PreviewMinimumWidth();
    void AbortPreview();
    // Resets the view's scene rectangle and redraws the navigator.
    void ReloadImageViews();
    // After a new pyramid: reloads the navigator alone and answers true when the preview's view
    // and source pixels stay as they are; false, with nothing done, otherwise.
    bool ReloadNavigatorIfPreviewKeeps();
    void SetPreviewSplitMode(int mode);
    // Shows the unfiltered image or the filtered one; false without a preview scene.
    bool SetShowOriginal(bool original);
    // The held compare key (Space or Backslash): the hand flag and the view's own reaction.
    void PreviewSpace(bool pressed);
    // Hands a Control or Alt key to the preview view too, unless it is the target.
    void ForwardModifierKey(QObject* target, QKeyEvent* event);
    void PreviewZoomFit();
    void PreviewZoomOneToOne();
    // False without a preview view.
    bool PreviewSetZoomLevel(double zoom);

    // The strip of open images.
    bool HasBatchStrip() const;
    void ConnectStripRemovals();
    // Enables the next and previous buttons by the strip's current row.
    void UpdateStepButtons();
    // Makes the image on show the strip's current and only selected item, unless it is current.
    void ShowCurrentImageInStrip();
    void StripSelectAll();
    void StripSelectCurrentOnly();
    bool StripHasFocus() const;

    // The parameter pane's open tab (tabbed panes; 0 otherwise).
    int CurrentParameterTab() const;
    void SetCurrentParameterTab(int tab);

    // Checks the tool's button and no other, and switches the preview to the tool.
    void SelectPreviewTool(int mode);
    // While the system browser opens: OK and Cancel disabled and inert.
    void SetExternalOpening(bool opening);
    // Whether the single keys may act on a key event sent to the target.
    bool TakesKeysOf(QObject* target, const QKeyEvent* event) const;
    // The single keys; true consumes the event.
    bool HandleKeyPress(QObject* target, QKeyEvent* event);
    bool HandleKeyRelease(QObject* target, QKeyEvent* event);

    // The ids the strip has selected (every open image while there is no strip).
    QList<int> SelectedImageIds();
    // Clears the pacing flags and starts the pacing timer unless it runs (a parameter or view
    // setting changed).
    void RestartPacing();
    // Restarts the redraw clock, aborting a running render when it had run more than 10 ms.
    void RestartRedrawClock();
    // Milliseconds since the last view change; very many before the first.
    qint64 RedrawElapsed() const;
    // Selects the current set's setting in the browser; clears the selection when modified.
    void SelectCurrentSettingInBrowser();
    // Whether a render that a switch or a close must wait for is running.
    bool RendersBusy();

private:
    void ApplyUndoStep(int position, bool redo);
    // The layout's parts: the OK/Cancel row with the batch buttons, and the presets pane.
    QWidget* CreateButtonRow();
    void CreatePresetsPane();
    void ZoomToggle();

    bool answered_ = false;
    // The presets pane behind the window's browser link (installed unless another one is).
    std::unique_ptr<SettingsBrowserLink> browserLink_;
};

// The factory the program installs (kind 0 and every other kind make a FilterWindow).
EditorWindowFactory FilterWindowFactory();
