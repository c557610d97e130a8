/*
 * Finds out whether the X display that the program would use can be opened, and prints the reason
 * when it cannot. An empty reason means either that the display opened or that the environment
 * selects a platform that skips the X check.
 */
#include "system/DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

std::string MissingDisplayReason() {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    // Compares the prefix only: "xcb" with or without a suffix goes on to the check, while
    // "offscreen" returns at once.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) {
        return std::string();
    }
    // A Wayland session is served by its own plug-in when no platform is named.
    if (platform.empty() && Environment("XDG_SESSION_TYPE") == "wayland" &&
        !Environment("WAYLAND_DISPLAY").empty()) {
        return std::string();
    }
    const std::string display = Environment("DISPLAY");
    if (display.empty()) {
        return "no display is available (DISPLAY is not set)";
    }
    // A null name makes Xlib read DISPLAY itself.
    Display* connection = XOpenDisplay(nullptr);
    if (connection == nullptr) {
        return "the display '" + display + "' cannot be opened";
    }
    XCloseDisplay(connection);
    return std::string();
}

bool ReportMissingDisplay(const char* program) {
    const std::string missing = MissingDisplayReason();
    if (missing.empty()) {
        return false;
    }
    std::fprintf(stderr, "%s: cannot open a window: %s.\n", program, missing.c_str());
    return true;
}
