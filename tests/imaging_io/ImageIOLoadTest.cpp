// Loading JPEG and TIFF files: pixels, depth scaling, frame properties, orientation and the
// files that are refused.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "ImageIOTestSupport.h"
#include "LargestAllocation.h"
#include "imaging/io/ImageIO.h"
#include "imaging/io/ImageIOFiles.h"
#include "imaging/io/RowPacing.h"

using namespace imageio_test;

namespace {

// These tests write small pictures into a temporary folder, load them through ImageIO and compare
// the result with values computed independently or produced by another decoder. One group checks
// accepted files: samples, depth scaling, profile, resolution and orientation. The other hands in
// files that are cut, mislabelled or claim more than they hold, and expects a given message or
// std::bad_alloc. Helpers between the tests build such files byte by byte, because an ordinary
// encoder would not write them. Where memory matters, a test resets the record of the largest
// allocation just before the load and reads it right after.
class ImageIOLoad : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The folder and its contents go when the fixture is destroyed, so every test starts with an
    // empty one and may reuse simple file names.
    QTemporaryDir dir;
};

// Expects Load to throw an ImageIOException whose message is text.
void ExpectRefused(const QString& path, const QString& text) {
    ImageIO io;
    try {
        // Just ImageIOException is caught below. A std::bad_alloc passes through and fails the
        // test, so sizes that end in one are checked with EXPECT_THROW instead of this helper.
        io.Load(path);
        ADD_FAILURE() << "loaded " << path.toStdString();
    } catch (const ImageIOException& e) {
        EXPECT_EQ(e.Message(), text) << path.toStdString();
    }
}

// The table pairs each code with its full text. Code 7 is the one that ends in the detail string;
// the others drop it. Both 8 and the unknown -1 give the general text.
TEST(ImageIOException, CodesAndTexts) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "Unsupported image format."},
        {1, "Error reading image. Another process may be working on the image."},
        {2, "Image IO Error."},
        {3, "The image may be corrupt."},
        {4, "Only 3 channel RGB images are supported."},
        {5, "Unsupported bit depth."},
        {6,
         "Image Compression not supported on this version of Windows. Please update WIC "
         "library"},
        {7,
         "Unable to write image. Please make sure it is not open in another application. "
         "detail"},
        {8, "General ImageIO error."},
        {-1, "General ImageIO error."},
    };
    for (const auto& c : cases) {
        const ImageIOException e(c.code, QStringLiteral("detail"));
        EXPECT_EQ(e.Message(), QString::fromLatin1(c.text)) << c.code;
        EXPECT_STREQ(e.what(), c.text);
    }
    // The constructor that takes text alone keeps it as it stands, with no code looked up. The
    // copy has to carry the same message, since an exception may be copied on its way to a
    // handler.
    const ImageIOException ready(QStringLiteral("Image may be corrupt."));
    const ImageIOException copy(ready);
    EXPECT_EQ(copy.Message(), QStringLiteral("Image may be corrupt."));
}

// Case does not matter and just the part after the last dot counts: "b.tif.bak" is refused
// although it contains ".tif". A bare "jpg" has no dot and therefore no suffix.
TEST(ImageIO, KindFromSuffix) {
    EXPECT_EQ(ImageIO::FileKind("a/b.JPG"), ImageIO::kJpeg);
    EXPECT_EQ(ImageIO::FileKind("b.jpeg"), ImageIO::kJpeg);
    EXPECT_EQ(ImageIO::FileKind("b.Tif"), ImageIO::kTiff);
    EXPECT_EQ(ImageIO::FileKind("b.tiff"), ImageIO::kTiff);
    EXPECT_EQ(ImageIO::FileKind("b.png"), ImageIO::kUnsupported);
    EXPECT_EQ(ImageIO::FileKind("b.tif.bak"), ImageIO::kUnsupported);
    EXPECT_EQ(ImageIO::FileKind("jpg"), ImageIO::kUnsupported);
}

