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

// What a setting file held when it was read, as far as the check of the
// manifest can tell without opening it: its size and modification time (ms
// since the epoch). Unknown (size -1) for a manifest written without them;
// an unknown stamp never matches a file.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;

    bool Known() const { return size >= 0; }
    bool Matches(const FileStamp& other) const {
        return Known() && size == other.size && modified == other.modified;
    }
};

// The file's stamp now; unknown when it is not a readable file.
FileStamp StampOfFile(const QString& path);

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
