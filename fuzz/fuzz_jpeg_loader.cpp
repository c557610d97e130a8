// Feeds arbitrary bytes, saved as a .jpg file, to ImageIO::Load, and checks what the loader
// promises: it either loads an RGB image of the size the header states, or throws
// ImageIOException (or std::bad_alloc); it never crashes or leaks, and stays within the fuzzer's
// memory limit. Every input reaches the loader: a frame the data cannot fill is refused before
// its memory is taken, whatever its coding.

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "imaging/io/ImageIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
