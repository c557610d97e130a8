/*
 * Builds the parameter pane and its pages, and connects the controls on them to the window. The
 * pane's constructor creates either a tab widget or a scrolling column, and CreateTabPage later
 * reads the target's layout type to decide which of the two receives the page. Controls and group
 * boxes then reach a page through PlaceOnPage, which finds the right inner layout from the page's
 * class. A control is connected and filed in the window's parameterControls before it is placed.
 */
#include "window/ControlLayoutWidget.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPalette>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "controls/ControlText.h"
#include "controls/ParameterControl.h"
#include "controls/VLRollUpControl.h"
#include "window/FilterWindow.h"

TabWidget::TabWidget(bool horizontal, QWidget* parent)
    : QScrollArea(parent), horizontalWheel(horizontal) {
    auto* inner = new QWidget();
    inner->setObjectName(QStringLiteral("TabInner"));
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(4, 4, 4, 4);
    // With a fixed-size constraint the inner widget follows its layout's size hint, so the page
    // grows as controls are added even though the scroll area does not resize its widget.
    row->setSizeConstraint(QLayout::SetFixedSize);
    innerLayout = new QVBoxLayout();
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSizeConstraint(QLayout::SetFixedSize);
    row->addLayout(innerLayout);
    row->addSpacing(10);
    setWidget(inner);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A transparent viewport: the pane's own background shows through.
    QPalette palette = viewport()->palette();
    // Each colour group has its own brush, so all three are cleared; otherwise an inactive or
    // disabled window would paint its own background here.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Window, QBrush(Qt::NoBrush));
    }
    viewport()->setPalette(palette);
    setFrameShape(QFrame::NoFrame);
}

