/*
 * Builds the preset pane in the constructor and then acts as a switchboard: button clicks go to
 * the scene, to the installed catalogue or out as signals, and what the scene reports comes back
 * to set the delete button or to be passed on. The catalogue is looked up at each use, and without
 * one those actions do nothing or fall back to the neutral setting. Title row and filter buttons
 * are addressed by position, so their build order matters. Dragging the grip changes the width
 * that sizeHint reports, and each resize refits the scene.
 */
#include "browser/SettingsWidget.h"

#include <QBoxLayout>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "browser/BrowserHost.h"
#include "browser/CategoryObject.h"
#include "browser/LineEditWithButton.h"
#include "browser/SettingsScene.h"
#include "model/ParameterKeys.h"
#include "preview/PaneAutoHide.h"
#include "resources/EmulsorResources.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"

namespace {

// The newest pane wins. A destructor clears this just when it still points at the dying pane, so
// an older pane going away does not unset a newer one.
SettingsWidget* g_current = nullptr;

// Floor of the widget itself; a drag by the grip uses the higher floor below, before the window's
// own limit is applied.
constexpr int kLeastWidth = 100;
constexpr int kLeastDragWidth = 300;
constexpr int kGripWidth = 5;

const char kSmallButtonStyle[] =
    "QToolButton{min-width:25px;max-width:25px;min-height:25px;max-height:25px;}";
const char kDeleteButtonStyle[] =
    "QToolButton{\tmin-width:25px;max-width:25px;min-height:25px;max-height:25px;}";

}  // namespace

SettingsWidget* SettingsWidget::Current() {
    return g_current;
}

QToolButton* SettingsWidget::MakeToolButton(const QString& normal, const QString& active,
                                            const QString& tip) {
    auto* button = new QToolButton(this);
    QIcon icon;
    icon.addPixmap(ResourcePixmap(normal), QIcon::Normal, QIcon::Off);
    icon.addPixmap(ResourcePixmap(active), QIcon::Active, QIcon::Off);
    button->setIcon(icon);
    button->setToolTip(tip);
    return button;
}

