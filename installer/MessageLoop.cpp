/*
 * Runs the Qt event loop for the wizard and turns key presses into commands. The filter, installed
 * on the application at the first loop or pump, looks up the window a key belongs to, matches the
 * key against the tables and calls that window's target. PostQuitMessage records the end in the
 * lists, where InstallerMessageLoop and other holders of the lists can see it.
 */
#include "installer/MessageLoop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace installer {

namespace {

// A focused text whose link the keyboard has marked takes Enter itself: it opens the link.
bool OpensLinkOnReturn(QObject* receiver, const QKeyEvent& key) {
    const auto* label = qobject_cast<const QLabel*>(receiver);
    return label != nullptr && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) && label->hasFocus() &&
           label->hasSelectedText();
}

// Offers key presses to the accelerator tables before the focused widget sees them. Only key
// presses whose receiver lies in a listed window count, so nothing typed into a message box or
// a file dialog reaches the wizard's commands.
class AcceleratorFilter : public QObject {
public:
    explicit AcceleratorFilter(MessageLoopLists& lists) : lists_(lists) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType()) {
            return false;
        }
        QWidget* top = static_cast<QWidget*>(receiver)->window();
        for (const auto& [window, target] : lists_.windows) {
            if (window != top || target == nullptr) {
                continue;
            }
            const auto* key = static_cast<QKeyEvent*>(event);
            if (OpensLinkOnReturn(receiver, *key)) {
                return false;
            }
            const int command = MatchAccelerator(lists_, key->keyCombination());
            if (command == 0) {
                return false;
            }
            target->OnAcceleratorCommand(command);
            return true;
        }
        return false;
    }

private:
    MessageLoopLists& lists_;
};

void EnsureFilter(MessageLoopLists& lists) {
    if (lists.acceleratorFilter == nullptr && qApp != nullptr) {
        lists.acceleratorFilter = new AcceleratorFilter(lists);
        qApp->installEventFilter(lists.acceleratorFilter);
    }
}

bool SameKeys(QKeyCombination a, QKeyCombination b) {
    // The mask drops the keypad modifier, so the keypad's Enter counts as Return, with Shift or
    // Alt still told apart.
    const Qt::KeyboardModifiers mask =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    auto key = [](Qt::Key k) { return k == Qt::Key_Enter ? Qt::Key_Return : k; };
    return key(a.key()) == key(b.key()) &&
           (a.keyboardModifiers() & mask) == (b.keyboardModifiers() & mask);
}

}  // namespace

MessageLoopLists::~MessageLoopLists() {
    // Deleting the filter also takes it off the application; it must not outlive the lists it
    // refers to.
    delete acceleratorFilter;
}

void MessageLoopLists::AddAccelerators(const AcceleratorTable* table) {
    if (std::find(accelerators.begin(), accelerators.end(), table) == accelerators.end()) {
        accelerators.push_back(table);
    }
}

void MessageLoopLists::AddWindow(QWidget* window, IAcceleratorTarget* target) {
    for (const auto& entry : windows) {
        if (entry.first == window) {
            return;
        }
    }
    windows.emplace_back(window, target);
}

// The table added first wins, and 0 stands for no match, so no entry may use 0 as its command.
int MatchAccelerator(const MessageLoopLists& lists, QKeyCombination keys) {
    for (const AcceleratorTable* table : lists.accelerators) {
        for (const Accelerator& entry : *table) {
            if (SameKeys(entry.keys, keys)) {
                return entry.command;
            }
        }
    }
    return 0;
}

void PostQuitMessage(MessageLoopLists& lists, int exitCode) {
    // The flag makes the request last: exit alone has no effect while no loop runs, as when the
    // quit comes during the window's construction.
    lists.quitPosted = true;
    lists.exitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

int InstallerMessageLoop(MessageLoopLists& lists) {
    EnsureFilter(lists);
    // exec can also return for a quit posted elsewhere; only the flag ends the wizard.
    while (!lists.quitPosted) {
        QCoreApplication::exec();
    }
    return lists.exitCode;
}

void PumpPendingMessages(MessageLoopLists& lists) {
    // Handles what is waiting and returns; a caller has to look at quitPosted afterwards, since a
    // close may have been among the events.
    EnsureFilter(lists);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace installer
