#pragma once
// Reading and writing the image files of standalone mode and batch rendering: JPEG and TIFF,
// RGB only, 8 or 16 bits per channel.
//
// Conventions: a loaded image has bounds (0, 0, width, height), 3 channels in red, green, blue
// order, 1 or 2 bytes per sample; 16-bit samples are scaled from 0..65535 in the file to 0..32768
// in memory ((v * 32768 + 32768) / 65535, truncated) and back ((v * 65535 + 16384) >> 15). Pixels
// stored with orientation 3, 6 or 8 are turned upright on load and saved with orientation 1.
//
// A save keeps what the user's file carried: its resolution, TIFF compression (none, LZW and
// Deflate; anything else is saved uncompressed), ICC profile (or none), and, from a source file
// of the same kind, its metadata: for JPEG the EXIF block without its thumbnail, the IPTC image
// resources without the resolution record, the XMP with its extension packets and the comments;
// for TIFF the EXIF and GPS directories, IPTC, XMP and the descriptive text tags. A JPEG also keeps
// its other application segments, except the JFIF extension's thumbnail, the multi-picture index
// and the Adobe colour-transform segment, which describe what a render changes. Blocks are
// copied byte for byte; a save changes only the orientation (1 for turned pixels, in EXIF and
// XMP) and the XMP creator tool. SaveOverOriginal writes a new file beside the target and
// renames it over the target, so a failure never touches the original.
//
// Errors: every failure throws ImageIOException with a message ready for the user, or
// std::bad_alloc when memory runs out. Metadata that cannot be read never fails a load (the
// debug output says why); metadata that cannot be written fails the save. An ImageIO belongs to
// one thread at a time: only the pixel steps of a load and a save in parts (LoadPixels,
// EncodeSave) may run on another thread while the owner leaves the object alone.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/io/ImageIOException.h"
#include "imaging/io/RowPacing.h"
#include "imaging/io/XmpMetadata.h"

// The sample layout of a loaded frame, asked for again when it is saved.
enum class ImagePixelFormat : int32_t {
    kRgb24 = 0,  // 8 bits per sample
    kRgb48 = 1,  // 16 bits per sample
};

class ImageIO : public QObject {
    Q_OBJECT

public:
    // File kinds by suffix.
    enum Kind : int { kUnsupported = 0, kTiff = 1, kJpeg = 2 };

    // The last loaded image (see the conventions above); none before the first load.
    std::shared_ptr<VLImageBuffer> image;
    // The result buffer the image source fills (ReadPixels); saved when a save gets no buffer.
    std::shared_ptr<VLImageBuffer> outputImage;
    // File name (with suffix, without folder) of the last loaded file.
    QString fileName;
    // TIFF/EXIF orientation from the file's XMP; 1 once the pixels were turned upright.
    int32_t orientation = 1;
    // The XMP of the last loaded file, with this program as creator tool.
    XmpMetadata xmp;
    int32_t profileSize = 0;
    // The raw ICC profile of the loaded frame; empty when it has none (or a broken one).
    QByteArray profile;
    // TIFF tag 259 of the loaded file; 0 for a JPEG.
    int32_t tiffCompression = 1;
    double dpiX = 72.0;
    double dpiY = 72.0;
    // A saved TIFF takes its depth from the buffer it is given; JPEG is always 8-bit.
    ImagePixelFormat pixelFormat = ImagePixelFormat::kRgb24;

    explicit ImageIO(QObject* parent = nullptr);
    ~ImageIO() override;

    // The kind a path's suffix names (case-insensitive): jpg/jpeg, tif/tiff, else kUnsupported.
    static int FileKind(const QString& path);
    // The name of the file's own format, "JPEG" or "TIFF": by its content when it can be read,
    // else by its suffix; "JPEG or TIFF" when neither tells.
    static QString FormatName(const QString& path);

    // Decodes the file into image and fills the other fields. Throws codes 0 to 5.
    void Load(const QString& path);

