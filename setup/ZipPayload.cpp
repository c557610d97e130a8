/*
 * Unpacks zip archives held as resources in the program, reading them through minizip with
 * callbacks that work on memory. ExtractZipResource walks the entries: each name is checked,
 * ShouldReplaceFile compares the entry with the file on disk, and WriteEntry writes a temporary
 * file and renames it into place. Failures of single entries go to the event sink and the shared
 * InstallContext, not into the return value, and the walk goes on. Folders are opened from the
 * context's roots. The counting functions at the end supply the total that the progress position
 * runs towards.
 */
#include "setup/ZipPayload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/VersionNote.h"
#include "setup/InstallLogs.h"
#include "setup/RootedFiles.h"
#include "setup/SetupHelpers.h"
#include "setup/SetupPath.h"
#include "setup/StringTable.h"

namespace setup {

namespace {

// The archive's bytes as the reader's file: read and seek only.
struct MemoryStream {
    // Borrowed from the resource, not owned; the bytes have to outlive the stream.
    const unsigned char* data = nullptr;
    std::uint64_t size = 0;
    // Never beyond size: ReadMemory and SeekMemory keep it so, and the subtraction in ReadMemory
    // relies on it.
    std::uint64_t position = 0;
};

// There is no file to open, so the name is ignored. The stream passed as opaque becomes the handle
// the other callbacks receive.
voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) {
    return opaque;
}

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* memory = static_cast<MemoryStream*>(stream);
    const std::uint64_t left = memory->size - memory->position;
    // Near the end fewer bytes are given than asked for, and none at the end itself, as with a
    // file.
    const uLong count = static_cast<uLong>(std::min<std::uint64_t>(size, left));
    std::memcpy(buffer, memory->data + memory->position, count);
    memory->position += count;
    return count;
}

// Reports that nothing was written, since the archive is only read.
uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

// Moves the position, or returns -1 and leaves it alone when the goal lies outside the data. The
// offset is unsigned, so a seek can only go forward from its base.
long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* memory = static_cast<MemoryStream*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = memory->position;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = memory->size;
            break;
        default:
            return -1;
    }
    // Written with a subtraction so that base + offset can't overflow; the first test keeps that
    // subtraction from wrapping. With size 100, an offset of 1 from the end fails because 100 >
    // 99, while an offset of 0 is allowed.
    if (offset > memory->size || base > memory->size - offset) {
        return -1;
    }
    memory->position = base + offset;
    return 0;
}

// The bytes belong to the resource, so there is nothing to release.
int ZCALLBACK CloseMemory(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK MemoryError(voidpf, voidpf) {
    return 0;
}

// An archive opened over a resource's bytes; closed when it goes.
class MemoryArchive {
public:
    // Returns 0, the resource loader's error, or kArchiveCorrupt when minizip finds no archive in
    // the bytes. Meant to be called once for each object, as a second call would lose the first
    // handle.
    int Open(std::string_view resourceName) {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        if (const int error = LoadResourceBytes(resourceName, kZipResourceType, &data, &size);
            error != 0) {
            return error;
        }
        stream_ = {data, size, 0};
        zlib_filefunc64_def functions{};
        functions.zopen64_file = OpenMemory;
        functions.zread_file = ReadMemory;
        functions.zwrite_file = WriteMemory;
        functions.ztell64_file = TellMemory;
        functions.zseek64_file = SeekMemory;
        functions.zclose_file = CloseMemory;
        functions.zerror_file = MemoryError;
        // minizip copies the function table but keeps this pointer, so the object must stay at its
        // address while the archive is open.
        functions.opaque = &stream_;
        // The name may be empty because OpenMemory doesn't look at it.
        zip_ = unzOpen2_64("", &functions);
        return zip_ != nullptr ? 0 : kArchiveCorrupt;
    }
    ~MemoryArchive() {
        if (zip_ != nullptr) {
            unzClose(zip_);
        }
    }
    unzFile Handle() const { return zip_; }

private:
    MemoryStream stream_;
    unzFile zip_ = nullptr;
};

// Maps an archive code to the number of its text. Codes without a text of their own are shown as a
// corrupt archive.
int TextOfArchiveError(int code) {
    switch (code) {
        case kArchiveCreateFailed:
            return kTextCreateFailed;
        case kArchiveWriteFailed:
            return kTextWriteFailed;
        case kArchiveReadError:
            return kTextReadFailed;
        case kArchiveNoMemory:
            return kTextNoMemory;
        case kArchiveEndOfList:
            return kTextNotInZip;
        case kArchiveNameOutside:
            return kTextNameOutside;
        default:
            return kTextZipCorrupt;
    }
}

// Owns one file descriptor and closes it on destruction; -1 stands for none. It can't be copied,
// as two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // Closes what it held, then takes over the other's descriptor and leaves that one empty.
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        Reset();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    int Get() const { return fd_; }
    // Closes now; false when the close reported an error (a delayed write failure).
    bool Close() {
        const int fd = fd_;
        // Given up before the close, so the destructor doesn't close the number again after a
        // failure; by then it may belong to another file.
        fd_ = -1;
        return fd < 0 || close(fd) == 0;
    }
    void Reset() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_;
};

