#pragma once
// The parameter pane and its pages. The pane is built for one layout type: 0 tabbed pages, 1
// stacked pages in one scrolling column, 2 roll-up sections in one scrolling column. Controls are
// placed on pages and wired to the window through the control contract (ParameterControl.h):
// the window's CurrentParametersChanged reaches every control, a control's ValueChanged and
// AddUndoStep reach the window, and the window files each control under its keys.
// GUI thread only.

#include <QScrollArea>
#include <QString>
#include <QTabWidget>
#include <QWidget>

class FilterWindow;
class ParameterControl;
class QBoxLayout;
class QGroupBox;
class QVBoxLayout;

// A parameter page: a scroll area whose horizontal wheel events it takes only when allowed.
class TabWidget : public QScrollArea {
    Q_OBJECT

public:
    explicit TabWidget(bool horizontalWheel = true, QWidget* parent = nullptr);

    bool horizontalWheel = true;
    // The vertical layout controls go into.
    QVBoxLayout* innerLayout = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// The tabbed pane of layout type 0.
class ButtonTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit ButtonTabWidget(QWidget* parent = nullptr) : QTabWidget(parent) {}
};

class ControlLayoutWidget : public QWidget {
    Q_OBJECT

public:
    explicit ControlLayoutWidget(int layoutType);

    // Layout types 1 and 2: stacks the widget above the scrolling column, in the order given;
    // layout type 0: nothing. Answers the widget.
    QWidget* AddTopWidget(QWidget* widget);

    int layoutType = 0;
    ButtonTabWidget* tabWidget = nullptr;
    QBoxLayout* sectionsLayout = nullptr;
    TabWidget* scrollArea = nullptr;
    int topCount = 0;

signals:
    void currentChanged(int index);

public slots:
    void currentTabChanged(int index) { emit currentChanged(index); }
};

// A new page of the target pane (the window's own when null): a scrolling page "rightScrollWidget"
// for layout types 0 and 1, a roll-up section for type 2.
QWidget* CreateTabPage(FilterWindow* window, const QString& title, const QString& name,
                       bool expanded, ControlLayoutWidget* target = nullptr);
// Wires the control and places it on the page at the window's label width.
ParameterControl* AddControlToPage(FilterWindow* window, ParameterControl* control, QWidget* page,
                                   bool uniqueKeys);
// The control's signals to the window and back; files it under each of its keys (replacing an
// earlier one when uniqueKeys).
void ConnectParameterControl(FilterWindow* window, ParameterControl* control, bool uniqueKeys);
// A titled group box on the page, as wide as the labels, with a vertical layout.
QGroupBox* CreateGroupBox(FilterWindow* window, const QString& title, QWidget* page);
