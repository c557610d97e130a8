/*
 * Runs the editor window's life: it wires itself to the filter context and the image source on
 * construction, lays itself out in Initialize, and ends through OK, Cancel or a plain close. OK
 * stores the parameter sets and their unsaved flags in the source, and every way out goes through
 * closeEvent, which may postpone itself on a timer or be refused by the user. The wasCancelled
 * flag carries the outcome from OnOk or reject to closeEvent, so it has to be set before close()
 * is called. Context and source are looked up afresh at each use and may be null. Title, tool
 * choice and pane measures are handled here as well.
 */
#include "window/FilterWindow.h"

#include <chrono>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/BaseGraphicsApplication.h"
#include "app/StandAloneProgressAbort.h"
#include "app/StandaloneHostApplication.h"
#include "browser/ThumbnailFactory.h"
#include "controls/ControlText.h"
#include "model/GeneralFilter.h"
#include "model/ParamReaders.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/PaneAutoHide.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "preview/ThumbnailWidget.h"
#include "render/Renderer.h"
#include "services/AnalyticsConsent.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "system/SystemServices.h"
#include "system/UsageValues.h"
#include "system/UserPrompt.h"
#include "window/ControlLayoutWidget.h"
#include "window/CustomButton.h"
#include "window/WindowNeighbours.h"

namespace {

// Gives an empty string when there is no context or the context has no filter.
QString FilterNameOf(GeneralFilter* context) {
    return context != nullptr && context->GetFilter() ? context->GetFilter()->FilterName()
                                                      : QString();
}

// Falls back to mode 0 without a context, and also passes 0 as the default for a set that lacks
// the key.
int CurrentMode(GeneralFilter* context) {
    return context != nullptr ? ConvertedParameter<int>(context->CurrentParameters(), Key::FiMO, 0)
                              : 0;
}

}  // namespace

// Returned by reference to one static, so a write through it is seen by every window of the
// process.
bool& CountNextModification() {
    static bool count = true;
    return count;
}

// The constructor reads these switches, so a change has to be made before the window is created to
// have an effect on it.
WindowStartTasks& StartTasks() {
    static WindowStartTasks tasks;
    return tasks;
}

FilterWindow::FilterWindow(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    tooltipsEnabled = Preferences().TooltipsEnabled();
    setObjectName(QStringLiteral("FilterWindow"));
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);

    if (GeneralFilter* context = Context()) {
        connect(context, &GeneralFilter::newSettingLoaded, this, &FilterWindow::OnNewSettingLoaded);
    }
    if (IHostAdapter* source = Source()) {
        connect(source, &IHostAdapter::ImagePyramidDone, this, &FilterWindow::ForceReloadOfImages);
    }
    // A steady clock keeps elapsed times right when the system time is changed. Only differences
    // between two readings mean anything, as its zero point is arbitrary.
    pacingClock = [] {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    };
    // The timer repeats, so TriggerRedraw(1) runs about every 10 ms from here on. Both steps start
    // out marked as done; RestartPacing is what clears the pacing flags again.
    connect(&redrawTimer, &QTimer::timeout, this, &FilterWindow::RedrawTimerTimeout);
    step1Done = true;
    step2Done = true;
    previewProcessingDone = false;
    redrawTimer.start(10);

    // Installed on the application, so this window sees events of other windows too. The
    // destructor has to take the filter off again.
    qApp->installEventFilter(this);

    previewToolMode = 0;
    stripPlaceholder = std::make_shared<QImage>(50, 50, QImage::Format_RGB888);
    stripPlaceholder->fill(Qt::black);
    step1Delay = 10;
    step2Delay = 500;
    lastAutoSwitch.invalidate();

    if (StartTasks().consentQuestion) {
        // With the window as the timer's context object, the question is dropped if the window is
        // destroyed within the 200 ms.
        QTimer::singleShot(200, this, [this] { RequestPermisionForAnalytics(this); });
    }
}

