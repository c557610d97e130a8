// FilterWindow: its parts that talk to the preview area, the strip of open images and the
// parameter pane.

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/ParameterControl.h"
#include "controls/VLRollUpControl.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/PaneAutoHide.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "preview/SaveDialog.h"
#include "preview/ThumbnailWidget.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"
#include "window/ControlLayoutWidget.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

namespace {

// Compares the ids stored in the items, not their rows, and stops at the first match. An empty
// strip or an empty id list gives false.
bool StripHoldsAny(const MultipleThumbnailsWidget& strip, const QList<int>& ids) {
    for (int row = 0; row < strip.count(); ++row) {
        if (ids.contains(strip.item(row)->data(MultipleThumbnailsWidget::kIdRole).toInt())) {
            return true;
        }
    }
    return false;
}

// Empty until a test installs a question. Being static inside the function, it is built at the
// first call, whatever the order in which other statics start up.
SaveToFolderQuestion& SaveQuestion() {
    static SaveToFolderQuestion question;
    return question;
}

}  // namespace

// Stays in force for the rest of the process; an empty question brings the dialog back.
void SetSaveToFolderQuestionForTesting(SaveToFolderQuestion question) {
    SaveQuestion() = std::move(question);
}

// An installed question replaces the dialog completely, so a test gets its answer without a modal
// loop. An empty result means the user did not accept, which callers must tell apart from accepted
// options.
std::optional<SaveToFolderOptions> AskSaveToFolder(QWidget* parent, const QList<int>& selected) {
    if (SaveQuestion()) {
        return SaveQuestion()(parent, selected);
    }
    SaveDialog dialog(parent, selected);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Options();
}

QGraphicsScene* FilterWindow::PreviewScene() const {
    return previewScene;
}

