#pragma once
// The XMP packet of an image file, read through Exempi's file handlers (which also fold the
// file's EXIF orientation into the packet). Files are never written through Exempi: its update
// rewrites EXIF and IPTC from the packet. Failures answer false and leave a short description in
// *error; nothing throws. The library is brought up once per process on first
// use. An object is not shared between threads; calls into the library from different threads
// take turns.

#include <QString>
#include <cstdint>
#include <string>

using XmpMetaHandle = void*;

class XmpMetadata {
public:
    XmpMetadata();
    ~XmpMetadata();
    XmpMetadata(const XmpMetadata&) = delete;
    XmpMetadata& operator=(const XmpMetadata&) = delete;

    // True once the library has started (it is asked on every call).
    static bool InitializeLibrary();

    // Removes every property.
    void Clear();

    // Replaces the properties with the XMP of the file at path, opened with the given Exempi
    // open flags (read-only). A file without XMP leaves the packet empty and answers true. With
    // the format's own handler, a JPEG whose extended XMP declares more bytes than the file has
    // is not opened (false); packet scanning still reads its main packet.
    bool ReadFrom(const QString& path, uint32_t openFlags, std::string* error);

    bool GetInt(const char* schema, const char* name, int32_t* value) const;
    bool SetInt(const char* schema, const char* name, int32_t value);
    bool SetText(const char* schema, const char* name, const char* value);
    bool GetText(const char* schema, const char* name, std::string* value) const;

    // The packet serialised as RDF/XML without the packet wrapper; empty when it has no
    // properties.
    std::string Serialize() const;

private:
    XmpMetaHandle meta_ = nullptr;
};
