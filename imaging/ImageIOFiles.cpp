/*
 * Wraps POSIX descriptors and system queries for reading and writing image files.
 * OpenImageForReading and CreateExclusiveTemporary hand an open descriptor to an ImageFileHandle,
 * which owns it and closes it at most once. SniffContainer and ImageFileSize only borrow a raw
 * descriptor and leave it open, with its read position unmoved. CheckFrameGeometry compares a
 * frame's size with AvailableMemoryBytes, so an oversized image fails before its pixels are
 * allocated.
 */
#include "imaging/ImageIOFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <new>
#include <thread>

#include "imaging/ImageIOException.h"
#include "imaging/core/RandomGenerator.h"

// The current descriptor is closed first, or it would leak. Without the self check, that close
// would lose the very file being assigned.
ImageFileHandle& ImageFileHandle::operator=(ImageFileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

// A close error is lost here; a writer that must know whether the close succeeded calls Close
// itself first.
ImageFileHandle::~ImageFileHandle() {
    Close();
}

// Leaves the handle empty, so the caller must now close the descriptor.
int ImageFileHandle::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// Returns 0 or a negative errno. An empty handle also gives 0, so a second call is harmless.
int ImageFileHandle::Close() {
    if (fd_ < 0) {
        return 0;
    }
    const int result = ::close(fd_);
    // Forgotten even when close fails: Linux has released the number by then, and a retry could
    // close a file opened since.
    fd_ = -1;
    return result == 0 ? 0 : -errno;
}

namespace {

// errno values after which a second try cannot succeed.
bool IsPermanentOpenError(int error) {
    return error == ENOTDIR || error == EISDIR || error == ENAMETOOLONG || error == ELOOP ||
           error == EINVAL || error == ENXIO;
}

}  // namespace

// Blocks the calling thread for about two seconds at worst. The deadline is checked only after a
// failed attempt, so at least one open is made.
ImageFileHandle OpenImageForReading(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // open stops at the first null byte, so a path containing one would name a different file.
    if (native.isEmpty() || native.contains('\0')) {
        throw ImageIOException(ImageIOException::kReadError);
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            // Opening a directory read-only succeeds on Linux, so the type is checked on the open
            // descriptor. This failure is not retried.
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                throw ImageIOException(ImageIOException::kReadError);
            }
            return ImageFileHandle(fd);
        }
        const int error = errno;
        if (IsPermanentOpenError(error) ||
            std::chrono::steady_clock::now() - start >= std::chrono::seconds(2)) {
            throw ImageIOException(ImageIOException::kReadError);
        }
        // Another program may be writing or replacing the file; give it a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(error == ENOENT ? 100 : 20));
    }
}

// JPEG needs three bytes and TIFF four; a failed or shorter read gives kUnknown. TIFF starts with
// its byte order, II or MM, then 42, or 43 for BigTIFF, stored in that order.
ImageContainer SniffContainer(int fd) {
    unsigned char head[4] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return ImageContainer::kJpeg;
    }
    if (n == 4 &&
        ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)))) {
        return ImageContainer::kTiff;
    }
    return ImageContainer::kUnknown;
}

int64_t ImageFileSize(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

int64_t AvailableMemoryBytes() {
    // Total RAM counts memory that other programs hold; what a decode can take is what is free.
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        long long kib = -1;
        while (std::fgets(line, sizeof line, meminfo) != nullptr) {
            if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) {
                break;
            }
        }
        std::fclose(meminfo);
        // The value is in units of 1024 bytes; the bound keeps the multiplication from
        // overflowing.
        if (kib >= 0 && kib <= std::numeric_limits<int64_t>::max() / 1024) {
            return static_cast<int64_t>(kib) * 1024;
        }
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0 || pages > std::numeric_limits<int64_t>::max() / pageSize) {
        // With no usable figure the limit is effectively off, and CheckFrameGeometry lets every
        // size through.
        return std::numeric_limits<int64_t>::max();
    }
    return static_cast<int64_t>(pages) * pageSize;
}

// Impossible dimensions throw kCorrupt, while a valid frame that exceeds the available memory
// throws std::bad_alloc, so callers can tell the two apart. The range check must precede the
// narrowing casts below.
void CheckFrameGeometry(int64_t width, int64_t height, int32_t bytesPerSample) {
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max()) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    int32_t rowBytes = 0;
    int64_t totalBytes = 0;
    const PixelRect rect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!VLImageBuffer::ComputeGeometry(rect, bytesPerSample, 3, &rowBytes, &totalBytes)) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    if (totalBytes > AvailableMemoryBytes()) {
        throw std::bad_alloc();
    }
}

// O_EXCL makes creation fail with EEXIST if the name is taken, and only that error leads to
// another random name, up to 1000 times. The path is written only on success; closing the handle
// does not delete the file.
ImageFileHandle CreateExclusiveTemporary(const QString& folder, const QString& suffix,
                                         QString* path) {
    RandomGenerator generator;
    int error = EEXIST;
    for (int attempt = 0; attempt < 1000 && error == EEXIST; ++attempt) {
        const int32_t n = RandomInRange(generator.state, 100000, 999999);
        const QString candidate =
            QStringLiteral("%1/velmora_tmp_image_final_%2.%3").arg(folder).arg(n).arg(suffix);
        // 0666 before the umask: the finished file gets the permissions a new file would.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *path = candidate;
            return ImageFileHandle(fd);
        }
        error = errno;
    }
    throw ImageIOException(
        ImageIOException::kWriteError,
        QCoreApplication::translate("ImageIO", "Cannot create filestream. Error code: %1.")
            .arg(-error));
}
