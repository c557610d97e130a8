#pragma once
// The install run: what the setup program writes, where and in which order, once the hosts,
// the plug-in folders and the shortcuts are chosen. The progress page fills the context's
// hosts, calls CountInstallUnits (ZipPayload.h) and then PerformInstall with itself as the
// sink; every step works without a sink too and then reports nothing.
//
// Where things go (the roots come from SetupHelpers.h):
//   programs folder     the application, the uninstaller, files.log and directories.log, and
//                       the settings viewer in its own sub-folder "Quillary" (not logged)
//   shared data         Velmora/entityresolver.guid (not logged); Velmora/Emulsor 5/ with the
//                       translations and the factory settings; the ".f1s" association
//                       (mime/packages and applications/, not logged)
//   each host           <plug-in folder>/Velmora/Emulsor 5/ with both plug-ins
//   photo manager       "Emulsor 5.lrtemplate" in its presets folder
//   shortcuts           "Emulsor 5.desktop" on the desktop and in the menu's "Velmora Software"
// Key-store values: machine "Software\Velmora\Emulsor 5" "ServerPath" in both views; user
// InstallationKey "StandalonePath64"; user HostInstallationKey "PluginPath"; the shortcut
// record; the settings viewer's claims; the uninstall entry.
//
// The run-time libraries are checked by one program of ours instead of installer packages:
// unpacked into a private temporary folder, run with a time bound and judged by its exit
// status.
//
// Every file and folder is written below the run's roots (InstallRoots, RootedFiles.h), never
// through a symbolic link; a link on the way fails that step with event 3 naming it. files.log
// is written through as files land (InstallLogs.h), and the uninstall entry is written only
// once the uninstaller it names is in place, so a run cut short can be uninstalled or run
// again.
//
// Results are errno values or the archive codes of ZipPayload.h (0 on success). One thread.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/InstallContext.h"
#include "setup/RootedFiles.h"

namespace setup {

class IVelmoraHost;
class InstallModel;

inline constexpr char kStandaloneArchive[] = "ZIP_FILE_STANDALONE64";
inline constexpr char kPluginArchive[] = "ZIP_FILE_PLUGIN64";
inline constexpr char kViewerArchive[] = "ZIP_FILE_QUILLARY";
inline constexpr char kTranslationsArchive[] = "ZIP_FILE_TRANSLATIONS";
inline constexpr char kUninstallArchive[] = "ZIP_FILE_UNINSTALL";
inline constexpr char kRuntimeArchive[] = "ZIP_FILE_VC_REDIST64";

inline constexpr char kMakerName[] = "Velmora";
inline constexpr char kProductName[] = "Emulsor 5";
inline constexpr char kDisplayName[] = "emulsor";
inline constexpr char kApplicationFileName[] = "emulsor";
inline constexpr char kUninstallerFileName[] = "emulsor-uninstall";
inline constexpr char kViewerFolderName[] = "Quillary";
inline constexpr char kViewerFileName[] = "quillary";
inline constexpr char kRuntimeCheckFileName[] = "emulsor-runtime-check";
inline constexpr char kIdFileName[] = "entityresolver.guid";
inline constexpr char kShortcutFileName[] = "Emulsor 5.desktop";
inline constexpr char kMenuFolderName[] = "Velmora Software";
inline constexpr char kViewerKey[] = "Software\\Velmora\\Shared Components\\Quillary";
inline constexpr char kUninstallEntryKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\emulsor";
// The setting files' type and the settings viewer's desktop entry (the association).
inline constexpr char kSettingMimeType[] = "application/x-velmora-setting";
inline constexpr char kSettingMimeFileName[] = "velmora-setting.xml";
inline constexpr char kViewerDesktopFileName[] = "velmora-quillary.desktop";

// How long the runtime check may run before it is killed and counts as failed.
inline constexpr std::chrono::milliseconds kRuntimeCheckBound{60000};
// The progress page hears from a running check this often (event 4).
inline constexpr std::chrono::milliseconds kRuntimeCheckSlice{125};

// Key paths built from the product name (and a host's display name).
std::string ProductKey(const std::string& product);
std::string InstallationKey(const std::string& product);
std::string HostInstallationKey(const std::string& product, const IVelmoraHost& host);
std::string ShortcutRecordKey(const std::string& product);

// The product's folder in the shared data folder ("<data>/Velmora/Emulsor 5"); empty when the
// shared data folder is too short to be one.
std::string ProductDataFolder();
// The settings viewer's folder ("<programs>/Quillary").
std::string ViewerFolder();

// The folders a run writes below: the programs folder, the shared data folder, the temporary
// folder, the desktop, the menu folder, and the plug-in and presets folders of the context's
// hosts.
Roots InstallRoots(const InstallContext& context);

// The whole run: CancelPendingFileOperations, the roots and files.log opened for writing
// through (OpenFilesLog), RunInstall, WriteInstallLogs (also after a stop).
void PerformInstall(InstallContext& context, IInstallProgressEventSink* sink);
// The steps in order; only a failed runtime check or the stop flag ends it early, and then
// without event 2.
void RunInstall(InstallContext& context, IInstallProgressEventSink* sink);

// The runtime check: current item text 254, step text 252. Non-zero (with event 3) when it
// could not be unpacked or started, failed, or was killed at the bound; its message, or the
// reason, is the context's archive error text.
int InstallRuntimes(InstallContext& context, IInstallProgressEventSink* sink);
int InstallRuntime64(InstallContext& context, IInstallProgressEventSink* sink);
// Unpacks `resource` into a new private temporary folder, runs its entry `program` there
// (argument vector, no shell), sends event 4 every slice while it runs, kills it at `bound`,
// removes the folder. 0 only for an exit status of 0.
int InstallRuntimePackage(InstallContext& context, std::string_view resource,
                          std::string_view program, IInstallProgressEventSink* sink,
                          std::chrono::milliseconds bound = kRuntimeCheckBound);

int InstallTranslations(InstallContext& context, IInstallProgressEventSink* sink);
// Writes "<data>/Velmora/entityresolver.guid" once: EEXIST when it is there (it is never
// replaced).
int WriteMachineIdFile();
void InstallApplication(InstallContext& context, IInstallProgressEventSink* sink,
                        bool* written = nullptr);
int InstallQuillary(InstallContext& context, IInstallProgressEventSink* sink);
int InstallSettings(InstallContext& context, IInstallProgressEventSink* sink);
int InstallUninstaller(InstallContext& context, IInstallProgressEventSink* sink);
int InstallHostPlugins(IVelmoraHost& host, InstallContext& context, IInstallProgressEventSink* sink,
                       bool* written = nullptr);
// ENOENT for a host without a presets folder.
int InstallLightroomPreset(IVelmoraHost& host, InstallContext& context);
// EINVAL without a model. A shortcut that can't be written is reported to `sink` (event 3).
int CreateShortcuts(InstallContext& context, const InstallModel* model,
                    IInstallProgressEventSink* sink = nullptr);

// Every placeholder of each pair, in order, replaced by its value (ReplaceAll).
std::string FillTemplate(std::string text,
                         const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace setup