// Needs the zoom actions, so BuildLayout calls CreateViewActions first. The scene is made before
// the view that shows it, and both must exist before CreateNavigator connects to them.
void FilterWindow::CreatePreviewArea() {
    IHostAdapter* source = Source();
    previewScene = new Preview(this, source);
    // The window asks for rendering through signals: the two filter steps start work in the scene,
    // and rerunFilterComingSoon stops a render whose result is about to be outdated. The scene
    // answers with PreviewProcessingDone, or asks for a new run with forcePipelineRerun.
    connect(this, &FilterWindow::FilterStep1, previewScene, &Preview::RunFilterStep1);
    connect(this, &FilterWindow::FilterStep2, previewScene, &Preview::RunFilterStep2);
    connect(this, &FilterWindow::rerunFilterComingSoon, previewScene, &Preview::abortRendering);
    connect(previewScene, &Preview::forcePipelineRerun, this, &FilterWindow::UpdateView);
    connect(previewScene, &Preview::PreviewProcessingDone, this,
            &FilterWindow::PreviewProcessingDone);

    // Made without a parent; the centre panel's layout in BuildLayout gives it one.
    previewView = new PreviewView(source, previewScene);
    previewView->setObjectName(QStringLiteral("PreviewView"));
    connect(previewView, &PreviewView::droppedData, this, &FilterWindow::urlsDropped);

    // The fit and 1:1 keys work from every window of the program (the browser, the dialogs).
    for (const auto& [keys, slot] : {std::pair{tr("CTRL+0"), &PreviewView::ZoomFit},
                                     std::pair{tr("CTRL+ALT+0"), &PreviewView::ZoomOneToOne}}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, previewView, slot);
    }
    connect(zoomInAction, &QAction::triggered, previewView, &PreviewView::ZoomIn);
    // Ctrl and = zooms in without Shift on keyboards whose plus lies above the equals sign.
    for (const auto& [keys, slot] :
         {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Equal), &PreviewView::ZoomIn},
          std::pair{QKeySequence(QKeySequence::ZoomIn), &PreviewView::ZoomIn},
          std::pair{QKeySequence(QKeySequence::ZoomOut), &PreviewView::ZoomOut}}) {
        // These keep Qt's default window context, so unlike the fit and 1:1 keys above they act
        // while this window is the active one.
        connect(new QShortcut(keys, this), &QShortcut::activated, previewView, slot);
    }
    connect(zoomOutAction, &QAction::triggered, previewView, &PreviewView::ZoomOut);
    connect(fitAction, &QAction::triggered, previewView, &PreviewView::ZoomFit);
    connect(oneToOneAction, &QAction::triggered, previewView, &PreviewView::ZoomOneToOne);
    // The view reports its zoom back whichever way it was changed, by key, menu, wheel or box, and
    // these slots bring the checked state of the zoom actions into line with it.
    connect(previewView, &PreviewView::ZoomWasSetToOneToOne, this,
            &FilterWindow::ZoomOneToOneInView);
    connect(previewView, &PreviewView::ZoomWasFit, this, &FilterWindow::ZoomFitInView);
    connect(previewView, &PreviewView::StepZoom, this, &FilterWindow::ZoomStepped);
    connect(previewView, &PreviewView::BoxZoom, this, &FilterWindow::ZoomStepped);

    connect(new QShortcut(QKeySequence(QStringLiteral("Escape")), this), &QShortcut::activated,
            this, &FilterWindow::OnCancel);
    // Qt treats the keypad's Enter and the main Return as different keys, so each needs its own
    // shortcut.
    for (const QString& keys : {QStringLiteral("Enter"), QStringLiteral("Return")}) {
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this,
                &FilterWindow::OnEnterKey);
    }

    connect(previewView, &PreviewView::geometryChanged, this,
            [this](RedrawReason reason) { TriggerRedraw(static_cast<int>(reason)); });

    // QT_TR_NOOP marks the texts for the translation tools; the lookup itself happens in tr() when
    // the actions are made.
    const struct {
        const char* text;
        QColor color;
    } backgrounds[] = {
        {QT_TR_NOOP("White Background"), QColor(255, 255, 255)},
        {QT_TR_NOOP("Light Gray Background"), QColor(180, 180, 180)},
        {QT_TR_NOOP("Medium Gray Background"), QColor(140, 140, 140)},
        {QT_TR_NOOP("Dark Gray Background"), QColor(100, 100, 100)},
        {QT_TR_NOOP("Black Background"), QColor(0, 0, 0)},
    };
    auto* backgroundGroup = new QActionGroup(this);
    // Checking one background unchecks the previous one.
    backgroundGroup->setExclusive(true);
    QList<QAction*> backgroundActions;
    for (const auto& background : backgrounds) {
        auto* action = new QAction(tr(background.text), backgroundGroup);
        // The colour travels as its "#rrggbb" name, so QColor(180, 180, 180) is stored as
        // "#b4b4b4". The check mark below and changePreviewBackgroundColorFromAction both rely on
        // this form.
        action->setData(background.color.name());
        backgroundGroup->addAction(action);
        action->setCheckable(true);
        backgroundActions.append(action);
    }

    previewMenu = new QMenu(this);
    // Compared as text with the names stored above. A current colour that is not among the five
    // leaves every background entry unchecked.
    const QString current = previewScene->SplitSettings().name();
    for (QAction* action : backgroundActions) {
        previewMenu->addAction(action);
        if (action->data().toString() == current) {
            action->setChecked(true);
        }
    }
    previewMenu->addSection(tr("Zoom"));
    previewMenu->addActions({fitAction, oneToOneAction, zoomInAction, zoomOutAction});
    previewView->SetContextMenu(previewMenu);
    connect(previewMenu, &QMenu::triggered, this,
            &FilterWindow::changePreviewBackgroundColorFromAction);
}

void FilterWindow::changePreviewBackgroundColorFromAction(QAction* action) {
    // The zoom entries share the menu; only the background entries carry a colour.
    const QString name = action != nullptr ? action->data().toString() : QString();
    // A null action or one without data gives an empty name and stops here. The leading # also
    // keeps out plain colour words, which isValidColorName would accept.
    if (previewScene != nullptr && name.startsWith(QLatin1Char('#')) &&
        QColor::isValidColorName(name)) {
        previewScene->setBackgroundColor(QColor(name));
    }
}

// setChecked does not emit triggered, so marking the action does not send another zoom request to
// the view. Clearing zoomFollowsChoice undoes what newZoomChosen set.
void FilterWindow::ZoomOneToOneInView() {
    zoomFollowsChoice = 0;
    if (oneToOneAction != nullptr) {
        oneToOneAction->setChecked(true);
    }
}

