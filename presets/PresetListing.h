#pragma once
// Folder listings of the preset trees: setting files ("*.f1s", the suffix in
// any case, files only) and sub-folders, dot-files and dot-folders included,
// each sorted by name in plain UTF-16 order (upper case before lower case).

#include <QString>
#include <QStringList>

// Names only; empty for a folder that does not exist.
QStringList ListSettingFiles(const QString& folder);
QStringList ListSubFolders(const QString& folder);
