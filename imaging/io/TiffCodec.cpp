/*
 * Reads TIFF files into three-channel pixel buffers and writes such buffers back as TIFF, with
 * libtiff doing the decoding and encoding. Opening a decoder loads the header fields once; the
 * queries, the size check and the pixel reader then work from those values and from one shared
 * chunk layout that describes strips and tiles alike. Sixteen-bit samples run from 0 to 65535 in a
 * file and from 0 to 32768 in a buffer, so they are rescaled in both directions. Metadata is
 * gathered from libtiff and from the raw bytes of the file, and the writer puts copied directories
 * down before the first strip. Failures leave as ImageIOException, and a paced read or write whose
 * rows are refused leaves as RowsWithdrawn.
 */
#include "imaging/io/TiffCodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "imaging/io/ImageIOException.h"

namespace {

constexpr uint16_t kTagExif = 34665;
constexpr uint16_t kTagGps = 34853;
// This pointer sits inside the EXIF directory, so MetadataCopy passes it as a child tag when it
// reads that directory.
constexpr uint16_t kTagInterop = 0xA005;
constexpr uint16_t kTagIptc = 33723;
constexpr uint16_t kTagSubDirectories = 330;

// Pointer tags of makers' private directories in the frame's directory that are stored as plain
// offsets (LONG); a pointer of the IFD type is recognised by its type alone.
constexpr uint16_t kPrivateDirectoryTags[] = {0x8290, 0x888a, 0xfe00};

// A pointer in the frame's directory to a private directory that a save copies as it is. The
// reduced-resolution images of the frame (tag 330) show pixels a render changes.
bool IsPrivateDirectoryPointer(const TiffRawEntry& e) {
    // EXIF and GPS have fields of their own in the metadata copy; letting them through here would
    // copy them a second time.
    if (e.count != 1 || e.tag == kTagExif || e.tag == kTagGps || e.tag == kTagInterop ||
        e.tag == kTagSubDirectories) {
        return false;
    }
    // An offset stored as LONG looks like any other number, so type 4 counts only for the listed
    // tags: 0x8290 with type 4 is followed, while an unlisted tag with type 4 is taken as a plain
    // value.
    const bool listed =
        std::find(std::begin(kPrivateDirectoryTags), std::end(kPrivateDirectoryTags), e.tag) !=
        std::end(kPrivateDirectoryTags);
    return e.type == 13 || (listed && e.type == 4);
}

// Descriptive text tags of the frame that a saved file keeps.
constexpr uint32_t kTextTags[] = {
    TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,      TIFFTAG_MODEL,
    TIFFTAG_PAGENAME,     TIFFTAG_SOFTWARE,         TIFFTAG_DATETIME,  TIFFTAG_ARTIST,
    TIFFTAG_HOSTCOMPUTER, TIFFTAG_TARGETPRINTER,    TIFFTAG_COPYRIGHT,
};

// Joins the messages of one handle as "module: text; module: text". Each message is cut to 511
// characters, and the length test comes before the append, so the sink can pass 4096 by one
// message and then stops growing. Returning 1 tells libtiff the message is dealt with, which keeps
// it from the library's global handler.
int CollectMessage(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* sink = static_cast<std::string*>(userData);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (sink->size() < 4096) {
        if (!sink->empty()) {
            sink->append("; ");
        }
        if (module != nullptr) {
            sink->append(module).append(": ");
        }
        sink->append(text);
    }
    return 1;
}

// Swallows warnings: the 1 marks them as handled, so they neither reach the global handler nor mix
// with the errors in the sink.
int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Opens fd through libtiff with messages collected into sink; libtiff closes fd.
TIFF* OpenTiff(int fd, const QString& name, const char* mode, std::string* sink) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // The descriptor is used up on every path, so callers never close it after this call, not even
    // when they get null.
    if (options == nullptr) {
        ::close(fd);
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, CollectMessage, sink);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreMessage, nullptr);
    TIFF* tiff = TIFFFdOpenExt(fd, QFile::encodeName(name).constData(), mode, options);
    // The handle has its own copy of the handlers by now, so the options can go. It keeps only a
    // pointer to the sink, which therefore has to outlive the handle.
    TIFFOpenOptionsFree(options);
    // A failed open leaves the descriptor with the caller of libtiff, which is this function.
    if (tiff == nullptr) {
        ::close(fd);
    }
    return tiff;
}

// Maps 0..32768 to 0..65535, rounded to nearest: 32768 gives 65535 and 16384 gives 32768. The
// input must not exceed 32768, or the result no longer fits 16 bits.
inline unsigned short Widen16From32768(unsigned short v) {
    return static_cast<unsigned short>((uint32_t{v} * 65535u + 16384u) >> 15);
}