// Marks the action and leaves zoomFollowsChoice as it was, unlike the 1:1 slot.
void FilterWindow::ZoomFitInView(double /*zoom*/) {
    if (fitAction != nullptr) {
        fitAction->setChecked(true);
    }
}

void FilterWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    UsageCounters()[QStringLiteral("WindowResized")] += 1;
    // Qt can send a resize before the layout is built, hence the null checks. The strip may take
    // up to 66 percent of the window's height: 660 pixels in a window 1000 high.
    if (batchStrip != nullptr) {
        batchStrip->setMaximumHeight(static_cast<int>(height() * 0.66));
    }
    // Comes after the new height limit, because the pane's payload is the strip that was just
    // limited.
    if (bottomPane != nullptr && bottomPane->isVisible()) {
        bottomPane->autoResizePayload();
    }
}

// Reached from an entry of the zoom menu and, through ZoomMenuButtonClicked, from the quick
// button. The action's data holds the zoom factor, such as 0.25 for 1:4.
void FilterWindow::newZoomChosen(QAction* action) {
    if (action == nullptr) {
        return;
    }
    const double zoom = action->data().toDouble();
    if (previewView != nullptr) {
        UsageCounters()[QStringLiteral("ZoomLevelChanged")] += 1;
        previewView->setZoomLevel(zoom);
        // The quick button takes over the text and factor of the chosen entry, so after a choice
        // of 1:4 a click on it gives 1:4 again. When the quick action itself was passed in, the
        // copy changes nothing. The button has a default action only if CreateNavigator found the
        // remembered zoom among its levels.
        if (quickZoomButton != nullptr && quickZoomButton->defaultAction() != nullptr) {
            QAction* quick = quickZoomButton->defaultAction();
            quick->setText(action->text());
            quick->setData(action->data());
            quick->setChecked(true);
        }
        // CreateNavigator reads this back to set up the quick button of the next window.
        Preferences().SetZoomChoice(zoom);
    }
    zoomFollowsChoice = 1;
}

// The checked flag is ignored because a click on the button means "use this level", not "switch it
// off"; newZoomChosen checks the action again even if the click had unchecked it.
void FilterWindow::ZoomMenuButtonClicked(bool /*checked*/) {
    if (quickZoomButton != nullptr && quickZoomButton->defaultAction() != nullptr) {
        newZoomChosen(quickZoomButton->defaultAction());
    }
}

// Clears the three marks first and then sets the one that fits the new factor. With 0.25 on the
// quick button, a step to 0.25 checks it, a step to 1.0 checks 1:1, and a step to 0.3 leaves all
// three unchecked.
void FilterWindow::ZoomStepped(double zoom) {
    QAction* quick = quickZoomButton != nullptr ? quickZoomButton->defaultAction() : nullptr;
    for (QAction* action : {quick, fitAction, oneToOneAction}) {
        if (action != nullptr) {
            action->setChecked(false);
        }
    }
    // Factors reached by repeated steps may miss the exact value by a rounding error, so they are
    // compared with a small tolerance.
    if (std::abs(1.0 - zoom) < 1e-7) {
        if (oneToOneAction != nullptr) {
            oneToOneAction->setChecked(true);
        }
    } else if (quick != nullptr && std::abs(quick->data().toDouble() - zoom) < 1e-7) {
        quick->setChecked(true);
    }
}

void FilterWindow::originalPressed() {
    // The press is counted only when there is a scene to show the original in.
    if (SetShowOriginal(true)) {
        UsageCounters()[QStringLiteral("OriginalPressed")] += 1;
    }
    ManageinPreviewControlVisibility();
}

void FilterWindow::originalReleased() {
    SetShowOriginal(false);
    ManageinPreviewControlVisibility();
}

// Requests a repaint of what is already there and starts no filter step. The view's update goes to
// its viewport, since that is the widget a scroll area paints its contents on.
void FilterWindow::UpdatePreview() {
    if (previewView != nullptr) {
        previewView->viewport()->update();
    }
    if (previewScene != nullptr) {
        previewScene->update();
    }
}

