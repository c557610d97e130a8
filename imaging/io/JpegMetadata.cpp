/*
 * Classifies the payloads of JPEG application segments by their leading bytes, decides which are
 * copied as they are, and edits or reads two kinds of them. The two edits work on raw bytes and
 * hand back a new vector, falling back to an exact copy of the input as soon as the structure does
 * not add up. Reading the resolution goes through libexif instead, on a parsed copy that lives for
 * that one call. The functions share constant signatures and no mutable state, so they can be
 * called in any order.
 */
#include "imaging/io/JpegMetadata.h"

#include <libexif/exif-data.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
// As a string literal the array includes its terminating zero, so sizeof compares and counts that
// byte too.
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";
constexpr char kXmpExtensionHeader[] = "http://ns.adobe.com/xmp/extension/";
constexpr char kPhotoshopHeader[] = "Photoshop 3.0";

bool StartsWith(const std::vector<unsigned char>& data, const void* prefix, size_t size) {
    return data.size() >= size && std::memcmp(data.data(), prefix, size) == 0;
}

struct ExifDataDeleter {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataDeleter>;

// Loads a block without the library's own repairs, so what is saved is what was read.
ExifDataPtr LoadExif(const std::vector<unsigned char>& exif) {
    // A null result covers both a failed allocation and a block whose IFD0 is missing or empty, so
    // callers can use IFD0 without another check.
    ExifDataPtr d(exif_data_new());
    if (!d) {
        return d;
    }
    exif_data_unset_option(d.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // With this option on, libexif fixes up the data after loading and may add mandatory tags with
    // default values; a default resolution would then pass for one stated by the file.
    exif_data_unset_option(d.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(d.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(d.get(), exif.data(), static_cast<unsigned int>(exif.size()));
    if (d->ifd[EXIF_IFD_0] == nullptr || d->ifd[EXIF_IFD_0]->count == 0) {
        d.reset();
    }
    return d;
}

// Leaves value untouched on failure. A zero numerator is refused along with a zero denominator, so
// a resolution of 0 counts as not stated; 300/1 gives 300.0.
bool RationalValue(ExifEntry* e, ExifByteOrder order, double* value) {
    if (e == nullptr || e->format != EXIF_FORMAT_RATIONAL || e->components < 1 || e->size < 8) {
        return false;
    }
    const ExifRational r = exif_get_rational(e->data, order);
    if (r.denominator == 0 || r.numerator == 0) {
        return false;
    }
    *value = static_cast<double>(r.numerator) / r.denominator;
    return true;
}

uint32_t ReadBigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

}  // namespace

bool IsExifBlock(const std::vector<unsigned char>& data) {
    // 14 is the 6-byte signature plus the 8-byte TIFF header, which lets ExifWithoutThumbnail read
    // the byte order, the 42 and the IFD0 offset without further size checks.
    return StartsWith(data, kExifHeader, sizeof kExifHeader) && data.size() >= 14;
}

bool IsXmpBlock(const std::vector<unsigned char>& data) {
    return IsMainXmpBlock(data) ||
           StartsWith(data, kXmpExtensionHeader, sizeof kXmpExtensionHeader);
}

bool IsMainXmpBlock(const std::vector<unsigned char>& data) {
    return StartsWith(data, kXmpHeader, sizeof kXmpHeader);
}

size_t MainXmpHeaderSize() {
    return sizeof kXmpHeader;
}

bool IsImageResourceBlock(const std::vector<unsigned char>& data) {
    return StartsWith(data, kPhotoshopHeader, sizeof kPhotoshopHeader);
}

bool IsSegmentCopiedUnchanged(int code, const std::vector<unsigned char>& data) {
    const auto named = [&data](const char* name) {
        // The extra byte takes in the terminating zero, so a longer name that merely begins the
        // same way does not match.
        return StartsWith(data, name, std::strlen(name) + 1);
    };
    switch (code) {
        case 0xE0:
            // The encoder writes its own JFIF header; a JFIF extension holds a thumbnail.
            return !named("JFIF") && !named("JFXX");
        case 0xE1:
            return !IsExifBlock(data) && !IsXmpBlock(data);
        case 0xE2:
            // The profile is written from the loaded one; a multi-picture index points at images
            // after the first that a save does not carry.
            return !named("ICC_PROFILE") && !named("MPF");
        case 0xED:
            return !IsImageResourceBlock(data);
        case 0xEE:
            // The Adobe segment states the colour transform of the old encoding.
            return !StartsWith(data, "Adobe", 5);
        case 0xFE:
            // Comments are not application segments; JpegMetadataCopy keeps them in a list of
            // their own.
            return false;
        default:
            // Accepts the remaining APPn codes, such as 0xE3 or 0xEF, and rejects anything outside
            // that range.
            return code > 0xE0 && code <= 0xEF;
    }
}

std::vector<unsigned char> ExifWithoutThumbnail(const std::vector<unsigned char>& exif,
                                                bool resetOrientation) {
    // Edited in place: nothing moves, so offsets inside the block (maker notes count from the
    // TIFF header) stay valid. The thumbnail directory is only unlinked.
    constexpr size_t kTiff = sizeof kExifHeader;
    if (!IsExifBlock(exif)) {
        return exif;
    }
    const size_t size = exif.size() - kTiff;
    const unsigned char* tiff = exif.data() + kTiff;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        bigEndian = true;
    } else if (tiff[0] != 'I' || tiff[1] != 'I') {
        return exif;
    }
    const auto u16 = [&](size_t at) {
        return bigEndian ? static_cast<uint32_t>(tiff[at] << 8 | tiff[at + 1])
                         : static_cast<uint32_t>(tiff[at + 1] << 8 | tiff[at]);
    };
    const auto u32 = [&](size_t at) {
        return bigEndian ? ReadBigEndian(tiff + at, 4)
                         : (uint32_t{tiff[at + 3]} << 24 | uint32_t{tiff[at + 2]} << 16 |
                            uint32_t{tiff[at + 1]} << 8 | tiff[at]);
    };
    if (u16(2) != 42) {
        return exif;
    }
    // Held in 64 bits so that the sums below cannot wrap for an offset near the 32-bit limit.
    const uint64_t ifd0 = u32(4);
    if (ifd0 < 8 || ifd0 + 2 > size) {
        return exif;
    }
    const uint64_t count = u16(static_cast<size_t>(ifd0));
    // A directory is a 2-byte count, 12 bytes per entry, then a 4-byte offset to the next
    // directory. With IFD0 at 8 and 10 entries the link is at 130, so the TIFF part must hold at
    // least 134 bytes. This check also covers every entry the loop below reads.
    const uint64_t link = ifd0 + 2 + 12 * count;
    if (link + 4 > size) {
        return exif;
    }
    std::vector<unsigned char> result = exif;
    unsigned char* out = result.data() + kTiff;
    if (resetOrientation) {
        for (uint64_t i = 0; i < count; ++i) {
            const size_t entry = static_cast<size_t>(ifd0 + 2 + 12 * i);
            // Orientation, one SHORT held in the entry itself.
            if (u16(entry) == 0x0112 && u16(entry + 2) == 3 && u32(entry + 4) == 1) {
                // A SHORT fills the first two bytes of the 4-byte value field in the block's own
                // byte order: 00 01 for big-endian, 01 00 for little-endian.
                out[entry + 8] = bigEndian ? 0 : 1;
                out[entry + 9] = bigEndian ? 1 : 0;
            }
        }
    }
    // A next-directory offset of zero ends the chain, so readers no longer reach IFD1; its bytes
    // stay where they are to keep the size and offsets.
    std::memset(out + link, 0, 4);
    return result;
}

// Needs both axes and a usable unit; the outputs are written only on success.
bool ExifResolution(const std::vector<unsigned char>& exif, double* dpiX, double* dpiY) {
    ExifDataPtr d = LoadExif(exif);
    if (!d) {
        return false;
    }
    const ExifByteOrder order = exif_data_get_byte_order(d.get());
    ExifContent* ifd0 = d->ifd[EXIF_IFD_0];
    double x = 0;
    double y = 0;
    if (!RationalValue(exif_content_get_entry(ifd0, EXIF_TAG_X_RESOLUTION), order, &x) ||
        !RationalValue(exif_content_get_entry(ifd0, EXIF_TAG_Y_RESOLUTION), order, &y)) {
        return false;
    }
    int unit = 2;  // inches unless the block says otherwise
    ExifEntry* u = exif_content_get_entry(ifd0, EXIF_TAG_RESOLUTION_UNIT);
    if (u != nullptr && u->format == EXIF_FORMAT_SHORT && u->size >= 2) {
        unit = exif_get_short(u->data, order);
    }
    if (unit == 3) {
        // Unit 3 is dots per centimetre, so 100 becomes 254 dots per inch.
        x *= 2.54;
        y *= 2.54;
    } else if (unit != 2) {
        return false;
    }
    *dpiX = x;
    *dpiY = y;
    return true;
}

// Walks the resources one by one and copies each whole record except those with id 0x03ED. Any
// record that does not parse returns the original block, so a partly filtered result never gets
// out.
std::vector<unsigned char> ImageResourcesWithoutResolution(const std::vector<unsigned char>& irb) {
    // "Photoshop 3.0\0", then resources: "8BIM", id (2), Pascal name padded to even, size (4),
    // data padded to even.
    size_t pos = sizeof kPhotoshopHeader;
    if (irb.size() < pos) {
        return irb;
    }
    std::vector<unsigned char> result(irb.begin(), irb.begin() + static_cast<std::ptrdiff_t>(pos));
    while (pos < irb.size()) {
        const size_t start = pos;
        // Seven bytes cover the signature, the id and the name's length byte, all read before the
        // next bounds check.
        if (irb.size() - pos < 7 || std::memcmp(&irb[pos], "8BIM", 4) != 0) {
            return irb;
        }
        const uint32_t id = ReadBigEndian(&irb[pos + 4], 2);
        // The length byte counts towards the padding: an empty name takes 2 bytes, a 3-letter name
        // 4.
        size_t namePadded = 1 + irb[pos + 6];
        namePadded += namePadded & 1;
        pos += 6 + namePadded;
        // The first test must come first, as the subtraction would wrap if the name ran past the
        // end.
        if (irb.size() < pos || irb.size() - pos < 4) {
            return irb;
        }
        // 64 bits keep the rounding from wrapping 0xFFFFFFFF to 0.
        uint64_t size = ReadBigEndian(&irb[pos], 4);
        size += size & 1;
        pos += 4;
        if (size > irb.size() - pos) {
            // The last resource may omit its padding byte.
            if (size - 1 != irb.size() - pos) {
                return irb;
            }
            // For example, a size of 5 is rounded to 6; with 5 bytes left it goes back to 5 and
            // the walk ends exactly at the end of the block.
            size -= 1;
        }
        pos += static_cast<size_t>(size);
        if (id != 0x03ED) {
            result.insert(result.end(), irb.begin() + static_cast<std::ptrdiff_t>(start),
                          irb.begin() + static_cast<std::ptrdiff_t>(pos));
        }
    }
    return result;
}
