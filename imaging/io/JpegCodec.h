#pragma once
// JPEG reading and writing through libjpeg-turbo, for ImageIO.
//
// Errors inside the library end the call through the library's own error exit (a jump back into
// the calling member, so no exception ever crosses the library's frames); the members then throw
// ImageIOException: code 3 for a corrupt or truncated file, 5 for a sample precision other than
// 8 bits, and code 7 with a detail for a failed write. A decode stops at the first sign of damaged
// or missing data, so a file never decodes to more than it holds. Nothing here is shared between
// threads.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/VLImageBuffer.h"
#include "imaging/io/ImageIOFiles.h"
#include "imaging/io/RowPacing.h"

// An application marker as it appears in the file (without its marker and length bytes).
struct JpegMarker {
    int code = 0;  // 0xE0 + n for APPn, 0xFE for COM
    std::vector<unsigned char> data;
};

class JpegDecoder {
public:
    explicit JpegDecoder(ImageFileHandle file);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads everything up to the first scan, keeping the application and COM markers. A
    // Huffman-coded frame claiming more blocks than the file has bits for is refused (code 3).
    void ReadHeader();

    int32_t Width() const;
    int32_t Height() const;
    // Colour components of the frame (1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK).
    int32_t Components() const;
    // True for three components that decode to RGB.
    bool IsRgb() const;

    // The resolution in dots per inch from the JFIF header or, without one, from the EXIF block;
    // false when the file states none.
    bool Resolution(double* dpiX, double* dpiY) const;
    // The ICC profile assembled from its APP2 chunks; empty when there is none or it is broken.
    QByteArray IccProfile();
    // The saved markers, in file order.
    const std::vector<JpegMarker>& Markers() const { return markers_; }

    // Decodes into a buffer of Width() x Height(), 3 channels, 1 byte per sample. Throws
    // std::bad_alloc when the library's working memory would exceed what is available. onRows,
    // when given, hears of the rows as they are decoded (RowPacing.h).
    void ReadPixels(VLImageBuffer& destination, const RowsDecoded* onRows = nullptr);

private:
    struct State;
    std::unique_ptr<State> state_;
    std::vector<JpegMarker> markers_;
};

// What a JPEG carries over from its source file.
struct JpegMetadataCopy {
    std::vector<unsigned char> exif;                      // APP1 "Exif", thumbnail already removed
    std::vector<unsigned char> xmp;                       // APP1 main XMP payload
    std::vector<std::vector<unsigned char>> extendedXmp;  // APP1 XMP extension payloads
    std::vector<std::vector<unsigned char>> iptc;         // APP13 blocks, resolution record removed
    std::vector<std::vector<unsigned char>> comments;     // COM segments
    // Other application segments copied as they are, in file order: APP0 ones right after the
    // JFIF header, the rest after the ICC profile.
    std::vector<JpegMarker> otherSegments;
};

struct JpegEncodeInput {
    const VLImageBuffer* buffer = nullptr;  // 3 or more channels, 1 or 2 bytes per sample
    float quality = 0.8f;                   // 0..1
    int32_t dpiX = 72;                      // 1..65535
    int32_t dpiY = 72;
    QByteArray icc;  // written when not empty
    const JpegMetadataCopy* metadata = nullptr;
    // When given, each row is waited for before it is read (RowPacing.h).
    const RowsNeeded* rowsNeeded = nullptr;
};

// Writes a baseline JPEG to fd (which stays open). Throws code 7 with the detail of the step that
// failed: "Cannot write pixels" for a failure while the rows are written, "Cannot commit frame"
// for one while the file is finished. Throws RowsWithdrawn when the rows it waits for are
// withdrawn.
void WriteJpeg(int fd, const JpegEncodeInput& input);
