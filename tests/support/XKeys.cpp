#include "support/XKeys.h"

#include <QProcess>

// Xlib's macros (None, Bool, Status) clash with Qt's names: its headers come last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

QString XdotoolOutput(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(20000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool PressKeyIn(const QString& window, const QString& key) {
    XdotoolOutput({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    if (XdotoolOutput({QStringLiteral("getwindowfocus")}) != window) {
        return false;
    }
    XdotoolOutput({QStringLiteral("key"), key});
    return true;
}

bool WindowShown(const QString& window) {
    bool valid = false;
    const Window id = window.toULong(&valid);
    Display* display = valid ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        return false;
    }
    // A window that is gone answers BadWindow, which is "not shown" here, not a fatal error.
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes{};
    const bool shown =
        XGetWindowAttributes(display, id, &attributes) != 0 && attributes.map_state == IsViewable;
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return shown;
}

std::string HeldKeys() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return "(no display)";
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::string held;
    for (int code = 8; code < 256; ++code) {
        if (((keys[code / 8] >> (code % 8)) & 1) != 0) {
            const char* name = XKeysymToString(XkbKeycodeToKeysym(display, code, 0, 0));
            held += (held.empty() ? "" : " ") + std::string(name != nullptr ? name : "?");
        }
    }
    XCloseDisplay(display);
    return held;
}
