#pragma once
// The display's colour profile: the ICC profile that the X11 root window's
// "_ICC_PROFILE" property holds (set by the desktop's colour management), or
// an empty array when there is none (no X11 display, or no profile set);
// callers then use sRGB. GUI thread.

#include <QByteArray>

QByteArray DisplayProfileBytes();
