/*
 * Builds JPEG and TIFF test images and metadata payloads, and reads results back through files and
 * shell commands. Both file writers and the in-memory picture draw on the same sample formulas, so
 * a test can recompute the value expected at a position; JPEG compression makes those values
 * approximate. The metadata builders return raw bytes without touching a file, and JPEG payloads
 * go in as extra markers. Tag reading runs an outside program through the shell and parses its
 * text output.
 */
#include "ImageIOTestSupport.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <lcms2.h>
#include <tiffio.h>

#include <QFile>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace imageio_test {

// Keeps the low eight bits of the sum, so values wrap: (1, 2, 1) gives 37 + 22 + 85 = 144, and (7,
// 0, 0) gives 259, stored as 3. The step of 85 sets the three colour channels of a pixel apart.
unsigned char Sample8(int x, int y, int c) {
    return static_cast<unsigned char>((x * 37 + y * 11 + c * 85) & 0xFF);
}

// The 16-bit counterpart wraps at 65536: (1, 1, 1) gives 9973 + 257 + 21845 = 32075, and (7, 0, 0)
// gives 69811, stored as 4275.
unsigned short Sample16(int x, int y, int c) {
    return static_cast<unsigned short>((x * 9973 + y * 257 + c * 21845) & 0xFFFF);
}

// Pixel addresses are in bytes, hence the offset of 2 * c; the copy avoids an unaligned or wrongly
// typed read. The caller must pass a 16-bit buffer.
unsigned short At16(const VLImageBuffer& b, int x, int y, int c) {
    unsigned short v;
    std::memcpy(&v, b.PixelAddress(x, y) + 2 * c, 2);
    return v;
}