FilterWindow::~FilterWindow() {
    // A field that still has the focus ends its edit when the focus leaves it, and hands that
    // edit to the window: let it leave now, while the window is whole, rather than in QWidget's
    // destructor once this class's members are gone.
    if (QWidget* focus = focusWidget()) {
        focus->clearFocus();
    }
    qApp->removeEventFilter(this);
    // The preview's view goes before its scene: a scene going away detaches its views, and the
    // view would scroll and call back into a scene that is half gone.
    delete previewView;
    // Cleared so that whatever still runs during destruction finds a null pointer rather than a
    // deleted view.
    previewView = nullptr;
    // The shared pointers here and below are reset only while they still refer to this window; if
    // another window has registered itself since, its entry must survive.
    if (CurrentPresetBrowserWindow() == this) {
        SetPresetBrowserWindow(nullptr);
    }
    if (browserLink_ != nullptr && Neighbours().browser == browserLink_.get()) {
        Neighbours().browser = nullptr;
    }
}

IHostAdapter* FilterWindow::Source() const {
    GeneralFilter* context = Context();
    return context != nullptr ? context->HostAdapter() : nullptr;
}

GeneralFilter* FilterWindow::Context() {
    return GeneralFilter::Instance();
}

// Without a source the window counts as standalone (1), which also decides the button texts and
// how a close ends.
int FilterWindow::HostKind() const {
    IHostAdapter* source = Source();
    return source != nullptr ? source->HostKind() : 1;
}

// Must be called after construction: BuildLayout and RestoreWindowState are virtual, and from the
// constructor a derived window's versions would not be reached. The state is restored onto the
// finished layout, and the images are fetched only once control is back in the event loop.
void FilterWindow::Initialize() {
    BuildLayout();
    RestoreWindowState();
    UpdateWindowTitle();
    QTimer::singleShot(0, this, &FilterWindow::updateImagesFromHost);
}

void FilterWindow::UpdateButtonTexts() {
    // Harmless before the layout exists, as it returns until both buttons have been made.
    if (okButton == nullptr || cancelButton == nullptr) {
        return;
    }
    const int kind = HostKind();
    IHostAdapter* source = Source();
    if (kind == 1 || kind == 2) {
        okButton->setText(kind == 1 ? tr("Save") : tr("Apply"));
        if (kind == 1) {
            okButton->setToolTip(tr("Save changes"));
        } else if (source == nullptr || source->FileIds().size() < 2) {
            okButton->setToolTip(tr("Apply the filter with the current setting"));
        } else {
            okButton->setToolTip(
                tr("Finish the batch session. The current setting will be "
                   "applied to any unmodified images in the batch list."));
        }
        cancelButton->setToolTip(
            tr("Cancels the filter and closes the preview window.  All "
               "previous work will be lost."));
    } else {
        okButton->setText(tr("Apply"));
        okButton->setToolTip(tr("Applies the filter with the current setting"));
        cancelButton->setToolTip(tr("Cancels the filter and closes the preview window"));
    }
    // Standalone, there is nothing to save without open images. For the other kinds the button's
    // enabled state is left as it is.
    if (kind == 1) {
        okButton->setEnabled(source != nullptr && !source->FileIds().isEmpty());
    }
}

// --- OK, Cancel and closing -------------------------------------------------------------------

