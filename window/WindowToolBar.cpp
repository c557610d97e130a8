// FilterWindow: the view actions, the editing shortcuts, the tool bar and its help menu.

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include "model/Filter.h"
#include "model/GeneralFilter.h"
#include "system/Preferences.h"
#include "window/CustomButton.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

namespace {

// An icon from (file, mode, state) triples.
QIcon MakeIcon(std::initializer_list<std::tuple<const char*, QIcon::Mode, QIcon::State>> files) {
    // Each call adds one more picture to the same icon. For a mode or state without its own file,
    // Qt falls back on the pictures that are there.
    QIcon icon;
    for (const auto& [file, mode, state] : files) {
        icon.addFile(QString::fromLatin1(file), QSize(), mode, state);
    }
    return icon;
}

// A checkable preview tool: normal, hover and checked images.
void SetUpToolButton(QToolButton* button, const char* normal, const char* active,
                     const char* activated, const QString& tip, const char* name) {
    button->setIcon(MakeIcon({{normal, QIcon::Normal, QIcon::Off},
                              {active, QIcon::Active, QIcon::Off},
                              {activated, QIcon::Normal, QIcon::On}}));
    button->setToolTip(tip);
    button->setCheckable(true);
    // A click on the tool leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setObjectName(QString::fromLatin1(name));
}

}  // namespace

int FilterWindow::ReadPreviewMatte() {
    return Preferences().PreviewMatte();
}

// Has to run before CreateHelpButton, which puts helpAction and preferencesAction into its menu.
void FilterWindow::CreateViewActions() {
    zoomActionGroup = new QActionGroup(this);
    // Checking one of the two actions unchecks the other. Zoom In and Zoom Out stay outside the
    // group, as they are single steps and not states.
    zoomActionGroup->setExclusive(true);
    oneToOneAction = new QAction(tr("1:1"), this);
    oneToOneAction->setToolTip(tr("Zoom to the actual pixels"));
    fitAction = new QAction(tr("Fit"), this);
    fitAction->setToolTip(tr("Shrink the image to fit in the preview window"));
    for (QAction* action : {fitAction, oneToOneAction}) {
        action->setCheckable(true);
        zoomActionGroup->addAction(action);
    }
    zoomInAction = new QAction(
        MakeIcon({{":/icons/magnifying_glass_zoom_in_24_normal.png", QIcon::Normal, QIcon::Off},
                  {":/icons/magnifying_glass_zoom_in_24_active.png", QIcon::Active, QIcon::Off}}),
        tr("Zoom In"), this);
    zoomInAction->setToolTip(tr("Zoom into the image by one zoom step"));
    zoomOutAction = new QAction(
        MakeIcon({{":/icons/magnifying_glass_zoom_out_24_normal.png", QIcon::Normal, QIcon::Off},
                  {":/icons/magnifying_glass_zoom_out_24_active.png", QIcon::Active, QIcon::Off}}),
        tr("Zoom Out"), this);
    zoomOutAction->setToolTip(tr("Zoom out by one zoom step"));

    helpAction = new QAction(tr("Online Help..."), this);
    helpAction->setShortcut(QKeySequence::HelpContents);
    connect(helpAction, &QAction::triggered, this, &FilterWindow::Help);
    preferencesAction = new QAction(tr("Preferences..."), this);
    preferencesAction->setShortcut(QKeySequence(tr("Ctrl+K")));
    connect(preferencesAction, &QAction::triggered, this, &FilterWindow::ShowPreferences);
    // The actions live in a menu that is not always open; the window carries their shortcuts.
    addActions({helpAction, preferencesAction});

    // The window is the parent of each shortcut and deletes it. The slot parameter is auto so that
    // member functions of different signatures can be passed.
    auto shortcut = [this](const QString& keys, Qt::ShortcutContext context, auto slot) {
        auto* made = new QShortcut(QKeySequence(keys), this);
        made->setContext(context);
        connect(made, &QShortcut::activated, this, slot);
    };
    // Undo and redo respond only while this window or one of its child widgets has the focus; the
    // shortcuts with WindowShortcut respond whenever the window is active. The second argument of
    // tr is a note for translators and is not part of the key.
    shortcut(tr("Ctrl+Z", "Undo"), Qt::WidgetWithChildrenShortcut, &FilterWindow::Undo);
    shortcut(tr("Ctrl+Y", "Redo"), Qt::WidgetWithChildrenShortcut, &FilterWindow::Redo);
    shortcut(tr("F5", "Load Neutral Settings"), Qt::WindowShortcut,
             &FilterWindow::LoadNeutralSettings);
    // LoadLastSettings is overloaded, so qOverload<> selects the version without arguments.
    shortcut(tr("Ctrl+L", "Load Last Settings"), Qt::WindowShortcut,
             qOverload<>(&FilterWindow::LoadLastSettings));
    shortcut(tr("Ctrl+S", "Save Current Setting"), Qt::WindowShortcut, &FilterWindow::Save);
}

