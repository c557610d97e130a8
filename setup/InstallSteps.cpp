/*
 * Carries out an installation: it checks the runtime, unpacks the archives, writes registry values
 * and desktop entries, and registers the uninstaller. PerformInstall puts the logs around
 * RunInstall, which calls the steps in an order that later ones depend on; the uninstall entry and
 * the shortcuts, for example, use the `applicationPath` that InstallApplication sets. The steps
 * share the InstallContext, which carries the roots, the stop flag, the log state and the texts a
 * sink reads when an event reaches it. After the runtime check, a failed step does not by itself
 * end the run.
 */
#include "setup/InstallSteps.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/KeyStore.h"
#include "setup/FileDeletion.h"
#include "setup/Hosts.h"
#include "setup/InstallLogs.h"
#include "setup/InstallModel.h"
#include "setup/RootedFiles.h"
#include "setup/SetupHelpers.h"
#include "setup/SetupPath.h"
#include "setup/StringTable.h"
#include "setup/TextHelpers.h"
#include "setup/ZipPayload.h"

namespace setup {

namespace {

// Step and item texts of the runtime check.
constexpr int kTextInstallingRuntimes = 252;
constexpr int kText64BitRuntimes = 254;

// The runtime check's own output kept for the error question.
constexpr std::size_t kRuntimeMessageLimit = 2048;

// A null sink is allowed throughout: the steps then run without reporting progress.
void Send(IInstallProgressEventSink* sink, int code) {
    if (sink != nullptr) {
        sink->ProgressEvent(code);
    }
}

std::string Join(const std::string& folder, std::string_view name) {
    SetupPath path(folder);
    path.Append(name);
    return path.ToString();
}

// A failed step's message in the error question: the item it concerns and what went wrong.
void ReportStep(InstallContext& context, IInstallProgressEventSink* sink, const std::string& item,
                const std::string& message) {
    if (sink == nullptr) {
        return;
    }
    // Both texts must be set before the event, because the event carries only a code and the
    // receiver finds the item and the message in the context.
    context.currentItem = item;
    context.archiveErrorText = message;
    sink->ProgressEvent(kEventFailed);
}

// 16 random bytes as the UUID text form: lower-case hexadecimal in groups of 8-4-4-4-12,
// version 4, variant 1.
std::string NewUuidText() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from the bytes it already has.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Version and variant replace the upper bits only. A byte 6 of 0xAB becomes 0x4B, so the third
    // group starts with 4; a byte 8 of 0xFF becomes 0xBF, so the fourth starts with 8, 9, a or b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 digits, 4 hyphens and the terminating zero make 37.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of other
// UTF-8 characters stay whole.
std::string ToUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// A value of a desktop entry's Exec key that runs `path` as one argument: quoted, with the
// characters the quoting reserves escaped, then the backslashes of the value itself doubled.
std::string ExecArgument(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    // Must follow the loop, since the backslashes added there need doubling as well. The path
    // /a$b% is first quoted as "/a\$b%" and ends as "/a\\$b%%"; a single backslash in the path
    // ends as four. The percent sign is doubled because a single one starts a field code.
    return ReplaceAll(ReplaceAll(quoted, "\\", "\\\\"), "%", "%%");
}

// A value of a desktop entry's string key: no line breaks, backslashes escaped.
std::string EntryValue(const std::string& text) {
    // Backslashes go first. Done last, this would double the backslash of each \n and \r put in
    // below.
    std::string value = ReplaceAll(text, "\\", "\\\\");
    value = ReplaceAll(value, "\n", "\\n");
    return ReplaceAll(value, "\r", "\\r");
}

// A key is looked up as a folder below the store's "native" folder, one level per component. It
// says whether the key is there, not whether it has values.
bool KeyExists(platform::KeyRoot root, const std::string& key) {
    std::string folder = platform::KeyStoreRoot(root) + "/native";
    const SetupPath path(key);
    for (const std::string& part : path.Components()) {
        folder += "/" + part;
    }
    return IsFolder(folder);
}

// Whatever is not empty, "0", "false" or "FALSE" counts as chosen; the comparison is by exact
// spelling.
bool ChoiceMade(const std::string& text) {
    return !(text.empty() || text == "0" || text == "false" || text == "FALSE");
}

// The ".f1s" association: a shared-mime-info package for the type and a desktop entry that
// opens it with the settings viewer, both in the shared data folder.
void WriteSettingAssociation(InstallContext& context, IInstallProgressEventSink* sink,
                             const std::string& viewerPath) {
    const std::string data = CommonAppDataFolder();
    // A path of four characters or fewer is taken as no usable data folder. ProductDataFolder,
    // InstallRoots and WriteMachineIdFile use the same limit, so they agree on whether there is
    // one.
    if (data.size() <= 4) {
        return;
    }
    const Roots roots = EffectiveRoots(context);
    // Reports a failed write and returns, so a failure of the first file does not keep the second
    // from being written.
    const auto write = [&](const std::string& path, const std::string& text) {
        std::string message;
        if (WriteFileBelowRoots(path, text, 0644, roots, true, &message) != 0) {
            ReportStep(context, sink, path, message);
        }
    };
    const std::string packages = Join(data, "mime/packages");
    {
        const std::string mime =
            std::string(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                "  <mime-type type=\"") +
            kSettingMimeType +
            "\">\n"
            "    <comment>Velmora Setting File</comment>\n"
            "    <glob pattern=\"*.f1s\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n";
        write(Join(packages, kSettingMimeFileName), mime);
    }
    const std::string applications = Join(data, "applications");
    {
        // The " %f" is added outside ExecArgument, which would double its percent sign and so turn
        // the field code into plain text.
        const std::string entry = std::string(
                                      "[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Name=Velmora Setting File\n"
                                      "Exec=") +
                                  ExecArgument(viewerPath) +
                                  " %f\n"
                                  "Terminal=false\n"
                                  "NoDisplay=true\n"
                                  "MimeType=" +
                                  kSettingMimeType + ";\n";
        write(Join(applications, kViewerDesktopFileName), entry);
    }
    // The desktop's caches learn of the new type; their absence changes nothing.
    std::string ignored;
    int status = 0;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"/usr/bin/update-mime-database", Join(data, "mime")},
          std::vector<std::string>{"/usr/bin/update-desktop-database", applications}}) {
        // Both tools read the folders filled above, so they run after the writes. Each has 30
        // seconds at most, and its outcome is not looked at.
        if (access(command[0].c_str(), X_OK) == 0) {
            RunBounded(command, "/", std::chrono::seconds(30), kRuntimeCheckSlice, {}, ignored, 0,
                       status);
        }
    }
}

