#pragma once
// The icon drawings make_icons writes (resources/tools/make_icons.cpp).

#include <QImage>
#include <QString>

// Writes the image as a PNG; false, with a message on standard error, when it cannot.
bool SaveIcon(const QImage& image, const QString& path);

// Draws the preset browser's icons into <resources>/icons/browser; false when one fails.
bool DrawBrowserIcons(const QString& resourcesFolder);