// Repeats the call until everything is written, because write may take only part of the data.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        // A signal came before any byte was written: simply try again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too, otherwise the loop could spin without getting on.
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Unpacks the current entry of `zip` as `leaf` in the open folder `folder`. 0 or an archive
// code; on failure nothing of the entry is left.
int WriteEntry(unzFile zip, int folder, const std::string& leaf, mode_t mode,
               std::time_t modified) {
    // The entry is opened before the temporary is made, so an unreadable entry touches nothing on
    // disk.
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return kArchiveCorrupt;
    }
    std::string temporary;
    int fd = -1;
    // The data goes to a temporary in the same folder, which lets the final rename stay within one
    // file system and leaves an existing file intact until the new one is complete.
    if (CreateSetupTemporary(folder, temporary, fd) != 0) {
        unzCloseCurrentFile(zip);
        return kArchiveCreateFailed;
    }
    FileDescriptor out(fd);
    int result = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            result = kArchiveCorrupt;
            break;
        }
        // Zero marks the end of the entry. An empty entry gets here at once and becomes an empty
        // file.
        if (n == 0) {
            break;
        }
        if (!WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(n))) {
            result = kArchiveWriteFailed;
            break;
        }
    }
    // Closed on every path out of the loop, since the reader can have only one entry open. After a
    // complete read this call also compares the checksum.
    const int closed = unzCloseCurrentFile(zip);
    if (result == 0 && closed != UNZ_OK) {
        result = kArchiveCorrupt;  // the CRC does not match
    }
    if (result == 0) {
        // Access and modification time both become the entry's. They are set after the last write,
        // which would otherwise move the modification time on.
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        // fchmod sets the mode exactly, unaffected by the umask. The close is checked as well,
        // because some file systems report a failed write only then.
        if (fchmod(out.Get(), mode) != 0 || futimens(out.Get(), times) != 0 || !out.Close()) {
            result = kArchiveWriteFailed;
        }
    }
    // The rename replaces an existing file in one step. If the name is a symbolic link, the link
    // itself is replaced and its target stays untouched.
    if (result == 0 && renameat(folder, temporary.c_str(), folder, leaf.c_str()) != 0) {
        result = kArchiveCreateFailed;
    }
    if (result != 0) {
        // A no-op if Close already ran; otherwise the descriptor is closed before the temporary is
        // deleted.
        out.Reset();
        unlinkat(folder, temporary.c_str(), 0);
    }
    return result;
}

// Zip times carry no zone and are read as local time. minizip gives the full year and a month from
// 0, so only the year is shifted: 2024 becomes 124.
std::time_t EntryTime(const unz_file_info64& info) {
    std::tm date{};
    date.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    date.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    date.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    date.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    date.tm_min = static_cast<int>(info.tmu_date.tm_min);
    date.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    // Lets mktime work out whether daylight saving time applied on that date.
    date.tm_isdst = -1;
    return std::mktime(&date);
}