// Call after CreateViewActions and CreatePreviewArea: the actions, their group, the scene and the
// view are used without null checks. The caller places the returned section in a layout, which
// then owns it.
QWidget* FilterWindow::CreateNavigator() {
    navigator = new ThumbnailWidget(Source(), LabelWidth());
    navigator->setObjectName(QStringLiteral("Thumbnail"));
    navigator->setToolTip(
        tr("Movable box shows how much of your image is visible in the preview window"));
    // The link runs both ways: the scene reports the visible rectangle for the box, and moving the
    // box recentres the view.
    connect(previewScene, &Preview::CurrentRectangleChanged, navigator,
            &ThumbnailWidget::setCurrentRectangle);
    connect(navigator, &ThumbnailWidget::viewRecentered, previewView, &PreviewView::recenterView);

    auto* section =
        new VLRollUpControl(tr("Navigator"), QStringLiteral("Navigator"), 17, true, nullptr, true,
                            true, QStringLiteral("RollUpFrameStyleDarker"));
    section->setMinimumWidth(static_cast<int>(ParameterPaneWidth() + PaneMargin() * 0.75));
    // Button widths follow the font. With an average character 7 pixels wide, the fit and 1:1
    // buttons get 42 pixels and the still empty quick button 10.
    const int w = fontMetrics().averageCharWidth();
    const auto zoomButton = [section](QAction* action, int width) {
        auto* button = new QToolButton();
        button->setObjectName(QStringLiteral("NavigatorZoomButton"));
        if (action != nullptr) {
            button->setDefaultAction(action);
        }
        button->setFixedWidth(width);
        section->AddToolBarWidget(button);
        return button;
    };
    fitAction->setChecked(true);
    zoomButton(fitAction, 6 * w);
    zoomButton(oneToOneAction, 6 * w);
    quickZoomButton = zoomButton(nullptr, w + 3);

    auto* menu = new QMenu(tr("Zoom"), this);
    connect(menu, &QMenu::triggered, this, &FilterWindow::newZoomChosen);
    // The factor is screen pixels per image pixel, so 1:4 is 0.25 and 4:1 is 4.0. There is no 1:1
    // entry because that level has its own button.
    const struct {
        const char* text;
        double zoom;
    } levels[] = {{"1:16", 0.0625}, {"1:8", 0.125}, {"1:4", 0.25}, {"1:2", 0.5},   {"2:1", 2.0},
                  {"3:1", 3.0},     {"4:1", 4.0},   {"8:1", 8.0},  {"11:1", 11.0}, {"16:1", 16.0}};
    const double remembered = Preferences().ZoomChoice();
    QAction* chosen = nullptr;
    for (const auto& level : levels) {
        QAction* entry = menu->addAction(QString::fromLatin1(level.text));
        entry->setCheckable(true);
        entry->setData(level.zoom);
        zoomActionGroup->addAction(entry);
        // At most one level matches. If none does, chosen stays null and the quick button keeps
        // its narrow width and has no action.
        if (std::abs(level.zoom - remembered) < 0.0000001) {
            chosen = entry;
        }
    }
    if (chosen != nullptr) {
        // A separate action, not the menu's own entry, because newZoomChosen rewrites its text and
        // factor; sharing the entry would relabel the menu. As it is not in the menu, its clicks
        // need their own connection.
        auto* quick = new QAction(chosen->text(), this);
        quick->setCheckable(true);
        quick->setData(chosen->data());
        zoomActionGroup->addAction(quick);
        connect(quick, &QAction::triggered, this, &FilterWindow::ZoomMenuButtonClicked);
        quickZoomButton->setDefaultAction(quick);
        // Wide enough for the widest level text; a narrower button would show a sliver of it.
        quickZoomButton->setFixedWidth(std::max(
            w + 3, quickZoomButton->fontMetrics().horizontalAdvance(QStringLiteral("11:1")) + 10));
    }
    auto* dropdown = new QToolButton();
    dropdown->setObjectName(QStringLiteral("NavigatorZoomDropdown"));
    // A press opens the menu at once, so the button needs no action of its own.
    dropdown->setPopupMode(QToolButton::InstantPopup);
    dropdown->setMenu(menu);
    dropdown->setFixedWidth(9);
    section->AddToolBarWidget(dropdown);

    navigator->setContentsMargins(0, 0, 0, 0);
    section->AddCenteredWidget(navigator);
    return section;
}