// (v * 32768 + 32768) / 65535 rounded down, without the division (t / 65535 is
// (t + t / 65536 + 1) / 65536 for every t this makes), so that runs of it become vector code.
inline unsigned short Scale16To32768(unsigned short v) {
    // For 65535, t is 2147483648 and the result 32768; for 1 and for 2 the result is 1, since the
    // target scale has about half as many steps. A file value can thus change by one step on a
    // round trip (1 comes back as 2), but a buffer value written with Widen16From32768 and read
    // back here is unchanged.
    const uint32_t t = uint32_t{v} * 32768u + 32768u;
    return static_cast<unsigned short>((t + (t >> 16) + 1u) >> 16);
}

// Rows of three samples a pixel convert as one run of samples, in blocks of a fixed length the
// compiler turns into vector code; the rest one sample at a time.
template <unsigned short (*Convert)(unsigned short)>
void ConvertRun(const unsigned short* __restrict in, unsigned short* __restrict out,
                int64_t count) {
    // The count is in samples, not pixels: 7 pixels are 21 samples, one block of 16 and 5 in the
    // tail loop. The two rows must not overlap, as both pointers are declared restrict.
    constexpr int64_t kBlock = 16;
    int64_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (int64_t k = 0; k < kBlock; ++k) {
            out[i + k] = Convert(in[i + k]);
        }
    }
    for (; i < count; ++i) {
        out[i] = Convert(in[i]);
    }
}

}  // namespace

// Takes over the descriptor and reads the header fields that the other methods rely on. A
// constructed decoder has an open handle, a width, a height and a photometric value; anything less
// throws kCorrupt.
TiffDecoder::TiffDecoder(ImageFileHandle file, const QString& name) {
    tiff_ = OpenTiff(file.Release(), name, "r", &errors_);
    if (tiff_ == nullptr) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // The variadic getters store through pointers of each tag's exact type, so the values land in
    // locals of that type before they go to the members.
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t spp = 1;
    uint16_t bps = 1;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t photometric = 0;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    // These three tags have no default in libtiff, so a file without one of them cannot be
    // interpreted.
    if (!TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric)) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // closed here.
        TIFFClose(tiff_);
        tiff_ = nullptr;
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // The remaining tags have defaults by the TIFF standard: a file that leaves them out has one
    // sample of one unsigned bit, no compression and interleaved samples.
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
    width_ = width;
    height_ = height;
    samplesPerPixel_ = spp;
    bitsPerSample_ = bps;
    sampleFormat_ = format;
    photometric_ = photometric;
    compression_ = compression;
    planar_ = planar;
}

TiffDecoder::~TiffDecoder() {
    if (tiff_ != nullptr) {
        TIFFClose(tiff_);
    }
}

// Reports the samples of a pixel, or 0 for a colour layout that is not handled. CMYK gives 4 and
// grey with one extra sample gives 2, but grey with two extra samples gives 0, because a 3 would
// pass for RGB.
int32_t TiffDecoder::ChannelCount() const {
    switch (photometric_) {
        case PHOTOMETRIC_RGB:
        case PHOTOMETRIC_SEPARATED:
            return samplesPerPixel_;
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_PALETTE:
            // Grey or indexed, with or without extra samples: never three colour channels.
            return samplesPerPixel_ == 3 ? 0 : samplesPerPixel_;
        case PHOTOMETRIC_YCBCR:
            // Only the JPEG codec hands YCbCr out as RGB.
            return compression_ == COMPRESSION_JPEG ? samplesPerPixel_ : 0;
        default:
            return 0;
    }
}

// Old-style JPEG is refused whatever its colours. YCbCr needs the JPEG codec because ReadPixels
// has that codec convert to RGB and does no colour conversion itself.
bool TiffDecoder::HasSupportedEncoding() const {
    return compression_ != COMPRESSION_OJPEG &&
           (photometric_ != PHOTOMETRIC_YCBCR || compression_ == COMPRESSION_JPEG);
}

// Gives 1 or 2 for unsigned samples of 8 or 16 bits and 0 for the rest, such as floating point or
// 1-bit data. The 0 works as a refusal: Layout and ReadPixels throw on it, and CheckDataSize
// returns without checking.
int32_t TiffDecoder::BytesPerSample() const {
    if (sampleFormat_ != SAMPLEFORMAT_UINT) {
        return 0;
    }
    return bitsPerSample_ == 8 ? 1 : bitsPerSample_ == 16 ? 2 : 0;
}

// Gives dots per inch, or false with both outputs untouched when a value is absent, not positive
// or without an absolute unit.
bool TiffDecoder::Resolution(double* dpiX, double* dpiY) const {
    float x = 0;
    float y = 0;
    uint16_t unit = RESUNIT_INCH;
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    if (!TIFFGetField(tiff_, TIFFTAG_XRESOLUTION, &x) ||
        !TIFFGetField(tiff_, TIFFTAG_YRESOLUTION, &y) || !(x > 0) || !(y > 0)) {
        return false;
    }
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Values per centimetre become values per inch: 100 per centimetre is 254 dpi. A file whose
    // unit is "none" states only an aspect ratio and is turned away below.
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) {
        return false;
    }
    *dpiX = x * scale;
    *dpiY = y * scale;
    return true;
}

