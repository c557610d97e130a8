#include "imaging/io/XmpMetadata.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <QFile>
#include <QString>
#include <iostream>
#include <mutex>
#include <sstream>

#include "system/SystemServices.h"

namespace {

XmpPtr AsXmp(XmpMetaHandle h) {
    return static_cast<XmpPtr>(h);
}

std::string ErrorText(const char* what) {
    return std::string(what) + " (XMP error " + std::to_string(xmp_get_error()) + ")";
}

// The library writes its own warnings to std::cerr; while one of its calls runs they are
// collected and handed to the debug output instead.
class LibraryMessagesToDebugOutput {
public:
    LibraryMessagesToDebugOutput() : previous_(std::cerr.rdbuf(messages_.rdbuf())) {}
    ~LibraryMessagesToDebugOutput() {
        std::cerr.rdbuf(previous_);
        const std::string text = messages_.str();
        if (!text.empty()) {
            DebugOutput(QStringLiteral("XMP: %1").arg(QString::fromLocal8Bit(text).trimmed()));
        }
    }
    LibraryMessagesToDebugOutput(const LibraryMessagesToDebugOutput&) = delete;
    LibraryMessagesToDebugOutput& operator=(const LibraryMessagesToDebugOutput&) = delete;

private:
    std::ostringstream messages_;
    std::streambuf* previous_;
};

struct XmpFileCloser {
    XmpFilePtr file;
    ~XmpFileCloser() {
        if (file != nullptr) {
            xmp_files_close(file, XMP_CLOSE_NOOPTION);
            xmp_files_free(file);
        }
    }
};

}  // namespace

bool XmpMetadata::InitializeLibrary() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        LibraryMessagesToDebugOutput messages;
        ready = xmp_init();
    });
    return ready;
}

XmpMetadata::XmpMetadata() {
    if (InitializeLibrary()) {
        meta_ = xmp_new_empty();
    }
}

XmpMetadata::~XmpMetadata() {
    if (meta_ != nullptr) {
        xmp_free(AsXmp(meta_));
    }
}

void XmpMetadata::Clear() {
    if (meta_ != nullptr) {
        xmp_free(AsXmp(meta_));
    }
    meta_ = InitializeLibrary() ? xmp_new_empty() : nullptr;
}

bool XmpMetadata::ReadFrom(const QString& path, uint32_t openFlags, std::string* error) {
    if (meta_ == nullptr) {
        *error = "XMP library not available";
        return false;
    }
    LibraryMessagesToDebugOutput messages;
    XmpFileCloser f{xmp_files_open_new(QFile::encodeName(path).constData(),
                                       static_cast<XmpOpenFileOptions>(openFlags))};
    if (f.file == nullptr) {
        *error = ErrorText("open");
        return false;
    }
    Clear();
    // No packet in the file is not an error: the packet simply stays empty.
    xmp_files_get_xmp(f.file, AsXmp(meta_));
    return true;
}

bool XmpMetadata::GetInt(const char* schema, const char* name, int32_t* value) const {
    return meta_ != nullptr && xmp_get_property_int32(AsXmp(meta_), schema, name, value, nullptr);
}

bool XmpMetadata::SetInt(const char* schema, const char* name, int32_t value) {
    return meta_ != nullptr && xmp_set_property_int32(AsXmp(meta_), schema, name, value, 0);
}

bool XmpMetadata::SetText(const char* schema, const char* name, const char* value) {
    return meta_ != nullptr && xmp_set_property(AsXmp(meta_), schema, name, value, 0);
}

bool XmpMetadata::GetText(const char* schema, const char* name, std::string* value) const {
    if (meta_ == nullptr) {
        return false;
    }
    XmpStringPtr s = xmp_string_new();
    const bool found = xmp_get_property(AsXmp(meta_), schema, name, s, nullptr);
    if (found) {
        *value = xmp_string_cstr(s);
    }
    xmp_string_free(s);
    return found;
}

std::string XmpMetadata::Serialize() const {
    if (meta_ == nullptr) {
        return {};
    }
    XmpStringPtr s = xmp_string_new();
    std::string result;
    if (xmp_serialize(AsXmp(meta_), s, XMP_SERIAL_OMITPACKETWRAPPER, 0)) {
        result = xmp_string_cstr(s);
    }
    xmp_string_free(s);
    return result;
}
