/*
 * Decodes JPEG and TIFF files into an RGB buffer of 8 or 16 bits per sample, and encodes a buffer
 * back with the metadata of a source file. Loading has two steps: the header step leaves an open
 * decoder and an allocated buffer in pendingDecoder_ and pendingImage_, and the pixel step
 * consumes them. The resolution, profile, compression and turnedUpright_ left by a load also steer
 * the later save. Replacing an original goes through begin, encode and commit, in that order, so
 * that the target changes only by a rename once the temporary file is complete.
 */
#include "imaging/io/ImageIO.h"

#include <exempi/xmpconsts.h>
#include <fcntl.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "imaging/io/ImageIOFiles.h"
#include "imaging/io/JpegCodec.h"
#include "imaging/io/JpegMetadata.h"
#include "imaging/io/TiffCodec.h"
#include "imaging/io/XmpPacket.h"
#include "system/ProductInfo.h"
#include "system/SystemServices.h"

namespace {

// Exempi open flags: read, through the format's own handler or by packet scanning.
constexpr uint32_t kXmpReadSmart = 0x21;
constexpr uint32_t kXmpReadScan = 0x41;

// The limit libjpeg sets on a side, slightly below what the format's 16-bit size fields could
// hold.
constexpr int kJpegMaxDimension = 65500;
// The largest payload one marker segment can carry.
constexpr size_t kMaxMarkerPayload = 65533;
// The text has 28 characters; the array's terminating NUL is the 29th byte of the signature that
// starts an XMP segment, so Encode copies it along with the text.
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";

// Silences the library's messages; a profile that fails to open shows itself by a null handle.
void IgnoreLcmsError(cmsContext, cmsUInt32Number, const char*) {}

// A profile the colour management can open; broken ones are not kept.
bool IsUsableIccProfile(const QByteArray& bytes) {
    // Created once, on the first call, which C++ makes thread-safe for a local static. A context
    // of its own takes the silent handler without changing the global one.
    static cmsContext context = [] {
        cmsContext c = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(c, IgnoreLcmsError);
        return c;
    }();
    // An ICC profile begins with a 128-byte header and a 4-byte tag count, so nothing shorter can
    // be one.
    if (bytes.size() < 132) {
        return false;
    }
    cmsHPROFILE p = cmsOpenProfileFromMemTHR(context, bytes.constData(),
                                             static_cast<cmsUInt32Number>(bytes.size()));
    if (p == nullptr) {
        return false;
    }
    cmsCloseProfile(p);
    return true;
}

// The text is in the local 8-bit encoding, so SavedXmpPacket has to decode it the same way before
// turning it into UTF-8.
QByteArray CreatorToolText() {
    return QStringLiteral("%1 %2").arg(CompanyName(), ProductNameWithVersion()).toLocal8Bit();
}

QString WriteDetail(const char* text) {
    return QCoreApplication::translate("ImageIO", text);
}

// A save that cannot write the metadata says so; it is no matter of another program.
ImageIOException MetadataError(const char* reason) {
    // The reason is looked up here at run time, so callers wrap their literal in QT_TRANSLATE_NOOP
    // for the translation tools to find it.
    return ImageIOException(
        QCoreApplication::translate("ImageIO", "Cannot write the image's metadata: %1")
            .arg(QCoreApplication::translate("ImageIO", reason)));
}

// The XMP packet a saved file carries: the source's own with this program as creator tool (and
// orientation 1 for turned pixels), or a new one when the source had none; at most maxSize bytes.
// A packet that cannot be edited, or that would outgrow maxSize, is kept as it is while the
// pixels keep their orientation, and gets only its orientation reset for turned pixels; when not
// even that can be done it would disagree with the pixels, so the save fails.
std::vector<unsigned char> SavedXmpPacket(const std::optional<std::vector<unsigned char>>& source,
                                          bool turnedUpright, size_t maxSize) {
    const std::string tool = QString::fromLocal8Bit(CreatorToolText()).toUtf8().toStdString();
    if (!source) {
        const std::string packet = NewXmpPacket(tool);
        return std::vector<unsigned char>(packet.begin(), packet.end());
    }
    const std::string original(source->begin(), source->end());
    std::string packet = original;
    if (EditXmpPacket(&packet, tool, turnedUpright) && packet.size() <= maxSize) {
        return std::vector<unsigned char>(packet.begin(), packet.end());
    }
    DebugOutput(
        QStringLiteral("The XMP packet keeps its creator tool: it cannot be edited or "
                       "would not fit"));
    // The first attempt may have left packet edited or too long, so the second one starts from the
    // untouched text.
    packet = original;
    // Unturned pixels still agree with the source's orientation. This return does not test
    // maxSize; for a JPEG, Encode checks the finished segment.
    if (!turnedUpright) {
        return *source;
    }
    if (EditXmpPacket(&packet, std::string(), true) && packet.size() <= maxSize) {
        return std::vector<unsigned char>(packet.begin(), packet.end());
    }
    throw MetadataError(QT_TRANSLATE_NOOP(
        "ImageIO", "its XMP packet cannot be read, so its orientation cannot be set."));
}

// The resolution an encoder of kind takes.
bool AcceptsResolution(int kind, double dpi) {
    // Rejects NaN and infinities before lround sees them. JPEG stores whole numbers of 16 bits, so
    // the rounded value is what counts: 0.4 becomes 0 and is refused, 0.5 becomes 1 and passes.
    if (!std::isfinite(dpi) || dpi <= 0) {
        return false;
    }
    return kind == ImageIO::kJpeg ? std::lround(dpi) >= 1 && std::lround(dpi) <= 65535 : dpi <= 1e9;
}

// A save keeps only one page: a TIFF of several is not replaced, so that none of them is lost.
void RefuseMultiPageTarget(const QString& target) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the regular-file test
    // below then turns it away.
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A target that does not exist yet ends here, as it has no pages to lose.
    if (fd < 0) {
        return;
    }
    const ImageFileHandle file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        SniffContainer(fd) != ImageContainer::kTiff) {
        return;
    }
    const int pages = TiffPageCount(fd, target);
    if (pages > 1) {
        throw ImageIOException(
            QCoreApplication::translate("ImageIO",
                                        "The file holds %1 pages, and only its first is rendered: "
                                        "it is left as it is, so that no page is lost. Save the "
                                        "result under another name or in another folder.")
                .arg(pages));
    }
}

}  // namespace