// The profile's memory belongs to libtiff and ends with the handle, so the bytes are copied out; a
// file without a profile gives an empty array.
QByteArray TiffDecoder::IccProfile() const {
    uint32_t size = 0;
    void* data = nullptr;
    if (TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &size, &data) && data != nullptr && size > 0) {
        return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    return QByteArray();
}

// Describes strips and tiles in the same terms, a strip being a chunk as wide as the picture, so
// that CheckDataSize and ReadPixels share one set of sizes. Throws kCorrupt for a sample format
// that BytesPerSample refuses.
TiffDecoder::ChunkLayout TiffDecoder::Layout() const {
    ChunkLayout layout;
    const int32_t bps = BytesPerSample();
    layout.separate = planar_ == PLANARCONFIG_SEPARATE;
    // With separate planes a chunk holds one sample a pixel and the chunks repeat per plane. A
    // 16-bit RGB tile 256 pixels wide has rows of 1536 bytes when interleaved, and of 512 bytes in
    // each of three planes when separate.
    layout.samples = layout.separate ? 1 : samplesPerPixel_;
    layout.planes = layout.separate ? samplesPerPixel_ : 1;
    layout.tiled = TIFFIsTiled(tiff_) != 0;
    uint32_t chunkWidth = static_cast<uint32_t>(width_);
    uint32_t chunkHeight = 0;
    if (layout.tiled) {
        if (!TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &chunkWidth) ||
            !TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &chunkHeight)) {
            throw ImageIOException(ImageIOException::kCorrupt);
        }
    } else {
        // The default for this tag is the largest 32-bit number, meaning one strip for the whole
        // picture, so it is cut to the picture's height.
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &chunkHeight);
        chunkHeight = static_cast<uint32_t>(std::min<int64_t>(chunkHeight, height_));
    }
    // CheckDataSize divides by the chunk's width and height and the tile loops of ReadPixels step
    // by them, so a zero must not get further.
    if (chunkWidth == 0 || chunkHeight == 0 || bps == 0) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    layout.width = chunkWidth;
    layout.height = chunkHeight;
    // Rows of a chunk are packed; one row holds chunkWidth pixels of chunkSamples samples.
    layout.rowBytes =
        uint64_t{chunkWidth} * static_cast<uint64_t>(layout.samples) * static_cast<uint64_t>(bps);
    return layout;
}

namespace {

// The most bytes one byte of a codec's data can decode to, 0 when there is no such bound (the
// JPEG codec's arithmetic coding, ZSTD, LZMA, ...).
uint64_t MaxExpansion(int32_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;  // two bytes repeat one byte 128 times
        case COMPRESSION_LZW:
            return 4096;  // a code of at least 9 bits names a string of at most 4096 bytes
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return 1032;  // two bits copy 258 bytes
        default:
            return 0;
    }
}

}  // namespace

// Compares, chunk by chunk, what the picture needs with the most that the stored bytes could
// decode to, without decoding anything. Codecs with no known bound and unsupported sample formats
// pass unchecked. Throws kCorrupt at the first chunk that falls short.
void TiffDecoder::CheckDataSize() const {
    const uint64_t expansion = MaxExpansion(compression_);
    const int32_t bps = BytesPerSample();
    if (expansion == 0 || bps == 0) {
        return;
    }
    const ChunkLayout layout = Layout();
    const int64_t fileSize = ImageFileSize(TIFFFileno(tiff_));
    const uint32_t chunks = layout.tiled ? TIFFNumberOfTiles(tiff_) : TIFFNumberOfStrips(tiff_);
    // Rounded up, so a partly covered chunk counts: 1000 pixels in tiles of 256 are 4 across.
    // Strips are as wide as the picture and give 1.
    const uint32_t across = static_cast<uint32_t>((width_ + layout.width - 1) / layout.width);
    const uint32_t down = static_cast<uint32_t>((height_ + layout.height - 1) / layout.height);
    const uint64_t perPlane = uint64_t{across} * down;
    // More chunks than the picture needs are tolerated; fewer would leave part of it without data.
    if (fileSize < 0 || uint64_t{chunks} < perPlane * static_cast<uint64_t>(layout.planes)) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // Every chunk must hold the rows it covers, and its bytes in the file can decode to at most
    // expansion times their count: refuse before the frame is allocated.
    for (uint64_t index = 0; index < perPlane * static_cast<uint64_t>(layout.planes); ++index) {
        // Chunks are numbered left to right, then down, then plane by plane. With 4 tiles of 256
        // by 256 across, index 5 is the second tile of the second row and starts at (256, 256).
        const uint64_t inPlane = index % perPlane;
        const int64_t x0 = static_cast<int64_t>(inPlane % across) * layout.width;
        const int64_t y0 = static_cast<int64_t>(inPlane / across) * layout.height;
        const uint64_t needed = layout.Needed(width_ - x0, height_ - y0, bps);
        const uint64_t offset = TIFFGetStrileOffset(tiff_, static_cast<uint32_t>(index));
        uint64_t bytes = TIFFGetStrileByteCount(tiff_, static_cast<uint32_t>(index));
        // Only bytes that lie inside the file count: a chunk at offset 900 that claims 500 bytes
        // in a file of 1000 counts as 100, and one that starts past the end counts as 0.
        bytes = offset >= static_cast<uint64_t>(fileSize)
                    ? 0
                    : std::min(bytes, static_cast<uint64_t>(fileSize) - offset);
        // The first test keeps the product and the 64 bytes of slack from overflowing. With
        // Deflate, 10 stored bytes allow for 10 * 1032 + 64 = 10384, so a chunk that needs 20000
        // is refused.
        if (bytes > (std::numeric_limits<uint64_t>::max() - 64) / expansion ||
            bytes * expansion + 64 < needed) {
            throw ImageIOException(ImageIOException::kCorrupt);
        }
    }
}

