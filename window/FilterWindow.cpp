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
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/BaseGraphicsApplication.h"
#include "app/StandAloneProgressAbort.h"
#include "app/StandaloneHostApplication.h"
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

// The render-to-disk delegate of standalone OK: it also notes which images were really saved, so
// that only those lose their unsaved flag.
class SavingDelegate : public RenderAndSaveToDiskDelegate {
public:
    SavingDelegate(ProgressAbortDelegate* inner, const QString& folder, const QString& suffix,
                   const QList<int>& ids)
        : RenderAndSaveToDiskDelegate(inner, folder, suffix), ids_(ids) {}

    void BeginFile(int index, const QString& path, const ParameterSet& parameters) override {
        fileIndex_ = index;
        RenderAndSaveToDiskDelegate::BeginFile(index, path, parameters);
    }

    void SaveOutput(const std::shared_ptr<VLImageBuffer>& output, VLResult result,
                    QString& errors) override {
        const bool failedBefore = hadErrors;
        hadErrors = false;
        RenderAndSaveToDiskDelegate::SaveOutput(output, result, errors);
        if (result == VLResult::kSuccess && output && !hadErrors && fileIndex_ >= 0 &&
            fileIndex_ < ids_.size()) {
            saved.append(ids_.at(fileIndex_));
        }
        hadErrors = hadErrors || failedBefore;
    }

    QList<int> saved;

private:
    QList<int> ids_;
    int fileIndex_ = -1;
};

QString FilterNameOf(GeneralFilter* context) {
    return context != nullptr && context->GetFilter() ? context->GetFilter()->FilterName()
                                                      : QString();
}

int CurrentMode(GeneralFilter* context) {
    return context != nullptr ? ConvertedParameter<int>(context->CurrentParameters(), Key::FiMO, 0)
                              : 0;
}

}  // namespace

bool& CountNextModification() {
    static bool count = true;
    return count;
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
    pacingClock = [] {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    };
    connect(&redrawTimer, &QTimer::timeout, this, &FilterWindow::RedrawTimerTimeout);
    step1Done = true;
    step2Done = true;
    previewProcessingDone = false;
    redrawTimer.start(10);

    qApp->installEventFilter(this);

    previewToolMode = 0;
    stripPlaceholder = std::make_shared<QImage>(50, 50, QImage::Format_RGB888);
    stripPlaceholder->fill(Qt::black);
    step1Delay = 10;
    step2Delay = 500;
    lastAutoSwitch.invalidate();

    QTimer::singleShot(200, this, [this] { RequestPermisionForAnalytics(this); });
}

FilterWindow::~FilterWindow() {
    qApp->removeEventFilter(this);
}

IHostAdapter* FilterWindow::Source() const {
    GeneralFilter* context = Context();
    return context != nullptr ? context->HostAdapter() : nullptr;
}

GeneralFilter* FilterWindow::Context() {
    return GeneralFilter::Instance();
}

int FilterWindow::HostKind() const {
    IHostAdapter* source = Source();
    return source != nullptr ? source->HostKind() : 1;
}

void FilterWindow::Initialize() {
    BuildLayout();
    RestoreWindowState();
    UpdateWindowTitle();
    QTimer::singleShot(0, this, &FilterWindow::updateImagesFromHost);
}

