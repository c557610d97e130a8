#pragma once
// Real key presses on the test's private X server (xdotool), and the keys the server holds down.
//
// A key goes to the window that has the focus, its press and its release both as real input
// (the XTEST extension). `xdotool key --window W` decides per event: while W has the focus it
// sends real input, once W has lost it a synthetic event to W. A window that closes on the press
// (OK, Cancel, a box ended by Return) therefore gets a real press and a synthetic release that
// the server never hears of: the server keeps the key down and repeats it into whichever window
// has the focus next, such as the next run's wait dialog.

#include <QString>
#include <QStringList>
#include <string>

// Runs xdotool and answers what it printed.
QString XdotoolOutput(const QStringList& arguments);

// Gives the window the focus and presses and releases the key there (an xdotool key name);
// false when the window did not take the focus, and nothing was pressed.
bool PressKeyIn(const QString& window, const QString& key);

// Whether the window (an id as xdotool prints it) exists and is mapped on the screen; asks the
// server about that window alone, so windows that come and go meanwhile cannot disturb it.
bool WindowShown(const QString& window);

// The names of the keys the X server holds down, blank-separated; empty when none is.
std::string HeldKeys();
