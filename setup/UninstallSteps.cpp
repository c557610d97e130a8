/*
 * Takes an installed product off the system, guided by what the key store and files.log recorded
 * about it. UninstallProduct first collects the roots, the folders inside which deleting is
 * allowed, and hands them to most of the steps. Logged files go first, then the folders they leave
 * empty, then shared components no other product still uses. A record must be read before the step
 * that deletes it, which fixes much of the order. Failures of single steps are not passed on.
 */
#include "setup/UninstallSteps.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "setup/FileDeletion.h"
#include "setup/Hosts.h"
#include "setup/InstallLogs.h"
#include "setup/InstallSteps.h"
#include "setup/RootedFiles.h"
#include "setup/SetupHelpers.h"
#include "setup/SetupPath.h"
#include "setup/TextHelpers.h"

namespace setup {

namespace {

using platform::KeyRoot;

// Each host has a subkey of its own below this key, with the plug-in's folder in its "PluginPath"
// value.
std::string HostsKey(const std::string& product) {
    return InstallationKey(product) + "\\hosts";
}

// Asks the kernel which file this process was started from; empty when the link can't be read.
std::string ProgramPath() {
    char target[4096];
    // readlink writes no terminator, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(target, static_cast<std::size_t>(length));
    // The uninstaller removes its own file; the link then reads "<path> (deleted)".
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) {
        path.resize(path.size() - deleted.size());
    }
    return path;
}

}  // namespace

// Builds the list of folders that bounds every deletion handed these roots. It depends on the host
// records, so it gives a shorter list once those are gone.
std::vector<std::string> InstallationRoots(const std::string& product) {
    std::vector<std::string> roots;
    AddRoot(roots, ProductProgramsFolder());
    if (CommonAppDataFolder().size() > 4) {
        AddRoot(roots, CommonAppDataFolder());
    }
    // A host's recorded folder counts only in the form the install wrote,
    // "<host folder>/Velmora/<product>"; the host folder is the root.
    for (const std::string& host : ListUserSubkeys(HostsKey(product))) {
        SetupPath folder(ReadUserString(HostsKey(product) + "\\" + host, "PluginPath"));
        const auto& parts = folder.Components();
        // At least three components are asked for so that something remains after two are removed.
        // "/opt/host/Velmora/Emulsor 5" yields the root "/opt/host", while "/Velmora/Emulsor 5" is
        // passed over, as it would make the whole file system a root.
        if (parts.size() >= 3 && parts[parts.size() - 1] == product &&
            parts[parts.size() - 2] == kMakerName) {
            folder.RemoveLast();
            folder.RemoveLast();
            AddRoot(roots, folder.ToString());
        }
    }
    AddRoot(roots, LightroomHost().GetPath(HostPathKind::PresetFolder));
    AddRoot(roots, DesktopFolder());
    AddRoot(roots, MenuFolder());
    return roots;
}

std::string LogBesideProgram(const std::string& programPath) {
    SetupPath log(programPath.empty() ? ProgramPath() : programPath);
    // With no program path there is no log either; RemoveLoggedFiles takes the empty result as
    // nothing to do.
    if (log.Empty()) {
        return {};
    }
    log.RemoveLast();
    log.Append(kFilesLogName);
    return log.ToString();
}

// Runs the steps and returns 0 whatever they returned, so one that fails doesn't keep the later
// ones from running.
int UninstallProduct(const std::string& product, const std::string& logPath) {
    // The roots are read before the steps remove the records they come from.
    const std::vector<std::string> roots = InstallationRoots(product);
    // The logged files go before the folder steps, since those remove only folders that are
    // already empty.
    RemoveLoggedFiles(logPath.empty() ? LogBesideProgram() : logPath, roots);
    RemoveSettingsData(product, roots);
    RemoveApplicationFolder(product, roots);
    ReleaseQuillary(product);
    if (const std::string presets = LightroomHost().GetPath(HostPathKind::PresetFolder);
        !presets.empty()) {
        DeleteFileAndEmptyParents(SetupPath(presets).ToString() + "/" + product + ".lrtemplate",
                                  roots);
    }
    ReleaseLayvance(product, roots);
    RemoveShortcuts(product, roots);
    for (const std::string& host : ListUserSubkeys(HostsKey(product))) {
        const std::string folder = ReadUserString(HostsKey(product) + "\\" + host, "PluginPath");
        if (!folder.empty()) {
            // What the install put there went with the log; the folders it made go now.
            RemoveEmptyFolders(folder, roots);
        }
        // The host's record goes after its folder was read from it; the other way round the path
        // would be lost.
        DeleteRegistryTree(KeyRoot::kUser, HostsKey(product), host, 0);
    }
    DeleteRegistryTree(KeyRoot::kMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                       kDisplayName, 2);
    return 0;
}

