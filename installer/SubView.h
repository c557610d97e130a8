#pragma once
// The wizard's page framework. A page (ISubView) is a child widget of the main window that
// receives its messages through one dispatch: size changes, control commands and control
// notifications arrive as events on the page's widget and go to the page's virtual operations.
// SubViewImpl keeps the page's anchored controls and lays them out on every size change.
// Controls are found by their id, which is their object name ("1002", "next"). Command codes:
// 0 a control's click (with a control) or a menu command (without), 1 an accelerator.
// One thread (the installer's GUI thread).

#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "installer/AnchorLayout.h"

namespace installer {

namespace CommandCode {
inline constexpr int Clicked = 0;  // with a control; without one, a menu command
inline constexpr int Accelerator = 1;
}  // namespace CommandCode

namespace NotifyCode {
inline constexpr int ItemChanged = 1;  // a list item's check mark changed
inline constexpr int Click = 2;        // a click on a list item or a link
inline constexpr int Return = 3;       // Enter on a focused link
inline constexpr int SelectionChange = 4;
}  // namespace NotifyCode

struct NotifyHeader {
    int code = 0;
    int item = -1;  // the list row
    QPoint point;   // a click's position in the control
    QString link;   // the activated link's address
};

// The id of a control as its object name.
QString ControlName(int id);
// The four-character code of an id ('next', 'back'), as the id the buttons carry.
constexpr int FourCharCode(const char (&code)[5]) {
    return (code[0] << 24) | (code[1] << 16) | (code[2] << 8) | code[3];
}

class CommandEvent : public QEvent {
public:
    static QEvent::Type EventType();
    CommandEvent(int id, QObject* control, int code)
        : QEvent(EventType()), id(id), control(control), code(code) {}
    int id;
    QObject* control;
    int code;
};

class NotifyEvent : public QEvent {
public:
    static QEvent::Type EventType();
    NotifyEvent(int controlId, NotifyHeader header)
        : QEvent(EventType()), controlId(controlId), header(std::move(header)) {}
    int controlId;
    NotifyHeader header;
    int result = 0;
};

class ISubView {
public:
    virtual ~ISubView() = default;
    virtual QWidget* GetWindow() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual int HandleMessage(QWidget* window, QEvent* event) = 0;
    virtual int OnCreate() = 0;
    virtual int OnCommand(QWidget* window, int id, QObject* control, int code) = 0;
    virtual int OnMenuCommand(QWidget* window, int id) = 0;
    virtual int OnControlCommand(QObject* control, int id, int code) = 0;
    virtual int OnSize(QWidget* window, int sizeType, int width, int height) = 0;
    virtual int OnNotify(QWidget* window, int controlId, const NotifyHeader& header) = 0;
    virtual int OnOtherMessage(QWidget* window, QEvent* event) = 0;
};

struct AnchorEntry {
    int id = 0;
    AnchorLayout layout;
};

// The widget of a page: hands its size changes, commands, notifications and timers to the page.
class PageWindow : public QWidget {
public:
    PageWindow(ISubView& view, QWidget* parent);
    // Stops handing messages on (the page is being destroyed).
    void Detach() { view_ = nullptr; }

protected:
    bool event(QEvent* event) override;

private:
    ISubView* view_;
};

class SubViewImpl : public virtual ISubView {
public:
    ~SubViewImpl() override;

    QWidget* GetWindow() const override { return window_; }
    // Shows the page and focuses its first control (FocusFirstControl).
    void Show() override;
    void Hide() override;
    int HandleMessage(QWidget* window, QEvent* event) override;
    int OnCommand(QWidget* window, int id, QObject* control, int code) override;
    int OnMenuCommand(QWidget*, int) override { return 0; }
    int OnControlCommand(QObject*, int, int) override { return 0; }
    int OnSize(QWidget* window, int sizeType, int width, int height) override;
    int OnNotify(QWidget*, int, const NotifyHeader&) override { return 0; }
    int OnOtherMessage(QWidget*, QEvent*) override { return 0; }

    void AddAnchor(int id, const AnchorLayout& layout);
    // Gives the keyboard focus to the page's first control in the tab order that takes it by
    // Tab (visible and enabled), or to the page itself when it has none.
    void FocusFirstControl();
    QWidget* Parent() const { return parent_; }

    // The page's child with id `id`, or null.
    QWidget* Control(int id) const;
    template <typename T>
    T* ControlAs(int id) const {
        return qobject_cast<T*>(Control(id));
    }

protected:
    // Creates the page's widget, hidden, of `widthUnits` x `heightUnits` dialog units; the page
    // then adds its template's controls and calls FinishPage, which runs OnCreate.
    void CreatePage(QWidget* parent, int widthUnits, int heightUnits);
    void FinishPage();
    // For controls that make their own widget.
    void SetWindow(QWidget* window, QWidget* parent) {
        window_ = window;
        parent_ = parent;
    }
    // Makes `control` a child control with id `id`: clicks become commands of the page.
    void AddControl(QWidget* control, int id);
    // Sends a notification from control `id` through the page's dispatch.
    int SendNotify(int id, const NotifyHeader& header);

private:
    std::vector<AnchorEntry> anchors_;
    QPointer<PageWindow> page_;  // the widget CreatePage made, deleted with the page
    QWidget* window_ = nullptr;
    QWidget* parent_ = nullptr;
};

// Places `control` at a dialog-unit rectangle of the message font.
void PlaceInDialogUnits(QWidget* control, int x, int y, int width, int height);

}  // namespace installer