// OpenDecoder sets just one of the two pointers, the one that matches container. DecodeHeader and
// Encode tell the formats apart by which pointer is set.
struct ImageIO::Decoder {
    ImageContainer container = ImageContainer::kUnknown;
    std::unique_ptr<JpegDecoder> jpeg;
    std::unique_ptr<TiffDecoder> tiff;
};

ImageIO::ImageIO(QObject* parent) : QObject(parent) {}
// Defaulted here and not in the class, because destroying pendingDecoder_ needs the complete
// Decoder type.
ImageIO::~ImageIO() = default;

// Judges by the text after the last dot, ignoring case, and never opens the file, so it also
// serves targets that do not exist yet: "a.b.TIFF" gives kTiff.
int ImageIO::FileKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return kJpeg;
    }
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        return kTiff;
    }
    return kUnsupported;
}

// The content overrules the suffix: a TIFF named photo.jpg is reported as TIFF. The suffix decides
// when the file cannot be opened, is not a regular file or has unknown content, and a foreign
// suffix then yields both names.
QString ImageIO::FormatName(const QString& path) {
    int kind = FileKind(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        const ImageFileHandle file(fd);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const ImageContainer container = SniffContainer(fd);
            if (container == ImageContainer::kJpeg) {
                kind = kJpeg;
            } else if (container == ImageContainer::kTiff) {
                kind = kTiff;
            }
        }
    }
    return kind == kJpeg   ? QStringLiteral("JPEG")
           : kind == kTiff ? QStringLiteral("TIFF")
                           : QStringLiteral("JPEG or TIFF");
}

void ImageIO::Load(const QString& path) {
    LoadHeader(path);
    LoadPixels(nullptr);
}