// The bytes a decoded chunk must have for the part inside the picture: full rows up to the last
// one, and that one only as far as the picture goes. An 8-bit RGB tile of 256 by 256 with 100
// columns and 10 rows left needs 9 * 768 + 300 = 7212. Both counts must be at least 1, which holds
// for a chunk that starts inside the picture; with no rows left the unsigned arithmetic would
// wrap.
uint64_t TiffDecoder::ChunkLayout::Needed(int64_t columnsLeft, int64_t rowsLeft,
                                          int32_t bps) const {
    // The last strip or tile may be short; it must still hold every row it covers.
    const int64_t rows = std::min<int64_t>(height, rowsLeft);
    const int64_t columns = std::min<int64_t>(width, columnsLeft);
    return rowBytes * static_cast<uint64_t>(rows - 1) +
           static_cast<uint64_t>(columns) * static_cast<uint64_t>(samples * bps);
}

namespace {

// Copies columns pixels of one decoded row (packed, samples per pixel, or one plane's samples)
// into a destination row.
void StoreRow(const unsigned char* source, unsigned char* target, int64_t columns, int32_t bps,
              int32_t samples, bool separate, int plane) {
    // Source and target have the same packed layout here, so the whole row goes over in one run.
    // The cases below place samples one pixel at a time.
    if (!separate && samples == 3) {
        if (bps == 1) {
            std::memcpy(target, source, static_cast<size_t>(columns) * 3);
        } else {
            ConvertRun<Scale16To32768>(reinterpret_cast<const unsigned short*>(source),
                                       reinterpret_cast<unsigned short*>(target), columns * 3);
        }
        return;
    }
    if (bps == 1) {
        for (int64_t c = 0; c < columns; ++c) {
            // A separate plane fills one sample of each target pixel, so a row is complete only
            // after the calls for all its planes. An interleaved source gives its first three
            // samples and must have at least that many; a fourth, such as alpha, is skipped.
            if (separate) {
                target[3 * c + plane] = source[c];
            } else {
                std::memcpy(target + 3 * c, source + c * samples, 3);
            }
        }
    } else {
        const auto* in = reinterpret_cast<const unsigned short*>(source);
        auto* out = reinterpret_cast<unsigned short*>(target);
        for (int64_t c = 0; c < columns; ++c) {
            if (separate) {
                out[3 * c + plane] = Scale16To32768(in[c]);
            } else {
                for (int s = 0; s < 3; ++s) {
                    out[3 * c + s] = Scale16To32768(in[c * samples + s]);
                }
            }
        }
    }
}

}  // namespace