SettingsWidget::SettingsWidget(QWidget* parent) : QWidget(parent) {
    g_current = this;
    rememberedWidth_ = Preferences().SettingsWidgetWidth();
    setMinimumWidth(kLeastWidth);
    setObjectName(QStringLiteral("SettingsWidget"));

    scene_ = new SettingsScene;
    connect(scene_, &SettingsScene::AddUndoStep, this, &SettingsWidget::forwardUndoStep);

    view_ = new QGraphicsView(scene_, this);
    view_->setStyleSheet(QStringLiteral("QGraphicsView{background-color:#292929;}"));
    // Without a frame the scene, as wide as the view less its scroll bar, fits the viewport.
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The order is shared: the layout loop below reads the tips by the same index, and
    // PressFilterButton picks buttons 0 to 5 by number, so a new or moved entry must be changed
    // there too. The doubled ampersand in "B&&W" shows as one, because a single one in a button
    // text marks a shortcut letter.
    const struct {
        const char* text;
        const char* tip;
        void (SettingsScene::*slot)();
    } filters[] = {
        {QT_TR_NOOP("All"), QT_TR_NOOP("Show all presets, including user presets"),
         &SettingsScene::showAll},
        {QT_TR_NOOP("Color"), QT_TR_NOOP("Show presets that emulate Color film"),
         &SettingsScene::showColor},
        {QT_TR_NOOP("B&&W"), QT_TR_NOOP("Show presets that emulate Black & White film"),
         &SettingsScene::showBlackAndWhite},
        {QT_TR_NOOP("Favorites"), QT_TR_NOOP("Show presets that have been marked as favorites"),
         &SettingsScene::showFavorite},
        {QT_TR_NOOP("User"), QT_TR_NOOP("Show user presets"), &SettingsScene::showUser},
        {QT_TR_NOOP("Recent"), QT_TR_NOOP("Show recently used presets"),
         &SettingsScene::showRecent},
    };
    // The buttons become checkable below but are in no exclusive group, so a click does not
    // release the others; PressFilterButton does that.
    for (const auto& filter : filters) {
        auto* button = new QPushButton(tr(filter.text), this);
        connect(button, &QPushButton::clicked, scene_, filter.slot);
        filterButtons_.append(button);
    }
    // The filter buttons share the row evenly: no least width of their own, so a long text
    // keeps its room in a narrow pane.
    setStyleSheet(
        QStringLiteral("QPushButton:checked{background-color: #999999;color:black}"
                       "QPushButton{padding: 4px 4px; min-width: 0px;}"));

    searchLine_ = new LineEditWithButton(this);

    deleteButton_ =
        MakeToolButton(QStringLiteral(":/icons/minus_normal"),
                       QStringLiteral(":/icons/minus_active"), tr("Delete the selected preset"));
    connect(scene_, &SettingsScene::userSettingSelected, this, &SettingsWidget::enableDeleteButton);
    connect(scene_, &SettingsScene::factorySettingSelected, this,
            &SettingsWidget::disableDeleteButton);
    // The catalogue is fetched at click time rather than captured, so the button follows whichever
    // one is installed then.
    connect(deleteButton_, &QToolButton::clicked, this, [] {
        if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
            catalogue->deleteSelectedSetting();
        }
    });
    QToolButton* newButton =
        MakeToolButton(QStringLiteral(":/icons/plus_normal"), QStringLiteral(":/icons/plus_active"),
                       tr("Create a new preset"));
    connect(newButton, &QToolButton::clicked, this, [] {
        if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
            catalogue->SaveCurrent(false);
        }
    });
    QToolButton* resetButton = MakeToolButton(QStringLiteral(":/icons/filterreset_normal"),
                                              QStringLiteral(":/icons/filterreset_active"),
                                              tr("Reset controls to their default values"));
    connect(resetButton, &QToolButton::clicked, this, &SettingsWidget::onHomePressed);
    deleteButton_->setStyleSheet(QString::fromLatin1(kDeleteButtonStyle));
    newButton->setStyleSheet(QString::fromLatin1(kSmallButtonStyle));
    resetButton->setStyleSheet(QString::fromLatin1(kSmallButtonStyle));
    connect(scene_, &SettingsScene::pressHome, this, &SettingsWidget::onHomePressed);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    outer->addLayout(column);
    // Items end up as 0 title, 1 stretch, 2 delete button, 3 new button, 4 stretch, 5 reset
    // button. disableDeleteButton and enableDeleteButton rely on index 2.
    titleRow_ = new QHBoxLayout;
    titleRow_->setSpacing(0);
    auto* title = new QLabel(tr("Presets"), this);
    title->setStyleSheet(QStringLiteral("%1 { font-size:%2pt; %3}")
                             .arg(QStringLiteral("*"), QString::number(12.75), QString()));
    title->setContentsMargins(5, 0, 0, 0);
    titleRow_->addWidget(title);
    titleRow_->addStretch(15);
    titleRow_->addWidget(deleteButton_);
    titleRow_->addWidget(newButton);
    titleRow_->addStretch(1);
    titleRow_->addWidget(resetButton);
    column->addSpacing(5);
    column->addLayout(titleRow_);
    column->addSpacing(5);
    // Button index is row * 3 + i, so row 1, i 2 is 5, "Recent". The stretches add up to 1 + 2 + 2
    // + 2 + 1 = 8 shares, two for each button.
    for (int row = 0; row < 2; ++row) {
        auto* filterRow = new QHBoxLayout;
        filterRow->setSpacing(6);
        filterRow->addStretch(1);
        for (int i = 0; i < 3; ++i) {
            QPushButton* button = filterButtons_.at(row * 3 + i);
            button->setCheckable(true);
            button->setToolTip(tr(filters[row * 3 + i].tip));
            filterRow->addWidget(button, 2);
        }
        filterRow->addStretch(1);
        column->addLayout(filterRow);
    }

    auto* searchRow = new QHBoxLayout;
    searchRow->addSpacing(5);
    searchRow->addWidget(searchLine_);
    collapseButton_ = MakeToolButton(QStringLiteral(":/icons/collapse-all-normal"),
                                     QStringLiteral(":/icons/collapse-all-active"),
                                     tr("Collapse all preset categories"));
    // Two receivers for one click: the scene does the collapsing, while the pane's own slot just
    // counts the use.
    connect(collapseButton_, &QToolButton::clicked, scene_, &SettingsScene::collapseAll);
    connect(collapseButton_, &QToolButton::clicked, this, &SettingsWidget::collapseAll);
    searchRow->addWidget(collapseButton_);
    column->addLayout(searchRow);

    columnsButton_ = new QToolButton(this);
    // Run as a pair so that the second toggle undoes the first and the button still gets its icon
    // and tip. The button must exist by now. Both calls raise the usage counter, so its entry is
    // removed before real clicks are connected.
    toggleNumberOfColumns();
    toggleNumberOfColumns();
    UsageCounters().remove(QStringLiteral("ToggleNumberColumns"));
    connect(columnsButton_, &QToolButton::clicked, this, &SettingsWidget::toggleNumberOfColumns);
    searchRow->addWidget(columnsButton_);

    column->addWidget(view_);
    // Gives the layout time to size the view before the scene rectangle is computed. With the pane
    // as context, the call is dropped if the pane dies first.
    QTimer::singleShot(100, this, &SettingsWidget::recalculateLayout);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    grip_ = new QWidget(this);
    grip_->setStyleSheet(QStringLiteral("background-color:black;"));
    grip_->setCursor(Qt::SizeHorCursor);
    grip_->setMinimumWidth(kGripWidth);
    // The grip is a plain QWidget without mouse handling of its own; the whole drag runs in
    // eventFilter.
    grip_->installEventFilter(this);
    outer->addWidget(grip_);

    for (QToolButton* button :
         {deleteButton_, newButton, resetButton, collapseButton_, columnsButton_}) {
        button->setAutoRaise(true);
    }
    // Attached after the title row is complete, since a selection signal from the scene makes the
    // delete button slots edit that row.
    if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
        catalogue->AttachScene(scene_);
    }

    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, scene_,
            &SettingsScene::viewScrolled);
    connect(searchLine_, &QLineEdit::textChanged, scene_, &SettingsScene::filterTextChanged);
}