// Returns true when the pixels stay where they are decoded, so that rows can be used as they
// arrive, and false when orientation 3, 6 or 8 makes LoadPixels turn them afterwards. Until
// LoadPixels has run, image has its size but undefined contents.
bool ImageIO::LoadHeader(const QString& path) {
    pendingDecoder_.reset();
    pendingImage_.reset();
    // Set here, so that LoadPixels, which may run on another thread while a save of this load
    // reads it, changes it only for pixels it turns.
    turnedUpright_ = false;
    const int kind = FileKind(path);
    if (kind == kUnsupported) {
        throw ImageIOException(ImageIOException::kUnsupportedFormat);
    }
    fileName = QFileInfo(path).fileName();
    DecodeHeader(path);
    // The result is ignored on purpose: a file without readable metadata still loads, with
    // orientation 1.
    ReadMetadata(path);
    return orientation != 3 && orientation != 6 && orientation != 8;
}

void ImageIO::LoadPixels(const RowsDecoded* onRows) {
    // Worked out before the decode, because TurnUpright sets orientation to 1 and the test below
    // would then give another answer.
    const bool inPlace = orientation != 3 && orientation != 6 && orientation != 8;
    // Rows that are still to be turned would be reported at positions they do not keep, so onRows
    // is held back and called once, with the full height, after the turn.
    DecodePixels(inPlace ? onRows : nullptr);
    TurnUpright();
    if (!inPlace && onRows != nullptr && image && !(*onRows)(image->bounds.Height())) {
        throw RowsWithdrawn();
    }
}

// The open file moves into the chosen codec, so the content has to be sniffed before the move.
// Unknown content is a read error, whatever the suffix says.
std::unique_ptr<ImageIO::Decoder> ImageIO::OpenDecoder(const QString& path) {
    ImageFileHandle file = OpenImageForReading(path);
    auto decoder = std::make_unique<Decoder>();
    // The content decides the codec, as the suffix may lie.
    decoder->container = SniffContainer(file.Get());
    switch (decoder->container) {
        case ImageContainer::kJpeg:
            decoder->jpeg = std::make_unique<JpegDecoder>(std::move(file));
            // Done here so that DecodeHeader and Encode both receive a decoder whose header has
            // been read.
            decoder->jpeg->ReadHeader();
            break;
        case ImageContainer::kTiff:
            decoder->tiff = std::make_unique<TiffDecoder>(std::move(file), path);
            break;
        case ImageContainer::kUnknown:
            throw ImageIOException(ImageIOException::kReadError);
    }
    return decoder;
}

// Decodes header and pixels in one go but reads no metadata and turns nothing: orientation and
// turnedUpright_ keep their values. The content picks the codec, so the kind is ignored.
void ImageIO::DecodeWithWic(const QString& path, int /*kind*/) {
    DecodeHeader(path);
    DecodePixels(nullptr);
}

