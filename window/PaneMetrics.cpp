/*
 * Picks the pane's width from a DPI value, either one passed in or the screen's.
 */
#include "window/PaneMetrics.h"

#include "app/ScreenMetrics.h"

int ParameterPaneWidthForDpi(int dpi) {
    if (dpi <= 96) {
        return 290;
    }
    if (dpi <= 120) {
        return 310;
    }
    return 5 * dpi - 350;
}

int ScreenParameterPaneWidth() {
    return ParameterPaneWidthForDpi(ScreenDpi());
}
