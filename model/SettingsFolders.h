#pragma once
// The settings roots below the data folders and the containment check for
// paths built from outside names.
//
// Roots: <data>/Velmora/Emulsor 5, where <data> is the all-users data folder
// (factory settings and textures) or the per-user data folder (user settings).
// An empty answer means the folder is missing: nothing is then read from or
// created at the file-system root.

#include <QString>

// The absolute factory settings root when it exists, else the empty text.
// Never creates it.
QString FactorySettingsRoot();

// The absolute user settings root, created with its parents when missing;
// the empty text when it cannot be created.
QString UserSettingsRoot();

// folder + "/" + relativePath, cleaned, when that path lies strictly inside the
// folder; the empty text when the folder is empty, the relative path is empty,
// absolute or holds a NUL, or the path would leave the folder ("..").
QString ResolveInsideFolder(const QString& folder, const QString& relativePath);
