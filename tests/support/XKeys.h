#pragma once
// Real key presses on the test's private X server (xdotool), the windows they go to, and the
// keys the server holds down.
//
// A key goes to the window that has the focus, its press and its release both as real input
// (the XTEST extension). `xdotool key --window W` decides per event: while W has the focus it
// sends real input, once W has lost it a synthetic event to W. A window that closes on the press
// (OK, Cancel, a box ended by Return) therefore gets a real press and a synthetic release that
// the server never hears of: the server keeps the key down and repeats it into whichever window
// has the focus next, such as the next run's wait dialog.
//
// Finding a window: a search by class or title alone also matches a program's short-lived
// windows (tool tips, completion lists, menus and other pop-ups, which the window manager never
// sees, and any other top-level window of the process or of another one on the display). A
// WindowPick names the process that made the window, its title and its type, and only mapped
// windows that a window manager would manage count. Window ids are written as xdotool prints
// them (decimal).

#include <QString>
#include <QStringList>
#include <string>

// Runs xdotool and answers what it printed.
QString Xdotool(const QStringList& arguments);
// Runs xdotool; whether it ended with status 0.
bool XdotoolOk(const QStringList& arguments);

// The window a test means.
struct WindowPick {
    // The process that made the window (its _NET_WM_PID); 0: a window that names no process,
    // as the plug-ins' own Xlib windows do.
    qint64 process = 0;
    // The title, a regular expression; empty: any.
    QString title;
    // The window type after "_NET_WM_WINDOW_TYPE_" ("NORMAL", "DIALOG", ...); empty: any.
    QString type;
    // A window left out (the editor window when a dialog beside it is meant).
    QString except;
};

// The mapped, managed top-level windows that match, oldest first.
QStringList FindWindows(const WindowPick& pick);
// The first window that matches, searching again until one shows or timeoutMs have passed;
// empty when none showed.
QString WaitForWindow(const WindowPick& pick, int timeoutMs = 60000);

// Gives the window the input focus; whether it has it once its program has handled that
// (HandledEvents), so that keys pressed next reach a program ready for them.
bool FocusWindow(const QString& window);
// Whether the window's program has handled every event the X server sent the window so far, the
// focus and the exposures included: it answers a ping sent behind them within timeoutMs. True at
// once for a window that takes no pings (the plug-ins' own Xlib windows). A window of the calling
// process works too: its events are handled meanwhile.
bool HandledEvents(const QString& window, int timeoutMs = 10000);
// The window the pick finds, given the focus: searched for and focused again until a window
// that matches has the focus (one found a moment before it was unmapped or replaced is gone)
// or timeoutMs have passed; empty when none took it.
QString FocusWindow(const WindowPick& pick, int timeoutMs = 30000);

// Gives the window the focus and presses and releases the key there (an xdotool key name);
// false when the window did not take the focus, and nothing was pressed.
bool PressKeyIn(const QString& window, const QString& key);
// The same in the window the pick finds (FocusWindow).
bool PressKeyIn(const WindowPick& pick, const QString& key, int timeoutMs = 30000);

// Whether the window (an id as xdotool prints it) exists and is mapped on the screen; asks the
// server about that window alone, so windows that come and go meanwhile cannot disturb it.
bool WindowShown(const QString& window);

// Asks the window to close as a window manager's close button does (a WM_DELETE_WINDOW
// message); whether the message went out.
bool CloseWindow(const QString& window);

// The names of the keys the X server holds down, blank-separated; empty when none is.
std::string HeldKeys();