// Decodes the frame into a destination of exactly its size and sample width; it neither crops nor
// converts between 8 and 16 bits. Strips go row by row and tiles through a buffer for one tile,
// both ending in StoreRow. When it throws, the destination may already hold some of the rows.
void TiffDecoder::ReadPixels(VLImageBuffer& destination, const RowsDecoded* onRows) {
    const int32_t bps = BytesPerSample();
    if (bps == 0 || destination.bytesPerSample != bps || destination.channels != 3 ||
        destination.bounds.Width() != width_ || destination.bounds.Height() != height_) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // This has to come before the scanline and tile sizes are asked for, since libtiff's answers
    // depend on it: subsampled YCbCr rows are shorter than the RGB rows the codec then delivers.
    // Under another codec the tag is unknown and the call fails.
    if (photometric_ == PHOTOMETRIC_YCBCR &&
        !TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // The file may name a compression that this build of libtiff cannot decode.
    if (!TIFFIsCODECConfigured(static_cast<uint16_t>(compression_))) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    const ChunkLayout layout = Layout();
    if (!layout.tiled) {
        // Strips decode a row at a time, so no buffer grows with what a strip claims to hold.
        const uint64_t scanline = TIFFScanlineSize64(tiff_);
        // StoreRow reads a full row of the picture from the buffer, so a shorter scanline would
        // make it read past the end.
        if (scanline < layout.Needed(width_, 1, bps)) {
            throw ImageIOException(ImageIOException::kCorrupt);
        }
        std::vector<unsigned char> row(static_cast<size_t>(scanline));
        for (int plane = 0; plane < layout.planes; ++plane) {
            // Rows are read strictly from the top, because a compressed strip can only be decoded
            // in sequence.
            for (int64_t y = 0; y < height_; ++y) {
                if (TIFFReadScanline(tiff_, row.data(), static_cast<uint32_t>(y),
                                     static_cast<uint16_t>(plane)) < 0) {
                    throw ImageIOException(ImageIOException::kCorrupt);
                }
                StoreRow(row.data(), destination.PixelAddress(0, static_cast<int32_t>(y)), width_,
                         bps, layout.samples, layout.separate, plane);
                // A row is final once the last plane is stored, so earlier planes report nothing.
                // The full height is left to the call after the loops: 40 rows are reported as 16,
                // 32 and 40, and 32 rows as 16 and 32.
                if (onRows != nullptr && plane == layout.planes - 1 && (y + 1) % 16 == 0 &&
                    y + 1 < height_ && !(*onRows)(static_cast<int32_t>(y + 1))) {
                    throw RowsWithdrawn();
                }
            }
        }
        if (onRows != nullptr && !(*onRows)(static_cast<int32_t>(height_))) {
            throw RowsWithdrawn();
        }
        return;
    }
    const uint64_t chunkBytes = layout.rowBytes * layout.height;
    const uint64_t libraryBytes = TIFFTileSize64(tiff_);
    const uint64_t imageBytes =
        static_cast<uint64_t>(destination.rowBytes) * static_cast<uint64_t>(height_);
    // A tile far larger than the picture is a hostile header, not a layout.
    if (libraryBytes == 0 || libraryBytes < chunkBytes ||
        chunkBytes > 2 * imageBytes + (uint64_t{16} << 20) ||
        libraryBytes > std::numeric_limits<size_t>::max() / 2) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // Not zero-filled: only what the codec wrote is read.
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[static_cast<size_t>(libraryBytes)]);
    for (int plane = 0; plane < layout.planes; ++plane) {
        for (int64_t y0 = 0; y0 < height_; y0 += layout.height) {
            for (int64_t x0 = 0; x0 < width_; x0 += layout.width) {
                const uint32_t index =
                    TIFFComputeTile(tiff_, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), 0,
                                    static_cast<uint16_t>(plane));
                const tmsize_t got = TIFFReadEncodedTile(tiff_, index, chunk.get(),
                                                         static_cast<tmsize_t>(libraryBytes));
                // Tiles at the right and bottom edges are stored at full size, but only the part
                // inside the picture is copied. At a width of 300 with tiles of 256, the second
                // column gives 44 pixels a row, while the source still advances by a whole tile
                // row.
                const int64_t rows = std::min<int64_t>(layout.height, height_ - y0);
                const int64_t columns = std::min<int64_t>(layout.width, width_ - x0);
                // This check has to precede the copy: the buffer starts uninitialised and is
                // reused, so a short tile would put stray bytes or the previous tile's pixels into
                // the picture.
                if (got < 0 ||
                    static_cast<uint64_t>(got) < layout.Needed(width_ - x0, height_ - y0, bps)) {
                    throw ImageIOException(ImageIOException::kCorrupt);
                }
                for (int64_t r = 0; r < rows; ++r) {
                    StoreRow(chunk.get() + static_cast<size_t>(r) * layout.rowBytes,
                             destination.PixelAddress(static_cast<int32_t>(x0),
                                                      static_cast<int32_t>(y0 + r)),
                             columns, bps, layout.samples, layout.separate, plane);
                }
            }
            // Rows become final a whole row of tiles at a time: a height of 600 with tiles of 256
            // is reported as 256, 512 and, after the loops, 600.
            const int64_t done = std::min<int64_t>(height_, y0 + layout.height);
            if (onRows != nullptr && plane == layout.planes - 1 && done < height_ &&
                !(*onRows)(static_cast<int32_t>(done))) {
                throw RowsWithdrawn();
            }
        }
    }
    if (onRows != nullptr && !(*onRows)(static_cast<int32_t>(height_))) {
        throw RowsWithdrawn();
    }
}