int UninstallInstalledProduct(const std::string& product) {
    return UninstallProduct(product, InstalledFilesLogPath());
}

// Deletes each file the log names, then the log itself. An empty path or an unreadable log leaves
// nothing to delete and still returns 0.
int RemoveLoggedFiles(const std::string& logPath, const std::vector<std::string>& roots) {
    if (logPath.empty()) {
        return 0;
    }
    // The log is read to its end and closed before anything is deleted, so the deletions can't
    // disturb the reading.
    std::vector<std::string> lines;
    {
        std::ifstream log(logPath, std::ios::binary);
        for (std::string line; std::getline(log, line);) {
            // Accepts lines ended by CR LF too; a CR left on the line would become part of the
            // file name.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // A line of one character, such as "/", can't name an installed file and is dropped.
            if (line.size() >= 2) {
                lines.push_back(line);
            }
        }
    }
    for (const std::string& line : lines) {
        DeleteFileAndEmptyParents(line, roots);
    }
    // The log itself lies beside the uninstaller, in the programs folder or the folder the
    // uninstaller was started from.
    SetupPath logFolder(logPath);
    const std::string logName = logFolder.LastComponent();
    logFolder.RemoveLast();
    // The log's folder joins a copy of the roots, after the lines were handled. That way a log
    // kept elsewhere can be removed without widening where its lines may delete.
    Roots logRoots = roots;
    AddRoot(logRoots, logFolder.ToString());
    RootedFolder folder;
    // Deleting by name relative to the opened folder keeps the deletion in the folder that was
    // checked, even if the path to it changes meanwhile.
    if (folder.Open(logFolder.ToString(), logRoots) == 0) {
        unlinkat(folder.Fd(), logName.c_str(), 0);
    }
    return 0;
}

int RemoveSettingsData(const std::string& product, const std::vector<std::string>& roots) {
    if (CommonAppDataFolder().size() <= 4) {
        return 0;
    }
    SetupPath folder(CommonAppDataFolder());
    folder.Append(kMakerName);
    folder.Append(product);
    // The factory settings were logged file by file; a user's own files there stay.
    RemoveEmptyFolders(folder.ToString(), roots);
    return 0;
}

// The folder comes from the installation's record; ENOENT says that none was recorded.
int RemoveApplicationFolder(const std::string& product, const std::vector<std::string>& roots) {
    const std::string folder = ReadUserString(InstallationKey(product), "StandalonePath64");
    if (folder.empty()) {
        return ENOENT;
    }
    return RemoveEmptyFolders(folder, roots);
}

// The viewer's key holds one value per product using it, named after the product and holding the
// viewer's folder. That list of names serves as the use count.
int ReleaseQuillary(const std::string& product) {
    const std::vector<std::string> names = ListMachineValueNames(kViewerKey);
    // Exactly one name, and it is this product: with any other name listed, the viewer has to
    // stay.
    if (names.size() == 1 && names.front() == product) {
        // This product is the viewer's last user. Its folder goes only from inside the
        // programs folder.
        const std::string folder = ReadMachineString(kViewerKey, product);
        // Only the programs folder serves as root here, a narrower bound than the other steps use,
        // because a whole tree is deleted and not just logged files.
        const std::vector<std::string> programs = {SetupPath(ProductProgramsFolder()).ToString()};
        if (!folder.empty() && LiesInsideRoots(folder, programs)) {
            DeleteFolderTree(folder, programs);
            DeleteFileAndEmptyParents(folder, programs);
        }
        DeleteRegistryTree(KeyRoot::kMachine, kViewerKey, "", 0);
    }
    // With other users left, only this product's entry goes and the count drops by one.
    DeleteRegistryValue(KeyRoot::kMachine, kViewerKey, product);
    return 0;
}