// A desktop entry for the application at `shortcut`; 0 or an errno value.
int WriteShortcut(const std::string& shortcut, const std::string& applicationPath, mode_t mode,
                  const Roots& roots, std::string& message) {
    // The name and the path take different escapes: EntryValue serves a plain string key,
    // ExecArgument the command line. The field code %F stays outside the escaping so that it still
    // stands for the files to open.
    const std::string entry = std::string(
                                  "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=") +
                              EntryValue(kProductName) +
                              "\n"
                              "Exec=" +
                              ExecArgument(applicationPath) +
                              " %F\n"
                              "Terminal=false\n"
                              "Categories=Graphics;Photography;\n";
    return WriteFileBelowRoots(shortcut, entry, mode, roots, false, &message);
}

}  // namespace

std::string ProductKey(const std::string& product) {
    return std::string("Software\\") + kMakerName + "\\" + product;
}

std::string InstallationKey(const std::string& product) {
    return ProductKey(product) + "\\installation";
}

// The host's display name is part of the key, so two hosts with the same display name would share
// one key.
std::string HostInstallationKey(const std::string& product, const IVelmoraHost& host) {
    return InstallationKey(product) + "\\hosts\\" + host.DisplayName();
}

std::string ShortcutRecordKey(const std::string& product) {
    return InstallationKey(product) + "\\shortcuts";
}

