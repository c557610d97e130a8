/*
 * Reads classic TIFF directories into memory entry by entry and lays them out again for a new file
 * position. ReadHeader has to run before ReadDirectory, because it sets the byte order in which
 * later counts and offsets are decoded. Each ReadDirectory call starts a fresh byte budget, which
 * its nested directories draw on too. Values keep the byte order of the source, and serialising
 * swaps nothing inside them, so SerializeTiffDirectories must be given that same order.
 */
#include "imaging/io/TiffDirectoryCopy.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "imaging/io/ImageIOFiles.h"

namespace {

// The count field has 16 bits and could claim 65535 entries; a directory above this limit is
// refused before its table is allocated.
constexpr uint32_t kMaxEntries = 4096;
// What one file's copied directories may add up to.
constexpr int64_t kMaxCopiedBytes = 64 << 20;

// Bytes per value of each TIFF field type; 0 for types this copy does not know.
uint32_t TypeSize(uint16_t type) {
    switch (type) {
        case 1:  // BYTE
        case 2:  // ASCII
        case 6:  // SBYTE
        case 7:  // UNDEFINED
            return 1;
        case 3:  // SHORT
        case 8:  // SSHORT
            return 2;
        case 4:   // LONG
        case 9:   // SLONG
        case 11:  // FLOAT
        case 13:  // IFD
            return 4;
        case 5:   // RATIONAL
        case 10:  // SRATIONAL
        case 12:  // DOUBLE
            return 8;
        default:
            return 0;
    }
}

// Overwrites two bytes that must already exist; out is not grown here.
void Put16(std::vector<unsigned char>& out, size_t at, uint16_t v, bool bigEndian) {
    if (bigEndian) {
        out[at] = static_cast<unsigned char>(v >> 8);
        out[at + 1] = static_cast<unsigned char>(v);
    } else {
        out[at] = static_cast<unsigned char>(v);
        out[at + 1] = static_cast<unsigned char>(v >> 8);
    }
}

void Put32(std::vector<unsigned char>& out, size_t at, uint32_t v, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> shift);
    }
}

// Writes directory at the end of out (aligned to 2) and answers its absolute offset.
uint32_t Append(const TiffRawDirectory& directory, bool bigEndian, uint32_t base,
                std::vector<unsigned char>& out) {
    if (out.size() & 1) {
        out.push_back(0);
    }
    // Sorting pointers leaves the caller's directory as it is and copies no values. TIFF wants
    // ascending tags; the stable sort keeps entries with equal tags in the order they were read.
    std::vector<const TiffRawEntry*> entries;
    for (const TiffRawEntry& e : directory.entries) {
        entries.push_back(&e);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TiffRawEntry* a, const TiffRawEntry* b) { return a->tag < b->tag; });
    const size_t start = out.size();
    const uint32_t self = base + static_cast<uint32_t>(start);
    // The whole table is reserved first, so that values and inner directories land behind it: 2
    // bytes of count, 12 per entry and 4 for the next-directory offset, which stays 0 and ends the
    // chain. Three entries take 2 + 36 + 4 = 42 bytes.
    out.resize(start + 2 + 12 * entries.size() + 4, 0);
    Put16(out, start, static_cast<uint16_t>(entries.size()), bigEndian);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TiffRawEntry& e = *entries[i];
        const size_t at = start + 2 + 12 * i;
        Put16(out, at, e.tag, bigEndian);
        if (e.child) {
            // The call grows out and may move its storage, which is why the table is addressed by
            // index and never through a kept pointer.
            const uint32_t child = Append(*e.child, bigEndian, base, out);
            Put16(out, at + 2, e.type, bigEndian);
            Put32(out, at + 4, 1, bigEndian);
            Put32(out, at + 8, child, bigEndian);
            continue;
        }
        Put16(out, at + 2, e.type, bigEndian);
        Put32(out, at + 4, e.count, bigEndian);
        // Up to 4 bytes sit in the entry itself, starting at its first value byte in either byte
        // order. A single SHORT fills two of them and the zeros from the resize fill the rest.
        if (e.value.size() <= 4) {
            std::copy(e.value.begin(), e.value.end(),
                      out.begin() + static_cast<std::ptrdiff_t>(at + 8));
        } else {
            // Out-of-line values start at an even position in out, which is an even file offset
            // only because base is even.
            if (out.size() & 1) {
                out.push_back(0);
            }
            const uint32_t valueOffset = base + static_cast<uint32_t>(out.size());
            out.insert(out.end(), e.value.begin(), e.value.end());
            Put32(out, at + 8, valueOffset, bigEndian);
        }
    }
    return self;
}

}  // namespace

// Answers the first match in stored order. The pointer leads into entries, so it is valid only
// until that vector changes.
const TiffRawEntry* TiffRawDirectory::Find(uint16_t tag) const {
    for (const TiffRawEntry& e : entries) {
        if (e.tag == tag) {
            return &e;
        }
    }
    return nullptr;
}

TiffRawReader::TiffRawReader(int fd) : fd_(fd), size_(ImageFileSize(fd)) {}

