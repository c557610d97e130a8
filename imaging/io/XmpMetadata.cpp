/*
 * Holds one Exempi packet per object and reads, edits and serialises it. Constructor, destructor
 * and the other instance methods hold one process-wide lock while they work, as the library and
 * the redirected std::cerr are shared. ReadFrom screens the file, opens it, replaces the packet
 * and closes the file on leaving. When the library cannot start, the handle stays null: the
 * getters, setters and ReadFrom answer false and Serialize answers an empty string.
 */
#include "imaging/io/XmpMetadata.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>

#include "system/SystemServices.h"

namespace {

XmpPtr AsXmp(XmpMetaHandle h) {
    return static_cast<XmpPtr>(h);
}

std::string ErrorText(const char* what) {
    // The library reports only its latest error, so this has to run before any other call into it.
    return std::string(what) + " (XMP error " + std::to_string(xmp_get_error()) + ")";
}

// The library writes its own warnings to std::cerr; while one of its calls runs they are
// collected and handed to the debug output instead.
class LibraryMessagesToDebugOutput {
public:
    LibraryMessagesToDebugOutput() : previous_(std::cerr.rdbuf(messages_.rdbuf())) {}
    ~LibraryMessagesToDebugOutput() {
        // Restored first, so that std::cerr no longer points to the buffer when messages_ is
        // destroyed.
        std::cerr.rdbuf(previous_);
        const std::string text = messages_.str();
        if (!text.empty()) {
            DebugOutput(QStringLiteral("XMP: %1").arg(QString::fromLocal8Bit(text).trimmed()));
        }
    }
    LibraryMessagesToDebugOutput(const LibraryMessagesToDebugOutput&) = delete;
    LibraryMessagesToDebugOutput& operator=(const LibraryMessagesToDebugOutput&) = delete;

private:
    // Must stay declared before previous_: members are initialised in this order, and the
    // initialiser of previous_ already uses this stream's buffer.
    std::ostringstream messages_;
    std::streambuf* previous_;
};

// The library's state and the redirection of std::cerr above are the process's: one call at a
// time, whichever thread loads a file.
std::recursive_mutex& LibraryLock() {
    // Recursive because ReadFrom calls Clear while it holds the lock.
    static std::recursive_mutex lock;
    return lock;
}

struct XmpFileCloser {
    XmpFilePtr file;
    ~XmpFileCloser() {
        // ReadFrom wraps the handle before testing it, so a failed open arrives here as null.
        if (file != nullptr) {
            xmp_files_close(file, XMP_CLOSE_NOOPTION);
            xmp_files_free(file);
        }
    }
};

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// True when a JPEG's header segments hold an extended-XMP chunk that declares a whole packet
// longer than the file: the library reserves that length before it reads a byte of it.
bool HasOversizedExtendedXmp(const QString& path) {
    static constexpr char kSignature[] = "http://ns.adobe.com/xmp/extension/";
    constexpr size_t kSignatureSize = sizeof kSignature;  // with its terminating zero
    constexpr size_t kGuidSize = 32;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool oversized = false;
    unsigned char head[4] = {};
    if (::fstat(fd, &st) == 0 && ::pread(fd, head, 2, 0) == 2 && head[0] == 0xFF &&
        head[1] == 0xD8) {
        const int64_t fileSize = st.st_size;
        int64_t pos = 2;
        // Walks from segment to segment, reading just the marker and length of most. It ends at
        // the first oversized chunk, at the end of the file or where no marker stands.
        while (!oversized && pos + 4 <= fileSize && ::pread(fd, head, 4, pos) == 4 &&
               head[0] == 0xFF) {
            const unsigned char marker = head[1];
            if (marker == 0xFF) {  // fill byte
                ++pos;
                continue;
            }
            // These markers stand alone without a length field, so only their own two bytes are
            // skipped.
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                pos += 2;
                continue;
            }
            if (marker == 0xDA || marker == 0xD9) {  // the scans begin: no more metadata
                break;
            }
            // The length counts its own two bytes but not the marker. A segment at 2 with length
            // 16 has its data at 6 and is followed by the next marker at 2 + 2 + 16 = 20. Even a
            // length of 0 moves the position on by 2, so the loop always advances.
            const int64_t length = int64_t{head[2]} << 8 | head[3];
            // The signature with its zero takes 35 bytes, the GUID 32 and the declared total
            // length 4. That makes 71, so the segment length must be at least 73.
            unsigned char chunk[kSignatureSize + kGuidSize + 4];
            if (marker == 0xE1 && length >= 2 + static_cast<int64_t>(sizeof chunk) &&
                ::pread(fd, chunk, sizeof chunk, pos + 4) == static_cast<ssize_t>(sizeof chunk) &&
                std::memcmp(chunk, kSignature, kSignatureSize) == 0) {
                oversized = BigEndian32(chunk + kSignatureSize + kGuidSize) > fileSize;
            }
            pos += 2 + length;
        }
    }
    ::close(fd);
    return oversized;
}

}  // namespace