TEST_F(ImageIOLoad, EightBitTiffLayoutsDecodeExactly) {
    struct Case {
        const char* name;
        int compression;
        // 1 stores the three samples of a pixel side by side, 2 stores each channel as a plane of
        // its own, which the loader has to interleave again.
        int planar;
        bool tiled;
    } cases[] = {
        {"none", COMPRESSION_NONE, 1, false},
        {"lzw", COMPRESSION_LZW, 1, false},
        {"deflate", COMPRESSION_ADOBE_DEFLATE, 1, false},
        {"packbits", COMPRESSION_PACKBITS, 1, false},
        {"planar", COMPRESSION_LZW, 2, false},
        {"tiled", COMPRESSION_NONE, 1, true},
        {"tiledplanar", COMPRESSION_ADOBE_DEFLATE, 2, true},
    };
    for (const Case& c : cases) {
        TiffSpec spec;
        // TIFF tiles have sides that are multiples of 16. Neither 37 nor 21 is one, so the tiles
        // at the right and bottom edges are only partly picture and their padding must not reach
        // the image.
        spec.width = 37;
        spec.height = 21;
        spec.compression = c.compression;
        spec.planar = c.planar;
        spec.tiled = c.tiled;
        const QString path = Path(QString("%1.tif").arg(c.name));
        WriteTiffFile(path, spec);
        ImageIO io;
        io.Load(path);
        // This has to be an ASSERT: the next line dereferences the pointer, and a null one would
        // end the whole test program.
        ASSERT_TRUE(io.image) << c.name;
        const VLImageBuffer& b = *io.image;
        EXPECT_EQ(b.bounds, PixelRect(0, 0, 37, 21));
        EXPECT_EQ(b.bytesPerSample, 1);
        EXPECT_EQ(b.channels, 3);
        EXPECT_EQ(io.tiffCompression, c.compression) << c.name;
        EXPECT_EQ(io.pixelFormat, ImagePixelFormat::kRgb24);
        EXPECT_EQ(io.fileName, QString("%1.tif").arg(c.name));
        // Mismatches are counted rather than checked one by one, so a bad decode gives one failure
        // instead of up to 37 x 21 x 3 = 2331.
        int wrong = 0;
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 37; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    wrong += b.PixelAddress(x, y)[ch] != Sample8(x, y, ch);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// Loading maps 0..65535 to 0..32768 by (v * 32768 + 32768) / 65535 in whole numbers. For 32767
// that is 1073741824 / 65535 = 16384, for 65535 it is 2147483648 / 65535 = 32768.
TEST_F(ImageIOLoad, SixteenBitSamplesScaleToHalfRange) {
    // Worked values first, then the generated ramp.
    const uint32_t special[] = {0, 65535, 32767, 1, 2, 65534};
    TiffSpec spec;
    spec.width = 8;
    spec.height = 4;
    spec.bitsPerSample = 16;
    spec.compression = COMPRESSION_LZW;
    spec.sample = [&](int x, int y, int c) -> uint32_t {
        // The first six pixels of row 0 hold the same special value in all three channels, so the
        // checks below may read any channel of them. Row 0 is left out of the ramp comparison
        // further down.
        if (y == 0 && x < 6) {
            return special[x];
        }
        return Sample16(x, y, c);
    };
    const QString path = Path("sixteen.tiff");
    WriteTiffFile(path, spec);
    ImageIO io;
    io.Load(path);
    const VLImageBuffer& b = *io.image;
    EXPECT_EQ(b.bytesPerSample, 2);
    EXPECT_EQ(io.pixelFormat, ImagePixelFormat::kRgb48);
    EXPECT_EQ(At16(b, 0, 0, 0), 0);
    EXPECT_EQ(At16(b, 1, 0, 1), 32768);
    EXPECT_EQ(At16(b, 2, 0, 2), 16384);
    EXPECT_EQ(At16(b, 3, 0, 0), 1);  // (32768 + 32768) / 65535
    EXPECT_EQ(At16(b, 4, 0, 0), 1);
    EXPECT_EQ(At16(b, 5, 0, 0), 32768);  // 65534 rounds up to full scale too
    for (int y = 1; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = Sample16(x, y, c);
                // The largest product, 65535 * 32768 + 32768 = 2147483648, still fits the unsigned
                // 32-bit type of v; a signed int would overflow here.
                EXPECT_EQ(At16(b, x, y, c), (v * 32768 + 32768) / 65535);
            }
        }
    }
}

