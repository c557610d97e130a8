#pragma once
// The installer's message loop and pump over Qt's event loop. Key presses aimed at a listed
// window are first offered to the accelerator tables (a table's command goes to the window that
// owns the list entry); everything else is delivered as usual. Quitting is a posted request:
// the loop returns as soon as it is posted, also when it was posted while long work pumped the
// queue. One thread (the installer's GUI thread).

#include <QKeyCombination>
#include <vector>

class QObject;
class QWidget;

namespace installer {

// A window that takes accelerator commands (notification code 1 commands).
class IAcceleratorTarget {
public:
    virtual ~IAcceleratorTarget() = default;
    virtual void OnAcceleratorCommand(int command) = 0;
};

struct Accelerator {
    QKeyCombination keys;
    int command = 0;
};
using AcceleratorTable = std::vector<Accelerator>;

struct MessageLoopLists {
    MessageLoopLists() = default;
    ~MessageLoopLists();
    MessageLoopLists(const MessageLoopLists&) = delete;
    MessageLoopLists& operator=(const MessageLoopLists&) = delete;

    std::vector<const AcceleratorTable*> accelerators;
    // Each with the object its accelerator commands go to.
    std::vector<std::pair<QWidget*, IAcceleratorTarget*>> windows;
    bool quitPosted = false;
    int exitCode = 0;
    // The application event filter that offers key presses to the tables; made by the first
    // loop or pump, removed with the lists.
    QObject* acceleratorFilter = nullptr;

    void AddAccelerators(const AcceleratorTable* table);
    void AddWindow(QWidget* window, IAcceleratorTarget* target);
};

// The command of the first entry of the lists' tables that matches a key press, else 0.
int MatchAccelerator(const MessageLoopLists& lists, QKeyCombination keys);

void PostQuitMessage(MessageLoopLists& lists, int exitCode);
// Runs until a quit is posted; the posted exit code.
int InstallerMessageLoop(MessageLoopLists& lists);
// Handles what is waiting and returns.
void PumpPendingMessages(MessageLoopLists& lists);

}  // namespace installer
