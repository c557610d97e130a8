/*
 * Gives each wizard page a hidden widget and turns that widget's events into calls on the view. A
 * page is built in a fixed order: CreatePage makes the window, AddControl puts controls into it,
 * and FinishPage sends the event that runs OnCreate. Clicks and notifications are sent as events
 * of their own types through the page window to HandleMessage, which picks the handler. Controls
 * are found by an object name derived from their id, and the recorded anchors are applied at each
 * resize.
 */
#include "installer/SubView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QResizeEvent>

#include "installer/InstallerText.h"

namespace installer {

namespace {

const QEvent::Type kInitDialog = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// Ids above 0xFFFFFF have a non-zero top byte and are read as four characters, highest byte first:
// 0x41424344 gives "ABCD". Smaller ids become decimal text, so 1006 gives "1006".
QString ControlName(int id) {
    if (id > 0xFFFFFF) {
        const char code[5] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16),
                              static_cast<char>(id >> 8), static_cast<char>(id), 0};
        return QString::fromLatin1(code);
    }
    return QString::number(id);
}

QEvent::Type CommandEvent::EventType() {
    // Registered at the first call and the same from then on; senders and receivers must compare
    // with one number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type NotifyEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

PageWindow::PageWindow(ISubView& view, QWidget* parent) : QWidget(parent), view_(&view) {}

bool PageWindow::event(QEvent* event) {
    const QEvent::Type type = event->type();
    // These events end at the view and don't reach QWidget. A resize is handled by QWidget first
    // and then reported to the view.
    if (view_ != nullptr && (type == kInitDialog || type == CommandEvent::EventType() ||
                             type == NotifyEvent::EventType() || type == QEvent::Timer)) {
        view_->HandleMessage(this, event);
        return true;
    }
    const bool handled = QWidget::event(event);
    if (view_ != nullptr && type == QEvent::Resize) {
        view_->HandleMessage(this, event);
    }
    return handled;
}

SubViewImpl::~SubViewImpl() {
    // The page is null here if its parent window has deleted it already. Otherwise it is detached
    // first, because the derived view is gone by now and must not get events during the deletion.
    if (!page_.isNull()) {
        page_->Detach();
        delete page_.data();
    }
}

void SubViewImpl::Show() {
    if (window_ != nullptr) {
        window_->show();
        FocusFirstControl();
    }
}

void SubViewImpl::FocusFirstControl() {
    if (window_ == nullptr) {
        return;
    }
    // The focus chain runs through the whole window; the page's controls follow the page in
    // the order they were made.
    for (QWidget* widget = window_->nextInFocusChain(); widget != nullptr && widget != window_;
         widget = widget->nextInFocusChain()) {
        // isVisibleTo asks whether the control would show with the page, so this also works while
        // the page's own parents are hidden.
        if (window_->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->isEnabled() && widget->isVisibleTo(window_)) {
            // Not as a Tab: a text with links takes the focus without marking its first link.
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // With no control to take it, the focus goes to the page itself.
    window_->setFocus(Qt::OtherFocusReason);
}

void SubViewImpl::Hide() {
    if (window_ != nullptr) {
        window_->hide();
    }
}

int SubViewImpl::HandleMessage(QWidget* window, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        OnSize(window, 0, size.width(), size.height());
        return 0;
    }
    if (type == NotifyEvent::EventType()) {
        auto* notify = static_cast<NotifyEvent*>(event);
        // Kept in the event because sendEvent returns only a bool; SendNotify reads the result
        // from there.
        notify->result = OnNotify(window, notify->controlId, notify->header);
        return notify->result;
    }
    if (type == kInitDialog) {
        parent_ = window->parentWidget();
        // Set before OnCreate, which looks up its controls through the window.
        window_ = window;
        return OnCreate();
    }
    if (type == CommandEvent::EventType()) {
        const auto* command = static_cast<CommandEvent*>(event);
        OnCommand(window, command->id, command->control, command->code);
        return 0;
    }
    return OnOtherMessage(window, event);
}

int SubViewImpl::OnCommand(QWidget* window, int id, QObject* control, int code) {
    // A click without a control is a menu command. Buttons added with AddControl send themselves
    // along and so go on to OnControlCommand.
    if (code == CommandCode::Clicked && control == nullptr) {
        return OnMenuCommand(window, id);
    }
    if (code == CommandCode::Accelerator) {
        return 1;
    }
    return OnControlCommand(control, id, code);
}

int SubViewImpl::OnSize(QWidget*, int, int width, int height) {
    for (const AnchorEntry& entry : anchors_) {
        ApplyAnchorLayout(entry.layout, Control(entry.id), width, height);
    }
    return 1;
}

void SubViewImpl::AddAnchor(int id, const AnchorLayout& layout) {
    // Nothing is moved yet; the layout takes effect at the next resize. Entries are applied in the
    // order they were added.
    anchors_.push_back({id, layout});
}

QWidget* SubViewImpl::Control(int id) const {
    if (window_ == nullptr) {
        return nullptr;
    }
    // Only direct children are searched, so a control nested deeper with the same name is not
    // taken by mistake.
    return window_->findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

void SubViewImpl::CreatePage(QWidget* parent, int widthUnits, int heightUnits) {
    auto* page = new PageWindow(*this, parent);
    // A child hidden explicitly doesn't appear together with its parent; the page waits for Show.
    page->hide();
    page->resize(DialogUnitsX(widthUnits), DialogUnitsY(heightUnits));
    page_ = page;
    window_ = page;
    parent_ = parent;
}

void SubViewImpl::FinishPage() {
    QEvent init(kInitDialog);
    // sendEvent is synchronous: OnCreate has finished when this returns, and the event can live on
    // the stack. Controls that OnCreate looks up must have been added before.
    QCoreApplication::sendEvent(window_, &init);
}

void SubViewImpl::AddControl(QWidget* control, int id) {
    control->setParent(window_);
    control->setObjectName(ControlName(id));
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // The page window is the context object, so no click is delivered once the page is gone.
        QObject::connect(button, &QAbstractButton::clicked, window_, [this, button, id] {
            CommandEvent command(id, button, CommandCode::Clicked);
            QCoreApplication::sendEvent(window_, &command);
        });
    }
}

int SubViewImpl::SendNotify(int id, const NotifyHeader& header) {
    NotifyEvent notify(id, header);
    QCoreApplication::sendEvent(window_, &notify);
    return notify.result;
}

void PlaceInDialogUnits(QWidget* control, int x, int y, int width, int height) {
    // Positions and sizes are converted per axis, as horizontal and vertical dialog units have
    // their own conversions.
    control->setGeometry(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(width),
                         DialogUnitsY(height));
}

}  // namespace installer
