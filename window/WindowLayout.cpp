// FilterWindow: the widget tree of the window, built once before it is shown. The grid holds the
// presets pane (left, auto-hiding), the centre panel (notification banner, preview, the right
// pane with the parameter pane), the tool bar row, the OK/Cancel row under the right pane and
// the strip of open images across the bottom. What is placed depends on the host kind: only a
// window of its own (1) or a photo manager's (2) steps through a batch, and only the standalone
// window adds and removes images or shows a menu bar.

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "browser/SettingsScene.h"
#include "browser/SettingsWidget.h"
#include "browser/ThumbnailFactory.h"
#include "controls/ControlText.h"
#include "model/Filter.h"
#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "presets/SettingsManager.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/PaneAutoHide.h"
#include "preview/PreviewView.h"
#include "services/NotificationPanel.h"
#include "system/Preferences.h"
#include "window/ControlLayoutWidget.h"
#include "window/CustomButton.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

namespace {

// The window's side of the presets pane, for the calls that go through its browser link; once
// the pane is gone they do nothing.
class SettingsWidgetLink : public SettingsBrowserLink {
public:
    explicit SettingsWidgetLink(SettingsWidget* pane) : pane_(pane) {}

    void SelectSetting(const QString& category, const QString& name, bool user) override {
        Call([&](SettingsWidget& pane) { pane.SelectSetting(category, name, user); });
    }
    void ClearSelection() override { Call(&SettingsWidget::ClearSelection); }
    void SelectNext() override { Call(&SettingsWidget::SelectNext); }
    void SelectPrevious() override { Call(&SettingsWidget::SelectPrevious); }
    void UpdateThumbnailSize() override { Call(&SettingsWidget::UpdateThumbnailSize); }
    void ShowAll() override { Call(&SettingsWidget::ShowAll); }
    void ExpandSelectedCategory() override {
        Call([](SettingsWidget& pane) {
            if (pane.Scene() != nullptr) {
                pane.Scene()->ExpandSelectedCategory();
            }
        });
    }

private:
    template <typename Step>
    void Call(Step step) {
        if (pane_ != nullptr) {
            std::invoke(step, *pane_);
        }
    }

    QPointer<SettingsWidget> pane_;
};

// "%1 { font-size:%2pt; %3}" for a size in points, written as a font of that size reports it.
QString PointSizeStyleSheet(const QString& selector, double points) {
    QFont font;
    font.setPointSizeF(points);
    return QStringLiteral("%1 { font-size:%2pt; %3}")
        .arg(selector, QString::number(font.pointSizeF(), 'g'), QString());
}

// A batch button: flat until hovered, its icon at the first size the images offer.
QToolButton* MakeBatchButton(QWidget* parent, const char* normal, const char* hover,
                             const char* disabled, const QString& tip) {
    QIcon icon;
    icon.addFile(QString::fromLatin1(normal), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QString::fromLatin1(hover), QSize(), QIcon::Active, QIcon::Off);
    if (disabled != nullptr) {
        icon.addFile(QString::fromLatin1(disabled), QSize(), QIcon::Disabled, QIcon::Off);
    }
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QList<QSize> sizes = icon.availableSizes();
    if (!sizes.isEmpty()) {
        button->setIconSize(sizes.first());
    }
    button->setToolTip(tip);
    return button;
}

}  // namespace

bool FilterWindow::IsLocalHost() const {
    const int kind = HostKind();
    return kind == 1 || kind == 2;
}

