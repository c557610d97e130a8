#pragma once
// Byte-exact copies of the EXIF and GPS directories of a classic TIFF file, for a saved TIFF.
//
// A directory is read entry by entry with its out-of-line values (and the interoperability
// directory inside the EXIF one); the saved file gets the same entries in the same byte order,
// relocated to a new offset. Values are kept as raw bytes, so a copy written in the source's
// byte order is exact. Every offset and count read is checked against the file size; a directory
// that does not fit is not copied. Maker notes are copied as opaque bytes.

#include <cstdint>
#include <memory>
#include <vector>

struct TiffRawDirectory;

struct TiffRawEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    std::vector<unsigned char> value;               // count x the type's size bytes
    std::shared_ptr<const TiffRawDirectory> child;  // for directory pointers
};

struct TiffRawDirectory {
    std::vector<TiffRawEntry> entries;

    const TiffRawEntry* Find(uint16_t tag) const;
};

// Reads directories of an open classic TIFF file through pread (the file offset is not moved).
class TiffRawReader {
public:
    explicit TiffRawReader(int fd);

    // The byte order and the first directory's offset; false for anything but a classic TIFF.
    bool ReadHeader(bool* bigEndian, uint32_t* firstDirectory);

    // Reads the directory at offset; entries whose tag is in childTags and that hold one
    // directory offset, and single entries of the IFD type, are followed once (nesting depth 1).
    // False when it does not fit the file.
    bool ReadDirectory(uint32_t offset, const std::vector<uint16_t>& childTags,
                       TiffRawDirectory* directory);

private:
    bool ReadDirectoryAt(uint32_t offset, const std::vector<uint16_t>& childTags, int depth,
                         TiffRawDirectory* directory);
    bool Read(uint64_t offset, void* data, size_t size);
    uint16_t U16(const unsigned char* p) const;
    uint32_t U32(const unsigned char* p) const;

    int fd_;
    int64_t size_ = 0;
    bool bigEndian_ = false;
    int64_t budget_ = 0;
};

// Lays the directories out one after the other for a file position of base (even), in the given
// byte order; offsets receives each directory's absolute offset, in order.
std::vector<unsigned char> SerializeTiffDirectories(
    const std::vector<const TiffRawDirectory*>& directories, bool bigEndian, uint32_t base,
    std::vector<uint32_t>* offsets);
