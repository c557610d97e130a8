/*
 * Draws small fixed-size windows with Xlib and Xft: the constructor acquires the display, font and
 * three colours, MakeWindow adds a window with its drawing target, and the Draw methods paint into
 * it. RunOkBox ties these together in a blocking loop, laying the box out in font measures and
 * repainting on Expose. Check Open() first, since measuring and drawing use the display and font
 * unchecked, and call MakeWindow before drawing. The window stays on screen until the surface is
 * destroyed, even after RunOkBox has returned.
 */
#pragma once
// The plug-ins' own small windows: the filter plug-in's wait dialog and error box and the
// automation plug-in's message box are Xlib/Xft windows, because the plug-ins link no Qt.
// XSurface is one open display with a font and colours, released with it; without a display
// Open() is false and the callers write to standard error instead. Texts are UTF-8.
//
// Xlib's macros (Status, None, Bool) clash with other names: include this header last.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pluginui/UiLanguage.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace pluginui {

// The type is tested first because XEvent is a union whose key member is valid only for key
// events. Index 0 asks for the unshifted symbol, so modifiers make no difference.
inline bool IsEnter(XEvent& event) {
    if (event.type != KeyPress) {
        return false;
    }
    const KeySym key = XLookupKeysym(&event.xkey, 0);
    return key == XK_Return || key == XK_KP_Enter;
}