void FilterWindow::BuildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    mainLayout = new QGridLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    setCentralWidget(central);

    CreateViewActions();
    QToolBar* toolBar = CreateToolBar();
    // The preview in the middle.
    CreatePreviewArea();
    centralPanel = new QWidget(central);
    centralPanel->setObjectName(QStringLiteral("centralPanelWidget"));
    auto* centralLayout = new QVBoxLayout(centralPanel);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    // The notification banner's container above the preview; the banner, when one is installed,
    // shows and hides it with itself.
    notificationsWidget = new QWidget(centralPanel);
    notificationsWidget->setObjectName(QStringLiteral("notificationsWidget"));
    notificationsWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    new QGridLayout(notificationsWidget);
    notificationsWidget->hide();
    centralLayout->addWidget(notificationsWidget, 0);
    centralLayout->addWidget(previewView, 1);
    mainLayout->addWidget(centralPanel, 0, 0);

    // The right pane: the navigator, the parameter pane, OK and Cancel.
    rightPaneWidget = new QWidget();
    rightPaneWidget->setObjectName(QStringLiteral("rightSidePane"));
    rightPaneWidget->setMinimumWidth(ParameterPaneMinimumWidth());
    rightPaneWidget->setFixedWidth(ParameterPaneWidth() + PaneMargin());
    auto* rightLayout = new QVBoxLayout(rightPaneWidget);
    rightLayout->setContentsMargins(PaneMargin() / 2, 4, PaneMargin() / 2, 4);
    parameterPane = new ControlLayoutWidget(LayoutType());
    connect(parameterPane, &ControlLayoutWidget::currentChanged, this,
            [this](int) { currentTabChanged(); });
    rightLayout->addWidget(parameterPane, 1);

    bottomRightWidget = new QWidget(rightPaneWidget);
    bottomRightWidget->setObjectName(QStringLiteral("bottomRightWidget"));
    auto* buttonLayout = new QHBoxLayout(bottomRightWidget);
    buttonLayout->setContentsMargins(0, 6, 0, 2);
    cancelButton = new QPushButton(bottomRightWidget);
    cancelButton->setObjectName(QStringLiteral("mainCancelButton"));
    cancelButton->setText(HostKind() == 1 || HostKind() == 2 ? tr("Exit") : tr("Cancel"));
    okButton = new QPushButton(bottomRightWidget);
    okButton->setObjectName(QStringLiteral("mainOKButton"));
    for (QPushButton* button : {okButton, cancelButton}) {
        button->setAutoDefault(false);
        button->setStyleSheet(MakeFontSizeStyleSheet(QStringLiteral("QPushButton"), 14, QString()));
        button->setMinimumHeight(30);
    }
    buttonLayout->addWidget(cancelButton, 1);
    buttonLayout->addWidget(okButton, 1);
    rightLayout->addWidget(bottomRightWidget);
    rightPane = new PaneAutoHide(this, 2, rightPaneWidget, QStringLiteral("rightPane"), false);
    mainLayout->addWidget(rightPane, 0, 1);

    // The strip of open images below.
    batchStrip = new MultipleThumbnailsWidget(this, 75, 0.0f, 1, false, 0, false);
    batchStrip->setToolTip(tr("Select the photo to process. Use the %1 and Shift keys to select "
                              "multiple photos.")
                               .arg(tr("Ctrl")));
    batchStrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bottomPane = new PaneAutoHide(this, 3, batchStrip, QStringLiteral("bottomPane"), false);
    bottomPane->hide();
    auto* toolBarRow = new QWidget(central);
    toolBarRow->setObjectName(QStringLiteral("mainToolBar"));
    toolBarRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* toolBarLayout = new QHBoxLayout(toolBarRow);
    toolBarLayout->setContentsMargins(0, 0, 0, 0);
    toolBarLayout->addStretch();
    toolBarLayout->addWidget(toolBar);
    toolBarLayout->addStretch();
    mainLayout->addWidget(toolBarRow, 1, 0);
    mainLayout->addWidget(bottomPane, 2, 0, 1, 2);
    mainLayout->setRowStretch(0, 1);
    mainLayout->setColumnStretch(0, 1);

    connect(okButton, &QPushButton::clicked, this, &FilterWindow::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &FilterWindow::OnCancel);
    connect(batchStrip, &MultipleThumbnailsWidget::CurrentItemChangedSignal, this,
            &FilterWindow::UpdateForNewImageSelected);
    connect(batchStrip, &MultipleThumbnailsWidget::MaximumItemSizeChanged, batchStrip,
            [this](int) { batchStrip->RebuildPendingList(); });
    connect(batchStrip, &MultipleThumbnailsWidget::removeSelected, this,
            &FilterWindow::removeSelected);
    connect(batchStrip, &MultipleThumbnailsWidget::droppedData, this, &FilterWindow::urlsDropped);

    auto shortcut = [this](const QKeySequence& keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    if (HostKind() == 1) {
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &FilterWindow::showFileOpen);
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), &FilterWindow::removeSelected);
    }

    UpdateButtonTexts();
    BuildParameterTabs();
    // The product's pages put the navigator into their pane; the generic window shows it on top.
    if (navigator == nullptr) {
        rightLayout->insertWidget(0, CreateNavigator());
    }
    // A pane without pages shows nothing rather than an empty frame; OK and Cancel stay at the
    // bottom.
    if (parameterPane->tabWidget != nullptr && parameterPane->tabWidget->count() == 0) {
        parameterPane->hide();
        rightLayout->insertStretch(rightLayout->indexOf(bottomRightWidget), 1);
    }

    if (!Preferences().UserSettingsImported()) {
        QTimer::singleShot(200, this, &FilterWindow::runUserSettingsImport);
    }
}