SettingsWidget::~SettingsWidget() {
    Preferences().SetSettingsWidgetWidth(width());
    if (g_current == this) {
        g_current = nullptr;
    }
    // The catalogue lets go of the scene first, so nothing drives it once it is gone; a later
    // pane brings a scene of its own.
    if (scene_ != nullptr) {
        if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
            catalogue->DetachScene(scene_);
        }
        // The view is a child widget and outlives this body, so it must forget the scene before
        // the scene is deleted.
        view_->setScene(nullptr);
        delete scene_;
        scene_ = nullptr;
    }
}

// The width comes from the preferences at first and from grip drags later; the drag calls
// updateGeometry so that a parent layout asks again.
QSize SettingsWidget::sizeHint() const {
    return {rememberedWidth_, hintHeight_};
}

void SettingsWidget::UpdateThumbnailSize() {
    scene_->ComputeThumbnailSize();
}

void SettingsWidget::SelectSetting(const QString& category, const QString& name, bool user) {
    PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue();
    const QString key =
        catalogue != nullptr ? catalogue->FindSettingPath(category, name, user) : QString();
    // A missing catalogue and an unknown preset both arrive here as an empty key and lead to the
    // neutral setting.
    if (key.isEmpty()) {
        emit LoadNeutralSetting();
        return;
    }
    scene_->ShowSetting(key);
}

void SettingsWidget::ClearSelection() {
    scene_->ClearSelection();
    disableDeleteButton();
}

void SettingsWidget::SelectNext() {
    scene_->SelectNextSetting();
}

void SettingsWidget::SelectPrevious() {
    scene_->SelectPreviousSetting();
}

void SettingsWidget::ShowAll() {
    scene_->showAll();
}

// The mode counts for kFilterMode alone: m7cf presses button 1 (Color), any other value button 2
// (B&W). An unknown kind leaves all buttons released. setChecked does not emit clicked, so
// pressing a button here does not make the scene filter again.
void SettingsWidget::PressFilterButton(int kind, int mode) {
    for (QPushButton* button : std::as_const(filterButtons_)) {
        button->setChecked(false);
    }
    int index = 0;
    switch (kind) {
        case SettingsScene::kFilterAll:
            index = 0;
            break;
        case SettingsScene::kFilterMode:
            index = mode == Code::m7cf ? 1 : 2;
            break;
        case SettingsScene::kFilterFavorites:
            index = 3;
            break;
        case SettingsScene::kFilterUser:
            index = 4;
            break;
        case SettingsScene::kFilterRecent:
            index = 5;
            break;
        default:
            return;
    }
    filterButtons_.at(index)->setChecked(true);
}

void SettingsWidget::recalculateLayout() {
    scene_->UpdateSceneRect();
}

void SettingsWidget::forwardUndoStep() {
    emit AddUndoStep();
}

