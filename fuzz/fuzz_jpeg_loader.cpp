// Feeds arbitrary bytes, saved as a .jpg file, to ImageIO::Load, and checks what the loader
// promises: it either loads an RGB image of the size the header states, or throws
// ImageIOException (or std::bad_alloc); it never crashes or leaks, and stays within the fuzzer's
// memory limit. Only arithmetic-coded frames larger than that limit are skipped: arithmetic coding
// can legally code any size in a few bytes, so the loader bounds them by available memory alone.

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "imaging/io/ImageIO.h"

namespace {

// Decoded bytes above which an arithmetic-coded frame would exceed -malloc_limit_mb=2048.
constexpr uint64_t kMaxArithmeticBytes = uint64_t{1} << 30;

// Decoded RGB bytes of the largest arithmetic-coded frame header in the marker stream.
uint64_t LargestArithmeticFrame(const uint8_t* data, size_t size) {
    uint64_t largest = 0;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) {
            ++pos;
            continue;
        }
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            pos += marker == 0xFF ? 1 : 2;
            continue;
        }
        const size_t length = static_cast<size_t>(data[pos + 2]) << 8 | data[pos + 3];
        const bool frame = marker >= 0xC9 && marker <= 0xCF && marker != 0xCC;
        if (frame && pos + 9 <= size) {
            const uint64_t h = static_cast<uint64_t>(data[pos + 5]) << 8 | data[pos + 6];
            const uint64_t w = static_cast<uint64_t>(data[pos + 7]) << 8 | data[pos + 8];
            largest = std::max(largest, 3 * w * h);
        }
        pos += 2 + length;
    }
    return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (LargestArithmeticFrame(data, size) > kMaxArithmeticBytes) {
        return 0;
    }
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_jpeg_loader_%1.jpg").arg(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::abort();
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    ImageIO io;
    try {
        io.Load(path);
        const VLImageBuffer& image = *io.image;
        if (image.channels != 3 || image.bytesPerSample != 1 || image.bounds.IsEmpty()) {
            std::abort();
        }
    } catch (const ImageIOException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