TEST_F(ImageIOLoad, ABufferOfTheCallersOwnInTheImagesPlaceTakesTheDecodedRows) {
    // The rows a two-part load decodes go into a caller's buffer put in image's place, exactly
    // as a whole load decodes them; one of another geometry is left alone.
    struct Case {
        const char* name;
        int bits;
        bool jpeg;
    };
    for (const Case& c : {Case{"eight.tif", 8, false}, Case{"sixteen.tif", 16, false},
                          Case{"photo.jpg", 8, true}}) {
        const QString path = Path(c.name);
        if (c.jpeg) {
            WriteJpegFile(path, 40, 24);
        } else {
            TiffSpec spec;
            spec.width = 40;
            spec.height = 24;
            spec.bitsPerSample = c.bits;
            WriteTiffFile(path, spec);
        }
        ImageIO whole;
        whole.Load(path);
        const VLImageBuffer& expected = *whole.image;
        // This is the length of a row without padding, 40 x 3 = 120 bytes at eight bits. The
        // caller's buffer uses it as its row stride.
        const auto rowBytes = static_cast<size_t>(expected.bounds.Width()) * expected.pixelBytes;

        ImageIO parts;
        ASSERT_TRUE(parts.LoadHeader(path)) << c.name;
        // The geometry is copied out of the header's buffer because parts.image is replaced two
        // statements later. Just bounds and bytesPerSample are used from the copy.
        const VLImageBuffer made = *parts.image;
        // The fill value 7 marks bytes nobody has written. The vector must not be resized from
        // here on, since the image buffer made next holds its address.
        std::vector<unsigned char> own(rowBytes * static_cast<size_t>(made.bounds.Height()), 7);
        parts.image = std::make_shared<VLImageBuffer>(own.data(), static_cast<int32_t>(rowBytes),
                                                      made.bytesPerSample, 3, made.bounds);
        // Each call overwrites told, so the later comparison with the height holds only if the
        // counts are running totals and the last one covers the final row.
        int32_t told = 0;
        const RowsDecoded onRows = [&told](int32_t rows) {
            told = rows;
            return true;
        };
        parts.LoadPixels(&onRows);
        // The image still has to point at the caller's memory. Equal pixels alone would not show
        // that, as LoadPixels might have put a new buffer in its place.
        EXPECT_EQ(parts.image->data, own.data()) << c.name;
        EXPECT_EQ(told, made.bounds.Height()) << c.name;
        int wrong = 0;
        for (int y = 0; y < made.bounds.Height(); ++y) {
            // Rows are compared one at a time, through PixelAddress on the expected side, because
            // that buffer's stride need not equal rowBytes.
            wrong += std::memcmp(own.data() + static_cast<size_t>(y) * rowBytes,
                                 expected.PixelAddress(0, y), rowBytes) != 0;
        }
        EXPECT_EQ(wrong, 0) << c.name;

        ImageIO other;
        ASSERT_TRUE(other.LoadHeader(path)) << c.name;
        std::vector<unsigned char> narrower(rowBytes * static_cast<size_t>(made.bounds.Height()), 7);
        // One pixel less in width is enough to make the geometry differ. The memory behind it
        // keeps the full size, so a decoder that ignored the difference would show up as changed
        // bytes and not as a crash.
        const PixelRect smaller(0, 0, made.bounds.Width() - 1, made.bounds.Height());
        other.image = std::make_shared<VLImageBuffer>(
            narrower.data(), static_cast<int32_t>(rowBytes), made.bytesPerSample, 3, smaller);
        other.LoadPixels(nullptr);
        // A count of sevens equal to the vector's size means that not one byte was written.
        EXPECT_EQ(std::count(narrower.begin(), narrower.end(), 7),
                  static_cast<std::ptrdiff_t>(narrower.size()))
            << c.name;
    }
}

TEST_F(ImageIOLoad, JpegDecodesLikeTheReferenceDecoderWithAnyCaseSuffix) {
    const QString path = Path("photo.JPG");
    WriteJpegFile(path, 40, 24, 3, 90);
    ImageIO io;
    io.Load(path);
    ASSERT_TRUE(io.image);
    EXPECT_EQ(io.image->bounds, PixelRect(0, 0, 40, 24));
    EXPECT_EQ(io.image->bytesPerSample, 1);
    EXPECT_EQ(io.tiffCompression, 0);
    // The skip comes after the checks that need no outside tool, so those run on every machine.
    if (!HaveTool("djpeg")) {
        GTEST_SKIP() << "djpeg not installed";
    }
    // djpeg -ppm gives "P6\n40 24\n255\n" and the RGB rows.
    const std::string ppm = RunTool("djpeg -ppm " + Quote(path));
    const std::string header = "P6\n40 24\n255\n";
    ASSERT_EQ(ppm.compare(0, header.size(), header), 0);
    // The header has 13 bytes and the rows 40 x 24 x 3 = 2880, so 2893 are expected. The check
    // also keeps the indexing below inside the string.
    ASSERT_EQ(ppm.size(), header.size() + 40 * 24 * 3);
    int wrong = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 40; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Rows in a PPM are packed without padding. Channel 2 of pixel (1, 1) is at 13 +
                // (1 * 40 + 1) * 3 + 2 = 138.
                wrong += io.image->PixelAddress(x, y)[c] !=
                         static_cast<unsigned char>(ppm[header.size() + (y * 40 + x) * 3 + c]);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ImageIOLoad, ProfileAndResolution) {
    const QByteArray icc = SrgbProfile();
    TiffSpec spec;
    spec.icc = icc;
    const QString path = Path("profile.tif");
    WriteTiffFile(path, spec);
    {
        // The resolution tags are put in by reopening the finished file. Rewriting the directory
        // is what stores them; the pixel data stays as it was.
        TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r+");
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 118.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 59.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        TIFFRewriteDirectory(t);
        TIFFClose(t);
    }
    ImageIO io;
    io.Load(path);
    EXPECT_EQ(io.profile, icc);
    EXPECT_EQ(io.profileSize, icc.size());
    // The file counts pixels per centimetre, so the loader multiplies by 2.54: 118 becomes 299.72
    // and 59 becomes 149.86. Different values for the two axes would reveal a swap.
    EXPECT_NEAR(io.dpiX, 118 * 2.54, 1e-3);
    EXPECT_NEAR(io.dpiY, 59 * 2.54, 1e-3);

    // A file without a profile has none, also after one with a profile; a broken profile is
    // not taken.
    const QString plain = Path("plain.jpg");
    WriteJpegFile(plain, 8, 8);
    // The same object is used on purpose: the profile of the TIFF loaded before has to be cleared
    // and must not pass to the next file.
    io.Load(plain);
    EXPECT_TRUE(io.profile.isEmpty());
    EXPECT_EQ(io.profileSize, 0);
    EXPECT_DOUBLE_EQ(io.dpiX, 72.0);  // a JFIF aspect ratio of 1:1 states no resolution

    ImageIO fresh;
    // These 600 equal bytes are embedded like a profile but form none. The load goes on without a
    // profile instead of refusing the picture.
    QByteArray broken(600, 'x');
    const QString brokenPath = Path("broken-icc.jpg");
    WriteJpegFile(brokenPath, 8, 8, 3, 90, broken);
    fresh.Load(brokenPath);
    EXPECT_EQ(fresh.profileSize, 0);
    EXPECT_TRUE(fresh.profile.isEmpty());
}

