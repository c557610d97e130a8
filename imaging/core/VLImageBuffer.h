#pragma once
// A block of interleaved pixels with its bounds and geometry, owning its memory or borrowing it.
//
// Conventions: rows run top to bottom, pixels left to right, the samples of a pixel are
// contiguous; pixel (x, y) starts at data + (y - bounds.top) * rowBytes + (x - bounds.left) *
// pixelBytes. rowBytes is width * pixelBytes rounded up to a multiple of 4; the padding is never
// treated as pixels. Strides are in samples (rowBytes / bytesPerSample and so on).
//
// Ownership: an owning buffer frees its array exactly once; a copy (copy constructor) or a view
// made over foreign memory never frees, so the memory it borrows must outlive it.
//
// Errors: the allocating constructor checks the geometry before allocating and throws
// std::bad_array_new_length (a std::bad_alloc) when the row bytes do not fit 32 bits or the total
// does not fit the address space; an allocation that fails throws std::bad_alloc. Nothing else is
// checked. No locks: share read-only, or let each thread write its own rows.

#include <cstddef>
#include <cstdint>

#include "imaging/core/PixelRect.h"

class VLImageBuffer {
public:
    unsigned char* data = nullptr;
    int32_t rowBytes = 0;
    int32_t pixelBytes = 0;
    int32_t bytesPerSample = 0;
    int32_t channels = 0;
    PixelRect bounds;
    bool ownsData = false;
    int32_t pixelStride = 0;
    int32_t rowStride = 0;
    int32_t diagonalStride = 0;

    // An empty, non-owning buffer.
    VLImageBuffer() = default;

    // Allocates an owning buffer for rect; its contents are undefined until written. An empty or
    // inverted rect allocates nothing (width or height taken as 0) but keeps rect as bounds.
    VLImageBuffer(const PixelRect& rect, int32_t bytesPerSample, int32_t channels);

    // A view over memory that belongs to someone else (a host, a decoder, a larger buffer).
    VLImageBuffer(unsigned char* data, int32_t rowBytes, int32_t bytesPerSample, int32_t channels,
                  const PixelRect& bounds);

    // Shallow copy: shares the pixels and never frees them.
    VLImageBuffer(const VLImageBuffer& other);
    // Takes over the pixels, and their ownership when other owned them.
    VLImageBuffer(VLImageBuffer&& other) noexcept;
    VLImageBuffer& operator=(const VLImageBuffer&) = delete;
    VLImageBuffer& operator=(VLImageBuffer&&) = delete;

    virtual ~VLImageBuffer();

    // Row bytes and total bytes of a buffer over rect, or false when they overflow (32-bit row
    // bytes, address-space total) or bytesPerSample/channels are negative. Loaders call this to
    // refuse a header before they allocate anything.
    static bool ComputeGeometry(const PixelRect& rect, int32_t bytesPerSample, int32_t channels,
                                int32_t* rowBytes, int64_t* totalBytes);

    // A non-owning view of the part of this buffer inside rect (clipped to the bounds).
    VLImageBuffer Window(const PixelRect& rect) const;

    unsigned char* PixelAddress(int32_t x, int32_t y) const {
        return data + static_cast<std::ptrdiff_t>(y - bounds.top) * rowBytes +
               static_cast<std::ptrdiff_t>(x - bounds.left) * pixelBytes;
    }

    // Copies rect ∩ source.bounds ∩ bounds from source, row by row, as bytes. Both buffers must
    // have the same pixelBytes; nothing is converted. An empty overlap copies nothing.
    void CopyOverlap(const PixelRect& rect, const VLImageBuffer& source);

private:
    void UpdateStrides();
};