// Executable entries (a Unix mode with an execute bit) become 0755, all others 0644.
mode_t EntryMode(const unz_file_info64& info) {
    // The high byte of "version made by" names the system the entry comes from, 3 being Unix. Only
    // then do the upper 16 bits of the external attributes hold a Unix mode.
    const bool unix = (info.version >> 8) == 3;
    // One execute bit is enough: mode 0744 has the owner's bit and gives 0755. Other mode bits,
    // set-user-id among them, are not carried over.
    const bool executable = unix && ((info.external_fa >> 16) & 0111) != 0;
    return executable ? 0755 : 0644;
}

// The entry name's components, or nothing when it is absolute, empty or steps outside.
bool SafeComponents(const std::string& name, std::vector<std::string>& components) {
    const SetupPath path(name);
    if (path.Rooted() || path.Empty()) {
        return false;
    }
    // Any ".." is refused, even in "a/../b", which would stay inside. Since SetupPath splits at
    // both separators, "a\..\b" is caught as well.
    for (const std::string& component : path.Components()) {
        if (component == "..") {
            return false;
        }
    }
    components = path.Components();
    return true;
}

// Stores the code and text before raising the event, so the sink can read them from the context
// while handling it. Without a sink the context stays as it was.
void ReportFailure(IInstallProgressEventSink* sink, InstallContext& context, int code,
                   const std::string& message = {}) {
    if (sink == nullptr) {
        return;
    }
    context.lastArchiveError = code;
    context.archiveErrorText =
        message.empty() ? LoadResourceString(TextOfArchiveError(code)) : message;
    sink->ProgressEvent(kEventFailed);
}

void Send(IInstallProgressEventSink* sink, int code) {
    if (sink != nullptr) {
        sink->ProgressEvent(code);
    }
}

// One listed version word: optional blanks, an optional minus, decimal digits; modulo 2^32.
std::uint32_t ParseWord(std::string_view text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    std::uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
        ++at;
    }
    return negative ? 0u - value : value;
}

// Encodes one code point in one to four bytes, with six bits in each byte after the first. U+3042
// becomes E3 81 82.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

bool LoadBillOfMaterials(std::string& bill) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // On failure the caller's text is left unchanged.
    if (LoadResourceBytes(kBomResourceName, kBomResourceType, &data, &size) != 0) {
        return false;
    }
    // UTF-16 little-endian, as many characters as the size holds, no terminator.
    bill.clear();
    // An odd last byte is dropped, so both bytes of a unit can be read.
    const std::size_t count = size / 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t unit = data[2 * i] | static_cast<std::uint32_t>(data[2 * i + 1]) << 8;
        // A high surrogate is joined with the low one after it: D83D DE00 becomes 0x10000 + 0xF400
        // + 0x200 = 0x1F600. The i + 1 < count test keeps the look-ahead inside the data.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            const std::uint32_t low = data[2 * i + 2] | static_cast<std::uint32_t>(data[2 * i + 3])
                                                            << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                // The low half is used up here and must not be converted again as a unit of its
                // own.
                ++i;
            }
        }
        AppendUtf8(bill, unit);
    }
    return true;
}

// Returns 0 or an errno value, and sets the words only on success. A file that exists without a
// version note gives ENODATA, which keeps it apart from a missing one.
int GetFileVersionWords(const std::string& path, std::uint32_t& mostSignificant,
                        std::uint32_t& leastSignificant) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return errno;
    }
    platform::FixedVersionBlock block;
    if (!platform::ReadVersionNote(path, block)) {
        return ENODATA;
    }
    mostSignificant = block.fileVersionMS;
    leastSignificant = block.fileVersionLS;
    return 0;
}