// What the call writes to standard error.
std::string StandardErrorOf(const std::function<void()>& call) {
    // Text still buffered from before the call has to leave through the real standard error, or it
    // would be counted as the call's output.
    std::fflush(stderr);
    QTemporaryFile capture;
    if (!capture.open()) {
        // This text is not empty and contains no library message, so both kinds of expectation
        // below fail if nothing could be captured.
        return "<no capture>";
    }
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    call();
    // This flush has to come before descriptor 2 is restored; otherwise buffered output of the
    // call would go to the terminal and be missing from the capture.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The duplicated descriptor shares its file position with the temporary file, which therefore
    // stands at the end of what was written. Reading starts after going back to the beginning.
    capture.seek(0);
    return capture.readAll().toStdString();
}

TEST_F(ImageIOLoad, MetadataLibraryMessagesGoToTheDebugOutput) {
    // An EXIF block whose first directory lies outside it: the XMP library complains.
    const QString path = Path("odd-exif.jpg");
    // The length 14 is given because the block contains zero bytes. After the six-byte EXIF
    // signature comes a little-endian TIFF header whose directory offset is 0x00FFFFFF, about 16
    // million, in a block of 14 bytes.
    WriteJpegFile(path, 8, 8, 3, 90, QByteArray(),
                  {{0xE1, QByteArray("Exif\0\0II*\0\xff\xff\xff\x00", 14)}});
    // The caller's setting is put back at the end. A null value means the variable was not set,
    // which is restored by unsetting it and not by setting it to nothing.
    const QByteArray debug = qgetenv("EMULSOR_DEBUG");
    qunsetenv("EMULSOR_DEBUG");
    ImageIO io;
    EXPECT_EQ(StandardErrorOf([&] { io.Load(path); }), "");
    qputenv("EMULSOR_DEBUG", "1");
    // The second load happens in the same process with the variable changed, so its value has to
    // take effect between loads and may not be fixed by the first one.
    const std::string shown = StandardErrorOf([&] { io.Load(path); });
    EXPECT_NE(shown.find("XMP: "), std::string::npos) << shown;
    if (debug.isNull()) {
        qunsetenv("EMULSOR_DEBUG");
    } else {
        qputenv("EMULSOR_DEBUG", debug);
    }
    // Damaged metadata costs only a message: the picture itself is still loaded.
    EXPECT_EQ(io.image->bounds, PixelRect(0, 0, 8, 8));
}

