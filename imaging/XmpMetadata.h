#pragma once
// The XMP packet of an image file, read and written through Exempi's file handlers.
//
// Exempi keeps the file's other metadata in step with the packet (for example EXIF orientation
// follows tiff:Orientation) when it updates a file. Failures answer false and leave a short
// description in *error; nothing throws. The library is brought up once per process on first
// use. Not shared between threads.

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
    // Puts the packet into the file opened for update with openFlags, when the handler can write
    // it there; answers false when the file cannot be opened or the packet not be written.
    bool WriteTo(const QString& path, uint32_t openFlags, std::string* error) const;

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