void FilterWindow::OnOk() {
    if (openingExternal) {
        return;
    }
    IHostAdapter* source = Source();
    GeneralFilter* context = Context();
    if (source == nullptr || context == nullptr) {
        return;
    }
    QList<int> ids;
    const int kind = source->HostKind();
    if (kind == 1) {
        // The dialog checks these images for overwriting; a selection changed behind it while it
        // was open must not widen what is written.
        const QList<int> selected = SelectedImageIds();
        // An empty answer means the dialog was cancelled: nothing is rendered and ids stays empty,
        // so no image loses its unsaved flag.
        const std::optional<SaveToFolderOptions> choice = AskSaveToFolder(this, selected);
        if (choice) {
            auto progress =
                std::make_unique<StandAloneProgressAbort>(source->HasMultipleFiles(), nullptr);
            progress->show();
            const QList<int> chosen = choice->processAll ? source->FileIds() : selected;
            // An empty folder string tells the delegate to save beside the originals.
            RenderAndSaveToDiskDelegate delegate(
                progress.get(), choice->saveToOriginalFolder ? QString() : choice->folder,
                choice->suffix);
            Renderer renderer;
            renderer.RenderFiles(&delegate, chosen);
            // Only what was really written counts as saved.
            for (const int index : delegate.SavedFileIndexes()) {
                // The delegate reports positions in the chosen list, not image ids. With chosen =
                // {7, 9, 12}, a saved index of 1 stands for image 9. The range check keeps a stray
                // index from reading outside the list.
                if (index >= 0 && index < chosen.size()) {
                    ids.append(chosen.at(index));
                }
            }
            SaveWindowState(true);
        }
    }
    // Outside standalone, every open image counts as handled. The kind test matters: a standalone
    // run that wrote nothing also has empty ids, and must not mark all images as saved.
    if (ids.isEmpty() && kind != 1) {
        ids = source->FileIds();
    }
    for (const int id : std::as_const(ids)) {
        ParameterSet set = source->FileParameters(id);
        set.insert(Key::FUsC, false);
        source->SetFileParameters(id, set);
    }
    emit rerunFilterComingSoon();
    OnOkHook();
    const int current = source->CurrentFileIndex();
    // Decides whose unsaved flag the image on show gets. If images 7 and 9 are open, 9 is on show
    // and only 7 was written, the loop above clears the flag of 7, and 9 gets the current set with
    // its own stored flag.
    const bool currentSaved = kind != 1 || ids.contains(current);
    if (currentSaved) {
        context->CurrentParameters().insert(Key::FUsC, false);
    }
    // The image on show keeps its own unsaved flag when it was not written.
    ParameterSet stored = context->CurrentParameters();
    if (!currentSaved) {
        const ParameterSet own = source->FileParameters(current);
        if (own.contains(Key::FUsC)) {
            stored.insert(Key::FUsC, own.value(Key::FUsC));
        } else {
            // A flag the image never had must not be picked up from the current set either.
            stored.remove(Key::FUsC);
        }
    }
    source->SetFileParameters(current, stored);
    // Set before close(), because closeEvent reads it to decide whether the last used setting is
    // saved too.
    wasCancelled = 0;
    if (kind != 1) {
        close();
    }
}

void FilterWindow::OnCancel() {
    if (openingExternal) {
        return;
    }
    emit rerunFilterComingSoon();
    reject();
}

void FilterWindow::reject() {
    // Set first, since closeEvent runs inside close() and would otherwise still see the result of
    // an earlier OK.
    wasCancelled = 1;
    close();
}

bool FilterWindow::RendersBusy() {
    return Neighbours().thumbnails.busy || ThumbnailFactory::Instance()->busy ||
           batchThumbnailBusy || PreviewRendering();
}

void FilterWindow::closeEvent(QCloseEvent* event) {
    // A close asked for before a question of the window came up (the usage-report question, the
    // import's result) waits for its answer: the window takes the open question with it when it
    // ends. The window manager's close does not reach a window under a modal one at all.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
        // The retry comes in as a fresh close event and repeats all checks from the top, every 50
        // ms until the modal window is gone.
        QTimer::singleShot(50, this, &QWidget::close);
        event->ignore();
        return;
    }
    emit rerunFilterComingSoon();
    Neighbours().thumbnails.abort = true;
    // The presets pane's thumbnails stop too; a render still running is waited for.
    ThumbnailFactory::Instance()->aborted = true;
    // Raising the abort flags only asks the renderers to stop, so the close is refused and tried
    // again 5 ms later until all three are idle. Stopping the redraw timer keeps it from
    // triggering new passes meanwhile. Unlike RendersBusy, this test leaves out the preview's own
    // tiles.
    if (batchThumbnailBusy || Neighbours().thumbnails.busy || ThumbnailFactory::Instance()->busy) {
        lowPriorityAbort.aborted = true;
        redrawTimer.stop();
        QTimer::singleShot(5, this, &QWidget::close);
        event->ignore();
        return;
    }
    // Asked only after the thumbnail renderers are idle, so a postponed close does not bring up
    // the question repeatedly.
    if (Preferences().UnsavedWarningEnabled() && HasUnsavedImages()) {
        UserPrompt::Request request;
        request.title = FilterNameOf(Context());
        request.icon = UserPrompt::Icon::kWarning;
        request.text =
            tr("There are unsaved changes. Are you sure you want to exit? (You can turn off this "
               "warning in the Preferences panel.)");
        request.buttons = UserPrompt::kNoButton;
        request.rejectButton = tr("Continue Working");
        request.acceptButton = tr("Discard Changes");
        request.buttonStyleSheet =
            MakeFontSizeStyleSheet(QStringLiteral("QPushButton"), 14, QString());
        request.owner = UserPrompt::Owner::kActiveWindow;
        // Anything but the accept button keeps the window open, so the abort flags raised for the
        // close are lowered again.
        if (CurrentPrompt().Ask(request) != UserPrompt::kOk) {
            Neighbours().thumbnails.abort = false;
            ThumbnailFactory::Instance()->aborted = false;
            lowPriorityAbort.aborted = false;
            event->ignore();
            return;
        }
    }
    // The last used setting is stored only after an OK; after a cancel or a plain close just the
    // window state is.
    SaveWindowState(wasCancelled == 0);
    UsageCounters()[QStringLiteral("UndoStackSize")] = static_cast<int>(undoHistory.size());
    event->accept();
    // The application may end a hidden window as soon as it hears of the close.
    const QPointer<FilterWindow> alive(this);
    emit mainWindowClosed();
    // Standalone, the window always ends as cancelled. This has to come after SaveWindowState,
    // which needed the flag as OK left it.
    if (alive && HostKind() == 1) {
        reject();
    }
}