TEST_F(ImageIOLoad, OrientationFromTheFileTurnsPixelsUpright) {
    const int w = 5;
    const int h = 3;
    struct Case {
        int orientation;
        int outW;
        int outH;
        // Turns (3, 6 and 8) are applied to the pixels, after which 1 is reported. The mirrored
        // form 2 is left as stored and keeps its value, so a caller can still see it.
        int expectedOrientation;
    } cases[] = {{1, 5, 3, 1}, {2, 5, 3, 2}, {3, 5, 3, 1}, {6, 3, 5, 1}, {8, 3, 5, 1}};
    for (const Case& c : cases) {
        // Both depths are run because a turn moves whole pixels, whose size in memory differs
        // between them.
        for (int bits : {8, 16}) {
            TiffSpec spec;
            spec.width = w;
            spec.height = h;
            spec.bitsPerSample = bits;
            const QString path = Path(QString("o%1-%2.tif").arg(c.orientation).arg(bits));
            WriteTiffFile(path, spec);
            TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r+");
            TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<uint16_t>(c.orientation));
            TIFFRewriteDirectory(t);
            TIFFClose(t);

            ImageIO io;
            io.Load(path);
            const VLImageBuffer& b = *io.image;
            ASSERT_EQ(b.bounds, PixelRect(0, 0, c.outW, c.outH)) << c.orientation;
            EXPECT_EQ(io.orientation, c.expectedOrientation);
            for (int y = 0; y < c.outH; ++y) {
                for (int x = 0; x < c.outW; ++x) {
                    // (sx, sy) is the stored pixel expected at (x, y) of the upright image. With w
                    // = 5 and h = 3, the upper left corner comes from (4, 2) for orientation 3,
                    // from (0, 2) for 6 and from (4, 0) for 8.
                    int sx = x;
                    int sy = y;
                    if (c.orientation == 3) {
                        sx = w - 1 - x;
                        sy = h - 1 - y;
                    } else if (c.orientation == 6) {
                        sx = y;
                        sy = h - 1 - x;
                    } else if (c.orientation == 8) {
                        sx = w - 1 - y;
                        sy = x;
                    }
                    for (int ch = 0; ch < 3; ++ch) {
                        if (bits == 8) {
                            EXPECT_EQ(b.PixelAddress(x, y)[ch], Sample8(sx, sy, ch));
                        } else {
                            EXPECT_EQ(At16(b, x, y, ch),
                                      (uint32_t{Sample16(sx, sy, ch)} * 32768 + 32768) / 65535);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(ImageIOLoad, RefusedFiles) {
    const QString unsupported = ImageIOException::MessageForCode(0);
    const QString reading = ImageIOException::MessageForCode(1);
    const QString corrupt = ImageIOException::MessageForCode(3);
    const QString notRgb = ImageIOException::MessageForCode(4);
    const QString depth = ImageIOException::MessageForCode(5);

    // A png is refused before the file is touched (it does not even exist).
    ExpectRefused(Path("missing.png"), unsupported);

    WriteJpegFile(Path("grey.jpg"), 8, 8, 1);
    ExpectRefused(Path("grey.jpg"), notRgb);
    WriteJpegFile(Path("cmyk.jpg"), 8, 8, 4);
    ExpectRefused(Path("cmyk.jpg"), notRgb);

    struct TiffCase {
        const char* name;
        int spp;
        int bits;
        int photometric;
        // The sample format of the TIFF standard: 1 is unsigned, 2 signed and 3 floating point.
        int format;
        bool alpha;
        // This points at one of the strings above. The channel layout and photometric kind lead to
        // notRgb even with three samples, as "grey3" and "lab" show; RGB with other sample types
        // leads to depth.
        const QString* text;
    } tiffs[] = {
        {"grey", 1, 8, PHOTOMETRIC_MINISBLACK, 1, false, &notRgb},
        {"grey16", 1, 16, PHOTOMETRIC_MINISBLACK, 1, false, &notRgb},
        {"rgba", 4, 8, PHOTOMETRIC_RGB, 1, true, &notRgb},
        {"cmyk", 4, 8, PHOTOMETRIC_SEPARATED, 1, false, &notRgb},
        {"grey3", 3, 8, PHOTOMETRIC_MINISBLACK, 1, false, &notRgb},
        {"lab", 3, 8, PHOTOMETRIC_CIELAB, 1, false, &notRgb},
        {"int32", 3, 32, PHOTOMETRIC_RGB, 1, false, &depth},
        {"float32", 3, 32, PHOTOMETRIC_RGB, 3, false, &depth},
        {"signed16", 3, 16, PHOTOMETRIC_RGB, 2, false, &depth},
    };
    for (const TiffCase& c : tiffs) {
        TiffSpec spec;
        spec.samplesPerPixel = c.spp;
        spec.bitsPerSample = c.bits;
        spec.photometric = c.photometric;
        spec.sampleFormat = c.format;
        spec.hasExtraAlpha = c.alpha;
        const QString path = Path(QString("%1.tif").arg(c.name));
        WriteTiffFile(path, spec);
        ExpectRefused(path, *c.text);
    }

    // Encodings that are not handed out as RGB samples are an unsupported format.
    TiffSpec ycbcr;
    ycbcr.photometric = PHOTOMETRIC_YCBCR;
    WriteTiffFile(Path("ycbcr.tif"), ycbcr);
    ExpectRefused(Path("ycbcr.tif"), unsupported);
    WriteTiffFile(Path("ojpeg.tif"), TiffSpec());
    {
        // libtiff writes no old-style JPEG; the compression tag is patched in place.
        QByteArray bytes = ReadAll(Path("ojpeg.tif"));
        uint32_t ifd = 0;
        // Bytes 4 to 7 of a TIFF header hold the offset of the first directory. memcpy reads them
        // in the machine's byte order and without needing alignment.
        std::memcpy(&ifd, bytes.constData() + 4, 4);
        uint16_t count = 0;
        std::memcpy(&count, bytes.constData() + ifd, 2);
        for (uint16_t i = 0; i < count; ++i) {
            // A directory is a two-byte count followed by entries of 12 bytes: tag, type, count
            // and, from byte 8, the value. A SHORT sits in the first two bytes of that value, so
            // two bytes are patched.
            char* entry = bytes.data() + ifd + 2 + 12 * i;
            uint16_t tag = 0;
            std::memcpy(&tag, entry, 2);
            if (tag == TIFFTAG_COMPRESSION) {
                const uint16_t ojpeg = COMPRESSION_OJPEG;
                std::memcpy(entry + 8, &ojpeg, 2);
            }
        }
        QFile f(Path("ojpeg.tif"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ExpectRefused(Path("ojpeg.tif"), unsupported);

    // Neither JPEG nor TIFF inside: no decoder takes it.
    QFile junk(Path("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a picture at all");
    junk.close();
    ExpectRefused(Path("junk.jpg"), reading);
    // The unnamed QFile creates the file and closes it again at the end of the statement, leaving
    // it with no bytes.
    QFile(Path("empty.tif")).open(QIODevice::WriteOnly);
    ExpectRefused(Path("empty.tif"), reading);
    ExpectRefused(Path("folder.tif"), reading);  // missing after the retries

    // Truncated and corrupt files of the right kind.
    WriteJpegFile(Path("whole.jpg"), 64, 64);
    const QByteArray jpeg = ReadAll(Path("whole.jpg"));
    // Even three bytes are enough to recognise a JPEG, so these count as corrupt, while the file
    // of plain text above is one that could not be read.
    for (int keep : {3, 20, 200, static_cast<int>(jpeg.size()) / 2}) {
        QFile f(Path(QString("cut%1.jpg").arg(keep)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg.left(keep));
        f.close();
        ExpectRefused(f.fileName(), corrupt);
    }
    TiffSpec big;
    big.width = 64;
    big.height = 64;
    big.compression = COMPRESSION_LZW;
    WriteTiffFile(Path("whole.tif"), big);
    const QByteArray tiff = ReadAll(Path("whole.tif"));
    // Eight bytes are just the TIFF header. It is valid in itself, but the directory it points to
    // is gone.
    for (int keep : {8, 100, static_cast<int>(tiff.size()) / 2}) {
        QFile f(Path(QString("cut%1.tif").arg(keep)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tiff.left(keep));
        f.close();
        ExpectRefused(f.fileName(), corrupt);
    }
}

// A minimal little-endian RGB TIFF whose header claims width x height with one strip of a few
// bytes.
QByteArray ClaimedSizeTiff(uint32_t width, uint32_t height, uint16_t bits, uint16_t compression = 1,
                           const QByteArray& strip = QByteArray(16, 0x7f)) {
    QByteArray out;
    const auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    const auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    out.append("II");
    u16(42);
    u32(8);
    const uint16_t entries = 9;
    u16(entries);
    // The header takes 8 bytes, the entry count 2, nine entries 108 and the closing offset 4, so
    // the data starts at 122. The three bit depths and a filler short take 8 bytes there and the
    // strip follows at 130.
    const uint32_t after = 8 + 2 + 12 * entries + 4;
    // A SHORT value may be written as 32 bits here because in little-endian order its two
    // meaningful bytes come first, which is where a reader looks for them.
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    // Entries are in ascending tag order, as TIFF requires. Width, height and rows per strip carry
    // the claim, while tag 279 states the true length of the strip.
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 3, after);  // three shorts out of line
    entry(259, 3, 1, compression);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, after + 8);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, height);
    entry(279, 4, 1, static_cast<uint32_t>(strip.size()));
    u32(0);
    u16(bits);
    u16(bits);
    u16(bits);
    u16(0);
    out.append(strip);
    return out;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A generated JPEG whose frame header is changed to claim width x height; its scans still code
// the original picture only.
QByteArray JpegClaiming(const QString& scratch, int codedSize, uint16_t width, uint16_t height,
                        const std::vector<std::pair<int, QByteArray>>& markers = {},
                        bool arithmetic = false) {
    WriteJpegFile(scratch, codedSize, codedSize, 3, 95, QByteArray(), markers, arithmetic);
    QByteArray bytes = ReadAll(scratch);
    // The frame header's marker is FF C0 for baseline Huffman coding and FF C9 for sequential
    // arithmetic coding.
    const int sof = static_cast<int>(bytes.indexOf(arithmetic ? "\xff\xc9" : "\xff\xc0"));
    EXPECT_GT(sof, 0);
    // After the marker come two length bytes and one for the precision, so the height is at 5 and
    // the width at 7, high byte first. 4000 is written as 0F A0.
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xFF);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

// The largest difference of two samples of two 8-bit images of one size.
int MaxDifference(const VLImageBuffer& a, const VLImageBuffer& b) {
    int largest = 0;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y) {
        // x runs over samples, not pixels, starting from column 0. Both images must have equal
        // bounds and three one-byte channels, which callers check or know beforehand.
        for (int x = 0; x < a.bounds.Width() * 3; ++x) {
            largest =
                std::max(largest, std::abs(a.PixelAddress(0, y)[x] - b.PixelAddress(0, y)[x]));
        }
    }
    return largest;
}

TEST_F(ImageIOLoad, JpegStopsAtTheFirstDataItLacks) {
    // The scans run out long before the claimed rows: the rest would be grey padding.
    const QByteArray tall = JpegClaiming(Path("scratch.jpg"), 256, 4000, 4000);
    WriteBytes(Path("tall.jpg"), tall);
    ExpectRefused(Path("tall.jpg"), ImageIOException::MessageForCode(3));
    // A file cut short.
    WriteJpegFile(Path("whole.jpg"), 32, 32);
    const QByteArray whole = ReadAll(Path("whole.jpg"));
    WriteBytes(Path("cut.jpg"), whole.left(whole.size() * 3 / 4));
    ExpectRefused(Path("cut.jpg"), ImageIOException::MessageForCode(3));
}

// Arithmetic coding codes any size in a few bytes, and its decoder goes on with zeros where the
// data ends: a frame claiming more than its scans code is refused, at every size, before the
// memory of the size it claims is taken; a whole arithmetic-coded file loads.
TEST_F(ImageIOLoad, ArithmeticCodedJpegStopsAtTheFirstDataItLacks) {
    WriteJpegFile(Path("arith.jpg"), 64, 48, 3, 90, QByteArray(), {}, true);
    ImageIO io;
    io.Load(Path("arith.jpg"));
    ASSERT_EQ(io.image->bounds, PixelRect(0, 0, 64, 48));
    WriteJpegFile(Path("huffman.jpg"), 64, 48, 3, 90);
    ImageIO reference;
    reference.Load(Path("huffman.jpg"));
    // Both files are written with the same size and quality and differ in the entropy coding, so
    // their pixels have to be close: at most 7 apart in a sample.
    EXPECT_LT(MaxDifference(*io.image, *reference.image), 8);

    // At 2000 a side the claimed pixels are 12 million bytes and would stay under the limit below;
    // at 20000 they are 1.2 billion, so the larger two are what the memory check is about.
    for (const uint16_t side : {uint16_t{2000}, uint16_t{20000}, uint16_t{65500}}) {
        SCOPED_TRACE(side);
        WriteBytes(Path("claims.jpg"), JpegClaiming(Path("scratch.jpg"), 64, side, side, {}, true));
        // Reset after the file has been built, so that the record covers the load alone.
        ResetLargestAllocation();
        ExpectRefused(Path("claims.jpg"), ImageIOException::MessageForCode(3));
        if (RecordsAllocations()) {
            EXPECT_LT(LargestAllocation(), size_t{64} << 20);
        }
    }
}

// Stray bytes before a marker are skipped as the library skips them: the file loads as it would
// without them.
TEST_F(ImageIOLoad, StrayBytesBeforeAMarkerAreSkipped) {
    WriteJpegFile(Path("whole.jpg"), 32, 32);
    const QByteArray whole = ReadAll(Path("whole.jpg"));
    QByteArray stray = whole;
    // The last two bytes are the end marker, so the three stray ones land between the scan data
    // and that marker.
    stray.insert(stray.size() - 2, QByteArray("\x12\x34\x56", 3));
    WriteBytes(Path("stray.jpg"), stray);
    ImageIO clean;
    clean.Load(Path("whole.jpg"));
    ImageIO io;
    io.Load(Path("stray.jpg"));
    ASSERT_EQ(io.image->bounds, clean.image->bounds);
    EXPECT_EQ(MaxDifference(*io.image, *clean.image), 0);
}

// A JPEG APP1 payload of extended XMP: signature, GUID, full length, offset, a piece of packet.
QByteArray ExtendedXmpChunk(const QByteArray& guid, uint32_t fullLength) {
    // The length 35 counts the 34 characters of the signature and its terminating zero, which
    // belongs to the format.
    QByteArray chunk("http://ns.adobe.com/xmp/extension/", 35);
    chunk += guid;
    // Both numbers are big-endian. 0xA8000000 becomes A8 00 00 00, and the four zero bytes after
    // it put this piece at offset 0.
    for (int shift : {24, 16, 8, 0}) {
        chunk += static_cast<char>(fullLength >> shift & 0xFF);
    }
    chunk += QByteArray(4, 0);
    chunk += "<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>";
    return chunk;
}

TEST_F(ImageIOLoad, SmallFilesClaimingHugeContentAllocateNothingLarge) {
    const QString corrupt = ImageIOException::MessageForCode(3);
    const QByteArray guid(32, 'A');
    // The main packet names the extension by its GUID and states orientation 6. A picture of 8 x 4
    // that comes out as 4 x 8 thus proves that this packet was read although its extension was not
    // to be had.
    const QByteArray mainXmp =
        QByteArray("http://ns.adobe.com/xap/1.0/", 29) +
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:tiff='http://ns.adobe.com/tiff/1.0/' "
        "xmlns:xmpNote='http://ns.adobe.com/xmp/note/' tiff:Orientation='6' "
        "xmpNote:HasExtendedXMP='" +
        guid + "'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        // Huffman-coded scans of a few hundred bytes cannot reach 65500 x 65500.
        {"huge.jpg", JpegClaiming(Path("scratch.jpg"), 16, 65500, 65500), false},
        // One Deflate strip of a kilobyte cannot decode to 40000 x 40000 pixels.
        {"huge.tif", ClaimedSizeTiff(40000, 40000, 8, 8, qCompress(QByteArray(4000, 0)).mid(4)),
         false},
        // Extended XMP declaring 2.8 GB in a file of 1 KB: the main packet still counts.
        {"xmp.jpg",
         [&] {
             WriteJpegFile(Path("xmp.jpg"), 8, 4, 3, 95, QByteArray(),
                           {{0xE1, mainXmp}, {0xE1, ExtendedXmpChunk(guid, 0xA8000000u)}});
             return ReadAll(Path("xmp.jpg"));
         }(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This keeps the cases honest: the claims are only telling while the files themselves stay
        // below 4 KB.
        ASSERT_LT(c.bytes.size(), 4096);
        WriteBytes(Path(c.name), c.bytes);
        ResetLargestAllocation();
        if (c.loads) {
            ImageIO io;
            ASSERT_NO_THROW(io.Load(Path(c.name)));
            EXPECT_EQ(io.image->bounds, PixelRect(0, 0, 4, 8));  // turned upright
        } else {
            ExpectRefused(Path(c.name), corrupt);
        }
        if (RecordsAllocations()) {
            EXPECT_LT(LargestAllocation(), size_t{64} << 20);
        }
    }
}

// MemAvailable of /proc/meminfo in bytes, or -1.
int64_t MemInfo(const char* key) {
    const QByteArray text = ReadAll(QStringLiteral("/proc/meminfo"));
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(static_cast<int>(std::strlen(key)))
                       .trimmed()
                       .split(' ')[0]
                       .toLongLong() *
                   1024;
        }
    }
    return -1;
}

TEST(ImageIOFiles, ClaimedSizesAreCheckedAgainstAvailableMemory) {
    const int64_t before = MemInfo("MemAvailable:");
    const int64_t available = AvailableMemoryBytes();
    const int64_t after = MemInfo("MemAvailable:");
    const int64_t total = MemInfo("MemTotal:");
    ASSERT_GT(before, 0);
    // Other processes change the free memory while the test runs. Readings before and after the
    // call bound the expected value, with 256 MiB to spare on either side.
    const int64_t slack = int64_t{256} << 20;
    EXPECT_GE(available, std::min(before, after) - slack);
    EXPECT_LE(available, std::max(before, after) + slack);
    // A frame between what is free and what is installed cannot be had.
    const int64_t between = (available + total) / 2;
    // Half the gap has to be at least the 256 MiB of slack; otherwise a small change in free
    // memory could make the frame below fit after all.
    if (total - available < 2 * slack) {
        GTEST_SKIP() << "almost all memory is free";
    }
    const int64_t width = 16384;
    // A row takes 3 * 16384 = 49152 bytes. Dividing rounds down, so adding one row makes the frame
    // just larger than between.
    EXPECT_THROW(CheckFrameGeometry(width, between / (3 * width) + 1, 1), std::bad_alloc);
}

TEST_F(ImageIOLoad, SizesThatCannotBeHeldAreRefusedBeforeAllocating) {
    const QString corrupt = ImageIOException::MessageForCode(3);
    {
        // Row bytes beyond 32 bits.
        QFile f(Path("wide.tif"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 0x7FFFFFFF pixels of three bytes make rows of 6442450941 bytes, above the 4294967295
        // that 32 bits can hold.
        f.write(ClaimedSizeTiff(0x7FFFFFFF, 2, 8));
        f.close();
        ExpectRefused(f.fileName(), corrupt);
    }
    {
        // Far more than any machine's memory.
        QFile f(Path("huge.tif"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ClaimedSizeTiff(60000, 0x7FFFFFFF, 16));
        f.close();
        ImageIO io;
        // Here the rows are a modest 360000 bytes and the height makes the total about 773 TB.
        // That is reported as lack of memory and not as a corrupt file, and no half-made image may
        // stay behind.
        EXPECT_THROW(io.Load(f.fileName()), std::bad_alloc);
        EXPECT_FALSE(io.image);
    }
    {
        // Small enough to allocate, but the strip holds only 16 bytes.
        QFile f(Path("short.tif"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The claim is 300 x 200 x 3 = 180000 bytes, which is easily allocated, so it is the
        // length of the strip that has to give the file away.
        f.write(ClaimedSizeTiff(300, 200, 8));
        f.close();
        ExpectRefused(f.fileName(), corrupt);
    }
}

// The image is set directly, without a file. An empty rectangle asks for the whole image and
// returns the existing output buffer if there is one; a given region always has to produce its
// own, which then becomes outputImage.
TEST(ImageIOPixels, OutputImageFollowsTheLoadedImage) {
    ImageIO io;
    io.image = std::make_shared<VLImageBuffer>(PixelRect(0, 0, 6, 4), 2, 3);
    auto first = io.ReadPixels(PixelRect());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bounds, PixelRect(0, 0, 6, 4));
    EXPECT_EQ(first->bytesPerSample, 2);
    EXPECT_EQ(io.ReadPixels(PixelRect()), first);  // kept while there is one
    auto region = io.ReadPixels(PixelRect(1, 1, 3, 3));
    EXPECT_NE(region, first);
    EXPECT_EQ(region->bounds, PixelRect(1, 1, 3, 3));
    EXPECT_EQ(io.outputImage, region);
}

}  // namespace