// Refuses a file before it publishes anything about it: image, resolution, format and profile
// change only after the checks have passed and the buffer is allocated. A refusal thus keeps the
// previous image, although its pending decode is already dropped.
void ImageIO::DecodeHeader(const QString& path) {
    pendingDecoder_.reset();
    pendingImage_.reset();
    std::unique_ptr<Decoder> decoder = OpenDecoder(path);
    JpegDecoder* jpeg = decoder->jpeg.get();
    TiffDecoder* tiff = decoder->tiff.get();

    int64_t width = 0;
    int64_t height = 0;
    double x = 72.0;
    double y = 72.0;
    int32_t channels = 0;
    int32_t bytesPerSample = 0;
    int32_t compression = 0;
    QByteArray icc;
    if (jpeg != nullptr) {
        width = jpeg->Width();
        height = jpeg->Height();
        jpeg->Resolution(&x, &y);
        // Three components alone do not make an RGB image: when IsRgb() is false, 3 is turned into
        // 0 so that the test below refuses it. Counts such as 1 or 4 pass through and are refused
        // as they are.
        channels = jpeg->IsRgb() ? 3 : (jpeg->Components() == 3 ? 0 : jpeg->Components());
        bytesPerSample = 1;
    } else {
        width = tiff->Width();
        height = tiff->Height();
        tiff->Resolution(&x, &y);
        if (!tiff->HasSupportedEncoding()) {
            throw ImageIOException(ImageIOException::kUnsupportedFormat);
        }
        channels = tiff->ChannelCount();
        bytesPerSample = tiff->BytesPerSample();
        compression = tiff->Compression();
    }
    if (channels != 3) {
        throw ImageIOException(ImageIOException::kNotRgb);
    }
    if (bytesPerSample != 1 && bytesPerSample != 2) {
        throw ImageIOException(ImageIOException::kBitDepth);
    }
    // Every compression libtiff decodes is supported here, Deflate included.
    icc = jpeg != nullptr ? jpeg->IccProfile() : tiff->IccProfile();

    // Works on the 64-bit sizes, before they are narrowed to int32_t and before memory is claimed
    // for them. The TIFF data check precedes the allocation for the same reason.
    CheckFrameGeometry(width, height, bytesPerSample);
    if (tiff != nullptr) {
        tiff->CheckDataSize();
    }
    auto decoded = std::make_shared<VLImageBuffer>(
        PixelRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)), bytesPerSample,
        3);

    pendingDecoder_ = std::move(decoder);
    // pendingImage_ and image share one buffer. DecodePixels later compares the pointers to see
    // whether a caller has put another buffer in image.
    pendingImage_ = decoded;
    image = std::move(decoded);
    dpiX = x;
    dpiY = y;
    pixelFormat = bytesPerSample == 2 ? ImagePixelFormat::kRgb48 : ImagePixelFormat::kRgb24;
    // TIFF's compression tag has 16 bits. A JPEG leaves 0 here, and that is what WriteTiff
    // receives if the image is then saved as TIFF.
    tiffCompression = compression & 0xFFFF;
    // Each file keeps its own profile or none: one ImageIO serves a whole batch.
    if (!icc.isEmpty() && !IsUsableIccProfile(icc)) {
        DebugOutput(QStringLiteral("Ignoring the broken ICC profile of %1").arg(path));
        icc.clear();
    }
    profile = icc;
    // Has to change together with profile: Encode embeds the profile only when this is above 0.
    profileSize = static_cast<int32_t>(icc.size());
}

// Moves the pending pair out first, so one header allows one decode, even if that decode throws. A
// second call, or one without a header, ends in kIOError.
void ImageIO::DecodePixels(const RowsDecoded* onRows) {
    std::unique_ptr<Decoder> decoder = std::move(pendingDecoder_);
    std::shared_ptr<VLImageBuffer> decoded = std::move(pendingImage_);
    if (!decoder || !decoded) {
        throw ImageIOException(ImageIOException::kIOError);
    }
    // A buffer of the caller's own in the frame's place takes the rows instead.
    if (image && image != decoded && image->bounds == decoded->bounds &&
        image->bytesPerSample == decoded->bytesPerSample && image->channels == decoded->channels) {
        // Equal bounds, sample size and channel count guarantee the same layout, so the codec can
        // write into it directly. A buffer of another geometry is left untouched.
        decoded = image;
    }
    if (decoder->jpeg) {
        decoder->jpeg->ReadPixels(*decoded, onRows);
    } else {
        decoder->tiff->ReadPixels(*decoded, onRows);
    }
}

