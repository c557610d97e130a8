/*
 * Shows an attached menu in place of the combo box's own list and turns Up and Down into requests
 * for the neighbouring entry. showPopup opens the menu and eventFilter notices it hiding; both
 * keep menuShown and the reopen guard in step. The box selects nothing itself: it emits movetoItem
 * and leaves the owner to set the current entry.
 */
#include "sectionpresets/PresetComboBox.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolTip>
#include <chrono>

namespace {

qint64 MonotonicMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PresetComboBox::Clock g_clock = &MonotonicMilliseconds;

constexpr qint64 kReopenGuardMs = 50;

}  // namespace

PresetComboBox::PresetComboBox(QWidget* parent) : QComboBox(parent) {}

// Recurses into each submenu at its place in the list, so the result is one flat list in display
// order.
QList<QAction*> PresetComboBox::MenuEntries(const QMenu* menu) {
    QList<QAction*> entries;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        if (action->menu() != nullptr) {
            entries.append(MenuEntries(action->menu()));
        } else {
            entries.append(action);
        }
    }
    return entries;
}

void PresetComboBox::SetClockForTesting(Clock clock) {
    g_clock = clock != nullptr ? clock : &MonotonicMilliseconds;
}

void PresetComboBox::AttachMenu(QMenu* menu) {
    attachedMenu = menu;
    if (menu == nullptr) {
        return;
    }
    menu->installEventFilter(this);
    // findChildren searches all depths, so nested submenus get tooltips too. Qt holds a filter
    // object once per target, so attaching the same menu again does not double events.
    for (QMenu* submenu : menu->findChildren<QMenu*>()) {
        submenu->installEventFilter(this);
    }
}

bool PresetComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == attachedMenu) {
        reopenGuardTime = g_clock() + kReopenGuardMs;
        menuShown = false;
        emit menuCollapsed();
    } else if (event->type() == QEvent::ToolTip) {
        auto* menu = qobject_cast<QMenu*>(watched);
        auto* help = static_cast<QHelpEvent*>(event);
        QAction* entry = menu != nullptr ? menu->actionAt(help->pos()) : nullptr;
        if (entry != nullptr) {
            const QString tip = entry->toolTip().isEmpty() ? entry->text() : entry->toolTip();
            QToolTip::showText(help->globalPos(), tip, menu);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void PresetComboBox::keyPressEvent(QKeyEvent* event) {
    // The base handler is not called, so no key changes the combo box's item.
    event->accept();
    const int key = event->key();
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || current == nullptr ||
        attachedMenu == nullptr) {
        return;
    }
    const QList<QAction*> entries = MenuEntries(attachedMenu);
    const qsizetype at = entries.indexOf(current.data());
    if (at < 0) {
        return;
    }
    // Stepping stops at the ends: with three entries, Down at index 2 gives 3 and emits nothing.
    const qsizetype next = key == Qt::Key_Down ? at + 1 : at - 1;
    if (next >= 0 && next < entries.size()) {
        emit movetoItem(entries.at(next));
    }
}

void PresetComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    option.rect = rect().adjusted(2, 2, -2, -2);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void PresetComboBox::showPopup() {
    // A menu hidden at 1000 ms sets the guard to 1050: a request at 1050 is refused, one at 1051
    // opens it.
    if (!menuShown && attachedMenu != nullptr && g_clock() > reopenGuardTime) {
        // popup() returns at once; the menu stays open by itself.
        attachedMenu->popup(mapToGlobal(QPoint(0, height())));
        emit menuExpanded();
        menuShown = true;
        return;
    }
    emit menuCollapsed();
    menuShown = false;
}