// Scrolls a section that has just been opened into view. Closing a section, a widget that is not a
// roll-up, and layout types other than 1 and 2 are ignored.
void FilterWindow::RollUpToggled(bool visible, QWidget* section) {
    auto* rollUp = qobject_cast<VLRollUpControl*>(section);
    if (!visible || rollUp == nullptr || parameterPane == nullptr ||
        (parameterPane->layoutType != 1 && parameterPane->layoutType != 2) ||
        parameterPane->scrollArea == nullptr) {
        return;
    }
    TabWidget* area = parameterPane->scrollArea;
    // Brings the opened contents into view with a 50 pixel margin, which for a tall section can
    // push its header off the top.
    area->ensureWidgetVisible(rollUp->ContentFrame(), 50, 50);
    // Keep the section's header in view.
    const int top = rollUp->mapTo(area->widget(), QPoint(0, 0)).y();
    // The position is measured in the scrolled widget, so it compares directly with the scroll
    // bar's value. With the header at 300 and the bar at 340, the bar goes back to 300; at 250 the
    // header is already below the top edge and nothing moves.
    if (area->verticalScrollBar()->value() > top) {
        area->verticalScrollBar()->setValue(top);
    }
}

// True while either the low or the full resolution tile is being rendered.
bool FilterWindow::PreviewRendering() {
    return previewScene != nullptr && (previewScene->renderer.lowResTile.IsRendering() ||
                                       previewScene->renderer.fullResTile.IsRendering());
}

// Mode 1 is the in-preview tool and 2 the zoom tool; all other values fall back to dragging by
// hand.
void FilterWindow::PreviewUseTool(int mode) {
    if (previewView == nullptr) {
        return;
    }
    // Drops a cursor the view set for its previous tool.
    previewView->viewport()->unsetCursor();
    switch (mode) {
        case 1:
            previewView->useInPreviewTool();
            break;
        case 2:
            previewView->useZoomTool();
            break;
        default:
            previewView->useHandDrag();
            break;
    }
}

int FilterWindow::PreviewMinimumWidth() {
    return previewView != nullptr ? previewView->minimumWidth() : 0;
}

void FilterWindow::AbortPreview() {
    if (previewScene != nullptr) {
        previewScene->abortRendering();
    }
}

void FilterWindow::ReloadImageViews() {
    if (previewView != nullptr) {
        previewView->ResetSceneRect();
    }
    if (navigator != nullptr) {
        navigator->NewImage();
    }
}

// The short way to a new image, for when the present view and render can stay. The view is asked
// first, so KeepRenderForNewSource is not called if the view has to be reset. False means nothing
// was reloaded here, not even the navigator; ReloadImageViews is the full way.
bool FilterWindow::ReloadNavigatorIfPreviewKeeps() {
    if (previewView == nullptr || previewScene == nullptr || !previewView->ResetKeepsView() ||
        !previewScene->KeepRenderForNewSource()) {
        return false;
    }
    if (navigator != nullptr) {
        navigator->NewImage();
    }
    return true;
}

void FilterWindow::SetPreviewSplitMode(int mode) {
    if (previewScene != nullptr) {
        previewScene->setSplitMode(static_cast<SPLITMODE>(mode));
        previewScene->update();
    }
}

// The result tells whether there was a scene to switch, which originalPressed uses for its count.
bool FilterWindow::SetShowOriginal(bool original) {
    if (previewScene == nullptr) {
        return false;
    }
    previewScene->setShowOriginal(original);
    return true;
}

// The key state is recorded even when there is no view yet.
void FilterWindow::PreviewSpace(bool pressed) {
    SetHandKeyDown(pressed);
    if (previewView == nullptr) {
        return;
    }
    if (pressed) {
        previewView->spacePressed();
    } else {
        previewView->spaceReleased();
    }
}

void FilterWindow::ForwardModifierKey(QObject* target, QKeyEvent* event) {
    // A key already on its way to the view is not forwarded, or the view would get it twice.
    if (previewView == nullptr || target == previewView) {
        return;
    }
    // Not spontaneous: the view's temporary zoom tools follow the key, nothing else does.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                   event->isAutoRepeat(), event->count());
    // sendEvent returns after the view has handled the event, so a copy on the stack lives long
    // enough.
    QCoreApplication::sendEvent(previewView, &copy);
}