// Replaces image by a turned copy for orientation 3 (half turn), 6 (quarter turn clockwise) and 8
// (quarter turn counter-clockwise). Other values, the mirrored ones included, leave pixels and
// orientation alone. The old and the new buffer exist side by side during the copy.
void ImageIO::TurnUpright() {
    if (!image || (orientation != 3 && orientation != 6 && orientation != 8)) {
        return;
    }
    const VLImageBuffer& in = *image;
    const int32_t w = in.bounds.Width();
    const int32_t h = in.bounds.Height();
    const bool quarter = orientation != 3;
    const int32_t outW = quarter ? h : w;
    const int32_t outH = quarter ? w : h;
    auto turned = std::make_shared<VLImageBuffer>(PixelRect(0, 0, outW, outH), in.bytesPerSample,
                                                  in.channels);
    const size_t pixel = static_cast<size_t>(in.pixelBytes);
    for (int32_t oy = 0; oy < outH; ++oy) {
        unsigned char* out = turned->PixelAddress(0, oy);
        // Walks the output and looks up the source of each pixel, so every output position is
        // written exactly once.
        for (int32_t ox = 0; ox < outW; ++ox) {
            int32_t sx = 0;
            int32_t sy = 0;
            if (orientation == 3) {
                // With w = 4 and h = 3, output (0, 0) comes from source (3, 2), the opposite
                // corner.
                sx = w - 1 - ox;
                sy = h - 1 - oy;
            } else if (orientation == 6) {
                // With w = 4 and h = 3 the output is 3 wide and 4 high: its (0, 0) comes from
                // source (0, 2), the bottom left, and its (2, 0) from (0, 0).
                sx = oy;
                sy = h - 1 - ox;
            } else {
                // With the same 4 by 3 source, output (0, 0) comes from (3, 0), the top right, and
                // output (0, 3) from (0, 0).
                sx = w - 1 - oy;
                sy = ox;
            }
            // sx and sy count from 0, which suits PixelAddress because DecodeHeader places the
            // frame at (0, 0). Copying whole pixels serves both depths, 3 bytes at 8 bits and 6 at
            // 16.
            std::memcpy(out + static_cast<size_t>(ox) * pixel, in.PixelAddress(sx, sy), pixel);
        }
    }
    // The reference in points into the old buffer, which may be freed here, so it must not be used
    // after this line.
    image = std::move(turned);
    // Keeps a second call from turning the pixels again; turnedUpright_ makes Encode reset the
    // orientation in the metadata it copies.
    orientation = 1;
    turnedUpright_ = true;
}

bool ImageIO::ReadMetadata(const QString& path) {
    // Set first, so that each early return, and a file without the tag, means no turn and not the
    // previous file's value.
    orientation = 1;
    if (!XmpMetadata::InitializeLibrary()) {
        return false;
    }
    std::string error;
    if (!xmp.ReadFrom(path, kXmpReadSmart, &error) && !xmp.ReadFrom(path, kXmpReadScan, &error)) {
        DebugOutput(
            QStringLiteral("Unable to open %1 for metadata").arg(QString::fromUtf8(path.toUtf8())));
        return false;
    }
    int32_t value = 0;
    if (xmp.GetInt(NS_TIFF, "Orientation", &value)) {
        // Taken without a range check; the code that uses it acts on 3, 6 and 8 and treats other
        // values as upright.
        orientation = value;
    }
    if (!xmp.SetText(NS_XAP, "CreatorTool", CreatorToolText().constData())) {
        DebugOutput(QStringLiteral("ERROR: %1 for metadata").arg("cannot set CreatorTool"));
        return false;
    }
    return true;
}

// Decodes nothing: it hands out outputImage for a caller to fill. A non-empty rect always gets a
// new buffer, while an empty one reuses the existing buffer or creates one with the bounds of
// image. Sample size and channels follow image, or are 1 and 3 without one.
std::shared_ptr<VLImageBuffer> ImageIO::ReadPixels(const PixelRect& rect) {
    const int32_t bps = image ? image->bytesPerSample : 1;
    const int32_t ch = image ? image->channels : 3;
    if (rect.IsEmpty()) {
        if (!outputImage) {
            outputImage =
                std::make_shared<VLImageBuffer>(image ? image->bounds : PixelRect(), bps, ch);
        }
    } else {
        outputImage = std::make_shared<VLImageBuffer>(rect, bps, ch);
    }
    return outputImage;
}

// Writes straight into the target, which Encode truncates on opening, so both refusals must come
// first. Where the old file has to survive a failed save, SaveOverOriginal is the one to call.
void ImageIO::Save(const VLImageBuffer& buffer, const QString& sourcePath,
                   const QString& targetPath, float quality) {
    const int kind = FileKind(targetPath);
    if (kind == kUnsupported) {
        throw ImageIOException(ImageIOException::kUnsupportedFormat);
    }
    RefuseUnwritableTarget(targetPath);
    RefuseMultiPageTarget(targetPath);
    Encode(buffer, sourcePath, targetPath, kind, quality, -1);
}

