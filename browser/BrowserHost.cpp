#include "browser/BrowserHost.h"

namespace {
PresetBrowserWindow* g_window = nullptr;
PresetBrowserCatalogue* g_catalogue = nullptr;
}  // namespace

void SetPresetBrowserWindow(PresetBrowserWindow* window) {
    g_window = window;
}
PresetBrowserWindow* CurrentPresetBrowserWindow() {
    return g_window;
}
void SetPresetBrowserCatalogue(PresetBrowserCatalogue* catalogue) {
    g_catalogue = catalogue;
}
PresetBrowserCatalogue* CurrentPresetBrowserCatalogue() {
    return g_catalogue;
}