void FilterWindow::PreviewZoomFit() {
    if (previewView != nullptr) {
        previewView->ZoomFit();
    }
}

void FilterWindow::PreviewZoomOneToOne() {
    if (previewView != nullptr) {
        previewView->ZoomOneToOne();
    }
}

bool FilterWindow::PreviewSetZoomLevel(double zoom) {
    if (previewView == nullptr) {
        return false;
    }
    previewView->setZoomLevel(zoom);
    return true;
}

void FilterWindow::ManageinPreviewControlVisibility() {
    // The product's filter places no in-preview controls in the scene; a filter with an
    // in-preview tool shows its handles in mode 1 only.
}

bool FilterWindow::HasBatchStrip() const {
    return batchStrip != nullptr;
}

// Without a strip, every file of the host counts as selected; without a host, none does.
QList<int> FilterWindow::SelectedImageIds() {
    if (batchStrip != nullptr) {
        return batchStrip->SelectedIndices();
    }
    IHostAdapter* source = Source();
    return source != nullptr ? source->FileIds() : QList<int>();
}

void FilterWindow::ConnectStripRemovals() {
    if (batchStrip != nullptr) {
        // The unique connection makes repeated calls harmless: one removal reaches the strip once,
        // however often this has run.
        connect(Source(), &IHostAdapter::FilesRemoved, batchStrip,
                &MultipleThumbnailsWidget::filesRemoved, Qt::UniqueConnection);
    }
}

// Of three images, row 2 is the last: 2 < 2 turns Next off while Previous stays on. In an empty
// strip the row is -1 and the count 0, so both are off.
void FilterWindow::UpdateStepButtons() {
    if (batchStrip == nullptr) {
        return;
    }
    const int row = batchStrip->currentRow();
    if (nextImageButton != nullptr) {
        nextImageButton->setEnabled(row < batchStrip->count() - 1);
    }
    if (previousImageButton != nullptr) {
        previousImageButton->setEnabled(row > 0);
    }
}

void FilterWindow::ShowCurrentImageInStrip() {
    IHostAdapter* source = Source();
    if (batchStrip == nullptr || source == nullptr) {
        return;
    }
    const int shown = source->CurrentFileIndex();
    for (int row = 0; row < batchStrip->count(); ++row) {
        // The host's current file is an id, so it is looked up in the items' data and not used as
        // a row. If no item carries it, the strip stays as it is.
        if (batchStrip->item(row)->data(MultipleThumbnailsWidget::kIdRole).toInt() == shown) {
            // Skipping a row that is already current avoids clearing a selection of several
            // images.
            if (row != batchStrip->currentRow()) {
                batchStrip->SetCurrentIndex(row, QItemSelectionModel::ClearAndSelect, false, false,
                                            false);
                UpdateStepButtons();
            }
            return;
        }
    }
}

void FilterWindow::StripSelectAll() {
    if (batchStrip != nullptr) {
        batchStrip->SelectAll(true);
    }
}

void FilterWindow::StripSelectCurrentOnly() {
    if (batchStrip != nullptr) {
        batchStrip->SelectCurrentOnly();
    }
}

bool FilterWindow::StripHasFocus() const {
    return batchStrip != nullptr && batchStrip->hasFocus();
}

