/*
 * Opens source images, tells JPEG from TIFF, holds a frame's size against free memory and creates
 * the file a save writes into. ImageFileHandle owns a descriptor, while SniffContainer and
 * ImageFileSize only borrow one. CreateExclusiveTemporary and RefuseUnwritableTarget both report
 * through WriteFailure, so a refused permission reads the same whether it was found by the early
 * check or by the create itself.
 */
#include "imaging/io/ImageIOFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <new>
#include <thread>
#include <utility>

#include "imaging/core/RandomGenerator.h"
#include "imaging/io/ImageIOException.h"

ImageFileHandle& ImageFileHandle::operator=(ImageFileHandle&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and then take -1 from itself.
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

ImageFileHandle::~ImageFileHandle() {
    Close();
}

int ImageFileHandle::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int ImageFileHandle::Close() {
    if (fd_ < 0) {
        return 0;
    }
    const int result = ::close(fd_);
    // Forgotten even when close fails: Linux has freed the number by then, and a second close
    // could hit a file opened since.
    fd_ = -1;
    return result == 0 ? 0 : -errno;
}

namespace {

// Hidden, and with the ".tmp" ending no image pattern matches.
constexpr char kTemporaryPrefix[] = ".velmora_tmp_image_final_";

// errno values after which a second try cannot succeed.
bool IsPermanentOpenError(int error) {
    // ENOENT and EACCES are not listed, so a missing or locked file is retried until the time runs
    // out.
    return error == ENOTDIR || error == EISDIR || error == ENAMETOOLONG || error == ELOOP ||
           error == EINVAL || error == ENXIO;
}

}  // namespace

ImageFileHandle OpenImageForReading(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // open stops at the first NUL, so a path containing one would name a different file.
    if (native.isEmpty() || native.contains('\0')) {
        throw ImageIOException(ImageIOException::kReadError);
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            // Asks the open descriptor, not the path, so the answer holds for this very file even
            // if the path is replaced meanwhile. A directory opens read-only without error and is
            // turned away here.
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

ImageContainer SniffContainer(int fd) {
    unsigned char head[4] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    // Three bytes settle a JPEG, while TIFF needs all four. A failed read gives n = -1 and ends as
    // kUnknown.
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return ImageContainer::kJpeg;
    }
    // "II" files store the number low byte first, "MM" files high byte first; 42 marks classic
    // TIFF and 43 BigTIFF.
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
        // kib is still -1 when the line was not found, which leads to the fallback below. The
        // upper limit keeps the multiplication from overflowing.
        if (kib >= 0 && kib <= std::numeric_limits<int64_t>::max() / 1024) {
            return static_cast<int64_t>(kib) * 1024;
        }
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Dividing the limit tests the product without computing it. The huge answer lets any frame
    // pass the memory test in CheckFrameGeometry.
    if (pages <= 0 || pageSize <= 0 || pages > std::numeric_limits<int64_t>::max() / pageSize) {
        return std::numeric_limits<int64_t>::max();
    }
    return static_cast<int64_t>(pages) * pageSize;
}

void CheckFrameGeometry(int64_t width, int64_t height, int32_t bytesPerSample) {
    // Must come before the casts to int32_t below, which would otherwise cut a large size down to
    // a plausible one.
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
    // A 6000 x 4000 frame with 2 bytes per sample needs at least 6000 * 4000 * 3 * 2 = 144,000,000
    // bytes.
    if (totalBytes > AvailableMemoryBytes()) {
        throw std::bad_alloc();
    }
}

ExclusiveTemporary CreateExclusiveTemporary(const QString& folder, const QString& suffix) {
    RandomGenerator generator;
    // Starting at EEXIST lets the first attempt run. Only a name clash continues the loop; another
    // error ends it at once, and 1000 clashes in a row are reported as EEXIST.
    int error = EEXIST;
    for (int attempt = 0; attempt < 1000 && error == EEXIST; ++attempt) {
        const int32_t n = RandomInRange(generator.state, 100000, 999999);
        const QString candidate = QStringLiteral("%1/%2%3.%4.tmp")
                                      .arg(folder, QLatin1String(kTemporaryPrefix))
                                      .arg(n)
                                      .arg(suffix);
        const QByteArray native = QFile::encodeName(candidate);
        // 0666 before the umask: the finished file gets the permissions a new file would.
        int fd = -1;
        LiveTemporary registration = LiveTemporary::CreateExclusive(
            native.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666, &fd);
        if (fd >= 0) {
            return ExclusiveTemporary{ImageFileHandle(fd), candidate, std::move(registration)};
        }
        error = errno;
    }
    throw WriteFailure(
        error, QCoreApplication::translate("ImageIO", "Cannot create filestream. Error code: %1."));
}

// Error 28 turns "Error code: %1." into "Error code: -28.", which then becomes the detail of code
// 7. A refused permission ignores detail, so it may be empty there.
ImageIOException WriteFailure(int error, const QString& detail) {
    if (error == EACCES || error == EPERM) {
        return ImageIOException(QCoreApplication::translate(
            "ImageIO", "Unable to write image: the file cannot be written (permission denied)."));
    }
    return ImageIOException(ImageIOException::kWriteError, detail.arg(-error));
}

bool IsSaveTemporaryName(const QString& fileName) {
    const QLatin1String prefix(kTemporaryPrefix);
    // sliced(1) drops the leading dot. Only the beginning of the name counts, not the number or
    // the ending.
    return fileName.startsWith(prefix) || fileName.startsWith(prefix.sliced(1));
}

// The first class that fits decides alone, as in the kernel: with mode 0464 the owner is refused
// although a group member may write. Root is refused at 0444 but passes at 0644.
bool ModeGrantsWrite(mode_t mode, uid_t fileOwner, gid_t fileGroup, uid_t user,
                     const std::vector<gid_t>& userGroups) {
    if (user == 0) {
        return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    }
    if (user == fileOwner) {
        return (mode & S_IWUSR) != 0;
    }
    if (std::find(userGroups.begin(), userGroups.end(), fileGroup) != userGroups.end()) {
        return (mode & S_IWGRP) != 0;
    }
    return (mode & S_IWOTH) != 0;
}

void RefuseUnwritableTarget(const QString& path) {
    struct stat st {};
    // stat follows links, so a link is judged by the file it leads to. A failed stat leaves no
    // permission bits to judge.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return;
    }
    // The effective group goes in first because getgroups need not include it. Three supplementary
    // groups make four entries; if the second call fails, only the effective group stays.
    std::vector<gid_t> groups(1, ::getegid());
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        groups.resize(1 + static_cast<size_t>(count));
        const int got = ::getgroups(count, groups.data() + 1);
        groups.resize(1 + static_cast<size_t>(std::max(got, 0)));
    }
    // access(W_OK) is no help here: for root it always succeeds.
    if (!ModeGrantsWrite(st.st_mode, st.st_uid, st.st_gid, ::geteuid(), groups)) {
        throw WriteFailure(EACCES, QString());
    }
}
