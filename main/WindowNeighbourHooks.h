#pragma once
// The editor window's neighbours joined to it: the preferences dialog and the first start's
// import, the preset catalogue's rescan, the news feed behind the news button and the
// notification banner. The hooks answer for the window attached last (the program has one).
// GUI thread only.

#include "app/EditorWindow.h"

class FilterWindow;

// Installs the hooks; call once before the application makes its window.
void InstallWindowNeighbours();

// Gives the window its news feed (a child of the window, which refreshes the news button once
// the feed has been read) and makes it the window the hooks answer for.
void AttachWindowNeighbours(FilterWindow& window);

// The editor window factory whose windows (made by `make`, the generic window by default) are
// attached as they are made.
EditorWindowFactory NeighbouredWindowFactory(EditorWindowFactory make = {});
