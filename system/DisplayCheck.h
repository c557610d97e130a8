#pragma once
// Whether a start can open windows. The windowing system's plug-in ends the process (an abort)
// when it finds no display, so a start that needs windows asks first and can say why it cannot
// run. No Qt; call before the application object exists.

#include <string>

// Empty when windows can be opened, or when a platform other than X11 was chosen (it reports for
// itself); else the reason, one line without a full stop.
std::string MissingDisplayReason();

// For a program that can't run without windows: when windows can't be opened, writes one line
// "<program>: cannot open a window: <reason>." to standard error and answers true (the program
// then ends with a non-zero status, having changed nothing); else false.
bool ReportMissingDisplay(const char* program);