// A hidden widget takes no room in a layout, so a spacer of the button's width goes in at its
// index and the neighbours stay put. The hidden test keeps repeated calls from adding a second
// spacer.
void SettingsWidget::disableDeleteButton() {
    if (!deleteButton_->isHidden()) {
        deleteButton_->hide();
        titleRow_->insertSpacing(2, deleteButton_->sizeHint().width());
    }
}

void SettingsWidget::enableDeleteButton() {
    if (deleteButton_->isHidden()) {
        QLayoutItem* item = titleRow_->itemAt(2);
        // Item 2 may be the button's own layout item instead of a spacer; removing that would take
        // the button out of the row. takeAt hands over ownership, hence the delete.
        if (item != nullptr && item->spacerItem() != nullptr) {
            delete titleRow_->takeAt(2);
        }
        deleteButton_->show();
    }
}

void SettingsWidget::onHomePressed() {
    emit LoadNeutralSetting();
}

void SettingsWidget::toggleNumberOfColumns() {
    UsageCounters()[QStringLiteral("ToggleNumberColumns")] += 1;
    scene_->toggleNumberOfColumns();
    QIcon icon;
    // Icon and tip offer the state the next click brings, not the present one: at two columns they
    // show three.
    if (scene_->Columns() == 2) {
        icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/three_columns_normal")),
                       QIcon::Normal, QIcon::Off);
        icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/three_columns_active")),
                       QIcon::Active, QIcon::Off);
        columnsButton_->setToolTip(tr("Show thumbnails in three columns"));
    } else {
        icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/two_columns_normal")), QIcon::Normal,
                       QIcon::Off);
        icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/two_columns_active")), QIcon::Active,
                       QIcon::Off);
        columnsButton_->setToolTip(tr("Show thumbnails in two columns"));
    }
    columnsButton_->setIcon(icon);
}

void SettingsWidget::collapseAll() {
    UsageCounters()[QStringLiteral("CollapseAll")] += 1;
}

void SettingsWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(25, 25, 25));
}

void SettingsWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bar's room is kept whether it shows or not, so showing it moves nothing.
    const QScrollBar* bar = view_->verticalScrollBar();
    // With a view 455 wide and a bar of 15, shown or merely hinted, the scene gets 440 either way.
    const int width = view_->width() - (bar->isVisible() ? bar->width() : bar->sizeHint().width());
    const bool changed = scene_->SetViewWidth(width);
    // The rectangle follows the new width and sets the scroll range; the anchor's scroll value
    // comes last, because a scroll bar clamps a value to the range it has at that moment.
    scene_->UpdateSceneRect();
    scene_->RestartResizeClock(changed);
    scene_->UpdateSelectionFrame();
    if (scene_->HasResizeAnchor()) {
        view_->verticalScrollBar()->setValue(scene_->AnchorScrollValue());
    }
}

bool SettingsWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grip_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The tracking attribute doubles as the "drag in progress" flag: set on press, tested
            // on move, cleared on release.
            grip_->setAttribute(Qt::WA_MouseTracking, true);
            pressPoint_ = QCursor::pos();
            pressWidth_ = width();
            scene_->SetResizeAnchor(view_->mapFromGlobal(pressPoint_));
            break;
        }
        case QEvent::MouseMove: {
            if (!grip_->testAttribute(Qt::WA_MouseTracking)) {
                break;
            }
            // Measured in screen coordinates, because the grip moves along with the edge it drags.
            // Pressed at x 900 with width 450, a cursor at 960 gives 510; at 700 the sum is 250
            // and is raised to 300.
            int w = std::max(kLeastDragWidth, pressWidth_ + QCursor::pos().x() - pressPoint_.x());
            bool change = false;
            if (w >= width()) {
                // Growing is capped by what the window can spare; without a window, change stays
                // false and the pane keeps its width.
                if (PresetBrowserWindow* window = CurrentPresetBrowserWindow()) {
                    w = std::min(w, window->AvailablePreviewWidth());
                    change = w != width();
                }
            } else {
                // Shrinking stops once the pane is down to the least width its layout accepts.
                change = width() > layout()->minimumSize().width();
            }
            if (change) {
                // Inside a PaneAutoHide the pane does not set its own geometry; just the new size
                // hint is announced.
                if (qobject_cast<PaneAutoHide*>(parentWidget()) == nullptr) {
                    setGeometry(x(), y(), w, height());
                }
                rememberedWidth_ = w;
                updateGeometry();
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            grip_->setAttribute(Qt::WA_MouseTracking, false);
            // Without the anchor, later resizes leave the scroll position alone.
            scene_->DropResizeAnchor();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
