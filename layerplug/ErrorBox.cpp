// The plug-in's message box, a small Xlib/Xft window because the plug-in links no Qt (the same
// drawing as the filter plug-in's error box). Without a display the box is a line on standard
// error.

#include <cstdio>
#include <string>
#include <vector>

#include "layerplug/Texts.h"

// Xlib's macros (Status, None, Bool) clash with our names: its headers come last.
#include "pluginui/XSurface.h"

namespace {

using pluginui::IsEnter;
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
    const int w = box.AverageWidth();
    const int h = box.LineHeight();
    const std::vector<std::string> lines = box.Wrap(text, 50 * w);
    const int width = 58 * w;
    const int buttonWidth = 12 * w;
    const int buttonHeight = h + 10;
    const int height = h + static_cast<int>(lines.size()) * h + h + buttonHeight + h;
    box.MakeWindow(title.c_str(), width, height, ActiveWindow(box.display()));
    const int buttonX = width - buttonWidth - 4 * w;
    const int buttonY = height - buttonHeight - h;
    for (;;) {
        XEvent event;
        XNextEvent(box.display(), &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            box.DrawLines(lines, 4 * w, h);
            box.DrawButton(buttonX, buttonY, buttonWidth, buttonHeight, "OK");
            XFlush(box.display());
        } else if (IsEnter(event) || box.IsClose(event)) {
            return;
        } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) {
            return;
        } else if (event.type == ButtonPress && event.xbutton.x >= buttonX &&
                   event.xbutton.x < buttonX + buttonWidth && event.xbutton.y >= buttonY &&
                   event.xbutton.y < buttonY + buttonHeight) {
            return;
        }
    }
}

}  // namespace layerplug