// Collects what WriteTiff carries over to a saved file. The fields libtiff can give are filled in
// first, so they survive the early return when the raw reader cannot follow the file; a tag that
// is absent leaves its field as it was.
TiffMetadataCopy TiffDecoder::MetadataCopy() const {
    TiffMetadataCopy copy;
    uint32_t size = 0;
    void* data = nullptr;
    if (TIFFGetField(tiff_, TIFFTAG_XMLPACKET, &size, &data) && data != nullptr) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        copy.xmp.assign(bytes, bytes + size);
    }
    for (uint32_t tag : kTextTags) {
        const char* text = nullptr;
        // The text belongs to the handle, so it is copied into a string of its own.
        if (TIFFGetField(tiff_, tag, &text) && text != nullptr) {
            copy.texts.emplace_back(tag, std::string(text));
        }
    }
    uint16_t orientation = 0;
    if (TIFFGetField(tiff_, TIFFTAG_ORIENTATION, &orientation)) {
        copy.orientation = orientation;
    }
    // The page's number and place in its document: a render changes neither.
    uint16_t page = 0;
    uint16_t pages = 0;
    if (TIFFGetField(tiff_, TIFFTAG_PAGENUMBER, &page, &pages)) {
        copy.pageNumber = {page, pages};
    }
    float position = 0.0f;
    if (TIFFGetField(tiff_, TIFFTAG_XPOSITION, &position)) {
        copy.xPosition = position;
    }
    if (TIFFGetField(tiff_, TIFFTAG_YPOSITION, &position)) {
        copy.yPosition = position;
    }
    // The byte-exact parts come from the file itself (classic TIFF only).
    TiffRawReader reader(TIFFFileno(tiff_));
    uint32_t first = 0;
    TiffRawDirectory frame;
    // The raw reader works on the same descriptor as libtiff. If it fails, the result has no IPTC
    // and no copied directories, but the byte order is still set because WriteTiff chooses its
    // mode by it.
    if (!reader.ReadHeader(&copy.bigEndian, &first) || !reader.ReadDirectory(first, {}, &frame)) {
        copy.bigEndian = TIFFIsBigEndian(tiff_) != 0;
        return copy;
    }
    if (const TiffRawEntry* iptc = frame.Find(kTagIptc)) {
        copy.iptc = iptc->value;
    }
    // Follows a pointer tag of the frame and returns the directory behind it, or null when the tag
    // is absent, is not a single 4-byte offset, or leads to something unreadable. The caller then
    // simply has no such directory to copy.
    const auto subDirectory = [&](uint16_t tag, std::vector<uint16_t> childTags) {
        std::shared_ptr<const TiffRawDirectory> result;
        const TiffRawEntry* e = frame.Find(tag);
        if (e != nullptr && e->count == 1 && e->value.size() == 4 &&
            (e->type == 4 || e->type == 13)) {
            // Raw values keep the byte order of the file, so the offset is put together by hand:
            // the bytes 00 00 01 08 are 264 in a big-endian file.
            const unsigned char* p = e->value.data();
            const uint32_t offset =
                copy.bigEndian
                    ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                    : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
            auto directory = std::make_shared<TiffRawDirectory>();
            if (reader.ReadDirectory(offset, childTags, directory.get())) {
                result = std::move(directory);
            }
        }
        return result;
    };
    copy.exif = subDirectory(kTagExif, {kTagInterop});
    copy.gps = subDirectory(kTagGps, {});
    for (const TiffRawEntry& e : frame.entries) {
        if (IsPrivateDirectoryPointer(e)) {
            if (std::shared_ptr<const TiffRawDirectory> directory = subDirectory(e.tag, {})) {
                copy.privateDirectories.emplace_back(e.tag, std::move(directory));
            }
        }
    }
    return copy;
}

// Counts the directories of the file, or returns 0 when it cannot be opened as TIFF. The caller
// keeps its descriptor, because libtiff closes only the duplicate; the two share one file
// position, though, so the caller's position may have moved afterwards.
int TiffPageCount(int fd, const QString& name) {
    const int libraryFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (libraryFd < 0) {
        return 0;
    }
    std::string errors;
    TIFF* tiff = OpenTiff(libraryFd, name, "r", &errors);
    if (tiff == nullptr) {
        return 0;
    }
    int pages = 1;
    // The chain of directories is walked only when the first one names a successor. The result is
    // then at least 2, even if the walk itself counts fewer.
    if (!TIFFLastDirectory(tiff)) {
        pages = std::max<int>(2, static_cast<int>(TIFFNumberOfDirectories(tiff)));
    }
    TIFFClose(tiff);
    return pages;
}

