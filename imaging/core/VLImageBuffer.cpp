/*
 * Lays out pixel rows, allocates or wraps their memory, and copies shared areas between buffers.
 * Only the allocating constructor creates ownership and only a move passes it on; copies and
 * windows are views, so the owning buffer must outlive them. Each constructor ends its setup by
 * deriving the strides from the byte sizes.
 */
#include "imaging/core/VLImageBuffer.h"

#include <cstring>
#include <limits>
#include <new>

#include "imaging/core/PixelMemory.h"

// Returns false when a size is negative or would overflow. The outputs are written only on
// success, and either pointer may be null.
bool VLImageBuffer::ComputeGeometry(const PixelRect& rect, int32_t bytesPerSample, int32_t channels,
                                    int32_t* rowBytes, int64_t* totalBytes) {
    if (bytesPerSample < 0 || channels < 0) {
        return false;
    }
    // Widths of inverted rectangles count as 0; the difference itself may not fit 32 bits.
    const int64_t w = std::max<int64_t>(0, int64_t{rect.right} - rect.left);
    const int64_t h = std::max<int64_t>(0, int64_t{rect.bottom} - rect.top);
    // bytesPerSample and channels are below 2^31 each and w below 2^32: check step by step so
    // that no product wraps before it is compared.
    const int64_t pixel = int64_t{bytesPerSample} * channels;
    // Dividing the limit avoids forming a product that is too large; the 3 bytes held back leave
    // room for the padding, so the padded row still fits int32_t.
    if (pixel != 0 && w > (int64_t{std::numeric_limits<int32_t>::max()} - 3) / pixel) {
        return false;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 one-byte samples take 15 bytes and
    // get a row of 16.
    const int64_t row = (pixel * w + 3) / 4 * 4;
    if (row != 0 && h > std::numeric_limits<std::ptrdiff_t>::max() / row) {
        return false;
    }
    if (rowBytes != nullptr) {
        *rowBytes = static_cast<int32_t>(row);
    }
    if (totalBytes != nullptr) {
        *totalBytes = row * h;
    }
    return true;
}

VLImageBuffer::VLImageBuffer(const PixelRect& rect, int32_t bytesPerSample_, int32_t channels_)
    : bytesPerSample(bytesPerSample_), channels(channels_), bounds(rect) {
    int64_t total = 0;
    if (!ComputeGeometry(rect, bytesPerSample_, channels_, &rowBytes, &total) ||
        static_cast<uint64_t>(total) > std::numeric_limits<size_t>::max()) {
        throw std::bad_array_new_length();
    }
    pixelBytes = bytesPerSample_ * channels_;
    // An empty or inverted rect gives a total of 0 but still a non-null block that has to be
    // freed.
    data = AllocatePixelMemory(static_cast<size_t>(total));
    ownsData = true;
    UpdateStrides();
}

VLImageBuffer::VLImageBuffer(unsigned char* data_, int32_t rowBytes_, int32_t bytesPerSample_,
                             int32_t channels_, const PixelRect& bounds_)
    : data(data_),
      rowBytes(rowBytes_),
      pixelBytes(bytesPerSample_ * channels_),
      bytesPerSample(bytesPerSample_),
      channels(channels_),
      bounds(bounds_),
      ownsData(false) {
    UpdateStrides();
}

// Copies the description, not the pixels: writes through the copy show in the original, and the
// copy never frees the memory.
VLImageBuffer::VLImageBuffer(const VLImageBuffer& other)
    : data(other.data),
      rowBytes(other.rowBytes),
      pixelBytes(other.pixelBytes),
      bytesPerSample(other.bytesPerSample),
      channels(other.channels),
      bounds(other.bounds),
      ownsData(false) {
    UpdateStrides();
}

VLImageBuffer::VLImageBuffer(VLImageBuffer&& other) noexcept
    : data(other.data),
      rowBytes(other.rowBytes),
      pixelBytes(other.pixelBytes),
      bytesPerSample(other.bytesPerSample),
      channels(other.channels),
      bounds(other.bounds),
      ownsData(other.ownsData) {
    UpdateStrides();
    // Leaves a single owner to free the block; the moved-from buffer keeps its pointer and
    // geometry as a plain view.
    other.ownsData = false;
}

VLImageBuffer::~VLImageBuffer() {
    if (ownsData) {
        FreePixelMemory(data);
    }
}

// Strides count samples, so typed pointers can step by them directly: 6 bytes per pixel at 2 bytes
// per sample give a pixelStride of 3. Call this again whenever the byte sizes change.
void VLImageBuffer::UpdateStrides() {
    if (bytesPerSample > 0) {
        pixelStride = pixelBytes / bytesPerSample;
        rowStride = rowBytes / bytesPerSample;
    } else {
        pixelStride = 0;
        rowStride = 0;
    }
    diagonalStride = pixelStride + rowStride;
}

VLImageBuffer VLImageBuffer::Window(const PixelRect& rect) const {
    const PixelRect part = rect.Intersected(bounds);
    // An empty part has bounds (0, 0, 0, 0), whose corner may lie outside this buffer, so the
    // start falls back to data instead of computing an address.
    unsigned char* start = part.IsEmpty() ? data : PixelAddress(part.left, part.top);
    // The view keeps the parent's rowBytes, so stepping down a row skips the parent's pixels
    // beside the window.
    return VLImageBuffer(start, rowBytes, bytesPerSample, channels, part);
}

// Positions match by absolute coordinates, and anything outside either buffer is left out. No
// samples are converted: this buffer's pixel size sets the byte count for both sides, so the
// formats must agree. memcpy also requires that the two areas do not share memory.
void VLImageBuffer::CopyOverlap(const PixelRect& rect, const VLImageBuffer& source) {
    const PixelRect area = rect.Intersected(source.bounds).Intersected(bounds);
    if (area.IsEmpty()) {
        return;
    }
    const size_t bytes = static_cast<size_t>(area.Width()) * static_cast<size_t>(pixelBytes);
    // A window narrower than its parent fails this test because its rowBytes is the parent's, so
    // it is copied by rows and the pixels beside it stay untouched.
    if (rowBytes == source.rowBytes && pixelBytes == source.pixelBytes &&
        bytes == static_cast<size_t>(rowBytes)) {
        // Whole rows without padding in both: the area is one run of bytes.
        std::memcpy(PixelAddress(area.left, area.top), source.PixelAddress(area.left, area.top),
                    bytes * static_cast<size_t>(area.Height()));
        return;
    }
    for (int32_t y = area.top; y < area.bottom; ++y) {
        std::memcpy(PixelAddress(area.left, y), source.PixelAddress(area.left, y), bytes);
    }
}