// Builds the bar from left to right and keeps the buttons needed later in members. The bar is
// returned without a parent, so the caller has to place it. CreateViewActions must have run,
// because the help button at the end uses its actions.
QToolBar* FilterWindow::CreateToolBar() {
    auto* bar = new QToolBar(tr("ToolBar"));
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without a context or a filter the bar is still built, just without the adjustment tool.
    const Filter* filter = Context() != nullptr ? Context()->GetFilter().get() : nullptr;
    const bool inPreviewTool = filter != nullptr && filter->HasInPreviewTool();

    auto* hand = new CustomButton();
    SetUpToolButton(hand, ":/icons/hand_24_normal.png", ":/icons/hand_24_active.png",
                    ":/icons/hand_24_activated.png",
                    tr("Switches to the Hand tool; moves the image within the preview window."),
                    "LeftTabTool");
    // The hand is shown as the current tool from the start. setChecked does not emit clicked, so
    // setHandDrag is not called by this.
    hand->setChecked(true);
    connect(hand, &QToolButton::clicked, this, &FilterWindow::setHandDrag);
    bar->addWidget(hand);
    handButton = hand;

    zoomToolButton = new CustomButton();
    // The object name follows the position in the group: with an adjustment tool to its right the
    // zoom button is the middle one, otherwise it is the right end.
    SetUpToolButton(zoomToolButton, ":/icons/magnifying_glass_24_normal.png",
                    ":/icons/magnifying_glass_24_active.png",
                    ":/icons/magnifying_glass_24_activated.png",
                    tr("Switches to the Zoom tool; zooms in or out of the preview window."),
                    inPreviewTool ? "MiddleTabTool" : "RightTabTool");
    connect(zoomToolButton, &QToolButton::clicked, this, &FilterWindow::setZoomTool);
    bar->addWidget(zoomToolButton);

    if (inPreviewTool) {
        auto* adjust = new CustomButton();
        SetUpToolButton(adjust, ":/icons/inpreview_24_normal.png",
                        ":/icons/inpreview_24_active.png", ":/icons/inpreview_24_activated.png",
                        AdjustmentToolTip(), "RightTabTool");
        connect(adjust, &QToolButton::clicked, this, &FilterWindow::setInPreviewTool);
        bar->addWidget(adjust);
        // Assigned only in this branch, so code that uses the member has to allow for a filter
        // without the tool.
        inPreviewToolButton = adjust;
    }
    bar->addSeparator();

    splitModeBox = new QComboBox();
    // The entries have neither text nor data, so the index alone tells the modes apart: 0 is no
    // split, 1 horizontal AB, 2 vertical BA, 3 horizontal BA and 4 vertical AB. Reordering the
    // files changes what an index means.
    for (const char* file :
         {":/icons/split_none_24_normal.png", ":/icons/split_horizontal_AB_24_normal.png",
          ":/icons/split_vertical_BA_24_normal.png", ":/icons/split_horizontal_BA_24_normal.png",
          ":/icons/split_vertical_AB_24_normal.png"}) {
        splitModeBox->addItem(QIcon(QString::fromLatin1(file)), QString());
    }
    splitModeBox->setToolTip(tr("Selects split mode for the preview"));
    splitModeBox->setIconSize(QSize(24, 24));
    splitModeBox->setFocusPolicy(Qt::NoFocus);
    // Connected after the entries are in, because adding the first one moves the index from -1 to
    // 0 and would call the handler while the bar is half built.
    connect(splitModeBox, &QComboBox::currentIndexChanged, this,
            &FilterWindow::HandleSplitModeChange);
    bar->addWidget(splitModeBox);

    auto* spacer = new QWidget();
    spacer->setMinimumWidth(2);
    bar->addWidget(spacer);

    compareButton = new QToolButton(this);
    compareButton->setText(tr("Before"));
    compareButton->setToolTip(tr("Press to show original image"));
    compareButton->setObjectName(QStringLiteral("OriginalButton"));
    // Pressed and released are handled separately, not as one click, so the original can be shown
    // for as long as the button is held down.
    connect(compareButton, &QToolButton::pressed, this, &FilterWindow::originalPressed);
    connect(compareButton, &QToolButton::released, this, &FilterWindow::originalReleased);
    bar->addWidget(compareButton);
    bar->addSeparator();

    if (ShowFlickrButton()) {
        auto* share = new QToolButton();
        share->setIcon(MakeIcon({{":/icons/flickr_24_inactive.png", QIcon::Normal, QIcon::Off},
                                 {":/icons/flickr_24_active.png", QIcon::Active, QIcon::Off}}));
        share->setToolTip(tr("Upload the image to Flickr with the current setting applied"));
        connect(share, &QToolButton::clicked, this, &FilterWindow::OnToFlickrClicked);
        bar->addWidget(share);
    }

    newsButton = new NotifierButton(this);
    newsButton->setIcon(MakeIcon({{":/icons/rss_24_normal.png", QIcon::Normal, QIcon::Off},
                                  {":/icons/rss_24_active.png", QIcon::Active, QIcon::Off}}));
    // newsText is an optional callback; if it is not set, the tool tip stays empty.
    newsButton->setToolTip(Neighbours().newsText ? Neighbours().newsText() : QString());
    connect(newsButton, &QToolButton::clicked, this, &FilterWindow::OnRSSFeedClicked);
    bar->addWidget(newsButton);

    // Not on the bar: it carries the stored matte to the preview and back.
    matteBox = new QComboBox(this);
    // A child of the window that sits in no layout would otherwise appear on top of the other
    // controls when the window is shown.
    matteBox->hide();
    // The index is what the preferences store: 0 for Grid, 1 for Black, 2 for Gray, 3 for White.
    // Translating the texts is harmless, but a new order would give stored values another meaning.
    matteBox->addItems({tr("Grid"), tr("Black"), tr("Gray"), tr("White")});
    matteBox->setToolTip(tr("Changes the way the background is drawn on images with transparency"));
    connect(matteBox, &QComboBox::currentIndexChanged, this, &FilterWindow::BackgroundStyleUpdated);
    {
        // Without the blocker, restoring the stored value would run BackgroundStyleUpdated, which
        // writes the preference back and triggers a redraw while the bar is still being built.
        const QSignalBlocker blocker(matteBox);
        matteBox->setCurrentIndex(ReadPreviewMatte());
    }
    // An optional callback, called once the entries it is to decorate exist.
    if (Neighbours().fillMatteSwatches) {
        Neighbours().fillMatteSwatches(matteBox);
    }

    bar->setIconSize(QSize(24, 24));
    bar->addWidget(CreateHelpButton());
    // Called last, when the buttons are on the bar and their members are set.
    ToolBarHook();
    return bar;
}

