#pragma once
// Folder listings of the preset trees: setting files ("*.f1s", the suffix in
// any case, files only) and sub-folders, dot-files and dot-folders included,
// each sorted by name in plain UTF-16 order (upper case before lower case).
// Links to folders are listed like folders; a walk that follows them keeps a
// VisitedFolders so that each real folder is entered once, whatever links
// lead back into the tree.

#include <QSet>
#include <QString>
#include <QStringList>

// Names only; empty for a folder that does not exist.
QStringList ListSettingFiles(const QString& folder);
QStringList ListSubFolders(const QString& folder);

class VisitedFolders {
public:
    // True the first time a folder's real path is entered; false for a folder
    // entered before (through a link or otherwise) and for one that is gone.
    bool Enter(const QString& folder);

private:
    QSet<QString> entered;
};