namespace {

// Turns a failed step into kWriteError with a message chosen by context; a context that is none of
// the three named ones gets the commit message. The code shown is the negated errno, so 28 appears
// as -28, or -1 when no errno was set.
[[noreturn]] void ThrowWrite(const char* context, int error) {
    const int code = error != 0 ? -error : -1;
    QString text;
    if (std::strcmp(context, "encoder") == 0) {
        text = QCoreApplication::translate("ImageIO", "Cannot initialize encoder. Error code: %1.");
    } else if (std::strcmp(context, "options") == 0) {
        text = QCoreApplication::translate("ImageIO",
                                           "Cannot write property bag for TIFF. Error code: %1.");
    } else if (std::strcmp(context, "pixels") == 0) {
        text = QCoreApplication::translate("ImageIO", "Cannot write pixels. Error code: %1.");
    } else {
        text = QCoreApplication::translate("ImageIO", "Cannot commit frame. Error code: %1.");
    }
    throw ImageIOException(ImageIOException::kWriteError, text.arg(code));
}

// Lets the writer throw at any step without leaking the handle. Closing a handle that is open for
// writing also flushes it, so libtiff may still write to the file while the exception unwinds.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

// Writes one RGB image to fd, which stays open and stays the caller's. Copied directories come
// first, then the tags, the strips and last the frame's directory, which is what makes the file
// readable; after an exception its content is not a finished TIFF. The buffer needs at least one
// row and at least three channels.
void WriteTiff(int fd, const QString& name, const TiffEncodeInput& input) {
    const VLImageBuffer& buffer = *input.buffer;
    const int32_t width = buffer.bounds.Width();
    const int32_t height = buffer.bounds.Height();
    const int32_t bps = buffer.bytesPerSample;
    const TiffMetadataCopy* meta = input.metadata;
    // The copied directories hold raw values in the source's byte order, so the new file must use
    // the same one. Without metadata libtiff uses the host's order.
    const char* mode = meta == nullptr ? "w" : meta->bigEndian ? "wb" : "wl";
    // Declared before the handle so that it is destroyed after it: closing can still report
    // messages into this string.
    std::string errors;
    const int libraryFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (libraryFd < 0) {
        ThrowWrite("encoder", errno);
    }
    // Cleared before each libtiff step whose errno is reported, because a leftover value from an
    // earlier call would otherwise end up in the message.
    errno = 0;
    std::unique_ptr<TIFF, TiffCloser> tiff(OpenTiff(libraryFd, name, mode, &errors));
    if (!tiff) {
        ThrowWrite("encoder", errno);
    }
    TIFF* t = tiff.get();

    // The copied EXIF and GPS directories go right after the header, before any strip: libtiff
    // places every strip and its own directory at the end of the file.
    if (meta != nullptr && (meta->exif || meta->gps || !meta->privateDirectories.empty())) {
        // The block starts behind the 8-byte header at the least, and at an even offset as TIFF
        // asks for: an end of 8 stays 8, and 9 becomes 10.
        const int64_t end = std::max<int64_t>(8, ImageFileSize(fd));
        const uint32_t base = static_cast<uint32_t>((end + 1) & ~int64_t{1});
        // The order of this list, EXIF, GPS, then the private ones, is the order of the returned
        // offsets, and the code below takes them in the same order. A change here needs the same
        // change there.
        std::vector<const TiffRawDirectory*> directories;
        if (meta->exif) {
            directories.push_back(meta->exif.get());
        }
        if (meta->gps) {
            directories.push_back(meta->gps.get());
        }
        for (const auto& [tag, directory] : meta->privateDirectories) {
            directories.push_back(directory.get());
        }
        std::vector<uint32_t> offsets;
        const std::vector<unsigned char> block =
            SerializeTiffDirectories(directories, meta->bigEndian, base, &offsets);
        if (::pwrite(fd, block.data(), block.size(), base) != static_cast<ssize_t>(block.size())) {
            ThrowWrite("pixels", errno);
        }
        // The casts matter because the setter is variadic: libtiff reads these two pointers as
        // 64-bit values, but a private pointer, declared as LONG below, as a 32-bit one.
        size_t next = 0;
        if (meta->exif) {
            TIFFSetField(t, TIFFTAG_EXIFIFD, static_cast<uint64_t>(offsets[next++]));
        }
        if (meta->gps) {
            TIFFSetField(t, TIFFTAG_GPSIFD, static_cast<uint64_t>(offsets[next++]));
        }
        // libtiff knows no private pointer tag: each is made known as one offset (LONG). The
        // library keeps the name it is given.
        static char fieldName[] = "PrivateDirectory";
        for (const auto& [tag, directory] : meta->privateDirectories) {
            // The offset is taken before the tag can be skipped, so the following directories
            // still get their own.
            const uint32_t offset = offsets[next++];
            if (TIFFFindField(t, tag, TIFF_ANY) != nullptr) {
                continue;  // a tag of the library's own, not written as a plain offset
            }
            TIFFFieldInfo field = {tag, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, fieldName};
            if (TIFFMergeFieldInfo(t, &field, 1) != 0 || !TIFFSetField(t, tag, offset)) {
                ThrowWrite("encoder", 0);
            }
        }
    }

    // Only these two compressions carry over; any other request, JPEG for instance, is saved
    // uncompressed.
    uint16_t compression = COMPRESSION_NONE;
    if (input.compression == COMPRESSION_LZW) {
        compression = COMPRESSION_LZW;
    } else if (input.compression == COMPRESSION_ADOBE_DEFLATE) {
        compression = COMPRESSION_ADOBE_DEFLATE;
    }
    const uint32_t rowBytes = static_cast<uint32_t>(width) * 3u * static_cast<uint32_t>(bps);
    // Aims at strips of 256 KiB. At 1000 pixels of 8 bits a row has 3000 bytes and a strip 87
    // rows; at 50000 pixels of 16 bits a row has 300000 bytes, the division gives 0 and the clamp
    // makes it 1.
    const uint32_t rowsPerStrip = std::clamp<uint32_t>((256u << 10) / std::max(rowBytes, 1u), 1u,
                                                       static_cast<uint32_t>(height));
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8 * bps)) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t{3}) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t{PHOTOMETRIC_RGB}) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t{PLANARCONFIG_CONTIG}) &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (!ok) {
        ThrowWrite("encoder", 0);
    }
    // The predictor tag belongs to the LZW and Deflate codecs and is unknown until one of them is
    // chosen, so the compression is set first and uncompressed files skip the predictor.
    if (!TIFFSetField(t, TIFFTAG_COMPRESSION, compression) ||
        (compression != COMPRESSION_NONE &&
         !TIFFSetField(t, TIFFTAG_PREDICTOR, uint16_t{PREDICTOR_HORIZONTAL}))) {
        ThrowWrite("options", 0);
    }
    // From here to the strips the results are not checked: a descriptive tag that libtiff refuses
    // is left out and the save goes on.
    TIFFSetField(t, TIFFTAG_XRESOLUTION, input.dpiX);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, input.dpiY);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t{RESUNIT_INCH});
    if (!input.icc.isEmpty()) {
        TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(input.icc.size()),
                     input.icc.constData());
    }
    if (meta != nullptr) {
        for (const auto& [tag, text] : meta->texts) {
            TIFFSetField(t, tag, text.c_str());
        }
        // A source without the tag gets none in the copy. A reset replaces the value, 6 for
        // example, by 1, the standard orientation with the first row at the top.
        if (meta->orientation > 0) {
            TIFFSetField(t, TIFFTAG_ORIENTATION,
                         static_cast<uint16_t>(input.orientationReset ? 1 : meta->orientation));
        }
        if (meta->pageNumber) {
            TIFFSetField(t, TIFFTAG_PAGENUMBER, meta->pageNumber->first, meta->pageNumber->second);
        }
        if (meta->xPosition) {
            TIFFSetField(t, TIFFTAG_XPOSITION, static_cast<double>(*meta->xPosition));
        }
        if (meta->yPosition) {
            TIFFSetField(t, TIFFTAG_YPOSITION, static_cast<double>(*meta->yPosition));
        }
        if (!meta->xmp.empty()) {
            TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<uint32_t>(meta->xmp.size()),
                         meta->xmp.data());
        }
        if (!meta->iptc.empty()) {
            TIFFSetField(t, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(meta->iptc.size()),
                         meta->iptc.data());
        }
    }

    std::vector<unsigned char> strip(static_cast<size_t>(rowBytes) * rowsPerStrip);
    for (int32_t y0 = 0, index = 0; y0 < height;
         y0 += static_cast<int32_t>(rowsPerStrip), ++index) {
        // The last strip holds what is left: 200 rows at 87 a strip make strips of 87, 87 and 26.
        const int32_t rows = std::min<int32_t>(static_cast<int32_t>(rowsPerStrip), height - y0);
        // Asked before the buffer is touched, with a count from the top of the picture (87, 174
        // and 200 in that case), because these rows may still be in the making on another thread.
        if (input.rowsNeeded != nullptr && !(*input.rowsNeeded)(y0 + rows)) {
            throw RowsWithdrawn();
        }
        for (int32_t r = 0; r < rows; ++r) {
            // Rows of the buffer are buffer.rowBytes apart, which may be more than the packed
            // rowBytes of the strip, so each row is placed separately.
            const unsigned char* source =
                buffer.data + static_cast<std::ptrdiff_t>(y0 + r) * buffer.rowBytes;
            unsigned char* target = strip.data() + static_cast<size_t>(r) * rowBytes;
            // Three-channel rows already have the file's layout. With more channels the first
            // three samples of each pixel are picked out and the rest is not saved.
            if (buffer.channels == 3) {
                if (bps == 1) {
                    std::memcpy(target, source, rowBytes);
                } else {
                    ConvertRun<Widen16From32768>(reinterpret_cast<const unsigned short*>(source),
                                                 reinterpret_cast<unsigned short*>(target),
                                                 int64_t{width} * 3);
                }
            } else if (bps == 1) {
                for (int32_t x = 0; x < width; ++x) {
                    std::memcpy(target + 3 * x,
                                source + static_cast<std::ptrdiff_t>(x) * buffer.pixelBytes, 3);
                }
            } else {
                const auto* in = reinterpret_cast<const unsigned short*>(source);
                auto* out = reinterpret_cast<unsigned short*>(target);
                for (int32_t x = 0; x < width; ++x) {
                    const unsigned short* p = in + static_cast<std::ptrdiff_t>(x) * buffer.channels;
                    out[3 * x] = Widen16From32768(p[0]);
                    out[3 * x + 1] = Widen16From32768(p[1]);
                    out[3 * x + 2] = Widen16From32768(p[2]);
                }
            }
        }
        errno = 0;
        if (TIFFWriteEncodedStrip(t, static_cast<uint32_t>(index), strip.data(),
                                  static_cast<tmsize_t>(static_cast<size_t>(rowBytes) * rows)) <
            0) {
            ThrowWrite("pixels", errno);
        }
    }
    errno = 0;
    if (!TIFFWriteDirectory(t)) {
        ThrowWrite("frame", errno);
    }
    errno = 0;
    // Flushing here brings late write errors to light; TIFFClose returns nothing, so an error that
    // first showed there would be lost.
    if (TIFFFlush(t) != 1) {
        ThrowWrite("frame", errno);
    }
}