    // Load in two parts, for decoding beside a render: LoadHeader reads the header and the
    // metadata and fills every field; for pixels stored upright it also makes image, whose rows
    // LoadPixels then decodes in place, telling onRows (RowPacing.h) as they are done; pixels
    // that are turned upright make image only at the end of LoadPixels. LoadHeader answers
    // whether the rows are decoded in place. A caller may put a buffer of its own (the same
    // bounds, bytes per sample and channels) in image's place between the two; an in-place decode
    // then fills that one. Each part throws what Load throws; LoadPixels also RowsWithdrawn when
    // onRows stops it.
    bool LoadHeader(const QString& path);
    void LoadPixels(const RowsDecoded* onRows);

    // Encodes buffer (3 or more channels, 1 or 2 bytes per sample, RGB first) at targetPath with
    // the properties of the last load and the metadata of sourcePath when that file exists.
    // quality 0..1 is used for JPEG only. Writes the target directly: callers that replace a
    // user's file use SaveOverOriginal. An existing target this process may not write, and a TIFF
    // target of more than one page, are refused. Throws codes 0, 1, 2, 3, 7 or a ready message.
    void Save(const VLImageBuffer& buffer, const QString& sourcePath, const QString& targetPath,
              float quality);

    // Saves into a new file created exclusively in the target's folder and renames it over
    // targetPath. A null buffer means outputImage. A target this process may not write, and a
    // TIFF target of more than one page (the save would keep only one), are refused before
    // anything is written. On any failure the target is left as it was and the new file is
    // removed.
    void SaveOverOriginal(const QString& sourcePath, const QString& targetPath,
                          std::shared_ptr<VLImageBuffer> buffer, float quality);

    // SaveOverOriginal in three parts, for encoding rows while they are rendered. BeginSave makes
    // the new file beside the target (and refuses what SaveOverOriginal refuses); EncodeSave
    // writes the buffer into it, waiting for its rows through rowsNeeded when given; CommitSave
    // makes it durable (unless told not to, as a plain Save is not) and renames it over the
    // target. Each part throws what SaveOverOriginal
    // throws, EncodeSave also RowsWithdrawn. A PendingSave that is destroyed uncommitted removes
    // its file, so the target stays as it was.
    class PendingSave;
    struct PendingSaveDeleter {
        void operator()(PendingSave* save) const;
    };
    using PendingSavePtr = std::unique_ptr<PendingSave, PendingSaveDeleter>;
    PendingSavePtr BeginSave(const QString& sourcePath, const QString& targetPath);
    void EncodeSave(PendingSave& save, const VLImageBuffer& buffer, float quality,
                    const RowsNeeded* rowsNeeded);
    void CommitSave(PendingSave& save, bool durable = true);

    // The output image for rect: for an empty rect it is made (with the loaded image's bounds,
    // bytes per sample and channels) only when there is none yet; a non-empty rect always gets
    // a new buffer of that rect. Throws std::bad_alloc.
    std::shared_ptr<VLImageBuffer> ReadPixels(const PixelRect& rect);

    // Reads the file's XMP into xmp and orientation from it. Never throws.
    bool ReadMetadata(const QString& path);

private:
    struct Decoder;

    // Opens path and reads the first frame's header. Throws code 1 when the file cannot be opened
    // or is neither JPEG nor TIFF, code 3 (or 5) when its header is broken.
    std::unique_ptr<Decoder> OpenDecoder(const QString& path);
    // Decodes frame 0 into image and fills the frame properties.
    void DecodeWithWic(const QString& path, int kind);
    // The header part of DecodeWithWic: everything but the pixels, which DecodePixels reads.
    void DecodeHeader(const QString& path);
    void DecodePixels(const RowsDecoded* onRows);
    void TurnUpright();
    // Encodes as the file kind; targetFd, when not -1, is the open file to write instead of
    // targetPath.
    void Encode(const VLImageBuffer& buffer, const QString& sourcePath, const QString& targetPath,
                int kind, float quality, int targetFd, const RowsNeeded* rowsNeeded = nullptr);

    // The decoder and frame of a load between its header and its pixels.
    std::unique_ptr<Decoder> pendingDecoder_;
    std::shared_ptr<VLImageBuffer> pendingImage_;

    // The last load turned its pixels, so the saved native orientation becomes 1.
    bool turnedUpright_ = false;
};
