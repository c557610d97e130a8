#pragma once
// The icon drawings make_icons writes (resources/tools/make_icons.cpp).

#include <QImage>
#include <QString>

// Draws the preset browser's icons into <resources>/icons/browser; false when one fails.
bool DrawBrowserIcons(const QString& resourcesFolder);