void WriteJpegFile(const QString& path, int width, int height, int components, int quality,
                   const QByteArray& icc,
                   const std::vector<std::pair<int, QByteArray>>& extraMarkers, bool arithmetic) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (f == nullptr) {
        throw std::runtime_error("cannot write fixture");
    }
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The standard libjpeg handler ends the process on a fatal error, so such failures do not
    // arrive as exceptions the way a failed open does.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    // Must be set before jpeg_set_defaults, which derives the colour space stored in the file from
    // it.
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // Set after the defaults, which would reset it, and before compression starts, when the coder
    // is chosen.
    c.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    // libjpeg accepts markers only between jpeg_start_compress and the first scanline, so the
    // profile and the extra markers are written here.
    if (!icc.isEmpty()) {
        jpeg_write_icc_profile(&c, reinterpret_cast<const JOCTET*>(icc.constData()),
                               static_cast<unsigned>(icc.size()));
    }
    for (const auto& [code, payload] : extraMarkers) {
        jpeg_write_marker(&c, code, reinterpret_cast<const JOCTET*>(payload.constData()),
                          static_cast<unsigned>(payload.size()));
    }
    std::vector<unsigned char> row(static_cast<size_t>(width) * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < components; ++k) {
                row[static_cast<size_t>(x * components + k)] = Sample8(x, y, k);
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

void WriteTiffFile(const QString& path, const TiffSpec& s) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (t == nullptr) {
        throw std::runtime_error("cannot write fixture");
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(s.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(s.samplesPerPixel));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(s.bitsPerSample));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(s.photometric));
    TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<uint16_t>(s.compression));
    // The JPEG settings belong to the codec and exist only once the compression tag is set. RGB
    // colour mode makes libtiff convert the RGB rows to YCbCr itself, so the samples below stay
    // RGB.
    if (s.compression == COMPRESSION_JPEG && s.photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
    }
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(s.planar));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(s.sampleFormat));
    // The alpha channel must already be counted in samplesPerPixel; this tag only says what the
    // additional sample means.
    if (s.hasExtraAlpha) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!s.icc.isEmpty()) {
        TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(s.icc.size()), s.icc.constData());
    }
    // A caller's function takes precedence. Without one, depths other than 16 bits get the 8-bit
    // pattern, so 32-bit samples hold plain integers from 0 to 255.
    const auto sample = [&](int x, int y, int c) -> uint32_t {
        if (s.sample) {
            return s.sample(x, y, c);
        }
        return s.bitsPerSample == 16 ? Sample16(x, y, c) : Sample8(x, y, c);
    };
    const int bytes = s.bitsPerSample / 8;
    // Stores the low bytes in host order, which is what libtiff expects from its caller. Four-byte
    // samples are copied bit for bit, so a source for float images must return the float's bit
    // pattern.
    const auto put = [&](unsigned char* p, uint32_t v) {
        if (bytes == 1) {
            *p = static_cast<unsigned char>(v);
        } else if (bytes == 2) {
            const auto w = static_cast<uint16_t>(v);
            std::memcpy(p, &w, 2);
        } else {
            std::memcpy(p, &v, 4);
        }
    };
    // Separate planes are written one after another with one sample per pixel: three samples give
    // 3 planes of 1, while interleaved data gives 1 plane of 3.
    const int planes = s.planar == 2 ? s.samplesPerPixel : 1;
    const int perPixel = s.planar == 2 ? 1 : s.samplesPerPixel;
    if (s.tiled) {
        const int tw = 16;
        const int th = 16;
        TIFFSetField(t, TIFFTAG_TILEWIDTH, tw);
        TIFFSetField(t, TIFFTAG_TILELENGTH, th);
        std::vector<unsigned char> tile(static_cast<size_t>(tw * th * perPixel * bytes));
        for (int p = 0; p < planes; ++p) {
            for (int ty = 0; ty < s.height; ty += th) {
                for (int tx = 0; tx < s.width; tx += tw) {
                    // Edge tiles are written whole, so clearing keeps the previous tile's pixels
                    // out of the padding. With a width of 20, the second tile has 4 real columns
                    // and 12 of zeros.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = 0; y < th && ty + y < s.height; ++y) {
                        for (int x = 0; x < tw && tx + x < s.width; ++x) {
                            for (int k = 0; k < perPixel; ++k) {
                                // Byte offset within the tile, for example x = 2, y = 1, k = 1
                                // with three 16-bit samples: ((16 + 2) * 3 + 1) * 2 = 110.
                                put(&tile[static_cast<size_t>(((y * tw + x) * perPixel + k) *
                                                              bytes)],
                                    sample(tx + x, ty + y, planes > 1 ? p : k));
                            }
                        }
                    }
                    // Takes the tile's position in pixels, not a tile index; the last argument
                    // picks the plane and has no effect on interleaved data.
                    TIFFWriteTile(t, tile.data(), static_cast<uint32_t>(tx),
                                  static_cast<uint32_t>(ty), 0, static_cast<uint16_t>(p));
                }
            }
        }
    } else {
        // The last strip may be shorter: 8 rows at 3 per strip make strips of 3, 3 and 2.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(s.rowsPerStrip));
        std::vector<unsigned char> row(static_cast<size_t>(s.width * perPixel * bytes));
        for (int p = 0; p < planes; ++p) {
            for (int y = 0; y < s.height; ++y) {
                for (int x = 0; x < s.width; ++x) {
                    for (int k = 0; k < perPixel; ++k) {
                        put(&row[static_cast<size_t>((x * perPixel + k) * bytes)],
                            sample(x, y, planes > 1 ? p : k));
                    }
                }
                // Rows go in ascending order, one plane at a time, because compressed strips
                // cannot be written at random.
                TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y),
                                  static_cast<uint16_t>(p));
            }
        }
    }
    // Closing also flushes pending data and writes the directory, so the file is not complete
    // before this.
    TIFFClose(t);
}