QToolButton* FilterWindow::CreateHelpButton() {
    auto* button = new QToolButton();
    button->setFocusPolicy(Qt::NoFocus);
    button->setObjectName(QStringLiteral("toolbarHelpButton"));
    // A click opens the menu at once; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIcon(MakeIcon({{":/icons/help_24_normal.png", QIcon::Normal, QIcon::Off},
                              {":/icons/help_24_active.png", QIcon::Active, QIcon::Off}}));
    button->setToolTip(tr("Configuration and help options"));
    button->setIconSize(QSize(24, 24));
    // The selector names this one button, so the padding does not spread to its menu. It depends
    // on the object name set above.
    button->setStyleSheet(
        QStringLiteral("QToolButton#toolbarHelpButton {padding-left:9px;padding-right:9px;"
                       "padding-top:3px;padding-bottom:3px;}"));
    helpMenu = new QMenu(tr("Help"));
    // The window owns these two actions and the menu merely shows them, so they outlive the menu.
    helpMenu->addAction(helpAction);
    helpMenu->addSeparator();
    helpMenu->addAction(preferencesAction);
    const Filter* filter = Context() != nullptr ? Context()->GetFilter().get() : nullptr;
    // Read once, when the button is made. Without a filter the name is empty and the entry reads
    // "About ...".
    const QString name = filter != nullptr ? filter->FilterName() : QString();
    connect(helpMenu->addAction(tr("About %1...").arg(name)), &QAction::triggered, this,
            &FilterWindow::OnHelpMenuAbout);
    // The menu has no parent; the button deletes it with itself.
    connect(button, &QObject::destroyed, helpMenu, &QObject::deleteLater);
    // setMenu does not take ownership, which is why the deletion is connected by hand.
    button->setMenu(helpMenu);
    return button;
}

// Runs when the index of matteBox changes. The null test covers a call before CreateToolBar has
// made the box.
void FilterWindow::BackgroundStyleUpdated() {
    if (matteBox == nullptr) {
        return;
    }
    // Stored before the redraw is triggered, so that a redraw which reads the preference finds the
    // new value.
    Preferences().SetPreviewMatte(matteBox->currentIndex());
    TriggerRedraw(3);
}
