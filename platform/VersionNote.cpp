/*
 * Finds the fixed version block that a 64-bit ELF file carries in a note, without loading or
 * running the file. ReadVersionNote checks the ELF header, then tries the note sections and after
 * them the note segments; the first matching note ends the search. Offsets, counts and sizes come
 * from the file itself, so each table or area passes a size limit before memory is set aside for
 * it, and BoundedFile refuses a read beyond the file's end. A table or area that cannot be used
 * counts as holding no match, and the search goes on.
 */
#include "platform/VersionNote.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Our note areas are a few dozen bytes; larger areas and header tables are
// not read, whatever the file claims.
constexpr std::uint64_t kMaxNoteAreaBytes = 1u << 20;
// Caps the memory for a table: 4096 section headers of 64 bytes are 256 KiB.
constexpr std::uint64_t kMaxHeaderCount = 4096;

// Headers and notes are copied into structs without swapping bytes, so only files in this
// machine's byte order can be read.
constexpr unsigned char kNativeData =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// A regular file read only within its real size.
class BoundedFile {
public:
    // Has no error state of its own: if the file cannot be opened, is empty or is not a regular
    // file, the size stays 0 and every read of one byte or more fails.
    explicit BoundedFile(const std::string& path) {
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            size_ = static_cast<std::uint64_t>(info.st_size);
        }
    }
    ~BoundedFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    BoundedFile(const BoundedFile&) = delete;
    BoundedFile& operator=(const BoundedFile&) = delete;

    // False unless all `length` bytes at `offset` lie in the file and were read.
    bool Read(std::uint64_t offset, void* out, std::uint64_t length) const {
        // The offset is compared first so that the subtraction cannot wrap. With a size of 100 and
        // an offset of 90, a length of 20 is more than the 10 left and is refused.
        if (fd_ < 0 || offset > size_ || length > size_ - offset) {
            return false;
        }
        auto* bytes = static_cast<unsigned char*>(out);
        std::uint64_t done = 0;
        while (done < length) {
            const ssize_t n = pread(fd_, bytes + done, static_cast<std::size_t>(length - done),
                                    static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // 0 means that the file has become shorter since its size was taken.
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// With a step of 4, 5 becomes 8 and 8 stays 8. The callers pass 32-bit sizes, so the 64-bit sum
// cannot overflow.
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) {
    return (value + step - 1) / step * step;
}

// Walks the notes of one area; every size is checked against what is left.
bool FindInNoteArea(const BoundedFile& file, std::uint64_t offset, std::uint64_t size,
                    std::uint64_t alignment, FixedVersionBlock& block) {
    // 12 bytes are one note header: name size, descriptor size and type, four bytes each.
    if (size < 12 || size > kMaxNoteAreaBytes) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (!file.Read(offset, bytes.data(), size)) {
        return false;
    }
    // Any alignment other than 8, also 0 or 1, is walked in steps of 4.
    const std::uint64_t step = alignment == 8 ? 8 : 4;
    std::uint64_t at = 0;
    // `at` never passes `size`, because both rooms are checked before it moves, so the
    // subtractions here cannot wrap. With a step of 4, a name of 5 bytes and a descriptor of 6 put
    // the next note 12 + 8 + 8 = 28 bytes on.
    while (size - at >= 12) {
        std::uint32_t header[3];
        std::memcpy(header, bytes.data() + at, sizeof header);
        const std::uint64_t nameAt = at + 12;
        const std::uint64_t nameRoom = RoundUp(header[0], step);
        if (nameRoom > size - nameAt) {
            return false;
        }
        const std::uint64_t descriptorAt = nameAt + nameRoom;
        const std::uint64_t descriptorRoom = RoundUp(header[1], step);
        if (descriptorRoom > size - descriptorAt) {
            return false;
        }
        // The name size is compared first, which keeps memcmp within the name's checked room.
        if (header[0] == sizeof kVersionNoteOwner && header[2] == kVersionNoteType &&
            header[1] == sizeof(FixedVersionBlock) &&
            std::memcmp(bytes.data() + nameAt, kVersionNoteOwner, sizeof kVersionNoteOwner) == 0) {
            // Copied to a local first, so the caller's block changes only when the signature
            // matches too.
            FixedVersionBlock found;
            std::memcpy(&found, bytes.data() + descriptorAt, sizeof found);
            if (found.signature == kFixedVersionSignature) {
                block = found;
                return true;
            }
        }
        at = descriptorAt + descriptorRoom;
    }
    return false;
}

// Reads a header table of `count` entries of `entrySize` bytes at `offset`.
template <typename Entry>
std::vector<Entry> ReadTable(const BoundedFile& file, std::uint64_t offset, std::uint64_t count,
                             std::uint64_t entrySize) {
    std::vector<Entry> table;
    // Entries of another size would not line up with the struct. The limit on `count` also keeps
    // the product below from overflowing.
    if (offset == 0 || count == 0 || count > kMaxHeaderCount || entrySize != sizeof(Entry)) {
        return table;
    }
    table.resize(static_cast<std::size_t>(count));
    if (!file.Read(offset, table.data(), count * sizeof(Entry))) {
        table.clear();
    }
    return table;
}

}  // namespace

// On false, `block` is as the caller left it.
bool ReadVersionNote(const std::string& path, FixedVersionBlock& block) {
    const BoundedFile file(path);
    Elf64_Ehdr header{};
    if (!file.Read(0, &header, sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != kNativeData) {
        return false;
    }
    for (const Elf64_Shdr& section :
         ReadTable<Elf64_Shdr>(file, header.e_shoff, header.e_shnum, header.e_shentsize)) {
        if (section.sh_type == SHT_NOTE &&
            FindInNoteArea(file, section.sh_offset, section.sh_size, section.sh_addralign, block)) {
            return true;
        }
    }
    // Stripped section headers leave the program headers.
    for (const Elf64_Phdr& segment :
         ReadTable<Elf64_Phdr>(file, header.e_phoff, header.e_phnum, header.e_phentsize)) {
        if (segment.p_type == PT_NOTE &&
            FindInNoteArea(file, segment.p_offset, segment.p_filesz, segment.p_align, block)) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
