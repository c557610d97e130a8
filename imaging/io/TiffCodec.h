#pragma once
// TIFF reading and writing through libtiff, for ImageIO.
//
// Only the first directory (frame) is used. Library messages go to per-file handlers (never to
// standard error); failures throw ImageIOException: code 3 for a file whose directory or data
// cannot be read, and code 7 with a detail for a failed write. Nothing here is shared between
// threads.

#include <tiffio.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/VLImageBuffer.h"
#include "imaging/io/ImageIOFiles.h"
#include "imaging/io/RowPacing.h"
#include "imaging/io/TiffDirectoryCopy.h"

// What a TIFF carries over from its source file.
struct TiffMetadataCopy {
    bool bigEndian = false;
    std::vector<unsigned char> xmp;                           // tag 700
    std::vector<unsigned char> iptc;                          // tag 33723
    std::vector<std::pair<uint32_t, std::string>> texts;      // descriptive ASCII tags of the frame
    int32_t orientation = 0;                                  // tag 274, 0 when absent
    std::optional<std::pair<uint16_t, uint16_t>> pageNumber;  // tag 297
    std::optional<float> xPosition;                           // tag 286
    std::optional<float> yPosition;                           // tag 287
    std::shared_ptr<const TiffRawDirectory> exif;             // tag 34665
    std::shared_ptr<const TiffRawDirectory> gps;              // tag 34853
    // Makers' private directories that the frame's directory points to, by their pointer tag.
    std::vector<std::pair<uint16_t, std::shared_ptr<const TiffRawDirectory>>> privateDirectories;
};

class TiffDecoder {
public:
    // Opens the file and reads its first directory; throws code 3 when there is none.
    TiffDecoder(ImageFileHandle file, const QString& name);
    ~TiffDecoder();
    TiffDecoder(const TiffDecoder&) = delete;
    TiffDecoder& operator=(const TiffDecoder&) = delete;

    int64_t Width() const { return width_; }
    int64_t Height() const { return height_; }
    // The colour channels the frame decodes to: samples per pixel for RGB, YCbCr, grey and
    // separated (CMYK) frames, 0 for other photometric kinds.
    int32_t ChannelCount() const;
    // False for encodings whose samples are not handed out as RGB: old-style JPEG, and YCbCr
    // other than in JPEG compression.
    bool HasSupportedEncoding() const;
    // 1 or 2 for unsigned 8- or 16-bit samples, else 0.
    int32_t BytesPerSample() const;
    int32_t BitsPerPixel() const { return bitsPerSample_ * samplesPerPixel_; }
    // Tag 259; 1 when absent.
    int32_t Compression() const { return compression_; }
    bool Resolution(double* dpiX, double* dpiY) const;
    QByteArray IccProfile() const;

    // Throws code 3 when the strips or tiles, as far as they lie in the file, cannot decode to
    // the frame they claim (for codecs whose output per input byte is bounded). Called before the
    // frame is allocated.
    void CheckDataSize() const;

    // Decodes into a buffer of Width() x Height(), 3 channels, BytesPerSample(); 16-bit samples
    // are scaled to 0..32768. Strips are read a row at a time. onRows, when given, hears of the
    // rows as they are decoded (RowPacing.h); separate planes count as decoded once the last
    // plane is in.
    void ReadPixels(VLImageBuffer& destination, const RowsDecoded* onRows = nullptr);

    // The metadata a save copies from this file.
    TiffMetadataCopy MetadataCopy() const;

private:
    // How the frame's samples are cut into strips or tiles.
    struct ChunkLayout {
        bool tiled = false;
        bool separate = false;
        int32_t samples = 0;  // per pixel of a chunk
        int planes = 1;
        uint32_t width = 0;
        uint32_t height = 0;
        uint64_t rowBytes = 0;
        // Decoded bytes a chunk at a position with so many columns and rows left must hold.
        uint64_t Needed(int64_t columnsLeft, int64_t rowsLeft, int32_t bps) const;
    };
    ChunkLayout Layout() const;

    TIFF* tiff_ = nullptr;
    std::string errors_;
    int64_t width_ = 0;
    int64_t height_ = 0;
    int32_t samplesPerPixel_ = 0;
    int32_t bitsPerSample_ = 0;
    int32_t sampleFormat_ = 1;
    int32_t photometric_ = 0;
    int32_t compression_ = 1;
    int32_t planar_ = 1;
};

// The pages (directories in the main chain) of the TIFF open at fd, which stays open: 1 for a file
// whose first directory links to no other, else at least 2 (the count of those that can be read,
// and 2 when the link leads to none). 0 when the file cannot be read as a TIFF.
int TiffPageCount(int fd, const QString& name);

struct TiffEncodeInput {
    const VLImageBuffer* buffer = nullptr;  // 3 or more channels, 1 or 2 bytes per sample
    int32_t compression = 1;                // 1 none, 5 LZW, 8 Deflate
    double dpiX = 72.0;
    double dpiY = 72.0;
    QByteArray icc;  // written when not empty
    const TiffMetadataCopy* metadata = nullptr;
    bool orientationReset = false;  // the pixels were turned upright: write orientation 1
    // When given, each strip's rows are waited for before they are read (RowPacing.h).
    const RowsNeeded* rowsNeeded = nullptr;
};

// Writes a TIFF to fd (which stays open), in the source's byte order when metadata is given.
// 16-bit samples 0..32768 are widened to 0..65535. Throws code 7 with the detail of the step that
// failed; RowsWithdrawn when the rows it waits for are withdrawn.
void WriteTiff(int fd, const QString& name, const TiffEncodeInput& input);
