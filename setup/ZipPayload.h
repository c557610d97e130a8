#pragma once
// Unpacking a payload archive (a ZIP resource of type "TYPE_ZIP_FILE", deflate entries) into a
// folder under the bill-of-materials rule, and that rule itself.
//
// The archive is read in place from the program's own bytes. Entry names are relative paths
// with "/"; a name that is absolute or holds a ".." step is refused and touches nothing. Each
// entry is written to an exclusive temporary in its folder and renamed over the target, so a
// failed entry (a full disk, a corrupt stream) leaves the old file, or none, never half a file.
// The target folder and the sub-folders below it are reached from the context's root without
// following a link (RootedFiles.h); a link on the way is reported once, naming it, and nothing
// is written behind it. The setup's temporaries that an earlier, killed run left in a folder
// are removed when the folder is first written.
//
// Error codes: errno values for the system's failures, the archive codes below for the reader's.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "setup/InstallContext.h"

namespace setup {

inline constexpr char kZipResourceType[] = "TYPE_ZIP_FILE";
inline constexpr char kBomResourceName[] = "BOM_FILE";
inline constexpr char kBomResourceType[] = "BOM_FILE_TYPE";
inline constexpr char kSettingsArchive[] = "ZIP_FILE_SETTINGS";

// Archive codes (negative, as the reader's own).
enum ArchiveError : int {
    kArchiveEndOfList = -100,  // UNZ_END_OF_LIST_OF_FILE
    kArchiveReadError = -1,    // UNZ_ERRNO
    kArchiveCorrupt = -103,    // UNZ_BADZIPFILE
    kArchiveCreateFailed = -200,
    kArchiveWriteFailed = -201,
    kArchiveNoMemory = -202,
    kArchiveNameOutside = -203,
};

struct ZipEntryInfo {
    std::string name;
    std::time_t modified = 0;  // the entry's modification time
};

struct ExtractOptions {
    bool alwaysReplace = false;  // write every entry, whatever its version or time
    bool keepOutOfLog = false;   // do not add the written files to the context's list
};

// 0 when the archive was walked (also when single entries failed); ENOENT when the resource is
// missing; kArchiveCorrupt when it can't be opened as an archive; the errno of the walk (ELOOP,
// EACCES, ENOENT, ...) when the target folder can't be reached, with one event 3.
int ExtractZipResource(std::string_view resourceName, IInstallProgressEventSink* sink,
                       InstallContext& context, const std::string& targetFolder,
                       bool* written = nullptr, ExtractOptions options = {});

// True when the entry shall be written over (or beside) the file at `targetPath`.
bool ShouldReplaceFile(const std::string& targetPath, const ZipEntryInfo& entry);
// The same rule against a given bill-of-materials text (UTF-8).
bool ShouldReplaceFileWithBill(std::string_view bill, const std::string& targetPath,
                               const ZipEntryInfo& entry);
// The bill of materials as UTF-8 text; false when the program holds none.
bool LoadBillOfMaterials(std::string& bill);

// The version words of an executable of ours (its ELF version note): 0, ENOENT and the like
// when the file can't be read, ENODATA when it holds no version.
int GetFileVersionWords(const std::string& path, std::uint32_t& mostSignificant,
                        std::uint32_t& leastSignificant);

// The entry names of a payload archive, in its order; empty when it can't be loaded or opened.
std::vector<std::string> ListArchiveEntries(std::string_view resourceName);
// The number of entries in a payload archive; -1 when it can't be loaded or opened.
int CountArchiveEntries(std::string_view resourceName);

// Sets the context's progress total from its hosts and the factory-settings archive.
void CountInstallUnits(InstallContext& context);

}  // namespace setup
