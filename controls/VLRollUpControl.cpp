/*
 * Builds a titled section whose content folds away behind a separator line, and remembers the
 * folding in Preferences per filter and title. The current state is not held in a member: it is
 * read back from Preferences, with defaultExpanded standing in until something is saved, and
 * ApplyExpanded then brings content, line and arrow into agreement. A click on the arrow, the
 * title or the empty header space flips the saved state, applies it, stores it and emits
 * VisibilityToggled. The state key must therefore exist before the header is built.
 */
#include "controls/VLRollUpControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/ControlText.h"
#include "model/GeneralFilter.h"
#include "resources/EmulsorResources.h"
#include "system/PreferenceKeys.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"

namespace {

// Applies only to tool buttons with the object name RollUpButton, so a button using this style
// must also be given that name.
const QString kButtonStyle =
    QStringLiteral("QToolButton#RollUpButton { border:none; background:transparent; }");

// Active is the mode Qt's styles use for an auto-raise tool button under the mouse, so the hover
// picture needs no event handling here.
QIcon ArrowIcon(const char* passive, const char* hover) {
    QIcon icon;
    icon.addPixmap(ResourcePixmap(QString::fromLatin1(passive)), QIcon::Normal);
    icon.addPixmap(ResourcePixmap(QString::fromLatin1(hover)), QIcon::Active);
    return icon;
}

// Empty when there is no context or no filter; the state key then begins with the "::" separator.
QString FilterName() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context && context->GetFilter() ? context->GetFilter()->FilterName() : QString();
}

}  // namespace

VLRollUpControl::VLRollUpControl(const QString& title, const QString& name, int titleFontPixels,
                                 bool collapsible, QWidget* parent, bool mirrored,
                                 bool defaultExpanded)
    : VLRollUpControl(title, name, titleFontPixels, collapsible, parent, mirrored, defaultExpanded,
                      QStringLiteral("RollUpFrame")) {}

VLRollUpControl::VLRollUpControl(const QString& title, const QString& name, int titleFontPixels,
                                 bool collapsible, QWidget* parent, bool mirrored,
                                 bool defaultExpanded, const QString& frameName)
    : QWidget(parent),
      mirrored(mirrored),
      defaultExpanded(defaultExpanded),
      frameName(frameName.isEmpty() ? QStringLiteral("RollUpFrame") : frameName),
      name(name) {
    // Has to come first, because BuildToolBar ends by looking up the saved state under this key.
    MakeStateKey(title);
    BuildToolBar(title, titleFontPixels, collapsible);
    if (!HasSavedState())
        ApplyExpanded(defaultExpanded);
}

// The key uses the title, not name. For a filter Blur and a title Options it begins with
// "Blur::Options". Two sections with the same title in one filter share their state, and a changed
// title starts without a saved one.
void VLRollUpControl::MakeStateKey(const QString& title) {
    stateKey =
        FilterName() + QLatin1String("::") + title + QLatin1String(Pref::kRollUpVisibleSuffix);
}

// Tells a section that has never been toggled from one saved as folded; both could otherwise read
// as false.
bool VLRollUpControl::HasSavedState() const {
    return Preferences().RollUpVisible(stateKey).has_value();
}

bool VLRollUpControl::SavedExpanded() const {
    return Preferences().RollUpVisible(stateKey).value_or(defaultExpanded);
}

// Nests the layout in an inner widget inside the frame, and the inner widget takes ownership of
// it, so the layout must not already belong to a widget. The frame is returned without a parent,
// which the caller has to supply.
QFrame* VLRollUpControl::CreateFrame(const QString& name, QLayout* layout) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(frame);
    // Gives the inner widget a name of its own for style sheets, such as RollUpFrameWidget for
    // RollUpFrame.
    inner->setObjectName(name + QLatin1String("Widget"));
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The 3-pixel border around the content comes from here, since the layout's own margins are
    // zero.
    inner->setContentsMargins(3, 3, 3, 3);
    frameLayout->addWidget(inner);
    inner->setLayout(layout);
    return frame;
}

