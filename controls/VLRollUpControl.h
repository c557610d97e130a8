#pragma once
// VLRollUpControl: a titled, collapsible section of the parameter pane and the navigator. A
// click anywhere on the header (arrow, title or the empty space up to the header's tool bar)
// shows or hides the framed content.
//
// The expanded state is kept in the preferences per filter and translated title, so each UI
// language has its own; the stored state, not the widgets' visibility, is what a toggle flips. A
// section with nothing stored shows its default. Each toggle counts in the usage counters
// ("<name> RollUp shown" / "hidden"), and the state at creation is recorded for the usage report
// ("<name> RollUp state"). GUI thread only; the preferences are opened per call.

#include <QIcon>
#include <QString>
#include <QWidget>

class QAction;
class QFrame;
class QLayout;
class QToolBar;
class QToolButton;
class QVBoxLayout;

class VLRollUpControl : public QWidget {
    Q_OBJECT
public:
    VLRollUpControl(const QString& title, const QString& name, int titleFontPixels,
                    bool collapsible, QWidget* parent, bool mirrored, bool defaultExpanded);
    VLRollUpControl(const QString& title, const QString& name, int titleFontPixels,
                    bool collapsible, QWidget* parent, bool mirrored, bool defaultExpanded,
                    const QString& frameName);

    QAction* AddToolBarWidget(QWidget* widget);
    void AddWidget(QWidget* widget);
    void AddCenteredWidget(QWidget* widget);
    QVBoxLayout* ContentLayout() const { return contentLayout; }
    void SetDefaultExpanded(bool expanded);
    // Grey title while dimmed; false gives back the look it had before the last dimming.
    void SetTitleStyle(bool dimmed);

    // A frame named `name` around the layout, with an inner widget named `name` + "Widget" that
    // the style sheet draws.
    static QFrame* CreateFrame(const QString& name, QLayout* layout);

    QString StateKey() const { return stateKey; }
    QString Name() const { return name; }
    bool DefaultExpanded() const { return defaultExpanded; }
    QFrame* ContentFrame() const { return contentFrame; }
    QFrame* CollapsedLine() const { return collapsedLine; }
    QToolButton* ArrowButton() const { return arrowButton; }
    QToolButton* TitleButton() const { return titleButton; }

signals:
    void VisibilityToggled(bool shown, VLRollUpControl* section);

public slots:
    void ShowHideChildren();

private:
    void MakeStateKey(const QString& title);
    void BuildToolBar(const QString& title, int titleFontPixels, bool collapsible);
    bool SavedExpanded() const;
    bool HasSavedState() const;
    void ApplyExpanded(bool expanded);

    QToolButton* arrowButton = nullptr;
    QIcon expandedIcon;
    QIcon collapsedIcon;
    QString stateKey;
    QToolBar* toolBar = nullptr;
    QFrame* contentFrame = nullptr;
    QFrame* collapsedLine = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    bool mirrored = false;
    bool defaultExpanded = true;
    QString frameName;
    QString name;
    QToolButton* titleButton = nullptr;
    QString savedTitleStyleSheet;
    bool titleStyleSaved = false;
    bool titleDimmed = false;
    int titleFontPixels = 0;
};