bool XmpMetadata::InitializeLibrary() {
    static std::once_flag once;
    static bool ready = false;
    // The start is tried once per process; a failure is remembered and not retried.
    std::call_once(once, [] {
        LibraryMessagesToDebugOutput messages;
        ready = xmp_init();
    });
    return ready;
}

XmpMetadata::XmpMetadata() {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    if (InitializeLibrary()) {
        meta_ = xmp_new_empty();
    }
}

XmpMetadata::~XmpMetadata() {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    if (meta_ != nullptr) {
        xmp_free(AsXmp(meta_));
    }
}

void XmpMetadata::Clear() {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    if (meta_ != nullptr) {
        xmp_free(AsXmp(meta_));
    }
    // The old handle is gone after this, so meta_ has to be read again after a call to Clear.
    meta_ = InitializeLibrary() ? xmp_new_empty() : nullptr;
}

bool XmpMetadata::ReadFrom(const QString& path, uint32_t openFlags, std::string* error) {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    if (meta_ == nullptr) {
        *error = "XMP library not available";
        return false;
    }
    // Packet scanning never assembles extended XMP; the format's own handler would.
    if ((openFlags & XMP_OPEN_USEPACKETSCANNING) == 0 && HasOversizedExtendedXmp(path)) {
        *error = "open: extended XMP longer than the file";
        return false;
    }
    // Declared before the file closer and therefore destroyed after it, so messages written while
    // the file closes are collected too.
    LibraryMessagesToDebugOutput messages;
    XmpFileCloser f{xmp_files_open_new(QFile::encodeName(path).constData(),
                                       static_cast<XmpOpenFileOptions>(openFlags))};
    if (f.file == nullptr) {
        *error = ErrorText("open");
        return false;
    }
    // The old properties go only once the file is open; a failed open leaves them untouched.
    Clear();
    // No packet in the file is not an error: the packet simply stays empty.
    xmp_files_get_xmp(f.file, AsXmp(meta_));
    return true;
}

bool XmpMetadata::GetInt(const char* schema, const char* name, int32_t* value) const {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    return meta_ != nullptr && xmp_get_property_int32(AsXmp(meta_), schema, name, value, nullptr);
}

bool XmpMetadata::SetInt(const char* schema, const char* name, int32_t value) {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    return meta_ != nullptr && xmp_set_property_int32(AsXmp(meta_), schema, name, value, 0);
}

bool XmpMetadata::SetText(const char* schema, const char* name, const char* value) {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    return meta_ != nullptr && xmp_set_property(AsXmp(meta_), schema, name, value, 0);
}

bool XmpMetadata::GetText(const char* schema, const char* name, std::string* value) const {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    if (meta_ == nullptr) {
        return false;
    }
    // The string object belongs to this method and is freed whether or not the property is found.
    // Its text has to be copied out before that, and *value keeps its old content when nothing is
    // found.
    XmpStringPtr s = xmp_string_new();
    const bool found = xmp_get_property(AsXmp(meta_), schema, name, s, nullptr);
    if (found) {
        *value = xmp_string_cstr(s);
    }
    xmp_string_free(s);
    return found;
}

std::string XmpMetadata::Serialize() const {
    const std::lock_guard<std::recursive_mutex> lock(LibraryLock());
    if (meta_ == nullptr) {
        return {};
    }
    XmpStringPtr s = xmp_string_new();
    std::string result;
    // A failed serialisation leaves the result empty, which a caller cannot tell from a library
    // that did not start.
    if (xmp_serialize(AsXmp(meta_), s, XMP_SERIAL_OMITPACKETWRAPPER, 0)) {
        result = xmp_string_cstr(s);
    }
    xmp_string_free(s);
    return result;
}
