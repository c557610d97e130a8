#pragma once
// Why the window's redraw pacing runs: a tick of its 10 ms timer, a change of the preview's
// geometry (zoom, scroll, size), or a parameter or view setting.

enum RedrawReason : int {
    RedrawTimerTick = 1,
    RedrawGeometryChanged = 2,
    RedrawSettingChanged = 3,
};