QByteArray ImageResourcesWithKeyword(const QByteArray& keyword) {
    QByteArray iptc;
    iptc.append("\x1c\x02\x19", 3);  // record 2, dataset 25 (keywords)
    // The length is two bytes, high byte first. IPTC reserves its top bit for extended lengths, so
    // a keyword must stay below 32768 bytes.
    iptc.append(static_cast<char>(keyword.size() >> 8));
    iptc.append(static_cast<char>(keyword.size() & 0xFF));
    iptc.append(keyword);
    const auto resource = [](uint16_t id, const QByteArray& data) {
        QByteArray r("8BIM");
        r.append(static_cast<char>(id >> 8));
        r.append(static_cast<char>(id & 0xFF));
        r.append("\0\0", 2);  // empty name, padded
        const uint32_t size = static_cast<uint32_t>(data.size());
        for (int shift : {24, 16, 8, 0}) {
            r.append(static_cast<char>((size >> shift) & 0xFF));
        }
        r.append(data);
        // Data is padded to an even length, but the size field keeps the real one: the keyword
        // "test" makes a 9-byte record, stored as size 9 plus one zero byte.
        if (data.size() & 1) {
            r.append('\0');
        }
        return r;
    };
    // 300 dpi as 16.16 fixed point, units inch.
    const QByteArray resolution("\x01\x2c\x00\x00\x00\x01\x00\x01\x01\x2c\x00\x00\x00\x01\x00\x01",
                                16);
    // Length 14 takes in the terminating zero, which is part of the signature.
    QByteArray out("Photoshop 3.0", 14);
    out.append(resource(0x03ED, resolution));
    out.append(resource(0x0404, iptc));
    return out;
}

namespace {

// One directory at start (an offset from the TIFF header) with its out-of-line values after it.
QByteArray LittleEndianDirectory(
    const std::vector<std::pair<std::pair<uint16_t, uint16_t>, QByteArray>>& entries,
    uint32_t start) {
    // Entries are given as ((tag, type), value bytes) and written in the order received; TIFF
    // wants ascending tags, so callers must list them that way. Numbers are copied in host order,
    // which relies on a little-endian host.
    QByteArray out;
    QByteArray data;
    const auto u16 = [](QByteArray& b, uint16_t v) {
        b.append(reinterpret_cast<const char*>(&v), 2);
    };
    const auto u32 = [](QByteArray& b, uint32_t v) {
        b.append(reinterpret_cast<const char*>(&v), 4);
    };
    u16(out, static_cast<uint16_t>(entries.size()));
    // Skips the 2-byte count, 12 bytes per entry and the 4-byte link to the next directory: start
    // 8 with four entries gives 8 + 2 + 48 + 4 = 62.
    const uint32_t dataStart = start + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    for (const auto& [tagType, value] : entries) {
        // Sizes for SHORT, LONG and RATIONAL; other types count as single bytes. The entry stores
        // a number of values, so an 8-byte rational has count 1.
        const int typeSize = tagType.second == 3   ? 2
                             : tagType.second == 4 ? 4
                             : tagType.second == 5 ? 8
                                                   : 1;
        u16(out, tagType.first);
        u16(out, tagType.second);
        u32(out, static_cast<uint32_t>(value.size() / typeSize));
        // Values of up to four bytes sit in the entry itself, padded with zeros at the end:
        // orientation 6 becomes 06 00 00 00. Longer ones are replaced by an offset.
        if (value.size() <= 4) {
            out.append(value.leftJustified(4, '\0'));
        } else {
            // Keeps each out-of-line value at an even offset, given an even start.
            if (data.size() & 1) {
                data.append('\0');
            }
            u32(out, dataStart + static_cast<uint32_t>(data.size()));
            data.append(value);
        }
    }
    // A zero link ends the chain, so no further directory follows.
    u32(out, 0);
    return out + data;
}

QByteArray Le16(uint16_t v) {
    return QByteArray(reinterpret_cast<const char*>(&v), 2);
}

QByteArray Le32(uint32_t v) {
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

}  // namespace

QByteArray CameraExifBlock(int orientation) {
    constexpr uint32_t kExifDirectory = 0x100;
    const QByteArray make("Canon\0", 6);
    const QByteArray model("Canon EOS TEST1\0", 16);
    const QByteArray ifd0 =
        LittleEndianDirectory({{{0x010F, 2}, make},
                               {{0x0110, 2}, model},
                               {{0x0112, 3}, Le16(static_cast<uint16_t>(orientation))},
                               {{0x8769, 4}, Le32(kExifDirectory)}},
                              8);
    // The maker note follows the exposure time (8 bytes) in the EXIF directory's data.
    const uint32_t makerNote = kExifDirectory + 2 + 12 * 2 + 4 + 8;
    const QByteArray note =
        LittleEndianDirectory({{{0x0006, 2}, QByteArray("Canon EOS TEST1\0", 16)},
                               {{0x0007, 2}, QByteArray("Firmware 1.2.3\0\0", 16)},
                               {{0x0009, 2}, QByteArray("Owner Name Here....\0", 20)}},
                              makerNote);
    const QByteArray exif = LittleEndianDirectory(
        {{{0x829A, 5}, Le32(1) + Le32(250)}, {{0x927C, 7}, note}}, kExifDirectory);
    QByteArray tiff = QByteArray("II*\0", 4) + Le32(8) + ifd0;
    // Padding puts the EXIF directory exactly where IFD0 points. IFD0 ends at offset 84 here; data
    // growing past 256 would not be cut and would shift the directory.
    tiff = tiff.leftJustified(kExifDirectory, '\0') + exif;
    // The six-byte prefix lies outside the offsets, which count from "II".
    return QByteArray("Exif\0\0", 6) + tiff;
}

std::map<std::string, std::string> ExifTags(const QString& path) {
    std::map<std::string, std::string> tags;
    // Each line looks like "[IFD0] Orientation : 6" and becomes "IFD0:Orientation" -> "6".
    // Repeated tags are listed too, and the last one with the same group and name wins. Without
    // output the map is empty.
    const std::string text = RunTool("exiftool -a -G1 -s -n " + Quote(path));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t close = line.find(']');
        // The first separator is taken, so a value may itself contain " : ".
        const size_t colon = line.find(" : ");
        if (line.empty() || line[0] != '[' || close == std::string::npos ||
            colon == std::string::npos) {
            continue;
        }
        const std::string group = line.substr(1, close - 1);
        std::string name = line.substr(close + 1, colon - close - 1);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        tags[group + ":" + name] = line.substr(colon + 3);
    }
    return tags;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return f.readAll();
}

