#pragma once
// File-level helpers of the image reader and writer: opening with a bounded retry, recognising
// the container by its first bytes, the pre-allocation check of a decoded frame's geometry, and
// the exclusive temporary file beside a save's target and the check that a target may be
// written.
//
// Everything works on POSIX file descriptors. Failures throw ImageIOException with the code the
// caller's step stands for (said per function), or std::bad_alloc for frames that cannot fit in
// memory.

#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <vector>

#include "imaging/core/VLImageBuffer.h"
#include "imaging/io/ImageIOException.h"
#include "imaging/io/LiveTemporaries.h"

// Closes its descriptor once; movable, not copyable.
class ImageFileHandle {
public:
    ImageFileHandle() = default;
    explicit ImageFileHandle(int fd) : fd_(fd) {}
    ImageFileHandle(ImageFileHandle&& other) noexcept : fd_(other.Release()) {}
    ImageFileHandle& operator=(ImageFileHandle&& other) noexcept;
    ImageFileHandle(const ImageFileHandle&) = delete;
    ImageFileHandle& operator=(const ImageFileHandle&) = delete;
    ~ImageFileHandle();

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Gives the descriptor away (to a library that closes it).
    int Release();
    // Closes now; answers -errno when close reports a failure, else 0.
    int Close();

private:
    int fd_ = -1;
};

// The container a file's first bytes name, independent of its suffix.
enum class ImageContainer { kUnknown, kJpeg, kTiff };

// Opens path for reading. An open that fails for a reason that may pass (the file busy, locked or
// briefly missing while another program replaces it) is tried again for up to two seconds; then,
// or at once for a path that cannot name a file, it throws code 1.
ImageFileHandle OpenImageForReading(const QString& path);

// Reads the signature at the start of the file (leaves the file offset at 0).
ImageContainer SniffContainer(int fd);

// Size of the open file, or -1.
int64_t ImageFileSize(int fd);

// The row bytes a decoded width x height frame with 3 channels of bytesPerSample needs. Throws code
// 3 when the size is zero or the row or total bytes overflow, and std::bad_alloc when the total
// exceeds the memory available now; nothing is allocated.
void CheckFrameGeometry(int64_t width, int64_t height, int32_t bytesPerSample);

// Bytes of memory available for new allocations without swapping (MemAvailable of
// /proc/meminfo; the physical memory when the kernel does not say, a large value when neither is
// known).
int64_t AvailableMemoryBytes();

// A save's temporary: its open descriptor, its path and its place in the list of live
// temporaries that SIGINT and SIGTERM remove.
struct ExclusiveTemporary {
    ImageFileHandle file;
    QString path;
    LiveTemporary registration;
};

// A new, empty file "<folder>/.velmora_tmp_image_final_<n>.<suffix>.tmp" created exclusively
// (never an existing file or link), with n from 100000 .. 999998 of a time-seeded generator, drawn
// again on a clash. The leading dot and the ".tmp" ending keep it out of folder scans and image
// patterns. Throws WriteFailure with the detail "Cannot create filestream. Error code: %1." when
// the folder cannot take it.
ExclusiveTemporary CreateExclusiveTemporary(const QString& folder, const QString& suffix);

// True for the file name of a save's temporary, also of the unhidden "velmora_tmp_image_final_*"
// ones that older versions left behind when they were interrupted.
bool IsSaveTemporaryName(const QString& fileName);

// Whether the permission bits of a file owned by fileOwner:fileGroup let user (a member of
// userGroups) write it: the owner's bit for the owner, the group's for a member, the others' for
// anyone else. For root any write bit will do; a file without one is not root's to replace
// either.
bool ModeGrantsWrite(mode_t mode, uid_t fileOwner, gid_t fileGroup, uid_t user,
                     const std::vector<gid_t>& userGroups);

// The failure of a write that failed with errno error: for a permission refused, a message that
// says the file cannot be written (permission denied); otherwise code 7 with detail, whose %1 is
// filled with -error.
ImageIOException WriteFailure(int error, const QString& detail);

// Throws WriteFailure(EACCES) when path names an existing file whose permission bits do not let
// this process write it; a file that does not exist yet passes.
void RefuseUnwritableTarget(const QString& path);