void VLRollUpControl::BuildToolBar(const QString& title, int fontPixels, bool collapsible) {
    titleFontPixels = fontPixels;
    expandedIcon = ArrowIcon(":/icons/D-Arrow-Side-Passive", ":/icons/D-Arrow-Side-Hover");
    // Mirroring changes only the folded arrow; the expanded one is the same on both sides.
    collapsedIcon = mirrored
                        ? ArrowIcon(":/icons/L-Arrow-Side-Passive", ":/icons/L-Arrow-Side-Hover")
                        : ArrowIcon(":/icons/R-Arrow-Side-Passive", ":/icons/R-Arrow-Side-Hover");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setContentsMargins(0, 0, 0, 0);

    contentLayout = new QVBoxLayout;
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentFrame = CreateFrame(frameName, contentLayout);
    contentFrame->setParent(this);

    collapsedLine = new QFrame(this);
    collapsedLine->setFrameShape(QFrame::HLine);
    collapsedLine->setFrameShadow(QFrame::Sunken);
    // Shares the content frame's object name, so a style rule written for that name reaches the
    // line too.
    collapsedLine->setObjectName(frameName);
    collapsedLine->setContentsMargins(0, 0, 0, 0);

    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(3, 0, 3, 0);
    mainLayout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(2, 0, 2, 0);
    if (mirrored) {
        // Reverses the order in which the items below appear: the arrow is added first and ends up
        // at the right edge, with the tool bar at the left.
        header->setDirection(QBoxLayout::RightToLeft);
        header->setAlignment(Qt::AlignRight);
    }

    toolBar = new QToolBar(this);
    toolBar->setWindowTitle(QStringLiteral("RollUpToolBar"));
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->setIconSize(QSize(16, 16));

    auto* filler = new QToolButton(this);
    filler->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    filler->setVisible(true);
    filler->setObjectName(QStringLiteral("RollUpButton"));
    filler->setMinimumWidth(1);
    filler->setStyleSheet(kButtonStyle);

    // The arrow button is created only for a collapsible section, and ApplyExpanded and
    // ShowHideChildren later test it to tell the two kinds apart.
    if (collapsible) {
        connect(filler, &QToolButton::clicked, this, &VLRollUpControl::ShowHideChildren);
        arrowButton = new QToolButton(this);
        arrowButton->setObjectName(QStringLiteral("RollUpButton"));
        arrowButton->setContentsMargins(0, 3, 0, 0);
        arrowButton->setAutoRaise(true);
        arrowButton->setStyleSheet(kButtonStyle);
        connect(arrowButton, &QToolButton::clicked, this, &VLRollUpControl::ShowHideChildren);
        header->addWidget(arrowButton, 0, Qt::AlignLeft);
    }

    titleButton = new QToolButton(this);
    titleButton->setText(title);
    titleButton->setObjectName(QStringLiteral("RollUpButton"));
    titleButton->setStyleSheet(MakeFontSizeStyleSheet(
        QStringLiteral("*"), fontPixels, QStringLiteral("border:none; background:transparent;")));
    titleButton->setContentsMargins(0, 0, 0, 0);
    if (collapsible)
        connect(titleButton, &QToolButton::clicked, this, &VLRollUpControl::ShowHideChildren);
    header->addWidget(titleButton, 0, mirrored ? Qt::AlignRight : Qt::AlignLeft);

    // Takes all the spare width, so in a collapsible section a click on the blank part of the
    // header also folds it.
    header->addWidget(filler, 1);
    header->addWidget(toolBar, 0, Qt::AlignRight);

    mainLayout->addLayout(header);
    mainLayout->addWidget(contentFrame);
    // A fixed section keeps the line out of the layout and hidden; ApplyExpanded returns before it
    // would touch it.
    if (collapsible)
        mainLayout->addWidget(collapsedLine);
    else
        collapsedLine->hide();

    const bool expanded = SavedExpanded();
    ApplyExpanded(expanded);
    // Records the state the section was built with. Later toggles are counted in UsageCounters
    // instead and do not alter this entry.
    UiStateValues()[QStringLiteral("%1 RollUp state").arg(name)] =
        expanded ? QStringLiteral("On") : QStringLiteral("Off");
}

void VLRollUpControl::ApplyExpanded(bool expanded) {
    // A section without an arrow shows its content whatever state is passed in.
    if (!arrowButton) {
        contentFrame->show();
        return;
    }
    contentFrame->setVisible(expanded);
    // The opposite of the content, so a folded section still ends in a visible line.
    collapsedLine->setVisible(!expanded);
    arrowButton->setIcon(expanded ? expandedIcon : collapsedIcon);
}

QAction* VLRollUpControl::AddToolBarWidget(QWidget* widget) {
    return toolBar->addWidget(widget);
}

void VLRollUpControl::AddWidget(QWidget* widget) {
    contentLayout->addWidget(widget);
    // Applies the state again after the addition. It is looked up afresh, so a toggle or a new
    // default since construction is respected.
    ApplyExpanded(SavedExpanded());
}

void VLRollUpControl::AddCenteredWidget(QWidget* widget) {
    contentLayout->addWidget(widget, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    ApplyExpanded(SavedExpanded());
}

void VLRollUpControl::SetDefaultExpanded(bool expanded) {
    defaultExpanded = expanded;
    // The default matters only until the first toggle is saved; after that the saved state wins.
    if (!HasSavedState())
        ApplyExpanded(expanded);
}

void VLRollUpControl::ShowHideChildren() {
    // Flips the saved state rather than asking whether the frame is visible, which Qt also denies
    // while a parent is hidden. With nothing saved and a default of true, the first click folds
    // and saves false, and the second reads false and unfolds.
    const bool shown = !SavedExpanded();
    if (!arrowButton)
        contentFrame->show();
    else
        ApplyExpanded(shown);
    // Stored before the signal, so a receiver that adds a widget makes ApplyExpanded read the new
    // state.
    Preferences().SetRollUpVisible(stateKey, shown);
    UsageCounters()[QStringLiteral("%1 RollUp %2")
                        .arg(name, shown ? QStringLiteral("shown") : QStringLiteral("hidden"))] +=
        1;
    emit VisibilityToggled(shown, this);
}

void VLRollUpControl::SetTitleStyle(bool dimmed) {
    if (dimmed) {
        // A second dimming keeps the look from before the first, so false always restores it.
        if (!titleDimmed)
            savedTitleStyleSheet = titleButton->styleSheet();
        titleStyleSaved = true;
        titleDimmed = true;
        // Read before the style sheet changes and set again afterwards, because a style sheet with
        // a font size alters the widget's own font.
        const QFont font = titleButton->font();
        titleButton->setStyleSheet(
            QStringLiteral("%1 { font-size:%2pt; %3}")
                .arg(QStringLiteral("QToolButton"), QString::number(titleFontPixels * 0.75),
                     QStringLiteral(" color: gray; border:none; background: transparent ")) +
            QStringLiteral("QToolButton QWidget { color: black;}"));
        titleButton->setFont(font);
    } else if (titleStyleSaved) {
        titleButton->setStyleSheet(savedTitleStyleSheet);
        titleDimmed = false;
    }
}