bool HaveTool(const char* name) {
    // The name enters the command unquoted, so it must be a plain word.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunTool(const std::string& command, int* exitCode) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    // If the pipe cannot be opened, exitCode keeps whatever the caller put there.
    if (p == nullptr) {
        return out;
    }
    std::array<char, 4096> chunk{};
    size_t n = 0;
    // Reads to the end before pclose, so a program with much output is not cut off; bytes are
    // appended by count, so zeros survive.
    while ((n = std::fread(chunk.data(), 1, chunk.size(), p)) > 0) {
        out.append(chunk.data(), n);
    }
    const int status = ::pclose(p);
    // The status from pclose is encoded; a program that did not exit normally, such as one ended
    // by a signal, is reported as -1.
    if (exitCode != nullptr) {
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return out;
}

std::string Quote(const QString& path) {
    std::string s = "'";
    for (char ch : path.toStdString()) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and reopens it: a'b becomes 'a'\''b'.
        if (ch == '\'') {
            s += "'\\''";
        } else {
            s += ch;
        }
    }
    return s + "'";
}

QByteArray SrgbProfile() {
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Emulsor test sRGB");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, description);
    // Little CMS keeps its own copy of the tag, so the text can be freed before saving.
    cmsMLUfree(description);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, just reports the size; the second fills the array made to
    // fit.
    cmsSaveProfileToMem(p, nullptr, &size);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

VLImageBuffer MakePicture(int width, int height, int bytesPerSample) {
    VLImageBuffer b(PixelRect(0, 0, width, height), bytesPerSample, 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = b.PixelAddress(x, y);
            for (int c = 0; c < 3; ++c) {
                if (bytesPerSample == 1) {
                    p[c] = Sample8(x, y, c);
                } else {
                    // Rounds 0..65535 to 0..32768: 9973 becomes 4987 and 65535 becomes 32768. The
                    // largest sum is 2147483648, one more than a signed 32-bit integer holds,
                    // hence the unsigned arithmetic.
                    const auto v = static_cast<unsigned short>(
                        (uint32_t{Sample16(x, y, c)} * 32768u + 32768u) / 65535u);
                    std::memcpy(p + 2 * c, &v, 2);
                }
            }
        }
    }
    return b;
}

}  // namespace imageio_test