// Decides by version when the bill lists the file name, else by modification time. When the file
// can't be examined the answer is true, so missing files get written.
bool ShouldReplaceFileWithBill(std::string_view bill, const std::string& targetPath,
                               const ZipEntryInfo& entry) {
    const std::string name = SetupPath(targetPath).LastComponent();
    // A plain substring search: the first occurrence anywhere counts.
    const std::size_t found = name.empty() ? std::string_view::npos : bill.find(name);
    if (found == std::string_view::npos) {
        FileDescriptor file(open(targetPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        // Only a file on disk strictly newer than the entry is kept; one of the same time is
        // written again. O_NOFOLLOW makes the open fail on a symbolic link, whose target's time
        // therefore doesn't count.
        if (file.Get() >= 0 && fstat(file.Get(), &info) == 0 && info.st_mtime > entry.modified) {
            return false;
        }
        return true;
    }
    // The two version words stand between the colon and the end of the line. In "a.so:5 2" with a
    // line feed after it, the colon is at 4 and the line feed at 8, so 8 - 4 - 1 = 3 characters
    // are taken.
    std::size_t at = bill.find(':', found + name.size());
    std::string_view line;
    if (at != std::string_view::npos) {
        const std::size_t end = bill.find('\n', at + 1);
        line = bill.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
    }
    // From here on at counts within the line, no longer within the bill.
    at = 0;
    const std::uint32_t listedMs = ParseWord(line, at);
    const std::uint32_t listedLs = ParseWord(line, at);
    std::uint32_t fileMs = 0;
    std::uint32_t fileLs = 0;
    // A missing file, or one without version words, can't be newer and is replaced.
    if (GetFileVersionWords(targetPath, fileMs, fileLs) != 0) {
        return true;
    }
    // The upper word decides and the lower one only breaks a tie. Listed 5 2 against a file with 5
    // 3 keeps the file; listed 6 0 replaces it.
    if (listedMs != fileMs) {
        return listedMs > fileMs;
    }
    return listedLs >= fileLs;  // an equal version is written again
}

// Loads the bill anew on each call. Without a bill every file is replaced.
bool ShouldReplaceFile(const std::string& targetPath, const ZipEntryInfo& entry) {
    std::string bill;
    if (!LoadBillOfMaterials(bill)) {
        return true;
    }
    return ShouldReplaceFileWithBill(bill, targetPath, entry);
}

// Returns an error only when the archive or the target folder can't be opened. After that the
// result is 0, even if entries failed or stopFlag ended the walk, so a caller learns of those
// through the sink and the context.
int ExtractZipResource(std::string_view resourceName, IInstallProgressEventSink* sink,
                       InstallContext& context, const std::string& targetFolder, bool* written,
                       ExtractOptions options) {
    if (written != nullptr) {
        *written = false;
    }
    MemoryArchive archive;
    if (const int error = archive.Open(resourceName); error != 0) {
        if (sink != nullptr) {
            context.currentItem = std::string(resourceName);
            sink->ProgressEvent(kEventFailed);
        }
        return error;
    }
    unzFile zip = archive.Handle();
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        if (sink != nullptr) {
            context.currentItem = std::string(resourceName);
            sink->ProgressEvent(kEventFailed);
        }
        return kArchiveCorrupt;
    }
    // The target folder is reached from its root; a target without a root is its own.
    Roots roots = context.roots;
    if (roots.empty()) {
        AddRoot(roots, targetFolder);
    }
    // The target is tried once before the loop, so an unreachable folder ends the call with one
    // report and not one for every entry.
    if (!context.stopFlag && global.number_entry > 0) {
        RootedFolder target;
        if (const int error = target.Open(targetFolder, roots); error != 0) {
            if (sink != nullptr) {
                context.currentItem = SetupPath(targetFolder).ToString();
            }
            ReportFailure(sink, context, kArchiveCreateFailed,
                          error == ELOOP || error == EACCES ? target.Message() : std::string());
            return error;
        }
    }
    // Folders whose way failed (reported once) and folders cleared of earlier runs'
    // temporaries.
    std::set<std::string> failedFolders;
    std::set<std::string> sweptFolders;
    // stopFlag is looked at between entries only; an entry once begun is finished or cleaned up.
    for (ZPOS64_T index = 0; index < global.number_entry && !context.stopFlag; ++index) {
        Send(sink, kEventEntryStarting);
        const int moved = index == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
        unz_file_info64 info{};
        std::vector<char> nameBuffer;
        int status = moved;
        if (status == UNZ_OK) {
            // The first call only asks for the length of the name, the second fetches the name
            // itself.
            status = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        }
        if (status == UNZ_OK) {
            // One byte more than the name, so that it is followed by the terminator the conversion
            // to a string needs.
            nameBuffer.resize(info.size_filename + 1);
            status = unzGetCurrentFileInfo64(zip, &info, nameBuffer.data(),
                                             static_cast<uLong>(nameBuffer.size()), nullptr, 0,
                                             nullptr, 0);
        }
        if (status != UNZ_OK) {
            // The directory itself is damaged: nothing after this entry can be found.
            ReportFailure(sink, context, kArchiveCorrupt);
            Send(sink, kEventEntryHandled);
            // This entry still counts and has its closing event, keeping starts and ends paired
            // for the sink.
            ++context.progressPosition;
            break;
        }
        const std::string name(nameBuffer.data());
        context.currentItem = name;
        std::vector<std::string> components;
        const bool folderEntry = !name.empty() && (name.back() == '/' || name.back() == '\\');
        // A folder entry writes nothing but passes through the events and the count below, because
        // the archive's total includes it.
        if (folderEntry) {
            // Folders come with the files inside them.
        } else if (!SafeComponents(name, components)) {
            ReportFailure(sink, context, kArchiveNameOutside);
        } else {
            SetupPath target(targetFolder);
            target.Append(name);
            const ZipEntryInfo entry{name, EntryTime(info)};
            SetupPath folderPath = target;
            folderPath.RemoveLast();
            const std::string folderText = folderPath.ToString();
            // Later entries for a failed folder are skipped in silence, so one blocked folder
            // gives one message.
            if (failedFolders.count(folderText) != 0) {
                // Its way was reported failed already.
            } else if (options.alwaysReplace || ShouldReplaceFile(target.ToString(), entry)) {
                RootedFolder folder;
                if (const int error = folder.Open(folderText, roots, true); error != 0) {
                    failedFolders.insert(folderText);
                    ReportFailure(
                        sink, context, kArchiveCreateFailed,
                        error == ELOOP || error == EACCES ? folder.Message() : std::string());
                } else {
                    // insert reports true only the first time, so the sweep runs once per folder
                    // and before this call writes there.
                    if (sweptFolders.insert(folderText).second) {
                        RemoveSetupTemporaries(folder.Fd());
                    }
                    // Only the last component is passed, as the folder is already open: "sub/x" is
                    // written as "x" in the folder ending in "sub".
                    const int result = WriteEntry(zip, folder.Fd(), components.back(),
                                                  EntryMode(info), entry.modified);
                    if (result == 0) {
                        // Logged only after the rename succeeded, so the log names no file that
                        // wasn't written.
                        if (!options.keepOutOfLog) {
                            LogWrittenFile(context, target.ToUtf8());
                        }
                        // Set by the first file written and kept even if later entries fail.
                        if (written != nullptr) {
                            *written = true;
                        }
                    } else {
                        ReportFailure(sink, context, result);
                    }
                }
            }
        }
        Send(sink, kEventEntryHandled);
        ++context.progressPosition;
    }
    return 0;
}

// Returns the names as stored, folder entries included. An archive that can't be opened gives an
// empty list, a damaged directory the names up to the damage.
std::vector<std::string> ListArchiveEntries(std::string_view resourceName) {
    std::vector<std::string> names;
    MemoryArchive archive;
    if (archive.Open(resourceName) != 0) {
        return names;
    }
    unzFile zip = archive.Handle();
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        std::vector<char> name(info.size_filename + 1);
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()),
                                    nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        names.emplace_back(name.data());
    }
    return names;
}

// Gives -1 on failure, which a caller can tell from an archive with 0 entries. Folder entries
// count, just as they do in ExtractZipResource.
int CountArchiveEntries(std::string_view resourceName) {
    MemoryArchive archive;
    unz_global_info64 global{};
    if (archive.Open(resourceName) != 0 ||
        unzGetGlobalInfo64(archive.Handle(), &global) != UNZ_OK) {
        return -1;
    }
    return static_cast<int>(global.number_entry);
}

// Sets the total for the progress display, four units for each host and one for each settings
// entry. Two hosts and 30 entries give 8 + 30 + 80 = 118.
void CountInstallUnits(InstallContext& context) {
    const auto hostUnits = static_cast<std::int32_t>(4 * context.hosts.size());
    const int settings = CountArchiveEntries(kSettingsArchive);
    // 80 for the runtime check, the one package step of a 64-bit system.
    context.progressTotal = settings < 0 ? hostUnits : hostUnits + settings + 80;
}

}  // namespace setup