void FilterWindow::BuildLayout() {
    const int kind = HostKind();
    CreateViewActions();
    QToolBar* toolBar = CreateToolBar();
    CreatePreviewArea();

    // The frame goes into the window first and each pane into its final place before it is
    // filled: a built widget tree put under the window's style sheets is styled again, whole.
    // Widgets join the window in the order of its Tab key: the strip, the presets pane, the
    // centre with the right pane, the tool bar, the strip's bar and the buttons.
    mainLayout = new QGridLayout();
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    auto* central = new QWidget();
    central->setLayout(mainLayout);
    setCentralWidget(central);

    if (StartTasks().settingsImport && !Preferences().UserSettingsImported()) {
        QTimer::singleShot(200, this, &FilterWindow::runUserSettingsImport);
    }
    connect(this, &FilterWindow::SaveCurrentSettings, SettingsManager::Instance(),
            qOverload<>(&SettingsManager::SaveCurrent));

    batchStrip = new MultipleThumbnailsWidget(this, 75, 0.0f, 1, false, 0, false);
    batchStrip->setToolTip(tr("Select the photo to process. Use the %1 and Shift keys to select "
                              "multiple photos.")
                               .arg(tr("Ctrl")));
    connect(batchStrip, &MultipleThumbnailsWidget::CurrentItemChangedSignal, this,
            &FilterWindow::UpdateForNewImageSelected);
    connect(batchStrip, &MultipleThumbnailsWidget::MaximumItemSizeChanged, batchStrip,
            [this](int) { batchStrip->RebuildPendingList(); });
    connect(batchStrip, &MultipleThumbnailsWidget::removeSelected, this,
            &FilterWindow::removeSelected);
    connect(batchStrip, &MultipleThumbnailsWidget::droppedData, this, &FilterWindow::urlsDropped);

    CreatePresetsPane();
    leftPane = new PaneAutoHide(this, 1, settingsWidget, QStringLiteral("leftPane"), false);
    mainLayout->addWidget(leftPane, 0, 0, 1, 1);

    // The centre panel: the banner's container (hidden with the banner), the preview, and the
    // right pane.
    centralPanel = new QWidget();
    centralPanel->setObjectName(QStringLiteral("centralPanelWidget"));
    auto* centralLayout = new QHBoxLayout(centralPanel);
    centralLayout->setContentsMargins(1, 0, 1, 1);
    centralLayout->setSpacing(0);
    notificationsWidget = new QWidget();
    notificationsWidget->setObjectName(QStringLiteral("notificationsWidget"));
    notificationsWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* notificationsLayout = new QGridLayout(notificationsWidget);
    auto* banner = new NotificationPanel(notificationsWidget);
    banner->setMaximumWidth(800);
    banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    notificationsLayout->addWidget(banner, 0, 0);
    centralLayout->addWidget(notificationsWidget, 0);
    centralLayout->addWidget(previewView, 1);
    mainLayout->addWidget(centralPanel, 0, 1, 1, 2);

    rightColumnLayout = new QVBoxLayout();
    rightColumnLayout->setSpacing(0);
    rightPaneWidget = new QWidget(this);
    rightPaneWidget->setObjectName(QStringLiteral("rightPaneWidget"));
    auto* rightPaneLayout = new QVBoxLayout(rightPaneWidget);
    rightPaneLayout->setSpacing(0);
    rightPaneLayout->setContentsMargins(1, 0, 0, 0);
    rightPaneWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    rightPaneLayout->addLayout(rightColumnLayout);
    rightPane = new PaneAutoHide(this, 2, rightPaneWidget, QStringLiteral("rightPane"), false);
    centralLayout->addWidget(rightPane, 0);

    parameterPane = new ControlLayoutWidget(LayoutType());
    parameterPane->setMinimumWidth(ParameterPaneWidth() + PaneMargin());
    parameterPane->setObjectName(QStringLiteral("settingsPane"));
    parameterPane->setStyleSheet(PointSizeStyleSheet(QStringLiteral("QGroupBox"), 10.5));
    setStyleSheet(PointSizeStyleSheet(QStringLiteral("*"), 9));
    parameterPane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(parameterPane, &ControlLayoutWidget::currentChanged, this,
            [this](int) { currentTabChanged(); });
    rightColumnLayout->addWidget(parameterPane);

    BuildParameterTabs();
    // The product's pages carry the navigator; a window without them shows it above the pane,
    // and hides a pane that has no pages.
    if (navigator == nullptr) {
        rightColumnLayout->insertWidget(0, CreateNavigator());
    }
    if (parameterPane->tabWidget != nullptr && parameterPane->tabWidget->count() == 0) {
        parameterPane->hide();
        rightColumnLayout->addStretch(1);
    }

    QWidget* buttonRow = CreateButtonRow();

    if (GeneralFilter* context = Context(); context != nullptr && context->GetFilter()) {
        batchThumbnailFilter = CreateFilter(context->GetFilter()->Kind());
    }
    UpdateButtonTexts();

    auto* toolBarLayout = new QHBoxLayout();
    toolBarLayout->addStretch();
    toolBarLayout->addWidget(toolBar);
    toolBarLayout->addStretch();
    auto* toolBarRow = new QWidget();
    toolBarRow->setObjectName(QStringLiteral("mainToolBar"));
    toolBarRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolBarRow->setLayout(toolBarLayout);
    mainLayout->addWidget(toolBarRow, 1, 0, 1, 2);

    bottomPane = new PaneAutoHide(this, 3, batchStrip, QStringLiteral("bottomPane"), false);
    mainLayout->addWidget(bottomPane, 2, 0, 1, 3);
    batchStrip->setMinimumHeight(100);
    bottomPane->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    IHostAdapter* source = Source();
    if (kind == 3 || source == nullptr || source->FileCount() < 2) {
        bottomPane->hide();
    }

    // The navigator joins the preview where it is made; the zoom tool's double-click is 1:1.
    if (zoomToolButton != nullptr && previewView != nullptr) {
        connect(zoomToolButton, &CustomButton::doubleClicked, previewView,
                &PreviewView::ZoomOneToOne);
    }

    const Filter* filter = Context() != nullptr ? Context()->GetFilter().get() : nullptr;
    if (filter != nullptr && filter->HasInPreviewTool() && inPreviewToolButton != nullptr &&
        inPreviewToolButton->isEnabled()) {
        setInPreviewTool();
    } else {
        setHandDrag();
    }

    mainLayout->addWidget(buttonRow, 1, 2);
    mainLayout->setColumnStretch(0, 0);
    mainLayout->setColumnStretch(1, 10);
    mainLayout->setColumnStretch(2, 0);
    mainLayout->setRowStretch(0, 10);
    mainLayout->setRowStretch(1, 0);

    if (kind == 1) {
        openShortcut = new QShortcut(QKeySequence(tr("Ctrl+O", "Open")), this);
        openShortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(openShortcut, &QShortcut::activated, this, &FilterWindow::showFileOpen);
        removeShortcut = new QShortcut(QKeySequence(tr("Ctrl+F4", "Remove")), this);
        removeShortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(removeShortcut, &QShortcut::activated, this, &FilterWindow::removeSelected);
    }
    menuBar()->setVisible(kind == 1);
}