class XSurface {
public:
    XSurface() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            return;
        }
        screen_ = DefaultScreen(display_);
        // The size is in pixels, so the text does not scale with the screen's DPI. With lang=ja
        // fontconfig prefers a font that covers Japanese.
        font_ = XftFontOpenName(
            display_, screen_,
            JapaneseUi() ? "sans-serif:lang=ja:pixelsize=13" : "sans-serif:pixelsize=13");
        // A null display is the one sign of failure Open() reads, so a missing font must end in
        // the same state. The destructor then also skips the colours, which are not allocated yet.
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
    // The order matters: the draw goes before the window it targets, and the display last because
    // the other calls need it. Draw and window have their own tests since they do not exist until
    // MakeWindow.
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
    // A copy would release the same X resources a second time.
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
        // xOff is the pen advance, so blanks at the end count, which the ink width would leave
        // out.
        return info.xOff;
    }
    // The unit for horizontal layout, kept at 1 or more so that sizes multiplied from it cannot
    // become zero.
    int AverageWidth() const { return std::max(1, TextWidth("abcdefghijklmnopqrstuvwxyz") / 26); }

    // Breaks text into lines of at most width pixels: at blanks, or between any two
    // characters for Japanese, whose blanks are not word breaks.
    std::vector<std::string> Wrap(const std::string& text, int width) const {
        const bool atBlanks = !JapaneseUi();
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Each pass takes one paragraph up to a newline. An empty paragraph adds no line, so blank
        // lines in the text vanish and an empty text gives an empty list. At the end of the text,
        // start becomes size + 1, which stops the loop.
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
                    // Bytes of the form 10xxxxxx continue a UTF-8 character, so next lands on the
                    // start of the following one and no character is measured in halves.
                    while (next < paragraph.size() &&
                           (static_cast<unsigned char>(paragraph[next]) & 0xC0) == 0x80) {
                        ++next;
                    }
                    // The whole prefix is measured again for each character, so fit ends as the
                    // byte length of the longest prefix within width.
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
                // If "one two three" fits up to "one two t", fit is 9 and lastBlank 7, so cut is
                // 8: the line becomes "one two" once its blank is trimmed, and "three" remains. A
                // word with no blank before it is cut at fit, and a remainder that fits whole is
                // not cut at a blank.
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

    // Expects an open surface and one call per surface, since the destructor releases just the
    // window and draw held last. An owner of 0 means none.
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
            // XGetGeometry gives a position relative to the owner's parent, so
            // XTranslateCoordinates replaces it with root coordinates. An owner 800 wide at x 100
            // puts a box 300 wide at 100 + 250 = 350. If either call returns 0, the box stays
            // centred on the screen.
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
        // Equal minimum and maximum sizes tell the window manager that the window cannot be
        // resized.
        hints.flags = PPosition | PMinSize | PMaxSize;
        hints.x = x;
        hints.y = y;
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        XSetWMNormalHints(display_, window_, &hints);
        Xutf8SetWMProperties(display_, window_, title, title, nullptr, 0, nullptr, nullptr,
                             nullptr);
        // _NET_WM_NAME carries the title explicitly as UTF-8, which window managers prefer to the
        // older WM_NAME.
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                        static_cast<int>(std::strlen(title)));
        if (owner != 0) {
            XSetTransientForHint(display_, window_, owner);
        }
        // Without this protocol, closing the window would make the window manager cut the
        // connection instead of sending the message IsClose looks for.
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteAtom_, 1);
        // Events are selected before mapping, or the first Expose could be missed and the window
        // stay blank.
        XSelectInput(display_, window_,
                     ExposureMask | KeyPressMask | ButtonPressMask | FocusChangeMask);
        draw_ = XftDrawCreate(display_, window_, DefaultVisual(display_, screen_),
                              DefaultColormap(display_, screen_));
        XMapRaised(display_, window_);
        XFlush(display_);
    }

    void DrawLines(const std::vector<std::string>& lines, int x, int y) {
        for (const std::string& line : lines) {
            // Xft places text by its baseline, while y is the top of the line, hence the added
            // ascent.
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
        // LineHeight includes two spare pixels; the final 1 puts half of them above the label.
        const int ty = y + (height - LineHeight()) / 2 + font_->ascent + 1;
        XftDrawStringUtf8(draw_, &text_, font_, tx, ty,
                          reinterpret_cast<const FcChar8*>(label.data()),
                          static_cast<int>(label.size()));
    }
    // Meaningful only after MakeWindow, which sets the atom compared here.
    bool IsClose(const XEvent& event) const {
        return event.type == ClientMessage &&
               static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom_;
    }

    // The error box: the text wrapped above an OK button, over `owner`; returns once the user
    // presses Enter or Escape, clicks OK or closes the window. Needs an open surface.
    void RunOkBox(const char* title, const std::string& text, unsigned long owner) {
        const int w = AverageWidth();
        const int h = LineHeight();
        const std::vector<std::string> lines = Wrap(text, 50 * w);
        // The 58 units are 50 of text and a margin of 4 on either side.
        const int width = 58 * w;
        const int buttonWidth = 12 * w;
        const int buttonHeight = h + 10;
        // From the top: margin, text, gap, button, margin. With h = 18 and two lines this is 18 +
        // 36 + 18 + 28 + 18 = 118, so the button starts at 72, one line below the text's end at
        // 54.
        const int height = h + static_cast<int>(lines.size()) * h + h + buttonHeight + h;
        MakeWindow(title, width, height, owner);
        const int buttonX = width - buttonWidth - 4 * w;
        const int buttonY = height - buttonHeight - h;
        for (;;) {
            XEvent event;
            XNextEvent(display_, &event);
            // Exposes come in series; count 0 marks the last, so the box is painted once per
            // series. The server has already filled the background.
            if (event.type == Expose && event.xexpose.count == 0) {
                DrawLines(lines, 4 * w, h);
                DrawButton(buttonX, buttonY, buttonWidth, buttonHeight, "OK");
                XFlush(display_);
            } else if (IsEnter(event) || IsClose(event)) {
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

private:
    // Null means not open; the font and colours below are then not held either.
    Display* display_ = nullptr;
    int screen_ = 0;
    XftFont* font_ = nullptr;
    XftColor text_{};
    XftColor button_{};
    XftColor back_{};
    // 0 until MakeWindow, as draw_ is null until then.
    Window window_ = 0;
    XftDraw* draw_ = nullptr;
    Atom deleteAtom_ = 0;
};

}  // namespace pluginui