bool TiffRawReader::Read(uint64_t offset, void* data, size_t size) {
    // The size is compared with the room left behind offset, since adding the two could wrap. In a
    // file of 100 bytes, offset 96 allows 4 bytes and refuses 5.
    if (size_ < 0 || offset > static_cast<uint64_t>(size_) ||
        size > static_cast<uint64_t>(size_) - offset) {
        return false;
    }
    auto* p = static_cast<unsigned char*>(data);
    // pread may deliver less than asked for, so the rest is requested again; an error or an early
    // end of file fails the whole read.
    while (size > 0) {
        const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
        if (n <= 0) {
            return false;
        }
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

uint16_t TiffRawReader::U16(const unsigned char* p) const {
    return bigEndian_ ? static_cast<uint16_t>(p[0] << 8 | p[1])
                      : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t TiffRawReader::U32(const unsigned char* p) const {
    return bigEndian_ ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                      : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

bool TiffRawReader::ReadHeader(bool* bigEndian, uint32_t* firstDirectory) {
    unsigned char head[8];
    if (!Read(0, head, sizeof head)) {
        return false;
    }
    if (head[0] == 'I' && head[1] == 'I') {
        bigEndian_ = false;
    } else if (head[0] == 'M' && head[1] == 'M') {
        bigEndian_ = true;
    } else {
        return false;
    }
    // 42 marks a classic TIFF. BigTIFF has 43 here and uses wider entries and offsets than the
    // 12-byte ones parsed below. U16 already depends on the byte order set just above.
    if (U16(head + 2) != 42) {
        return false;
    }
    *bigEndian = bigEndian_;
    *firstDirectory = U32(head + 4);
    return true;
}

bool TiffRawReader::ReadDirectory(uint32_t offset, const std::vector<uint16_t>& childTags,
                                  TiffRawDirectory* directory) {
    budget_ = kMaxCopiedBytes;
    return ReadDirectoryAt(offset, childTags, 0, directory);
}

// Entries are added as they are read, so after a false answer the directory may hold some of them
// and should not be used.
bool TiffRawReader::ReadDirectoryAt(uint32_t offset, const std::vector<uint16_t>& childTags,
                                    int depth, TiffRawDirectory* directory) {
    unsigned char countBytes[2];
    // The header fills the first 8 bytes, so no directory can start there; this also refuses
    // offset 0, which means no directory.
    if (offset < 8 || !Read(offset, countBytes, 2)) {
        return false;
    }
    const uint32_t count = U16(countBytes);
    if (count > kMaxEntries) {
        return false;
    }
    std::vector<unsigned char> raw(12 * size_t{count});
    if (!Read(uint64_t{offset} + 2, raw.data(), raw.size())) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = &raw[12 * size_t{i}];
        TiffRawEntry e;
        e.tag = U16(p);
        e.type = U16(p + 2);
        e.count = U32(p + 4);
        const uint32_t typeSize = TypeSize(e.type);
        if (typeSize == 0) {
            continue;  // a type this copy cannot size
        }
        const uint64_t bytes = uint64_t{e.count} * typeSize;
        // A 32-bit count times at most 8 cannot overflow 64 bits. The check comes before the
        // resize, so a false count cannot cause a huge allocation.
        if (static_cast<int64_t>(bytes) > budget_) {
            return false;
        }
        budget_ -= static_cast<int64_t>(bytes);
        e.value.resize(static_cast<size_t>(bytes));
        if (bytes <= 4) {
            std::memcpy(e.value.data(), p + 8, static_cast<size_t>(bytes));
        } else if (!Read(U32(p + 8), e.value.data(), e.value.size())) {
            return false;
        }
        // An entry of the IFD type is an offset by its type, whatever its tag.
        const bool isChild =
            std::find(childTags.begin(), childTags.end(), e.tag) != childTags.end() ||
            (depth == 0 && e.type == 13 && e.count == 1);
        if (isChild) {
            // Such an entry is dropped, not kept as plain bytes, because its old offset would
            // point to unrelated data in the new file.
            if (depth > 0 || e.count != 1 || (e.type != 4 && e.type != 13)) {
                continue;
            }
            auto child = std::make_shared<TiffRawDirectory>();
            // With no child tags and a depth of 1 the inner call follows no pointers, so a
            // directory that points to itself cannot recurse further. Budget spent on a broken
            // inner directory is not given back.
            if (!ReadDirectoryAt(U32(p + 8), {}, depth + 1, child.get())) {
                continue;  // a broken inner directory is left out, the rest is kept
            }
            e.child = std::move(child);
        }
        directory->entries.push_back(std::move(e));
    }
    return true;
}

std::vector<unsigned char> SerializeTiffDirectories(
    const std::vector<const TiffRawDirectory*>& directories, bool bigEndian, uint32_t base,
    std::vector<uint32_t>* offsets) {
    std::vector<unsigned char> out;
    offsets->clear();
    // Each offset depends on the length of what was laid out before it. With base 1000, a first
    // directory of one SHORT takes 2 + 12 + 4 = 18 bytes, so the second starts at 1018.
    for (const TiffRawDirectory* d : directories) {
        offsets->push_back(Append(*d, bigEndian, base, out));
    }
    return out;
}