// Gives each new image a placeholder item and its parameters, then may switch to the first of
// them. The buttons are updated last, when the strip's rows and selection are settled.
void FilterWindow::filesAdded(const QList<int>& ids) {
    IHostAdapter* source = Source();
    if (batchStrip == nullptr || source == nullptr) {
        return;
    }
    const int edge = batchStrip->ItemEdge();
    // The placeholder is forced into a square of the strip's item size and brought to three bytes
    // per pixel, the layout the image below is made with.
    const QImage scaled =
        stripPlaceholder->scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB888);
    Image<unsigned char> placeholder(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                     PixelRect(0, 0, scaled.width(), scaled.height()));
    for (int y = 0; y < scaled.height(); ++y) {
        std::copy_n(scaled.constScanLine(y), static_cast<size_t>(scaled.width()) * 3,
                    placeholder.Row(y));
    }
    // Taken before anything is added: it is the row of the first new image, and 0 means the strip
    // was empty.
    const int firstRow = batchStrip->count();
    for (const int id : ids) {
        batchThumbnails[id] = BatchThumbnailRecord();
        // A file that already has parameters keeps them; the others start with a copy of the
        // current ones.
        if (source->FileParameters(id).isEmpty()) {
            ParameterSet set;
            CopyCurrentParameters(set);
            source->SetFileParameters(id, set);
        }
        const QString name = QFileInfo(source->FilePath(id)).fileName();
        batchStrip->AddImage(id, placeholder, name, name);
    }
    // The first additions always switch; more within 3 s of a switch are only appended.
    if (!ids.isEmpty() && (!lastAutoSwitch.isValid() || lastAutoSwitch.elapsed() > 3000)) {
        lastAutoSwitch.start();
        // The strip shows the new image as current at once; should it not load, the switch
        // goes back to the image on show now, and the strip with it.
        batchStrip->SetCurrentIndex(firstRow, QItemSelectionModel::ClearAndSelect, false, false,
                                    true);
        UpdateForNewImageLoaded(source->CurrentFileIndex(), ids.first());
    }
    if (bottomPane != nullptr) {
        bottomPane->setVisible(source->HasMultipleFiles());
    }
    // Must follow the switch, whose ClearAndSelect would reduce the selection to the first image
    // again.
    if (firstRow == 0) {
        batchStrip->SelectAll(true);
    }
    UpdateButtonTexts();
    // Images added behind the current one can turn the last row into one with a next image.
    UpdateStepButtons();
}

void FilterWindow::removeSelected() {
    if (batchStrip != nullptr) {
        // The ids are read before the host removes the files, because the selection changes as the
        // items go.
        const QList<int> ids = batchStrip->SelectedIndices();
        if (!ids.isEmpty()) {
            if (IHostAdapter* source = Source()) {
                source->RemoveFiles(ids);
            }
            // The image source's announcement has normally taken the items out already, and the
            // strip has made the neighbour current; a second removal would move it to row 0.
            if (StripHoldsAny(*batchStrip, ids)) {
                batchStrip->filesRemoved(ids);
            }
        }
    }
    UpdateButtonTexts();
}

// Moves by the strip's own order; UpdateStepButtons turns the button off at the last row.
void FilterWindow::MoveNext() {
    if (batchStrip != nullptr) {
        batchStrip->GotoNextImage();
    }
}

void FilterWindow::MovePrevious() {
    if (batchStrip != nullptr) {
        batchStrip->GotoPreviousImage();
    }
}

// Exactly one selected image expands to all; no selection or several shrink to the current one.
// With three of five selected, the first click leaves one and the second selects all five.
void FilterWindow::SelectAllNone() {
    if (batchStrip == nullptr) {
        return;
    }
    if (batchStrip->SelectedIndices().size() == 1) {
        batchStrip->SelectAll(true);
    } else {
        batchStrip->SelectCurrentOnly();
    }
}

// Answers 0 when the pane has no tabs, so callers need no separate check.
int FilterWindow::CurrentParameterTab() const {
    return parameterPane != nullptr && parameterPane->tabWidget != nullptr
               ? parameterPane->tabWidget->currentIndex()
               : 0;
}

void FilterWindow::SetCurrentParameterTab(int tab) {
    if (parameterPane != nullptr && parameterPane->tabWidget != nullptr) {
        parameterPane->tabWidget->setCurrentIndex(tab);
    }
}

void FilterWindow::PushValueToControls(int key, const QVariant& value) {
    // QMultiMap::values lists the most recently added first.
    const QList<ParameterControl*> controls = parameterControls.values(key);
    // With fewer than two controls on a key there is no other control to bring into step.
    if (controls.size() < 2) {
        return;
    }
    // Sets every control of the key, including one the value may have come from. The loop runs
    // over the list that values() returned, so it does not depend on the map staying unchanged
    // meanwhile.
    for (ParameterControl* control : controls) {
        control->SetValueWithKey(key, value);
    }
}
