#pragma once
// The screen's horizontal resolution as the widgets size themselves by it: read once per
// process from the primary screen (96 when there is none, as on a display-less run), with an
// override for tests.

// The primary screen's logical horizontal DPI, read on first use and kept.
int ScreenDpi();

// Replaces the kept resolution (tests); 0 or less forgets it, so the next call reads the screen.
void SetScreenDpiForTesting(int dpi);

// A size in pixels scaled for ScreenDpi(): unchanged up to 96 DPI, x 1.25 up to 120, beyond
// that x ((dpi - 140) / 100 + 1.5), truncated.
int ScreenDpiScale(int size);
int ScaleForDpi(int size, int dpi);
