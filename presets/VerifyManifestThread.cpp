#include "presets/VerifyManifestThread.h"

#include <QFileInfo>
#include <QMetaObject>
#include <utility>

#include "presets/PresetListing.h"
#include "presets/SettingsManager.h"

namespace {

// Walks one folder and its sub-folders (paths end with "/").
void ScanFolder(const ManifestSnapshot& snapshot, const QString& folder, bool userTree,
                ManifestFindings& findings, VisitedFolders& visited) {
    const bool recent = folder.endsWith(QLatin1String("Recently Used/"));
    const QString tree = userTree ? snapshot.userFolder : snapshot.factoryFolder;
    if (!QFileInfo(folder).isDir() || !visited.Enter(folder)) {
        return;
    }
    for (const QString& file : ListSettingFiles(folder)) {
        const QString relative = (folder + file).mid(tree.size());
        const QString key = SettingsManager::MakeEntryKey(relative, userTree, recent);
        if (snapshot.keys.contains(key)) {
            continue;
        }
        if (userTree) {
            findings.newUserFiles = true;
        } else {
            // One missing factory preset is enough: the rest of this folder
            // cannot change the verdict.
            findings.factoryStale = true;
            return;
        }
    }
    for (const QString& sub : ListSubFolders(folder)) {
        ScanFolder(snapshot, folder + sub + QLatin1Char('/'), userTree, findings, visited);
    }
}

}  // namespace

ManifestFindings VerifyManifest(const ManifestSnapshot& snapshot) {
    ManifestFindings findings;
    // One walk per tree, as the catalogue's scan makes them.
    VisitedFolders factoryVisited;
    VisitedFolders userVisited;
    if (!snapshot.factoryFolder.isEmpty()) {
        ScanFolder(snapshot, snapshot.factoryFolder + QLatin1Char('/'), false, findings,
                   factoryVisited);
    }
    if (!snapshot.userFolder.isEmpty()) {
        ScanFolder(snapshot, snapshot.userFolder + QLatin1Char('/'), true, findings, userVisited);
    }
    for (qsizetype i = 0; i < snapshot.fullPaths.size(); ++i) {
        const QString& path = snapshot.fullPaths[i];
        if (!QFileInfo::exists(path)) {
            findings.entryMissing = true;
            break;
        }
        // A changed file may describe another preset than the cached entry; a new installation
        // replaces the factory files under the same names.
        if (!findings.entryChanged && i < snapshot.stamps.size() &&
            !snapshot.stamps[i].Matches(StampOfFile(path))) {
            findings.entryChanged = true;
        }
    }
    return findings;
}

VerifyManifestThread::VerifyManifestThread(SettingsManager* owner, ManifestSnapshot copy)
    : QThread(owner), catalogue(owner), snapshot(std::move(copy)) {
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void VerifyManifestThread::run() {
    const ManifestFindings findings = VerifyManifest(snapshot);
    // Runs on the catalogue's thread; dropped when the catalogue is gone.
    QMetaObject::invokeMethod(
        catalogue, [target = catalogue, findings] { target->ApplyFindings(findings); },
        Qt::QueuedConnection);
}