QWidget* FilterWindow::CreateButtonRow() {
    const int kind = HostKind();
    bottomRightWidget = new QWidget();
    bottomRightWidget->setObjectName(QStringLiteral("bottomRightWidget"));
    bottomRightWidget->setMinimumWidth(ParameterPaneWidth());
    auto* row = new QHBoxLayout(bottomRightWidget);
    const QString buttonStyle =
        MakeFontSizeStyleSheet(QStringLiteral("QPushButton"), 14, QString());

    okButton = new QPushButton(tr("OK"));
    okButton->setObjectName(QStringLiteral("mainOKButton"));
    okButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    okButton->setStyleSheet(buttonStyle);
    connect(okButton, &QPushButton::clicked, this, &FilterWindow::OnOk);
    cancelButton = new QPushButton(IsLocalHost() ? tr("Exit") : tr("Cancel"));
    cancelButton->setObjectName(QStringLiteral("mainCancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &FilterWindow::OnCancel);
    cancelButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    cancelButton->setStyleSheet(buttonStyle);
    row->addWidget(okButton);

    if (IsLocalHost()) {
        nextImageButton = MakeBatchButton(bottomRightWidget, ":icons/RightArrow_Normal",
                                          ":icons/RightArrow_Hover", ":icons/RightArrow_Disabled",
                                          tr("Move to the next image in the batch"));
        connect(nextImageButton, &QToolButton::clicked, this, &FilterWindow::MoveNext);
        previousImageButton = MakeBatchButton(bottomRightWidget, ":icons/LeftArrow_Normal",
                                              ":icons/LeftArrow_Hover", ":icons/LeftArrow_Disabled",
                                              tr("Move to the previous image in the batch"));
        connect(previousImageButton, &QToolButton::clicked, this, &FilterWindow::MovePrevious);
        selectAllButton = MakeBatchButton(bottomRightWidget, ":icons/SelectAllNone_Normal",
                                          ":icons/SelectAllNone_Hover", nullptr,
                                          tr("Select or deselect all images in the batch"));
        connect(selectAllButton, &QToolButton::clicked, this, &FilterWindow::SelectAllNone);
        addImagesButton =
            MakeBatchButton(bottomRightWidget, ":/icons/plus_normal", ":/icons/plus_active",
                            nullptr, tr("Add new image(s) to batch"));
        connect(addImagesButton, &QToolButton::clicked, this, &FilterWindow::showFileOpen);
        // Only the standalone window opens images of its own.
        addImagesButton->setVisible(kind == 1);
    }

    okButton->setDefault(true);
    UpdateButtonTexts();

    if (IsLocalHost()) {
        if (kind == 1) {
            row->addWidget(addImagesButton);
        }
        row->addWidget(previousImageButton);
        row->addWidget(selectAllButton);
        row->addWidget(nextImageButton);
    }
    row->addWidget(cancelButton);
    return bottomRightWidget;
}

void FilterWindow::CreatePresetsPane() {
    SetPresetBrowserWindow(this);
    // A window closed earlier in this process stopped the thumbnails; this one starts afresh.
    ThumbnailFactory::Instance()->aborted = false;
    // Made without a parent: the pane that holds it gives it one, after its bar in the Tab order.
    settingsWidget = new SettingsWidget();
    if (Neighbours().browser == nullptr) {
        browserLink_ = std::make_unique<SettingsWidgetLink>(settingsWidget);
        Neighbours().browser = browserLink_.get();
    }
    connect(settingsWidget, &SettingsWidget::AddUndoStep, this, &FilterWindow::AddStepToUndoStack);
    connect(settingsWidget, &SettingsWidget::LoadNeutralSetting, this,
            &FilterWindow::LoadNeutralSettings);
}
