// The plug-in's two windows, small Xlib/Xft windows because the plug-in links no Qt: the wait
// dialog that serves the server's requests while the user works in the program's window, and
// the error box. Without a display both write to standard error instead.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostfilter/FilterGlobals.h"
#include "hostfilter/PluginState.h"

#include <poll.h>

// Xlib's macros (Status, None, Bool) clash with our names: its headers come last.
#include "pluginui/XSurface.h"

namespace {

using pluginui::IsEnter;
using pluginui::JapaneseUi;
using pluginui::XSurface;

using Clock = std::chrono::steady_clock;

std::string WaitText() {
    const std::string maker = identity::kMaker;
    if (JapaneseUi()) {
        return maker +
               " のプラグインが他のウィンドウで実行中です。 ホスト アプリケーションに戻るには、" +
               maker + " のウィンドウで [OK] または [キャンセル] を押してください。";
    }
    return "The " + maker + " plug-in is running in a different window.\nTo return to Photoshop, " +
           "please go to the " + maker + " Window and press OK or cancel.";
}

// The wait dialog's end: set by EndWaitDialog from inside a handler, or by Enter.
bool dialogEnded = false;

}  // namespace

void ShowFilterError(const std::string& text) {
    XSurface box;
    if (!box.Open()) {
        std::fprintf(stderr, "Error: %s\n", text.c_str());
        return;
    }
    box.RunOkBox("Error", text, HostWindow());
}

void FilterGlobals::EndWaitDialog() {
    dialogEnded = true;
}

int FilterGlobals::RunWaitDialog(unsigned long owner) {
    dialogEnded = false;
    bool serverLost = false;
    XSurface dialog;
    std::vector<std::string> lines;
    int w = 0;
    int h = 0;
    if (dialog.Open()) {
        w = dialog.AverageWidth();
        h = dialog.LineHeight();
        lines = dialog.Wrap(WaitText(), 50 * w);
        const int height = (static_cast<int>(lines.size()) + 3) * h;
        dialog.MakeWindow(identity::kProductVersion, 58 * w, height, owner);
    } else {
        std::fprintf(stderr, "%s\n", WaitText().c_str());
    }
    auto lastCheck = Clock::now();
    while (!dialogEnded) {
        if (dialog.Open()) {
            while (!dialogEnded && XPending(dialog.display()) > 0) {
                XEvent event;
                XNextEvent(dialog.display(), &event);
                if (event.type == Expose && event.xexpose.count == 0) {
                    dialog.DrawLines(lines, 4 * w, h);
                    XFlush(dialog.display());
                } else if (IsEnter(event)) {
                    // Enter ends the dialog; the run counts as cancelled.
                    dialogEnded = true;
                } else if (event.type == FocusIn && event.xfocus.mode == NotifyNormal) {
                    SendRaiseWindow();
                }
            }
            if (dialogEnded) {
                break;
            }
        }
        if (ServeOneRequest()) {
            while (!dialogEnded && ServeOneRequest()) {
            }
            lastCheck = Clock::now();
        } else if (Clock::now() - lastCheck > std::chrono::milliseconds(2000)) {
            lastCheck = Clock::now();
            if (!IsClientAlive()) {
                serverLost = true;
                dialogEnded = true;
            }
        }
        if (dialog.Open() && !dialogEnded) {
            pollfd watch{ConnectionNumber(dialog.display()), POLLIN, 0};
            poll(&watch, 1, 10);
        }
    }
    if (serverLost) {
        throw std::runtime_error("The remote process is not running.");
    }
    return 0;
}
