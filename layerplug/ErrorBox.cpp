// The plug-in's message box, a small Xlib/Xft window because the plug-in links no Qt (the same
// drawing as the filter plug-in's error box). Without a display the box is a line on standard
// error.

#include <cstdio>
#include <string>

#include "layerplug/Texts.h"

// Xlib's macros (Status, None, Bool) clash with our names: its headers come last.
#include "pluginui/XSurface.h"

namespace {

using pluginui::XSurface;

// The editor's active window: the one that has the focus, if it is a real window.
Window ActiveWindow(Display* display) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == PointerRoot || focus == 1 ? 0 : focus;
}

}  // namespace

namespace layerplug {

void ShowErrorBox(const std::string& title, const std::string& text) {
    XSurface box;
    if (!box.Open()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    box.RunOkBox(title.c_str(), text, ActiveWindow(box.display()));
}

}  // namespace layerplug