bool FilterWindow::HasUnsavedImages() {
    return HasUnsavedFiles(Source());
}

void FilterWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    DebugOutput(QStringLiteral("Editor window shown"));
    // The end-to-end tests of the program answer the window this way.
    const QString answer = qEnvironmentVariable("EMULSOR_TEST_ANSWER");
    QPushButton* button = answer == QLatin1String("ok")       ? okButton
                          : answer == QLatin1String("cancel") ? cancelButton
                                                              : nullptr;
    // A window can be shown more than once, so the flag limits the answer to one click. The click
    // is queued to let the show event finish first.
    if (button != nullptr && !answered_) {
        answered_ = true;
        QTimer::singleShot(0, button, &QPushButton::click);
    }
}

void FilterWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    DebugOutput(QStringLiteral("Editor window hidden"));
}

// --- A new setting, the title, tool modes -----------------------------------------------------

void FilterWindow::OnNewSettingLoaded() {
    // The controls take the new values before anything else reads the set.
    CopyCurrentParametersToControls();
    RestartPacing();
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    context->CurrentParameters().insert(Key::SEmo, false);
    // The modified mark is cleared before the title is built, because the title shows it. The
    // selected files get the set last, so that they receive it with the flag inserted above.
    context->GetFilter()->SetModified(false, CurrentMode(context));
    UpdateWindowTitle();
    ApplyToSelectedFiles(context->CurrentParameters());
}

void FilterWindow::onSaveCurrentSettings() {
    emit SaveCurrentSettings();
    // Comes after the signal, so that directly connected slots have already run and the title
    // shows the state they left.
    UpdateWindowTitle();
}

void FilterWindow::UpdateWindowTitle() {
    QString title = QStringLiteral("%1 %2").arg(CompanyName(), ProductNameWithVersion());
    GeneralFilter* context = Context();
    if (context != nullptr) {
        const ParameterSet& set = context->CurrentParameters();
        const std::shared_ptr<Filter> filter = context->GetFilter();
        const int mode = CurrentMode(context);
        if (filter->TitleModeCount() >= 2) {
            // QString::arg fills the lowest-numbered marker present, so a lone %3 works here.
            title += QStringLiteral(" | %3").arg(filter->ModeName(mode));
        }
        // The names in the interface language, else in English.
        const QString language = SystemUiLanguage();
        const QString english = QStringLiteral("en-us");
        // The second key's map alone picks the language for both parts. If the first map lacks
        // that language, its text is empty and the part is left out of the title.
        const QString shownLanguage =
            ParamMap(set, Key::SEls).contains(language) ? language : english;
        for (const int key : {Key::SElc, Key::SEls}) {
            const QString text = ParamMap(set, key).value(shownLanguage).toString();
            if (!text.isEmpty()) {
                title += QStringLiteral(" | ") + text;
            }
        }
        if (filter->IsModified(mode)) {
            title += tr(" (modified)");
        }
    }
    setWindowTitle(title);
}