void FilterWindow::UpdateButtonTexts() {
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
        const std::optional<SaveToFolderOptions> choice = AskSaveToFolder(this, SelectedImageIds());
        if (choice) {
            auto progress =
                std::make_unique<StandAloneProgressAbort>(source->HasMultipleFiles(), nullptr);
            progress->show();
            const QList<int> chosen = choice->processAll ? source->FileIds() : SelectedImageIds();
            SavingDelegate delegate(progress.get(),
                                    choice->saveToOriginalFolder ? QString() : choice->folder,
                                    choice->suffix, chosen);
            Renderer renderer;
            renderer.RenderFiles(&delegate, chosen);
            // Only what was really written counts as saved.
            ids = delegate.saved;
            SaveWindowState(true);
        }
    }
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
            stored.remove(Key::FUsC);
        }
    }
    source->SetFileParameters(current, stored);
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
    wasCancelled = 1;
    close();
}

bool FilterWindow::RendersBusy() {
    return Neighbours().thumbnails.busy || batchThumbnailBusy || PreviewRendering();
}

void FilterWindow::closeEvent(QCloseEvent* event) {
    emit rerunFilterComingSoon();
    Neighbours().thumbnails.abort = true;
    if (batchThumbnailBusy || Neighbours().thumbnails.busy) {
        lowPriorityAbort.aborted = true;
        redrawTimer.stop();
        QTimer::singleShot(5, this, &QWidget::close);
        event->ignore();
        return;
    }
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
        if (CurrentPrompt().Ask(request) != UserPrompt::kOk) {
            Neighbours().thumbnails.abort = false;
            lowPriorityAbort.aborted = false;
            event->ignore();
            return;
        }
    }
    SaveWindowState(wasCancelled == 0);
    emit mainWindowClosed();
    UsageCounters()[QStringLiteral("UndoStackSize")] = static_cast<int>(undoHistory.size());
    event->accept();
    if (HostKind() == 1) {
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
    CopyCurrentParametersToControls();
    RestartPacing();
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    context->CurrentParameters().insert(Key::SEmo, false);
    context->GetFilter()->SetModified(false, CurrentMode(context));
    UpdateWindowTitle();
    ApplyToSelectedFiles(context->CurrentParameters());
}

void FilterWindow::onSaveCurrentSettings() {
    emit SaveCurrentSettings();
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
            title += QStringLiteral(" | %3").arg(filter->ModeName(mode));
        }
        const QString language = SystemUiLanguage();
        for (const int key : {Key::SElc, Key::SEls}) {
            const QString text = ParamMap(set, key).value(language).toString();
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
    for (QToolButton* button :
         {handButton, inPreviewToolButton, static_cast<QToolButton*>(zoomToolButton)}) {
        if (button != nullptr) {
            button->setChecked(button == selected);
        }
    }
    previewToolMode = mode;
    ManageinPreviewControlVisibility();
    PreviewUseTool(mode);
}

void FilterWindow::setHandDrag() {
    SelectPreviewTool(0);
    UsageCounters()[QStringLiteral("HandDragSet")] += 1;
}

void FilterWindow::setInPreviewTool() {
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
    const auto it = batchThumbnails.find(imageIndex);
    if (it != batchThumbnails.end()) {
        *it = record;
    }
}

BatchThumbnailRecord FilterWindow::BatchThumbnail(int imageIndex) {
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
    return fontMetrics().averageCharWidth() * 21 + 280;
}

int FilterWindow::ControlWidth() {
    return static_cast<int>(ParameterPaneWidth() * (LayoutType() == 2 ? 0.7 : 0.8));
}

int FilterWindow::LabelWidth() {
    return ParameterPaneWidth() - PaneMargin();
}

EditorWindowFactory FilterWindowFactory() {
    return [](QWidget* parent, Qt::WindowFlags flags, int /*kind*/) {
        return std::make_shared<FilterWindow>(parent, flags);
    };
}