// An empty result means there is no usable data folder; InstallTranslations and InstallSettings
// test for it before they write.
std::string ProductDataFolder() {
    const std::string data = CommonAppDataFolder();
    if (data.size() <= 4) {
        return {};
    }
    SetupPath folder(data);
    folder.Append(kMakerName);
    folder.Append(kProductName);
    return folder.ToString();
}

std::string ViewerFolder() {
    return Join(ProductProgramsFolder(), kViewerFolderName);
}

// The pairs are applied in order to the growing text, so a later pair also replaces placeholders
// that an earlier value brought in. With {"$a$", "$b$"} before {"$b$", "x"}, "$a$" ends as "x".
std::string FillTemplate(std::string text,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [placeholder, value] : pairs) {
        text = ReplaceAll(text, placeholder, value);
    }
    return text;
}

// Collects the folders the run may write below. The hosts must be in the context before the first
// call whose result is stored, because RunInstall and PerformInstall keep a filled list and do not
// compute it again.
Roots InstallRoots(const InstallContext& context) {
    Roots roots;
    AddRoot(roots, ProductProgramsFolder());
    if (CommonAppDataFolder().size() > 4) {
        AddRoot(roots, CommonAppDataFolder());
    }
    AddRoot(roots, TempFolder());
    AddRoot(roots, DesktopFolder());
    AddRoot(roots, MenuFolder());
    for (const IVelmoraHost* host : context.hosts) {
        if (host != nullptr) {
            AddRoot(roots, host->GetPath(HostPathKind::PluginFolder));
            AddRoot(roots, host->GetPath(HostPathKind::PresetFolder));
        }
    }
    return roots;
}

void PerformInstall(InstallContext& context, IInstallProgressEventSink* sink) {
    CancelPendingFileOperations(kProductName);
    if (context.roots.empty()) {
        // Settled before the log is opened, so that the logs and the steps work with one and the
        // same list.
        context.roots = InstallRoots(context);
    }
    // Must come before RunInstall: it empties the log state, and lines recorded earlier would be
    // lost from it.
    OpenFilesLog(context);
    RunInstall(context, sink);
    // Runs also when RunInstall returned early, so a stopped run still gets its logs.
    WriteInstallLogs(context);
}

void RunInstall(InstallContext& context, IInstallProgressEventSink* sink) {
    // Clears the outcome of an earlier run. The lists of created folders and written files are not
    // cleared and go on growing if a context is used again.
    context.progressPosition = 0;
    context.lastArchiveError = 0;
    context.stopFlag = false;
    context.applicationPath.clear();
    if (context.roots.empty()) {
        context.roots = InstallRoots(context);
    }

    // Stands first so that neither a failed check nor a stop during it leaves product files
    // behind.
    if (InstallRuntimes(context, sink) != 0 || context.stopFlag) {
        return;
    }
    InstallTranslations(context, sink);
    WriteMachineIdFile();
    bool applicationWritten = false;
    InstallApplication(context, sink, &applicationWritten);
    bool settingsInstalled = false;
    // The viewer and the settings come along only with an application that was really written. If
    // a newer one stayed on disk, the settings may still follow with the first written plug-ins
    // below.
    if (applicationWritten && !context.stopFlag) {
        InstallQuillary(context, sink);
        settingsInstalled = InstallSettings(context, sink) == 0;
    }
    // Needs `applicationPath`, which the uninstall entry uses for its icon, so it comes after
    // InstallApplication.
    InstallUninstaller(context, sink);
    if (context.stopFlag) {
        return;
    }
    // Set by the first host whose plug-ins were written; a later host without a plug-in
    // folder leaves it as it is.
    bool pluginsWritten = false;
    for (IVelmoraHost* host : context.hosts) {
        if (context.stopFlag) {
            break;
        }
        InstallHostPlugins(*host, context, sink, &pluginsWritten);
        // Settings are installed once per run. If the application was not written, the first host
        // whose plug-ins were written brings them, and the next host finds `settingsInstalled`
        // true. After a failure the next host tries again.
        if (pluginsWritten && !settingsInstalled) {
            settingsInstalled = InstallSettings(context, sink) == 0;
        }
        InstallLightroomPreset(*host, context);
        Send(sink, kEventHostDone);
    }
    CreateShortcuts(context, context.installModel, sink);
    Send(sink, kEventRunDone);
}

