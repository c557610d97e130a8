// The plug-in's message box, a small Xlib/Xft window because the plug-in links no Qt (the same
// drawing as the filter plug-in's error box). Without a display the box is a line on standard
// error.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layerplug/Texts.h"

// Xlib's macros (Status, None, Bool) clash with our names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

bool JapaneseUi() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::strncmp(value, "ja", 2) == 0;
        }
    }
    return false;
}

// One open display with a font and colours; everything is released with it.
class XSurface {
public:
    XSurface() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            return;
        }
        screen_ = DefaultScreen(display_);
        font_ = XftFontOpenName(
            display_, screen_,
            JapaneseUi() ? "sans-serif:lang=ja:pixelsize=13" : "sans-serif:pixelsize=13");
        if (font_ == nullptr) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        Colormap map = DefaultColormap(display_, screen_);
        Visual* visual = DefaultVisual(display_, screen_);
        XftColorAllocName(display_, visual, map, "#e6e6e6", &text_);
        XftColorAllocName(display_, visual, map, "#3a3a3a", &button_);
        XftColorAllocName(display_, visual, map, "#2b2b2b", &back_);
    }
    ~XSurface() {
        if (display_ == nullptr) {
            return;
        }
        if (draw_ != nullptr) {
            XftDrawDestroy(draw_);
        }
        if (window_ != 0) {
            XDestroyWindow(display_, window_);
        }
        Colormap map = DefaultColormap(display_, screen_);
        Visual* visual = DefaultVisual(display_, screen_);
        XftColorFree(display_, visual, map, &text_);
        XftColorFree(display_, visual, map, &button_);
        XftColorFree(display_, visual, map, &back_);
        XftFontClose(display_, font_);
        XCloseDisplay(display_);
    }
    XSurface(const XSurface&) = delete;
    XSurface& operator=(const XSurface&) = delete;

    bool Open() const { return display_ != nullptr; }
    Display* display() const { return display_; }
    Window window() const { return window_; }
    int LineHeight() const { return font_->ascent + font_->descent + 2; }

    int TextWidth(const std::string& text) const {
        XGlyphInfo info{};
        XftTextExtentsUtf8(display_, font_, reinterpret_cast<const FcChar8*>(text.data()),
                           static_cast<int>(text.size()), &info);
        return info.xOff;
    }
    int AverageWidth() const { return std::max(1, TextWidth("abcdefghijklmnopqrstuvwxyz") / 26); }

    // Breaks text into lines of at most width pixels: at blanks, or between any two
    // characters for Japanese, whose blanks are not word breaks.
    std::vector<std::string> Wrap(const std::string& text, int width) const {
        const bool atBlanks = !JapaneseUi();
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            std::string paragraph = text.substr(start, end - start);
            while (!paragraph.empty()) {
                std::size_t fit = 0;
                std::size_t lastBlank = std::string::npos;
                std::size_t i = 0;
                while (i < paragraph.size()) {
                    std::size_t next = i + 1;
                    while (next < paragraph.size() &&
                           (static_cast<unsigned char>(paragraph[next]) & 0xC0) == 0x80) {
                        ++next;
                    }
                    if (TextWidth(paragraph.substr(0, next)) > width) {
                        break;
                    }
                    if (paragraph[i] == ' ') {
                        lastBlank = i;
                    }
                    fit = next;
                    i = next;
                }
                if (fit == 0) {
                    fit = i + 1;
                }
                std::size_t cut = fit;
                if (atBlanks && fit < paragraph.size() && lastBlank != std::string::npos &&
                    lastBlank > 0) {
                    cut = lastBlank + 1;
                }
                std::string line = paragraph.substr(0, cut);
                while (!line.empty() && line.back() == ' ') {
                    line.pop_back();
                }
                lines.push_back(line);
                paragraph.erase(0, cut);
            }
            start = end + 1;
        }
        return lines;
    }

    void MakeWindow(const char* title, int width, int height, unsigned long owner) {
        int x = (DisplayWidth(display_, screen_) - width) / 2;
        int y = (DisplayHeight(display_, screen_) - height) / 2;
        if (owner != 0) {
            Window root = 0;
            Window child = 0;
            int ox = 0;
            int oy = 0;
            unsigned ow = 0;
            unsigned oh = 0;
            unsigned border = 0;
            unsigned depth = 0;
            if (XGetGeometry(display_, owner, &root, &ox, &oy, &ow, &oh, &border, &depth) != 0 &&
                XTranslateCoordinates(display_, owner, root, 0, 0, &ox, &oy, &child) != 0) {
                x = ox + (static_cast<int>(ow) - width) / 2;
                y = oy + (static_cast<int>(oh) - height) / 2;
            }
        }
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen_), x, y,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      0, 0, back_.pixel);
        XSizeHints hints{};
        hints.flags = PPosition | PMinSize | PMaxSize;
        hints.x = x;
        hints.y = y;
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        XSetWMNormalHints(display_, window_, &hints);
        Xutf8SetWMProperties(display_, window_, title, title, nullptr, 0, nullptr, nullptr,
                             nullptr);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                        static_cast<int>(std::strlen(title)));
        if (owner != 0) {
            XSetTransientForHint(display_, window_, owner);
        }
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteAtom_, 1);
        XSelectInput(display_, window_,
                     ExposureMask | KeyPressMask | ButtonPressMask | FocusChangeMask);
        draw_ = XftDrawCreate(display_, window_, DefaultVisual(display_, screen_),
                              DefaultColormap(display_, screen_));
        XMapRaised(display_, window_);
        XFlush(display_);
    }

    void DrawLines(const std::vector<std::string>& lines, int x, int y) {
        for (const std::string& line : lines) {
            XftDrawStringUtf8(draw_, &text_, font_, x, y + font_->ascent,
                              reinterpret_cast<const FcChar8*>(line.data()),
                              static_cast<int>(line.size()));
            y += LineHeight();
        }
    }
    void DrawButton(int x, int y, int width, int height, const std::string& label) {
        XftDrawRect(draw_, &button_, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
        const int tx = x + (width - TextWidth(label)) / 2;
        const int ty = y + (height - LineHeight()) / 2 + font_->ascent + 1;
        XftDrawStringUtf8(draw_, &text_, font_, tx, ty,
                          reinterpret_cast<const FcChar8*>(label.data()),
                          static_cast<int>(label.size()));
    }
    bool IsClose(const XEvent& event) const {
        return event.type == ClientMessage &&
               static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom_;
    }

private:
    Display* display_ = nullptr;
    int screen_ = 0;
    XftFont* font_ = nullptr;
    XftColor text_{};
    XftColor button_{};
    XftColor back_{};
    Window window_ = 0;
    XftDraw* draw_ = nullptr;
    Atom deleteAtom_ = 0;
};

bool IsEnter(XEvent& event) {
    if (event.type != KeyPress) {
        return false;
    }
    const KeySym key = XLookupKeysym(&event.xkey, 0);
    return key == XK_Return || key == XK_KP_Enter;
}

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
