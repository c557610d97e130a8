#pragma once
// The version of an executable of ours: an ELF note, owner "Velmora", type
// kVersionNoteType, in the allocated note section ".note.velmora.version"
// (so it is also listed by a PT_NOTE program header). Its descriptor is the
// fixed version block: thirteen 32-bit words in the file's byte order
// (little-endian here), versions as two words each, the high word holding
// major << 16 | minor and the low word patch << 16 | build.
//
// Executables get the note from the CMake helper emulsor_version_note();
// ReadVersionNote reads it back from any file without trusting its sizes or
// offsets. Plain POSIX, no Qt; nothing here throws.

#include <cstddef>
#include <cstdint>
#include <string>

// A macro, since the section attribute wants a literal.
#define EMULSOR_VERSION_NOTE_SECTION ".note.velmora.version"

namespace platform {

inline constexpr std::uint32_t kFixedVersionSignature = 0xFEEF04BDu;
inline constexpr std::uint32_t kFixedVersionStructVersion = 0x00010000u;

struct FixedVersionBlock {
    std::uint32_t signature = 0;      // kFixedVersionSignature
    std::uint32_t structVersion = 0;  // kFixedVersionStructVersion
    std::uint32_t fileVersionMS = 0;  // major << 16 | minor
    std::uint32_t fileVersionLS = 0;  // patch << 16 | build
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;  // 1: an application
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;
};
static_assert(sizeof(FixedVersionBlock) == 52);
static_assert(offsetof(FixedVersionBlock, signature) == 0);
static_assert(offsetof(FixedVersionBlock, fileVersionMS) == 8);
static_assert(offsetof(FixedVersionBlock, fileVersionLS) == 12);
static_assert(offsetof(FixedVersionBlock, productVersionMS) == 16);
static_assert(offsetof(FixedVersionBlock, fileFlagsMask) == 24);
static_assert(offsetof(FixedVersionBlock, fileType) == 36);
static_assert(offsetof(FixedVersionBlock, fileDateLS) == 48);

inline constexpr char kVersionNoteOwner[] = "Velmora";
inline constexpr std::uint32_t kVersionNoteType = 1;

// The whole note as it stands in the section: the ELF note header, the
// owner padded to 4 bytes, the descriptor.
struct VersionNote {
    std::uint32_t nameSize = sizeof kVersionNoteOwner;
    std::uint32_t descriptorSize = sizeof(FixedVersionBlock);
    std::uint32_t type = kVersionNoteType;
    char owner[8] = {'V', 'e', 'l', 'm', 'o', 'r', 'a', '\0'};
    FixedVersionBlock block;
};
static_assert(sizeof kVersionNoteOwner == 8, "the owner fills its padded field");
static_assert(sizeof(VersionNote) == 72);
static_assert(offsetof(VersionNote, owner) == 12);
static_assert(offsetof(VersionNote, block) == 20);

constexpr VersionNote MakeVersionNote(std::uint32_t major, std::uint32_t minor, std::uint32_t patch,
                                      std::uint32_t build) {
    VersionNote note;
    note.block.signature = kFixedVersionSignature;
    note.block.structVersion = kFixedVersionStructVersion;
    note.block.fileVersionMS = (major & 0xFFFFu) << 16 | (minor & 0xFFFFu);
    note.block.fileVersionLS = (patch & 0xFFFFu) << 16 | (build & 0xFFFFu);
    note.block.productVersionMS = note.block.fileVersionMS;
    note.block.productVersionLS = note.block.fileVersionLS;
    note.block.fileType = 1;
    return note;
}

// Reads the version note of the 64-bit ELF file at `path` (section headers
// first, then PT_NOTE program headers). False when the file cannot be read,
// is no 64-bit little-endian ELF file, or holds no note with a non-empty
// block of the right size and signature; `block` is then untouched.
bool ReadVersionNote(const std::string& path, FixedVersionBlock& block);

}  // namespace platform