int InstallRuntimes(InstallContext& context, IInstallProgressEventSink* sink) {
    // The text is stored before the event that announces it, as the sink reads it from the
    // context.
    context.stepText = LoadResourceString(kTextInstallingRuntimes);
    Send(sink, kEventStepText);
    // Only 64-bit builds exist: one check.
    const int result = InstallRuntime64(context, sink);
    // InstallRuntimePackage has already left its message in `archiveErrorText`, and `currentItem`
    // names the runtimes, so the event alone is enough.
    if (result != 0) {
        Send(sink, kEventFailed);
    }
    return result;
}

int InstallRuntime64(InstallContext& context, IInstallProgressEventSink* sink) {
    context.currentItem = LoadResourceString(kText64BitRuntimes);
    return InstallRuntimePackage(context, kRuntimeArchive, kRuntimeCheckFileName, sink);
}

int InstallRuntimePackage(InstallContext& context, std::string_view resource,
                          std::string_view program, IInstallProgressEventSink* sink,
                          std::chrono::milliseconds bound) {
    // A new private folder every time: nothing another user left there can be run.
    std::string folder = TempFolder() + "emulsor-runtime-XXXXXX";
    // mkdtemp makes a folder only its owner can enter and writes the final name over the X
    // characters, so `folder` holds the real path from here on.
    if (mkdtemp(folder.data()) == nullptr) {
        // Saved at once, because loading the text may change errno.
        const int error = errno;
        context.archiveErrorText = LoadResourceString(kTextRuntimeNotStarted);
        return error;
    }
    // Unpacking works on the same context, so the item is kept and put back: a later error
    // question has to name the runtimes.
    const std::string item = context.currentItem;
    const int unpacked = ExtractZipResource(resource, nullptr, context, folder);
    context.currentItem = item;
    int result = unpacked;
    if (unpacked != 0) {
        context.archiveErrorText = LoadResourceString(kTextZipCorrupt);
    } else {
        std::string output;
        int status = 0;
        // Moves the progress on by one each time it is called, so the display keeps changing while
        // the program runs.
        const auto tick = [&] {
            ++context.progressPosition;
            Send(sink, kEventHostDone);
        };
        const int run = RunBounded({Join(folder, program)}, folder, bound, kRuntimeCheckSlice, tick,
                                   output, kRuntimeMessageLimit, status);
        // What follows tells three failures apart: the time ran out, the program did not start, or
        // it ended badly. An exit status of 3 gives ECANCELED, as does an end by a signal, and 127
        // gives ENOEXEC. A clean exit leaves `result` at 0.
        const std::string message = Trim(output);
        if (run == ETIMEDOUT) {
            result = ETIMEDOUT;
            context.archiveErrorText = LoadResourceString(kTextRuntimeTimedOut);
        } else if (run != 0) {
            result = run;
            context.archiveErrorText = LoadResourceString(kTextRuntimeNotStarted);
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // 127: the program could not be run at all.
            result = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? ENOEXEC : ECANCELED;
            // The program's own words are preferred; the general text stands in only when it
            // printed nothing but white space.
            context.archiveErrorText =
                message.empty() ? LoadResourceString(kTextRuntimeFailed) : message;
        }
    }
    // Reached on success and failure alike once the folder exists. The list holds just the
    // temporary folder, which keeps the deletion below it.
    Roots temporary;
    AddRoot(temporary, TempFolder());
    DeleteFolderTree(folder, temporary);
    return result;
}