void TabWidget::wheelEvent(QWheelEvent* event) {
    // Only a purely horizontal turn is refused: a delta of (120, 0) is ignored and passes to the
    // parent, while (120, 15) still goes to the scroll area.
    if (!horizontalWheel && event->angleDelta().x() != 0 && event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}

ControlLayoutWidget::ControlLayoutWidget(int type) : layoutType(type) {
    if (type == 1 || type == 2) {
        setObjectName(QStringLiteral("rightSidePane"));
        auto* top = new QVBoxLayout(this);
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(0);
        top->setSizeConstraint(QLayout::SetNoConstraint);
        auto* frame = new QFrame();
        sectionsLayout = new QVBoxLayout(frame);
        sectionsLayout->setSizeConstraint(QLayout::SetFixedSize);
        sectionsLayout->setContentsMargins(0, 0, 0, 0);
        sectionsLayout->setSpacing(0);
        scrollArea = new TabWidget(true);
        scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scrollArea->setWidgetResizable(true);
        scrollArea->setWidget(frame);
        // setWidget has just deleted the inner widget the TabWidget constructor made, and
        // innerLayout with it. The pointer is cleared so that it does not dangle.
        scrollArea->innerLayout = nullptr;
        top->addWidget(scrollArea, 0);
        return;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabWidget = new ButtonTabWidget();
    tabWidget->setContentsMargins(0, 0, 0, 0);
    tabWidget->setObjectName(QStringLiteral("parameterPane"));
    tabWidget->setUsesScrollButtons(true);
    tabWidget->tabBar()->setObjectName(QStringLiteral("rightSidePane"));
    tabWidget->tabBar()->setStyleSheet(
        MakeFontSizeStyleSheet(QStringLiteral("QTabBar"), 14, QString()));
    layout->addWidget(tabWidget);
    connect(tabWidget, &QTabWidget::currentChanged, this, &ControlLayoutWidget::currentTabChanged);
}

QWidget* ControlLayoutWidget::AddTopWidget(QWidget* widget) {
    // In a tabbed pane the widget comes back unplaced and without a new parent, so it remains the
    // caller's to place or delete.
    if (layoutType != 1 && layoutType != 2) {
        return widget;
    }
    // The cast holds because the constructor gives layout types 1 and 2 a QVBoxLayout.
    auto* top = static_cast<QBoxLayout*>(layout());
    // topCount is the index just above the scroll area: the first widget goes in at 0, the second
    // at 1, and the scroll area moves down to 2.
    top->insertWidget(topCount, widget, 0, Qt::AlignTop);
    ++topCount;
    return widget;
}

QWidget* CreateTabPage(FilterWindow* window, const QString& title, const QString& name,
                       bool expanded, ControlLayoutWidget* target) {
    if (target == nullptr) {
        target = window->parameterPane;
    }
    // Reached when the window has no pane either; callers get null instead of a page.
    if (target == nullptr) {
        return nullptr;
    }
    if (target->layoutType == 2) {
        auto* section = new VLRollUpControl(title, name, 17, true, target, true, expanded);
        target->sectionsLayout->addWidget(section, 0, Qt::AlignRight);
        // This asks the window's layout type, not the target's. A roll-up section in a window of
        // another type gets neither the minimum width nor the toggle report. The sum is truncated:
        // a pane width of 300 with a margin of 10 gives 307.
        if (window->LayoutType() == 2) {
            section->setMinimumWidth(
                static_cast<int>(window->ParameterPaneWidth() + window->PaneMargin() * 0.75));
            QObject::connect(section, &VLRollUpControl::VisibilityToggled, window,
                             [window](bool shown, VLRollUpControl* which) {
                                 window->RollUpToggled(shown, which);
                             });
        }
        return section;
    }
    // Name and expanded have no effect on scrolling pages, and the title is used only as a tab
    // label, so a stacked page shows none.
    auto* page = new TabWidget(true);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page->setObjectName(QStringLiteral("rightScrollWidget"));
    if (target->layoutType == 1) {
        target->sectionsLayout->addWidget(page, 0);
    } else {
        target->tabWidget->addTab(page, title);
    }
    return page;
}

void ConnectParameterControl(FilterWindow* window, ParameterControl* control, bool uniqueKeys) {
    QObject::connect(window, &FilterWindow::CurrentParametersChanged, control,
                     &ParameterControl::SetValueWithKey);
    QObject::connect(control, &ParameterControl::ValueChanged, window,
                     &FilterWindow::OnUIParameterChanged);
    QObject::connect(control, &ParameterControl::AddUndoStep, window,
                     &FilterWindow::AddStepToUndoStack);
    for (const int key : control->Keys()) {
        // Removing first leaves the new control as the only one under the key. Only the filing
        // changes: a displaced control keeps its signal connections.
        if (uniqueKeys) {
            window->parameterControls.remove(key);
        }
        window->parameterControls.insert(key, control);
    }
}

namespace {

// The class tests come first because roll-up sections and scrolling pages take children through
// their own members. The last branch serves plain widgets with a layout, such as the boxes from
// CreateGroupBox. A null page, or one without a layout, leaves the widget unplaced.
void PlaceOnPage(FilterWindow* window, QWidget* widget, QWidget* page) {
    if (auto* section = qobject_cast<VLRollUpControl*>(page)) {
        section->AddWidget(widget);
    } else if (auto* scrolling = qobject_cast<TabWidget*>(page);
               scrolling != nullptr && scrolling->innerLayout != nullptr) {
        scrolling->innerLayout->addWidget(widget);
    } else if (page != nullptr && page->layout() != nullptr) {
        page->layout()->addWidget(widget);
    }
    (void)window;
}

}  // namespace

ParameterControl* AddControlToPage(FilterWindow* window, ParameterControl* control, QWidget* page,
                                   bool uniqueKeys) {
    ConnectParameterControl(window, control, uniqueKeys);
    // Equal minimum and maximum fix the width, whatever the page's layout would give.
    control->setMinimumWidth(window->LabelWidth());
    control->setMaximumWidth(window->LabelWidth());
    PlaceOnPage(window, control, page);
    return control;
}

// The returned box can itself be passed as the page to AddControlToPage, which then adds the
// control to the layout made here.
QGroupBox* CreateGroupBox(FilterWindow* window, const QString& title, QWidget* page) {
    auto* box = new QGroupBox(title);
    box->setFixedWidth(window->LabelWidth());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(3);
    PlaceOnPage(window, box, page);
    return box;
}
