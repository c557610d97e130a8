#pragma once
// VerifyManifestThread: the once-per-start check of "manifest.xml" against
// the disk. It works only on the copy of the catalogue it is given (the two
// tree folders, every entry's key, full path and file stamp), only lists
// folders and tests files (their size and time, never their contents), deletes nothing, and hands
// its findings to the catalogue on the GUI thread through a queued call. The catalogue waits for it
// before it goes.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include "presets/PresetListing.h"

class SettingsManager;

// What the check needs, copied on the GUI thread.
struct ManifestSnapshot {
    QString factoryFolder;
    QString userFolder;
    QSet<QString> keys;
    QStringList fullPaths;    // in key order
    QList<FileStamp> stamps;  // of the same entries
};

struct ManifestFindings {
    bool factoryStale = false;  // a factory file the catalogue lacks
    bool entryMissing = false;  // an entry whose file is gone
    bool entryChanged = false;  // an entry whose file is not the one it was read from
    bool newUserFiles = false;  // a user file the catalogue lacks
};

// The check itself, on whatever thread calls it.
ManifestFindings VerifyManifest(const ManifestSnapshot& snapshot);

class VerifyManifestThread : public QThread {
public:
    VerifyManifestThread(SettingsManager* catalogue, ManifestSnapshot snapshot);

protected:
    void run() override;

private:
    SettingsManager* catalogue;
    ManifestSnapshot snapshot;
};