// Deletes the component files that no other product lists, then this product's list. The older
// records are moved first so that the lists read below take them in.
int ReleaseLayvance(const std::string& product, const std::vector<std::string>& roots) {
    MigrateEmulsor3Layvance();
    MigrateBrushvale3Layvance();
    const std::vector<std::string> mine = ListLayvanceFiles(product);
    const std::vector<std::string> others = ListOtherLayvanceFiles(product);
    for (const std::string& path : mine) {
        // Paths are compared as text, exactly. If this product lists a and b and another lists b,
        // only a is deleted.
        if (std::find(others.begin(), others.end(), path) == others.end()) {
            DeleteFileAndEmptyParents(path, roots);
        }
    }
    return DeleteRegistryTree(KeyRoot::kUser, kLayvanceKey, product, 0);
}

// The paths are the data of the values; the value names serve only to reach them.
std::vector<std::string> ListLayvanceFiles(const std::string& product) {
    const std::string key = std::string(kLayvanceKey) + "\\" + product;
    std::vector<std::string> files;
    for (const std::string& name : ListUserValueNames(key)) {
        files.push_back(ReadUserString(key, name));
    }
    return files;
}

// Joins the lists of all products but this one. A path may occur more than once, which doesn't
// matter for the search in ReleaseLayvance.
std::vector<std::string> ListOtherLayvanceFiles(const std::string& product) {
    std::vector<std::string> files;
    for (const std::string& name : ListUserSubkeys(kLayvanceKey)) {
        if (name != product) {
            const std::vector<std::string> theirs = ListLayvanceFiles(name);
            files.insert(files.end(), theirs.begin(), theirs.end());
        }
    }
    return files;
}

void MigrateEmulsor3Layvance() {
    const std::string previous = std::string(kLayvanceKey) + "\\Emulsor 3";
    for (const std::string& name : ListUserValueNames(kLayvance3Key)) {
        const std::string text = ReadUserString(kLayvanceKey, name);
        WriteRegistryString(KeyRoot::kUser, previous, name, text, 0);
        DeleteRegistryValue(KeyRoot::kUser, kLayvanceKey, name);
    }
}

// Moves this product's file list from the older key to the current one. Once moved, the old key
// has no names left and further calls return at once.
void MigrateBrushvale3Layvance() {
    const std::string older = std::string(kLayvance3Key) + "\\Brushvale 3";
    const std::vector<std::string> names = ListUserValueNames(older);
    if (names.empty()) {
        return;
    }
    const std::string current = std::string(kLayvanceKey) + "\\Brushvale 3";
    for (const std::string& name : names) {
        // The old record doubled its backslashes. They are made single so that the paths can match
        // those other products list.
        WriteRegistryString(KeyRoot::kUser, current, name,
                            ReplaceAll(ReadUserString(older, name), "\\\\", "\\"), 0);
    }
    // The old list goes only after every value was written to the new place.
    DeleteRegistryTree(KeyRoot::kUser, kLayvance3Key, "Brushvale 3", 0);
}

// Takes the shortcut paths from the product's record. The file name is checked as well, so a
// record pointing at some other file deletes nothing.
int RemoveShortcuts(const std::string& product, const std::vector<std::string>& roots) {
    const std::string key = ShortcutRecordKey(product);
    for (const std::string& name : ListUserValueNames(key)) {
        const std::string path = ReadUserString(key, name);
        // Only a shortcut of ours, and only inside a root; the values stay.
        if (SetupPath(path).LastComponent() == kShortcutFileName) {
            DeleteFileAndEmptyParents(path, roots);
        }
    }
    return 0;
}

}  // namespace setup
