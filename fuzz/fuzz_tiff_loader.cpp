// Feeds arbitrary bytes, saved as a .tif file, to ImageIO::Load, and checks what the loader
// promises: it either loads an RGB image of 1 or 2 bytes per sample, or throws ImageIOException
// (or std::bad_alloc); it never crashes or leaks, and stays within the fuzzer's memory limit.
// Only frames larger than that limit in codecs whose output per input byte has no bound (JPEG,
// ZSTD, LZMA, ...) are skipped: the loader bounds those by available memory alone.

#include <tiffio.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "imaging/io/ImageIO.h"

namespace {

// Decoded bytes above which such a frame would exceed -malloc_limit_mb=2048.
constexpr uint64_t kMaxUnboundedBytes = uint64_t{1} << 30;

int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// True when the first directory states a size the fuzzer may allocate.
bool SmallEnough(const QString& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFF* t = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    if (t == nullptr) {
        return true;
    }
    uint32_t w = 0;
    uint32_t h = 0;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(t);
    const bool bounded = compression == COMPRESSION_NONE || compression == COMPRESSION_PACKBITS ||
                         compression == COMPRESSION_LZW || compression == COMPRESSION_DEFLATE ||
                         compression == COMPRESSION_ADOBE_DEFLATE;
    return bounded || 6 * uint64_t{w} * h <= kMaxUnboundedBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_tiff_loader_%1.tif").arg(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::abort();
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    if (!SmallEnough(path)) {
        return 0;
    }
    ImageIO io;
    try {
        io.Load(path);
        const VLImageBuffer& image = *io.image;
        if (image.channels != 3 || (image.bytesPerSample != 1 && image.bytesPerSample != 2) ||
            image.bounds.IsEmpty()) {
            std::abort();
        }
    } catch (const ImageIOException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