int InstallTranslations(InstallContext& context, IInstallProgressEventSink* sink) {
    const std::string folder = ProductDataFolder();
    if (folder.empty()) {
        return ENOENT;
    }
    CreateFolders(folder, EffectiveRoots(context));
    return ExtractZipResource(kTranslationsArchive, sink, context, folder);
}

// An id that is already there is kept, so it survives reinstallation. EEXIST reports that case;
// every other outcome, also one without an id, is 0.
int WriteMachineIdFile() {
    const std::string data = CommonAppDataFolder();
    if (data.size() <= 4) {
        return 0;
    }
    Roots roots;
    AddRoot(roots, data);
    RootedFolder folder;
    if (folder.Open(Join(data, kMakerName), roots) != 0) {
        return 0;  // InstallTranslations makes the folder; no id without it
    }
    struct stat info {};
    // A link with this name counts as present, whatever it points to, and is left alone.
    if (fstatat(folder.Fd(), kIdFileName, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    // O_EXCL covers the gap after the check above: if another process makes the file meanwhile,
    // the open fails with EEXIST and that file stays. Working from the open folder keeps the check
    // and the creation in the same place.
    const int fd = openat(folder.Fd(), kIdFileName,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno == EEXIST ? EEXIST : 0;
    }
    // 36 characters and the line end make 38 bytes; a shorter write counts as failed.
    const std::string line = NewUuidText() + "\r\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        // Half an id would be read as none; better none at all.
        close(fd);
        unlinkat(folder.Fd(), kIdFileName, 0);
        return 0;
    }
    close(fd);
    return 0;
}

void InstallApplication(InstallContext& context, IInstallProgressEventSink* sink, bool* written) {
    const std::string folder = ProductProgramsFolder();
    CreateFolders(folder, EffectiveRoots(context));
    bool applicationWritten = false;
    ExtractZipResource(kStandaloneArchive, sink, context, folder, &applicationWritten);
    if (written != nullptr) {
        *written = applicationWritten;
    }
    // Set even when nothing was written: the shortcuts and the uninstall entry then point to the
    // application that stayed on disk.
    context.applicationPath = Join(folder, kApplicationFileName);
    if (!applicationWritten) {
        return;  // a newer application on disk stays with its values
    }
    WriteRegistryString(platform::KeyRoot::kUser, InstallationKey(kProductName), "StandalonePath64",
                        SetupPath(folder).ToString());
    WriteRegistryString(platform::KeyRoot::kMachine, ProductKey(kProductName), "ServerPath",
                        context.applicationPath, 2);
    WriteRegistryString(platform::KeyRoot::kMachine, ProductKey(kProductName), "ServerPath",
                        context.applicationPath, 1);
}

int InstallQuillary(InstallContext& context, IInstallProgressEventSink* sink) {
    // This and the folder test must come before anything is created here, or they would find this
    // run's own key and folder.
    const bool keyExisted = KeyExists(platform::KeyRoot::kMachine, kViewerKey);
    const std::string folder = ViewerFolder();
    const Roots roots = EffectiveRoots(context);
    RootedFolder existing;
    const bool folderExisted = existing.Open(folder, roots) == 0;
    CreateFolders(folder, roots);
    // Shared by the maker's products: not removed with this product's files.
    const int result =
        ExtractZipResource(kViewerArchive, sink, context, folder, nullptr, {false, true});
    // A folder without a key was there before this product registered the viewer, so its path is
    // recorded as "Legacy". This happens even if the unpacking failed.
    if (folderExisted && !keyExisted) {
        WriteMachineString(kViewerKey, "Legacy", folder);
    }
    if (result != 0) {
        return result;
    }
    // Each product enters itself under its own name in the shared key, so several can be listed
    // side by side.
    WriteMachineString(kViewerKey, kProductName, folder);
    const std::string viewerPath = Join(folder, kViewerFileName);
    // The extension names a document class, and the keys of that class hold its title, icon and
    // open command.
    WriteMachineString("Software\\Classes\\.f1s", "", "Velmora.SettingDocument.1");
    WriteMachineString("Software\\Classes\\Velmora.SettingDocument.1", "", "Velmora Setting File");
    WriteMachineString("Software\\Classes\\Velmora.SettingDocument.1\\DefaultIcon", "",
                       "\"" + viewerPath + "\",1");
    WriteMachineString("Software\\Classes\\Velmora.SettingDocument.1\\shell\\open\\command", "",
                       "\"" + viewerPath + "\"\"%1\"");
    WriteSettingAssociation(context, sink, viewerPath);
    return 0;
}

int InstallSettings(InstallContext& context, IInstallProgressEventSink* sink) {
    const std::string folder = ProductDataFolder();
    if (folder.empty()) {
        return 0;
    }
    // Only the factory files an installation put there go: those of the payload and those in
    // the log; the user's own files and folders there stay.
    std::unordered_set<std::string> factory(context.filesLog.lines.begin(),
                                            context.filesLog.lines.end());
    for (const std::string& line : KeptLogLines(EffectiveRoots(context))) {
        factory.insert(line);
    }
    // The payload's names are joined to the folder because the set is matched by exact path text,
    // the form in which RemoveSettingsFiles hands over each path.
    for (const std::string& entry : ListArchiveEntries(kSettingsArchive)) {
        factory.insert(Join(folder, entry));
    }
    // Must precede the unpacking, which would otherwise have its fresh files removed: they are in
    // the set too.
    RemoveSettingsFiles(folder, EffectiveRoots(context),
                        [&](const std::string& path) { return factory.count(path) != 0; });
    std::string message;
    if (const int error = CreateLoggedFolder(context, folder, &message); error != 0) {
        ReportStep(context, sink, folder, message);
        return error;
    }
    return ExtractZipResource(kSettingsArchive, sink, context, folder, nullptr, {true, false});
}

int InstallUninstaller(InstallContext& context, IInstallProgressEventSink* sink) {
    const std::string folder = ProductProgramsFolder();
    const Roots roots = EffectiveRoots(context);
    CreateFolders(folder, roots);
    // A failed unpacking returns before the uninstall entry is touched, so an entry from an
    // earlier installation keeps its values.
    if (const int result = ExtractZipResource(kUninstallArchive, sink, context, folder);
        result != 0) {
        return result;
    }
    // The entry names the uninstaller only once it is in place (a stopped run may not have
    // written it).
    const std::string uninstaller = Join(folder, kUninstallerFileName);
    bool regularFile = false;
    if (!EntryExistsBelowRoots(uninstaller, roots, &regularFile) || !regularFile) {
        return ENOENT;
    }
    WriteMachineString(kUninstallEntryKey, "DisplayName", kDisplayName);
    // Program and product name are quoted separately, so that spaces in either do not split them;
    // the product name is the uninstaller's argument.
    WriteMachineString(kUninstallEntryKey, "UninstallString",
                       "\"" + uninstaller + "\" \"" + kProductName + "\"");
    WriteMachineString(kUninstallEntryKey, "Publisher", kMakerName);
    return WriteMachineString(kUninstallEntryKey, "DisplayIcon",
                              "\"" + context.applicationPath + "\"");
}

int InstallHostPlugins(IVelmoraHost& host, InstallContext& context, IInstallProgressEventSink* sink,
                       bool* written) {
    SetupPath folder(host.GetPath(HostPathKind::PluginFolder));
    // An empty path or a bare "/" means a host without a plug-in folder. That is no error, and
    // `written` is left untouched.
    if (folder.ToString().size() <= 1) {
        return 0;
    }
    // A link on the way is reported by the unpacking, which then writes nothing.
    folder.Append(kMakerName);
    // The two levels are created one by one because CreateLoggedFolder logs only the folder it is
    // given. A single call for the inner one would leave the maker's folder out of
    // directories.log.
    CreateLoggedFolder(context, folder.ToString());
    folder.Append(kProductName);
    CreateLoggedFolder(context, folder.ToString());
    const int result =
        ExtractZipResource(kPluginArchive, sink, context, folder.ToString(), written);
    if (result == 0) {
        // Recorded only after a complete unpacking, so the value does not name a folder that was
        // filled halfway.
        WriteRegistryString(platform::KeyRoot::kUser, HostInstallationKey(kProductName, host),
                            "PluginPath", folder.ToString());
    }
    return result;
}

int InstallLightroomPreset(IVelmoraHost& host, InstallContext& context) {
    const std::string folder = host.GetPath(HostPathKind::PresetFolder);
    // A path of fewer than four characters is taken as a host without a preset folder.
    if (folder.size() < 4) {
        return ENOENT;
    }
    const std::string file = Join(folder, std::string(kProductName) + ".lrtemplate");
    // A new id for every preset written, so installing again gives the preset another one.
    const std::string id = "{" + ToUpper(NewUuidText()) + "}";
    // The preset is a script text, in which a backslash is escaped.
    const std::string path =
        ReplaceAll(Join(ProductProgramsFolder(), kApplicationFileName), "\\", "\\\\");
    // The path is the last pair, so placeholder-like text inside it is not replaced.
    const std::string text =
        FillTemplate(host.GetInfo(InfoKey::PresetTemplate), {{"$id$", id},
                                                             {"$internalname$", kProductName},
                                                             {"$title$", kProductName},
                                                             {"$fullpath$", path}});
    if (const int error = WriteFileBelowRoots(file, text, 0644, EffectiveRoots(context), false);
        error != 0) {
        return error;
    }
    // Logged after the write succeeded, so that the log names no file that was never made.
    LogWrittenFile(context, file);
    return 0;
}

// Needs `applicationPath` from InstallApplication, since the launchers run that path. Without a
// model there are no choices to follow, and nothing is written.
int CreateShortcuts(InstallContext& context, const InstallModel* model,
                    IInstallProgressEventSink* sink) {
    if (model == nullptr) {
        return EINVAL;
    }
    const Roots roots = EffectiveRoots(context);
    std::string message;
    struct Shortcut {
        InfoKey choice;
        const char* valueName;
        std::string folder;
        mode_t mode;
    };
    std::vector<Shortcut> shortcuts;
    if (ChoiceMade(model->GetInfo(InfoKey::DesktopShortcut))) {
        // A missing desktop folder is not created; the shortcut is just left out. The menu folder
        // below, in contrast, is made when it is missing.
        const std::string desktop = DesktopFolder();
        // A launcher on the desktop runs only when it may be executed.
        if (!desktop.empty() && IsFolder(desktop)) {
            shortcuts.push_back({InfoKey::DesktopShortcut, "desktop", desktop, 0755});
        }
    }
    if (ChoiceMade(model->GetInfo(InfoKey::StartMenuShortcut))) {
        const std::string menu = MenuFolder();
        if (!menu.empty()) {
            const std::string folder = Join(menu, kMenuFolderName);
            RootedFolder opened;
            if (opened.Open(folder, roots, true) == 0) {
                shortcuts.push_back({InfoKey::StartMenuShortcut, "start_menu", folder, 0644});
            } else {
                ReportStep(context, sink, folder, opened.Message());
            }
        }
    }
    // No quick-launch bar on these desktops: that choice makes nothing.
    int result = 0;
    // One failed shortcut is reported and skipped, and the next is still tried.
    for (const Shortcut& shortcut : shortcuts) {
        const std::string path = Join(shortcut.folder, kShortcutFileName);
        result = WriteShortcut(path, context.applicationPath, shortcut.mode, roots, message);
        if (result != 0) {
            ReportStep(context, sink, path, message);
            continue;
        }
        LogWrittenFile(context, path);
        // The user's registry keeps the path under "desktop" or "start_menu", so each shortcut can
        // be found again by its kind, apart from its line in files.log.
        WriteRegistryString(platform::KeyRoot::kUser, ShortcutRecordKey(kProductName),
                            shortcut.valueName, path);
    }
    return result;
}

}  // namespace setup