void FilterWindow::SelectPreviewTool(int mode) {
    const QToolButton* selected = mode == 0   ? handButton
                                  : mode == 1 ? inPreviewToolButton
                                              : static_cast<QToolButton*>(zoomToolButton);
    // The casts give the list one element type, which the loop over a braced list needs. Any mode
    // other than 0 or 1 selects the zoom button.
    for (QToolButton* button :
         {handButton, inPreviewToolButton, static_cast<QToolButton*>(zoomToolButton)}) {
        if (button != nullptr) {
            button->setChecked(button == selected);
        }
    }
    // Stored before the hook below, so that an override reading the mode sees the new tool.
    previewToolMode = mode;
    ManageinPreviewControlVisibility();
    PreviewUseTool(mode);
}

void FilterWindow::setHandDrag() {
    SelectPreviewTool(0);
    UsageCounters()[QStringLiteral("HandDragSet")] += 1;
}

void FilterWindow::setInPreviewTool() {
    // Leaves the present tool untouched when the product has no such button or has it disabled.
    if (inPreviewToolButton == nullptr || !inPreviewToolButton->isEnabled()) {
        return;
    }
    SelectPreviewTool(1);
    emit InPreviewToolSelected();
    UsageCounters()[QStringLiteral("InPreviewModeSet")] += 1;
}

void FilterWindow::setZoomTool() {
    SelectPreviewTool(2);
    UsageCounters()[QStringLiteral("ZoomToolSet")] += 1;
}

void FilterWindow::ShowNotifyPanel(int type, const QString& text, int info, const QString& url) {
    // The notice functions are optional; while none is installed, the message is silently dropped.
    if (Neighbours().showNotice) {
        Neighbours().showNotice(type, text, info, url);
    }
}

void FilterWindow::HideNotifyPanel() {
    if (Neighbours().hideNotice) {
        Neighbours().hideNotice();
    }
}

// --- Small virtual hooks ----------------------------------------------------------------------

int FilterWindow::AvailablePreviewWidth() {
    // Can be negative in a narrow window. At a width of 1000 and an average character width of 7,
    // the pane takes 427, leaving 423 less the preview's minimum width.
    return width() - ParameterPaneWidth() - PreviewMinimumWidth() - 150;
}

QSize FilterWindow::DefaultWindowSize() {
    return QSize(1000, 650);
}

void FilterWindow::CopyParametersToFile(const ParameterSet& source, ParameterSet& target,
                                        int /*imageIndex*/) {
    target = source;
}

void FilterWindow::StoreBatchThumbnail(int imageIndex, const BatchThumbnailRecord& record) {
    // Only an entry that already exists is updated, so a render finishing after its image was
    // removed does not bring the record back.
    const auto it = batchThumbnails.find(imageIndex);
    if (it != batchThumbnails.end()) {
        *it = record;
    }
}

BatchThumbnailRecord FilterWindow::BatchThumbnail(int imageIndex) {
    // An unknown image yields a default-made record, and the lookup adds nothing to the map.
    return batchThumbnails.value(imageIndex);
}

int FilterWindow::LayoutType() {
    return 0;
}

QString FilterWindow::AdjustmentToolTip() {
    return QString();
}

bool FilterWindow::IsRenderParameter(int /*key*/) {
    return true;
}

int FilterWindow::ParameterPaneMinimumWidth() {
    return fontMetrics().averageCharWidth() * 15 + 200;
}

int FilterWindow::PaneMargin() {
    return fontMetrics().averageCharWidth() * 2;
}

int FilterWindow::ParameterPaneWidth() {
    // Grows with the font so that texts keep fitting: an average character width of 7 gives 7 * 21
    // + 280 = 427.
    return fontMetrics().averageCharWidth() * 21 + 280;
}

int FilterWindow::ControlWidth() {
    // Fractions are cut off: from a pane of 427, layout type 2 gets 298 and the others 341. Pane
    // width and layout type are both virtual, so a derived window changes this result by replacing
    // either.
    return static_cast<int>(ParameterPaneWidth() * (LayoutType() == 2 ? 0.7 : 0.8));
}

int FilterWindow::LabelWidth() {
    // With the same font, the margin is 14 and the label gets 427 - 14 = 413.
    return ParameterPaneWidth() - PaneMargin();
}

EditorWindowFactory FilterWindowFactory() {
    return [](QWidget* parent, Qt::WindowFlags flags, int /*kind*/) {
        return std::make_shared<FilterWindow>(parent, flags);
    };
}
