#pragma once
// The parameter pane's width for windows that size it by the screen's horizontal resolution
// rather than by the font (the generic window uses the font: FilterWindow::ParameterPaneWidth).

// 290 up to 96 DPI, 310 up to 120, 5 x dpi - 350 above.
int ParameterPaneWidthForDpi(int dpi);

// ParameterPaneWidthForDpi of ScreenDpi() (app/ScreenMetrics.h), which reads 96 without a
// screen, so a run without one gets 290.
int ScreenParameterPaneWidth();
