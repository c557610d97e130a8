#pragma once
// PresetComboBox: the combo box of a section preset group. Its one item names the preset the
// section follows; a click pops up the group's preset menu in place of a list, and Up and Down
// step through the menu's presets in menu order (submenus flattened, separators skipped) without
// opening it.
//
// The click that closes an open menu must not reopen it: the menu hides first, so a popup request
// within 50 ms of the menu hiding only reports the menu closed. The guard runs on a monotonic
// clock, so it does not depend on the time of day.

#include <QComboBox>
#include <QMenu>
#include <QPointer>

class QAction;
class QMenu;

class PresetComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit PresetComboBox(QWidget* parent = nullptr);

    // The menu to pop up; the combo box filters its events and those of every menu below it.
    void AttachMenu(QMenu* menu);

    QMenu* menu() const { return attachedMenu; }
    QAction* currentEntry() const { return current; }
    void SetCurrentEntry(QAction* entry) { current = entry; }
    bool isMenuShown() const { return menuShown; }

    // The menu's entries in order, each submenu replaced by its entries, separators left out:
    // the order Up and Down step through.
    static QList<QAction*> MenuEntries(const QMenu* menu);

    // Milliseconds on a monotonic clock; tests replace it (null restores the real one).
    using Clock = qint64 (*)();
    static void SetClockForTesting(Clock clock);

signals:
    void menuExpanded();
    void menuCollapsed();
    void movetoItem(QAction* entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    void showPopup() override;

private:
    QPointer<QMenu> attachedMenu;
    QPointer<QAction> current;
    bool menuShown = false;
    qint64 reopenGuardTime = -1;  // no guard
};