// With a negative targetFd it opens and closes targetPath itself; otherwise it writes to the
// caller's descriptor and leaves it open. Besides the buffer it uses the loaded image's
// resolution, profile, compression and turnedUpright_.
void ImageIO::Encode(const VLImageBuffer& buffer, const QString& sourcePath,
                     const QString& targetPath, int kind, float quality, int targetFd,
                     const RowsNeeded* rowsNeeded) {
    // The source's metadata, when it is a file of the same kind, copied as it is except for what
    // a save changes: no block is rebuilt from another.
    auto jpegMeta = std::make_unique<JpegMetadataCopy>();
    auto tiffMeta = std::make_unique<TiffMetadataCopy>();
    std::optional<std::vector<unsigned char>> xmpPacket;
    const QFileInfo source(sourcePath);
    if (!sourcePath.isEmpty() && source.exists() && source.isFile()) {
        // A missing source only means that there is nothing to copy, but an existing one that is
        // neither JPEG nor TIFF makes this throw and fails the save.
        std::unique_ptr<Decoder> decoder = OpenDecoder(sourcePath);
        // A source of the other kind matches neither branch, so not even its XMP packet is taken
        // over and a new one is made.
        if (kind == kJpeg && decoder->jpeg) {
            for (const JpegMarker& m : decoder->jpeg->Markers()) {
                // Exif and XMP share the marker 0xE1, so the content tells them apart. The first
                // Exif block and the first main XMP block are taken; a later one falls through to
                // the tests below.
                if (m.code == 0xE1 && IsExifBlock(m.data) && jpegMeta->exif.empty()) {
                    jpegMeta->exif = ExifWithoutThumbnail(m.data, turnedUpright_);
                } else if (m.code == 0xE1 && IsMainXmpBlock(m.data) && !xmpPacket) {
                    // The packet is kept without its segment header so that it can be edited as
                    // plain XMP; the header is put back before writing.
                    xmpPacket.emplace(
                        m.data.begin() + static_cast<std::ptrdiff_t>(MainXmpHeaderSize()),
                        m.data.end());
                } else if (m.code == 0xE1 && IsXmpBlock(m.data)) {
                    jpegMeta->extendedXmp.push_back(m.data);
                } else if (m.code == 0xED && IsImageResourceBlock(m.data)) {
                    jpegMeta->iptc.push_back(ImageResourcesWithoutResolution(m.data));
                } else if (m.code == 0xFE) {
                    jpegMeta->comments.push_back(m.data);
                } else if (IsSegmentCopiedUnchanged(m.code, m.data)) {
                    jpegMeta->otherSegments.push_back(m);
                }
            }
        } else if (kind == kTiff && decoder->tiff) {
            *tiffMeta = decoder->tiff->MetadataCopy();
            // An empty packet counts as none, so that SavedXmpPacket creates a new one.
            if (!tiffMeta->xmp.empty()) {
                xmpPacket = std::move(tiffMeta->xmp);
            }
        }
    }
    // In a JPEG, header and packet share one segment, so the header's size is taken off the limit;
    // a TIFF gets no limit here.
    const std::vector<unsigned char> xmpOut =
        SavedXmpPacket(xmpPacket, turnedUpright_,
                       kind == kJpeg ? kMaxMarkerPayload - MainXmpHeaderSize() : SIZE_MAX);
    if (kind == kJpeg) {
        jpegMeta->xmp.assign(kXmpHeader, kXmpHeader + MainXmpHeaderSize());
        jpegMeta->xmp.insert(jpegMeta->xmp.end(), xmpOut.begin(), xmpOut.end());
        // Catches a packet that SavedXmpPacket returned unedited, without testing its size.
        if (jpegMeta->xmp.size() > kMaxMarkerPayload) {
            throw MetadataError(
                QT_TRANSLATE_NOOP("ImageIO", "its XMP packet is too large for a JPEG file."));
        }
    } else {
        tiffMeta->xmp = xmpOut;
    }

    const int32_t width = buffer.bounds.Width();
    const int32_t height = buffer.bounds.Height();

    ImageFileHandle owned;
    int fd = targetFd;
    if (fd < 0) {
        // O_TRUNC empties the file at once, so this has to follow the reading of the metadata:
        // source and target may be the same file.
        owned = ImageFileHandle(::open(QFile::encodeName(targetPath).constData(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!owned.IsOpen()) {
            throw WriteFailure(errno,
                               QCoreApplication::translate(
                                   "ImageIO", "Cannot initialize filestream. Error code: %1."));
        }
        fd = owned.Get();
    }

    const int32_t maxSide = kind == kJpeg ? kJpegMaxDimension : INT32_MAX;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
        throw ImageIOException(ImageIOException::kWriteError,
                               WriteDetail("Cannot set the frame size to %1 x %2. Error code: %3.")
                                   .arg(width)
                                   .arg(height)
                                   .arg(-EINVAL));
    }
    double x = dpiX;
    double y = dpiY;
    if (!AcceptsResolution(kind, x) || !AcceptsResolution(kind, y)) {
        // Both values are replaced even if one was fine: 50 x 0 becomes 72 x 72, and 0 x 300
        // becomes 72 x 300. With 72.0 as the first argument, std::max also turns NaN into 72.
        // Values that are too high stay so, and the second test throws.
        x = std::max(72.0, dpiX);
        y = std::max(72.0, dpiY);
        if (!AcceptsResolution(kind, x) || !AcceptsResolution(kind, y)) {
            throw ImageIOException(
                ImageIOException::kWriteError,
                WriteDetail("Cannot set the resolution to %1 x %2 dpi (also tried %3 x %4). "
                            "Error code: %5.")
                    .arg(dpiX)
                    .arg(dpiY)
                    .arg(x)
                    .arg(y)
                    .arg(-EINVAL));
        }
    }
    if (buffer.bytesPerSample != 1 && buffer.bytesPerSample != 2) {
        throw ImageIOException(WriteDetail("Unsupported Bit Depth."));
    }
    if (buffer.channels < 3 || buffer.data == nullptr) {
        throw ImageIOException(ImageIOException::kIOError);
    }

    const QByteArray icc = profileSize > 0 ? profile : QByteArray();
    if (kind == kJpeg) {
        JpegEncodeInput input;
        input.buffer = &buffer;
        input.quality = quality;
        // AcceptsResolution tested this same rounded value, so it lies within 1 to 65535. TIFF
        // gets the unrounded number below.
        input.dpiX = static_cast<int32_t>(std::lround(x));
        input.dpiY = static_cast<int32_t>(std::lround(y));
        input.icc = icc;
        input.metadata = jpegMeta.get();
        input.rowsNeeded = rowsNeeded;
        WriteJpeg(fd, input);
    } else {
        TiffEncodeInput input;
        input.buffer = &buffer;
        input.compression = tiffCompression;
        input.dpiX = x;
        input.dpiY = y;
        input.icc = icc;
        input.metadata = tiffMeta.get();
        input.orientationReset = turnedUpright_;
        input.rowsNeeded = rowsNeeded;
        WriteTiff(fd, targetPath, input);
    }
    if (owned.IsOpen()) {
        // Closed explicitly because a delayed write error may show only now; a descriptor passed
        // in by the caller is left to the caller.
        const int closed = owned.Close();
        if (closed != 0) {
            throw ImageIOException(
                ImageIOException::kWriteError,
                WriteDetail("Cannot commit encoder. Error code: %1.").arg(closed));
        }
    }
}

// Holds one save between BeginSave and CommitSave. Destroying it uncommitted deletes the temporary
// file, so an exception or an abandoned save leaves the target as it was.
class ImageIO::PendingSave {
public:
    PendingSave() = default;
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;
    ~PendingSave() {
        if (!committed) {
            temporary.file.Close();
            ::unlink(temporaryName.constData());
        }
    }

    QString sourcePath;
    QString target;
    QString folder;
    int kind = kUnsupported;
    ExclusiveTemporary temporary;
    QByteArray temporaryName;
    bool replacing = false;
    // Meaningful only when replacing is true.
    mode_t originalMode = 0;
    bool encoded = false;
    bool committed = false;
};

void ImageIO::SaveOverOriginal(const QString& sourcePath, const QString& targetPath,
                               std::shared_ptr<VLImageBuffer> buffer, float quality) {
    // A null buffer stands for the one ReadPixels handed out last.
    if (!buffer) {
        buffer = outputImage;
    }
    if (FileKind(targetPath) == kUnsupported) {
        throw ImageIOException(ImageIOException::kUnsupportedFormat);
    }
    if (!buffer) {
        throw ImageIOException(ImageIOException::kIOError);
    }
    const PendingSavePtr save = BeginSave(sourcePath, targetPath);
    EncodeSave(*save, *buffer, quality, nullptr);
    // The commit needs no pixels, so this reference goes first, and the memory with it if it was
    // the last one.
    buffer.reset();
    CommitSave(*save);
}

// Defined where PendingSave is complete, so that other code can hold a PendingSavePtr knowing only
// the declaration.
void ImageIO::PendingSaveDeleter::operator()(PendingSave* save) const {
    delete save;
}

ImageIO::PendingSavePtr ImageIO::BeginSave(const QString& sourcePath, const QString& targetPath) {
    const int kind = FileKind(targetPath);
    if (kind == kUnsupported) {
        throw ImageIOException(ImageIOException::kUnsupportedFormat);
    }
    // A link is kept: the file it points at is the one replaced.
    QString target = targetPath;
    const QFileInfo targetInfo(targetPath);
    if (targetInfo.isSymLink()) {
        target = targetInfo.symLinkTarget();
    }
    // The rename would replace a file the user may not write, so it is refused here.
    RefuseUnwritableTarget(target);
    RefuseMultiPageTarget(target);
    PendingSavePtr save(new PendingSave);
    save->sourcePath = sourcePath;
    save->target = target;
    save->kind = kind;
    save->folder = QFileInfo(target).absolutePath();
    // The temporary sits in the target's own folder because a rename cannot cross file systems.
    save->temporary = CreateExclusiveTemporary(save->folder, QFileInfo(target).suffix().toLower());
    save->temporaryName = QFile::encodeName(save->temporary.path);
    struct stat original {};
    // A target that does not exist yet makes stat fail, and the commit then leaves the temporary's
    // own permissions alone.
    save->replacing =
        ::stat(QFile::encodeName(target).constData(), &original) == 0 && S_ISREG(original.st_mode);
    save->originalMode = original.st_mode;
    return save;
}

void ImageIO::EncodeSave(PendingSave& save, const VLImageBuffer& buffer, float quality,
                         const RowsNeeded* rowsNeeded) {
    Encode(buffer, save.sourcePath, save.temporary.path, save.kind, quality,
           save.temporary.file.Get(), rowsNeeded);
    // Reached only when Encode has not thrown, so CommitSave refuses a half-written temporary.
    save.encoded = true;
}

// Takes its steps in a fixed order: sync the data, close, set the permissions, rename, sync the
// folder. An error before the rename throws with the original still in place.
void ImageIO::CommitSave(PendingSave& save, bool durable) {
    if (!save.encoded) {
        throw ImageIOException(ImageIOException::kIOError);
    }
    ImageFileHandle& file = save.temporary.file;
    // Without this sync before the rename, a crash could leave the target's name on data that
    // never reached the disk.
    if (durable && ::fsync(file.Get()) != 0) {
        throw ImageIOException(ImageIOException::kWriteError,
                               WriteDetail("Cannot commit encoder. Error code: %1.").arg(-errno));
    }
    const int closed = file.Close();
    if (closed != 0) {
        throw ImageIOException(ImageIOException::kWriteError,
                               WriteDetail("Cannot commit encoder. Error code: %1.").arg(closed));
    }
    // The replacement keeps the original's permissions.
    if (save.replacing) {
        ::chmod(save.temporaryName.constData(), save.originalMode & 07777);
    }
    // The rename swaps the files in one step, so another program sees either the old image or the
    // complete new one.
    if (::rename(save.temporaryName.constData(), QFile::encodeName(save.target).constData()) != 0) {
        throw ImageIOException(
            ImageIOException::kWriteError,
            QStringLiteral("Unable to overwrite original image %1 from tmp directory: %2")
                .arg(save.target, save.temporary.path));
    }
    // Set directly after the rename: the temporary name no longer belongs to this save, and the
    // destructor must not unlink it.
    save.committed = true;
    save.temporary.registration.Forget();
    if (!durable) {
        return;
    }
    // Make the rename itself durable; a failure here loses nothing.
    const int dir =
        ::open(QFile::encodeName(save.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
