// Saving JPEG and TIFF files: round trips through outside tools (exiftool, tiffinfo) for
// metadata, profile, resolution, compression and orientation, and saves over an existing file
// that fail at different points and must leave it untouched.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "ImageIOTestSupport.h"
#include "imaging/io/ImageIO.h"
#include "imaging/io/ImageIOFiles.h"
#include "imaging/io/LiveTemporaries.h"
#include "imaging/io/XmpPacket.h"
#include "tools/SampleFiles.h"

using namespace imageio_test;

namespace {

// These tests load a picture, save it through ImageIO and inspect the written file with outside
// tools, libtiff or a second load. One part compares metadata, profile, resolution and samples
// before and after a save. Another makes saves fail through a file size limit, permissions or an
// impossible target, and then checks that the target kept its bytes and no temporary stayed. The
// last tests cover the pieces beneath a save: editing an XMP packet, judging write permission, and
// naming and removing temporaries. Tests whose tool is not installed are skipped.
class ImageIOSave : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Names of leftover temporaries in the folder.
    QStringList Temporaries(const QString& folder) const {
        // Hidden files have to be asked for, because the temporaries' names begin with a dot and
        // the listing would otherwise always be empty.
        return QDir(folder).entryList({"*velmora_tmp_image_final_*"}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
};

std::string Tag(const std::map<std::string, std::string>& tags, const std::string& key) {
    const auto it = tags.find(key);
    return it == tags.end() ? std::string("<none>") : it->second;
}

// Geometry is compared first, so the row comparison never reads past the smaller image. Rows are
// taken one by one because the two buffers may have different strides, and padding is left out.
bool SamePixels(const VLImageBuffer& a, const VLImageBuffer& b) {
    if (a.bounds != b.bounds || a.pixelBytes != b.pixelBytes) {
        return false;
    }
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y) {
        if (std::memcmp(a.PixelAddress(a.bounds.left, y), b.PixelAddress(b.bounds.left, y),
                        static_cast<size_t>(a.bounds.Width() * a.pixelBytes)) != 0) {
            return false;
        }
    }
    return true;
}

void SetResolution(const QString& path, float x, float y) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r+");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, x);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, y);
    // The unit has to be set with the numbers, since the same values per centimetre would mean
    // another resolution.
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFRewriteDirectory(t);
    TIFFClose(t);
}

void AddMetadataWithExiftool(const QString& path, const std::string& extra = "") {
    int code = 0;
    // The text in extra goes into the shell command as it is, so callers quote what needs quoting;
    // the path is quoted here. With -overwrite_original the tool leaves no backup file in the
    // folder.
    RunTool(
        "exiftool -q -q -overwrite_original -Make=TestCam -Model=M1 -Artist=Tester "
        "-ExposureTime=1/250 -GPSLatitude=48.5 -GPSLatitudeRef=N -XMP-dc:Title=XmpTitle " +
            extra + " " + Quote(path),
        &code);
    ASSERT_EQ(code, 0);
}

TEST_F(ImageIOSave, JpegKeepsMetadataWithoutThumbnailAndResolutionRecord) {
    if (!HaveTool("exiftool")) {
        GTEST_SKIP() << "exiftool not installed";
    }
    const QByteArray icc = SrgbProfile();
    const QString thumb = Path("thumb.jpg");
    WriteJpegFile(thumb, 16, 12);
    // Both orientations are quarter turns, so the stored 64 x 48 becomes 48 x 64 in either case.
    for (int orientation : {6, 8}) {
        const QString source = Path(QString("source%1.jpg").arg(orientation));
        // Marker 0xED is the APP13 segment, which carries image resources: here an IPTC keyword
        // and a resolution record.
        WriteJpegFile(source, 64, 48, 3, 90, icc, {{0xED, ImageResourcesWithKeyword("alpha")}});
        // The # makes exiftool take the orientation as a number, and <= fills the thumbnail from
        // the file named after it.
        AddMetadataWithExiftool(source, "-Orientation#=" + std::to_string(orientation) +
                                            " '-ThumbnailImage<=" + thumb.toStdString() + "'");
        const auto before = ExifTags(source);
        ASSERT_NE(Tag(before, "IFD1:ThumbnailLength"), "<none>");
        ASSERT_EQ(Tag(before, "Photoshop:XResolution"), "300");
        ASSERT_EQ(Tag(before, "IPTC:Keywords"), "alpha");

        ImageIO io;
        io.Load(source);
        ASSERT_EQ(io.image->bounds, PixelRect(0, 0, 48, 64));
        EXPECT_EQ(io.orientation, 1);
        const QString target = Path(QString("out%1.jpg").arg(orientation));
        io.SaveOverOriginal(source, target, io.image, 0.9f);

        const auto after = ExifTags(target);
        EXPECT_EQ(Tag(after, "File:ImageWidth"), "48");
        EXPECT_EQ(Tag(after, "File:ImageHeight"), "64");
        EXPECT_EQ(Tag(after, "IFD0:Make"), "TestCam");
        EXPECT_EQ(Tag(after, "IFD0:Model"), "M1");
        EXPECT_EQ(Tag(after, "IFD0:Artist"), "Tester");
        // The pixels are saved upright, so the tag has to say 1. The old value would make every
        // viewer turn the picture once more.
        EXPECT_EQ(Tag(after, "IFD0:Orientation"), "1");
        EXPECT_EQ(Tag(after, "ExifIFD:ExposureTime"), "0.004");
        EXPECT_EQ(Tag(after, "GPS:GPSLatitude"), "48.5");
        EXPECT_EQ(Tag(after, "IFD1:ThumbnailLength"), "<none>");
        EXPECT_EQ(Tag(after, "IFD1:ThumbnailImage"), "<none>");
        EXPECT_EQ(Tag(after, "IPTC:Keywords"), "alpha");
        EXPECT_EQ(Tag(after, "Photoshop:XResolution"), "<none>");
        EXPECT_EQ(Tag(after, "XMP-dc:Title"), "XmpTitle");
        EXPECT_EQ(Tag(after, "XMP-xmp:CreatorTool"), "Velmora Emulsor 5");
        // The XMP library moves the orientation into EXIF; the XMP must not disagree.
        EXPECT_NE(Tag(after, "XMP-tiff:Orientation"), std::to_string(orientation));
        // The profile's description is accepted under either of two group names, so the check does
        // not depend on which one the installed exiftool uses.
        EXPECT_EQ(Tag(after, "ICC-header:ProfileDescription") == "Emulsor test sRGB" ||
                      Tag(after, "ICC_Profile:ProfileDescription") == "Emulsor test sRGB",
                  true);
        EXPECT_TRUE(Temporaries(dir.path()).isEmpty());

        // Loads upright, and is not turned a second time.
        ImageIO again;
        again.Load(target);
        EXPECT_EQ(again.image->bounds, PixelRect(0, 0, 48, 64));
        EXPECT_EQ(again.orientation, 1);
        EXPECT_EQ(again.profile, icc);
    }
}

// Every tag exiftool reports ("-a -G1 -n") that a save must keep as it was: the file's own
// properties, derived values and the JPEG resolution header are left out.
std::map<std::string, std::string> KeptTags(const QString& path) {
    std::map<std::string, std::string> kept;
    for (const auto& [key, value] : ExifTags(path)) {
        // Keys have the form "group:tag", so everything before the first colon is the group.
        const std::string group = key.substr(0, key.find(':'));
        if (group != "File" && group != "System" && group != "ExifTool" && group != "Composite" &&
            group != "JFIF") {
            kept[key] = value;
        }
    }
    return kept;
}

// The tags whose values differ between before and after (missing on one side: "<none>").
std::map<std::string, std::pair<std::string, std::string>> Changes(
    const std::map<std::string, std::string>& before,
    const std::map<std::string, std::string>& after) {
    std::map<std::string, std::pair<std::string, std::string>> changes;
    // This pass finds tags that changed or disappeared. Tags that were added have no entry in
    // before and are left to the second loop.
    for (const auto& [key, value] : before) {
        if (Tag(after, key) != value) {
            changes[key] = {value, Tag(after, key)};
        }
    }
    for (const auto& [key, value] : after) {
        if (!before.count(key)) {
            changes[key] = {"<none>", value};
        }
    }
    return changes;
}

std::string Describe(const std::map<std::string, std::pair<std::string, std::string>>& changes) {
    std::string text;
    for (const auto& [key, values] : changes) {
        // Values are cut to 60 characters, because one of the test fields is 70000 characters long
        // and would bury the failure message.
        text +=
            key + ": " + values.first.substr(0, 60) + " -> " + values.second.substr(0, 60) + "\n";
    }
    return text;
}

// What a camera file carries: precise GPS, empty and descriptive fields, IPTC, XMP with
// orientation and an extension packet, a comment and a thumbnail.
void AddCameraMetadata(const QString& path, const QString& folder, bool jpeg) {
    const QString big = folder + "/long.txt";
    QFile text(big);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // A JPEG segment holds at most 65533 bytes of content. A description of 70000 cannot fit into
    // one, which forces exiftool to write an extension packet besides the main one.
    text.write(QByteArray(70000, 'd'));
    text.close();
    std::string extra;
    if (jpeg) {
        const QString thumb = folder + "/thumb.jpg";
        WriteJpegFile(thumb, 16, 12);
        extra = " '-Comment=A JPEG comment' '-ThumbnailImage<=" + thumb.toStdString() +
                "' '-XMP-dc:Description<=" + big.toStdString() + "'";
    } else {
        extra =
            " -Make=TestCam -Orientation#=6 '-PageName=Scan 3' -DocumentName=Album "
            "'-PageNumber=2 5' -XPosition=1.5 -YPosition=2.25 -HostComputer=Lab "
            "'-TargetPrinter=Proof printer'";
    }
    int code = 0;
    // The form ^= writes an empty value, whereas a plain = with nothing after it would delete the
    // tag. Empty fields must survive a save just like filled ones.
    RunTool(
        "exiftool -q -q -overwrite_original -GPSLatitude=48.858370123456 "
        "-GPSLatitudeRef=N -GPSLongitude=2.294481234567 -GPSLongitudeRef=E "
        "'-ImageDescription=A descriptive text' -Artist^= '-Copyright=  ' "
        "-ExifIFD:UserComment^= -IPTC:Keywords=alpha '-IPTC:Caption-Abstract=IPTC caption' "
        "-IPTC:City^= -XMP-dc:Title=XmpTitle '-XMP-dc:Rights=XMP rights' "
        "-XMP-tiff:Orientation#=6" +
            extra + " " + Quote(path),
        &code);
    ASSERT_EQ(code, 0);
}

TEST_F(ImageIOSave, MetadataIsKeptByteForByteExceptWhatTheSaveChanges) {
    if (!HaveTool("exiftool")) {
        GTEST_SKIP() << "exiftool not installed";
    }
    const QString source = Path("camera.jpg");
    WriteJpegFile(source, 64, 48, 3, 90, SrgbProfile(), {{0xE1, CameraExifBlock(6)}});
    AddCameraMetadata(source, dir.path(), true);
    const auto before = KeptTags(source);
    // These checks make sure that the source has what the test is about: maker's data, full GPS
    // precision, an empty field, an extension packet and a thumbnail.
    ASSERT_EQ(Tag(before, "Canon:OwnerName"), "Owner Name Here....");
    ASSERT_EQ(Tag(before, "GPS:GPSLatitude"), "48.8583701234556");
    ASSERT_EQ(Tag(before, "IFD0:Artist"), "");
    ASSERT_NE(Tag(before, "XMP-xmpNote:HasExtendedXMP"), "<none>");
    ASSERT_EQ(Tag(before, "XMP-dc:Description").size(), 70000u);
    ASSERT_EQ(Tag(before, "File:Comment"), "<none>");  // reported in its own group
    ASSERT_EQ(Tag(ExifTags(source), "File:Comment"), "A JPEG comment");
    ASSERT_NE(Tag(before, "IFD1:ThumbnailLength"), "<none>");
    const QByteArray sourceBytes = ReadAll(source);

    ImageIO io;
    io.Load(source);
    ASSERT_EQ(io.image->bounds, PixelRect(0, 0, 48, 64));
    const QString target = Path("camera-out.jpg");
    io.SaveOverOriginal(source, target, io.image, 0.9f);
    // Writing to another path must leave the source exactly as it was.
    EXPECT_EQ(ReadAll(source), sourceBytes);

    const auto all = ExifTags(target);
    EXPECT_EQ(Tag(all, "ExifTool:Warning"), "<none>");
    EXPECT_EQ(Tag(all, "File:Comment"), "A JPEG comment");
    auto changes = Changes(before, KeptTags(target));
    using Change = std::pair<std::string, std::string>;
    // If the tag had not changed, operator[] would add a pair of empty strings here. That equals
    // no expected change, so the check fails as it should.
    EXPECT_EQ(changes["IFD0:Orientation"], Change("6", "1"));
    EXPECT_EQ(changes["XMP-tiff:Orientation"], Change("6", "1"));
    EXPECT_EQ(changes["XMP-xmp:CreatorTool"], Change("<none>", "Velmora Emulsor 5"));
    changes.erase("IFD0:Orientation");
    changes.erase("XMP-tiff:Orientation");
    changes.erase("XMP-xmp:CreatorTool");
    // Entries of the thumbnail directory are dropped from the list only if they vanished. One that
    // survived with another value stays in and fails the final check.
    for (auto it = changes.begin(); it != changes.end();) {
        // erase returns the iterator after the removed entry, so the loop advances in both
        // branches without touching an invalid one.
        it = it->first.rfind("IFD1:", 0) == 0 && it->second.second == "<none>" ? changes.erase(it)
                                                                               : std::next(it);
    }
    EXPECT_TRUE(changes.empty()) << Describe(changes);
}

TEST_F(ImageIOSave, TiffMetadataIsKeptExceptWhatTheSaveChanges) {
    if (!HaveTool("exiftool")) {
        GTEST_SKIP() << "exiftool not installed";
    }
    TiffSpec spec;
    spec.width = 40;
    spec.height = 30;
    const QString source = Path("camera.tif");
    WriteTiffFile(source, spec);
    AddCameraMetadata(source, dir.path(), false);
    const auto before = KeptTags(source);
    ASSERT_EQ(Tag(before, "IFD0:Orientation"), "6");

    ImageIO io;
    io.Load(source);
    ASSERT_EQ(io.image->bounds, PixelRect(0, 0, 30, 40));
    const QString target = Path("camera-out.tif");
    io.SaveOverOriginal(source, target, io.image, 0.9f);

    EXPECT_EQ(Tag(ExifTags(target), "ExifTool:Warning"), "<none>");
    auto changes = Changes(before, KeptTags(target));
    using Change = std::pair<std::string, std::string>;
    EXPECT_EQ(changes["IFD0:Orientation"], Change("6", "1"));
    EXPECT_EQ(changes["XMP-tiff:Orientation"], Change("6", "1"));
    EXPECT_EQ(changes["XMP-xmp:CreatorTool"], Change("<none>", "Velmora Emulsor 5"));
    // The frame's layout is the new file's own.
    for (const char* own :
         {"IFD0:Orientation", "XMP-tiff:Orientation", "XMP-xmp:CreatorTool", "IFD0:ImageWidth",
          "IFD0:ImageHeight", "IFD0:StripOffsets", "IFD0:StripByteCounts", "IFD0:RowsPerStrip",
          "IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit", "IFD0:SampleFormat"}) {
        // These entries are removed whether they changed or not; erasing a key that is absent does
        // nothing. What remains is a change nobody asked for.
        changes.erase(own);
    }
    EXPECT_TRUE(changes.empty()) << Describe(changes);
}

TEST_F(ImageIOSave, EachFileOfABatchKeepsItsOwnProfile) {
    // One ImageIO loads and saves every file of a run.
    const QByteArray icc = SrgbProfile();
    WriteJpegFile(Path("with.jpg"), 8, 8, 3, 90, icc);
    WriteJpegFile(Path("without.jpg"), 8, 8);
    TiffSpec spec;
    WriteTiffFile(Path("without.tif"), spec);
    ImageIO io;
    // The file with the profile comes first, so a profile that stayed in the object would be
    // written into the two that follow. Source and target are the same path, as in a batch run in
    // place.
    for (const char* name : {"with.jpg", "without.jpg", "without.tif"}) {
        io.Load(Path(name));
        io.SaveOverOriginal(Path(name), Path(name), io.image, 0.9f);
    }
    // The results are read with new objects, because the one used for saving could show its own
    // leftovers instead of what the files contain.
    ImageIO check;
    check.Load(Path("with.jpg"));
    EXPECT_EQ(check.profile, icc);
    for (const char* name : {"without.jpg", "without.tif"}) {
        ImageIO fresh;
        fresh.Load(Path(name));
        EXPECT_TRUE(fresh.profile.isEmpty()) << name;
        EXPECT_EQ(fresh.profileSize, 0) << name;
    }
}

TEST_F(ImageIOSave, TiffKeepsProfileMetadataResolutionAndCompression) {
    if (!HaveTool("exiftool") || !HaveTool("tiffinfo")) {
        GTEST_SKIP() << "exiftool or tiffinfo not installed";
    }
    const QByteArray icc = SrgbProfile();
    struct Case {
        int bits;
        int compression;
        // This differs from the source in one row of the table: PackBits can be read but is saved
        // uncompressed.
        int savedCompression;
        // The name tiffinfo prints for the saved compression.
        const char* scheme;
    } cases[] = {
        {8, COMPRESSION_NONE, COMPRESSION_NONE, "None"},
        {8, COMPRESSION_LZW, COMPRESSION_LZW, "LZW"},
        {8, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_ADOBE_DEFLATE, "AdobeDeflate"},
        {16, COMPRESSION_NONE, COMPRESSION_NONE, "None"},
        {16, COMPRESSION_LZW, COMPRESSION_LZW, "LZW"},
        {16, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_ADOBE_DEFLATE, "AdobeDeflate"},
        {8, COMPRESSION_PACKBITS, COMPRESSION_NONE, "None"},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.bits) + "/" + std::to_string(c.compression);
        const QString source = Path(QString("src-%1-%2.tif").arg(c.bits).arg(c.compression));
        TiffSpec spec;
        spec.width = 40;
        spec.height = 30;
        spec.bitsPerSample = c.bits;
        spec.compression = c.compression;
        spec.icc = icc;
        WriteTiffFile(source, spec);
        // Different values for the two axes make a swap visible.
        SetResolution(source, 300, 150);
        AddMetadataWithExiftool(source, "-IPTC:Keywords=alpha");

        ImageIO io;
        io.Load(source);
        EXPECT_DOUBLE_EQ(io.dpiX, 300);
        EXPECT_DOUBLE_EQ(io.dpiY, 150);
        const QString target = Path(QString("out-%1-%2.tif").arg(c.bits).arg(c.compression));
        io.SaveOverOriginal(source, target, io.image, 0.8f);

        // tiffinfo's messages on standard error are folded into the text, so that they appear in
        // the output when a check fails.
        const std::string info = RunTool("tiffinfo " + Quote(target) + " 2>&1");
        EXPECT_NE(info.find(std::string("Compression Scheme: ") + c.scheme), std::string::npos)
            << label << "\n"
            << info;
        EXPECT_NE(info.find("Resolution: 300, 150 pixels/inch"), std::string::npos) << info;
        EXPECT_NE(info.find("Bits/Sample: " + std::to_string(c.bits)), std::string::npos);
        EXPECT_NE(info.find("ICC Profile: <present>, " + std::to_string(icc.size()) + " bytes"),
                  std::string::npos)
            << info;

        const auto tags = ExifTags(target);
        EXPECT_EQ(Tag(tags, "IFD0:Artist"), "Tester") << label;
        EXPECT_EQ(Tag(tags, "IFD0:Make"), "TestCam") << label;
        EXPECT_EQ(Tag(tags, "ExifIFD:ExposureTime"), "0.004") << label;
        EXPECT_EQ(Tag(tags, "GPS:GPSLatitude"), "48.5") << label;
        EXPECT_EQ(Tag(tags, "IPTC:Keywords"), "alpha") << label;
        EXPECT_EQ(Tag(tags, "XMP-dc:Title"), "XmpTitle") << label;
        EXPECT_EQ(Tag(tags, "XMP-xmp:CreatorTool"), "Velmora Emulsor 5") << label;

        ImageIO again;
        again.Load(target);
        // The match is exact for 16-bit files too, although samples are rescaled both ways. A
        // value of 16384 in memory is written as 32768 and read as (32768 * 32768 + 32768) / 65535
        // = 16384 again.
        EXPECT_TRUE(SamePixels(*io.image, *again.image)) << label;
        EXPECT_EQ(again.tiffCompression, c.savedCompression) << label;
        EXPECT_EQ(again.profile, icc);
    }
}

TEST_F(ImageIOSave, SixteenBitSamplesWidenBackToTheFullRange) {
    // File value -> memory -> file: 0 stays 0, 65535 comes back as 65535, 32767 -> 16384 ->
    // 32768; every value obeys the two formulas. The first 16 rows hold every 16-bit value in
    // every channel; rows are not a whole number of the converters' blocks long.
    TiffSpec spec;
    // Sixteen rows of 4100 pixels hold 65600 values, enough to run through all 65536.
    spec.width = 4100;
    spec.height = 17;
    spec.bitsPerSample = 16;
    // The last row starts with the three worked values in all channels. Elsewhere the channels are
    // shifted by 7 against each other, so mixed-up channels give wrong numbers.
    spec.sample = [](int x, int y, int c) -> uint32_t {
        if (y == 16 && x == 0)
            return 0;
        if (y == 16 && x == 1)
            return 65535;
        if (y == 16 && x == 2)
            return 32767;
        return static_cast<uint32_t>((y * 4100 + x + c * 7) % 65536);
    };
    const QString source = Path("ramp16.tif");
    WriteTiffFile(source, spec);
    ImageIO io;
    io.Load(source);
    const QString target = Path("ramp16-out.tif");
    io.Save(*io.image, source, target, 0.8f);

    TIFF* t = TIFFOpen(QFile::encodeName(target).constData(), "r");
    ASSERT_NE(t, nullptr);
    // One row is 4100 x 3 = 12300 samples. The same buffer is used for each row, so after the loop
    // it holds the last one.
    std::vector<uint16_t> row(static_cast<size_t>(spec.width) * 3);
    int wrong = 0;
    for (uint32_t y = 0; y < static_cast<uint32_t>(spec.height); ++y) {
        ASSERT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1);
        for (int x = 0; x < spec.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = spec.sample(x, static_cast<int>(y), c);
                const uint32_t memory = (v * 32768 + 32768) / 65535;
                const int32_t at = x * 3 + c;
                // The shift binds tighter than the comparison, so the sample is compared with the
                // finished value. Full scale gives (32768 * 65535 + 16384) >> 15 = 65535, and the
                // intermediate stays below the limit of 32 unsigned bits.
                wrong += row[static_cast<size_t>(at)] != (memory * 65535 + 16384) >> 15;
                wrong += At16(*io.image, x, static_cast<int>(y), c) != memory;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // These indices are the first channel of pixels 0, 1 and 2 in the last row read, where the
    // worked values 0, 65535 and 32767 were stored.
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[3], 65535);
    EXPECT_EQ(row[6], 32768);
    TIFFClose(t);
}

TEST_F(ImageIOSave, JpegCompressedTiffLoadsAndSavesUncompressed) {
    TiffSpec spec;
    spec.width = 32;
    spec.height = 16;
    spec.compression = COMPRESSION_JPEG;
    spec.photometric = PHOTOMETRIC_YCBCR;
    // JPEG codes blocks of rows, so the strip height has to fit them; 16 rows make the picture one
    // strip.
    spec.rowsPerStrip = 16;
    // The ramp is gentle, which suits JPEG, and peaks at 40 + 124 + 30 + 60 = 254, so nothing is
    // clipped at eight bits.
    spec.sample = [](int x, int y, int c) -> uint32_t {
        return static_cast<uint32_t>(40 + x * 4 + y * 2 + c * 30);
    };
    const QString source = Path("jpeg-in.tif");
    WriteTiffFile(source, spec);
    ImageIO io;
    io.Load(source);
    ASSERT_EQ(io.image->bounds, PixelRect(0, 0, 32, 16));
    EXPECT_EQ(io.tiffCompression, COMPRESSION_JPEG);
    long error = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            for (int c = 0; c < 3; ++c) {
                error += std::abs(int{io.image->PixelAddress(x, y)[c]} -
                                  static_cast<int>(spec.sample(x, y, c)));
            }
        }
    }
    // JPEG is lossy, so the mean error over 32 x 16 x 3 = 1536 samples is limited instead of
    // asking for equality.
    EXPECT_LT(static_cast<double>(error) / (32 * 16 * 3), 4.0);
    const QString target = Path("jpeg-out.tif");
    io.SaveOverOriginal(source, target, io.image, 0.8f);
    ImageIO again;
    again.Load(target);
    // The pixels are not put through JPEG a second time: the target is uncompressed, which is why
    // the comparison on the next line can be exact.
    EXPECT_EQ(again.tiffCompression, COMPRESSION_NONE);
    EXPECT_TRUE(SamePixels(*io.image, *again.image));
}

TEST_F(ImageIOSave, SavesWithoutSourceKeepProfileAndRetryResolution) {
    const QByteArray icc = SrgbProfile();
    TiffSpec spec;
    spec.icc = icc;
    const QString source = Path("gone.tif");
    WriteTiffFile(source, spec);
    ImageIO io;
    io.Load(source);
    // With the source gone there is no metadata to copy. The profile and resolution written below
    // can come only from what the object kept from the load.
    QFile::remove(source);

    // A refused resolution is tried again with each axis raised to at least 72.
    io.dpiX = 0;
    io.dpiY = 300;
    const QString jpeg = Path("retry.jpg");
    io.SaveOverOriginal(source, jpeg, io.image, 0.8f);
    ImageIO reread;
    reread.Load(jpeg);
    EXPECT_DOUBLE_EQ(reread.dpiX, 72);
    EXPECT_DOUBLE_EQ(reread.dpiY, 300);
    EXPECT_EQ(reread.profile, icc);

    // Refused twice: the message names both tries.
    io.dpiX = 1e6;
    try {
        io.SaveOverOriginal(source, Path("refused.jpg"), io.image, 0.8f);
        ADD_FAILURE() << "saved";
    } catch (const ImageIOException& e) {
        EXPECT_TRUE(e.Message().startsWith("Unable to write image.")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("1e+06")) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("refused.jpg")));
}

TEST_F(ImageIOSave, FailedSavesLeaveTheOriginalUntouched) {
    WriteJpegFile(Path("input.jpg"), 800, 800);
    ImageIO io;
    io.Load(Path("input.jpg"));
    const QString original = Path("original.jpg");
    WriteJpegFile(original, 8, 8);
    const QByteArray originalBytes = ReadAll(original);
    QFile junk(Path("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // Four bytes per sample is a depth neither format is saved in, so this buffer fails before
    // there are pixels to write.
    auto deep = std::make_shared<VLImageBuffer>(PixelRect(0, 0, 4, 4), 4, 3);
    std::memset(deep->data, 0, static_cast<size_t>(deep->rowBytes) * 4);

    const QString writeFailed =
        "Unable to write image. Please make sure it is not open in "
        "another application. ";
    struct Case {
        const char* name;
        QString source;
        std::shared_ptr<VLImageBuffer> buffer;
        bool limitFileSize;
        QString expected;
    } cases[] = {
        {"bit depth", Path("input.jpg"), deep, false, "Unsupported Bit Depth."},
        {"corrupt source", Path("junk.jpg"), io.image, false, ImageIOException::MessageForCode(1)},
        {"disk full", Path("input.jpg"), io.image, true,
         writeFailed + "Cannot write pixels. Error code: -27."},
    };
    // Each case targets the same original, so its bytes are checked after every failure and not
    // just at the end.
    for (Case& c : cases) {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (c.limitFileSize) {
            // By default this signal ends the process when a file grows past the limit. Ignored,
            // it lets the write return the error EFBIG, number 27, which appears in the expected
            // message as -27.
            std::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered. The hard one stays, which is what allows the old
            // value to be restored without privileges.
            rlimit small = saved;
            small.rlim_cur = 2048;  // a write past 2 KB fails with EFBIG, also for root
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        try {
            io.SaveOverOriginal(c.source, original, c.buffer, 0.9f);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const ImageIOException& e) {
            EXPECT_EQ(e.Message().toStdString(), c.expected.toStdString()) << c.name;
        }
        if (c.limitFileSize) {
            // The limit applies to the whole process, so it has to be lifted before later cases
            // write their own files.
            setrlimit(RLIMIT_FSIZE, &saved);
        }
        EXPECT_EQ(ReadAll(original), originalBytes) << c.name;
        EXPECT_TRUE(Temporaries(dir.path()).isEmpty()) << c.name;
    }

    // The same for TIFF, failing while the strips are written.
    TiffSpec spec;
    // The samples come to 200 x 100 x 3 = 60000 bytes, far beyond the 4096 allowed below.
    spec.width = 200;
    spec.height = 100;
    WriteTiffFile(Path("input.tif"), spec);
    io.Load(Path("input.tif"));
    const QString originalTiff = Path("original.tif");
    WriteTiffFile(originalTiff, TiffSpec());
    const QByteArray tiffBytes = ReadAll(originalTiff);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Just the exception type is checked here, not the text, unlike in the table above.
    EXPECT_THROW(io.SaveOverOriginal(Path("input.tif"), originalTiff, io.image, 0.9f),
                 ImageIOException);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(ReadAll(originalTiff), tiffBytes);
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());

    // The last step, the rename, fails onto a folder; the folder is kept as it was.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    QFile inside(Path("folder.jpg/keep.txt"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("keep");
    inside.close();
    // The object still holds the TIFF from the step before, so the JPEG is loaded again.
    io.Load(Path("input.jpg"));
    try {
        io.SaveOverOriginal(Path("input.jpg"), Path("folder.jpg"), io.image, 0.9f);
        ADD_FAILURE() << "saved over a folder";
    } catch (const ImageIOException& e) {
        EXPECT_TRUE(e.Message().startsWith(writeFailed + "Unable to overwrite original image " +
                                           Path("folder.jpg") + " from tmp directory: "))
            << e.Message().toStdString();
    }
    EXPECT_EQ(ReadAll(Path("folder.jpg/keep.txt")), QByteArray("keep"));
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());

    // A folder that does not exist cannot take the new file.
    try {
        io.SaveOverOriginal(Path("input.jpg"), Path("no/such/folder/x.jpg"), io.image, 0.9f);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const ImageIOException& e) {
        // The number is the negated system error: 2 is ENOENT, no such file or directory.
        EXPECT_EQ(e.Message(), writeFailed + "Cannot create filestream. Error code: -2.");
    }

    // An unsupported suffix is refused before anything is written.
    EXPECT_THROW(io.SaveOverOriginal(Path("input.jpg"), Path("x.png"), io.image, 0.9f),
                 ImageIOException);
    EXPECT_FALSE(QFile::exists(Path("x.png")));
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
}

TEST_F(ImageIOSave, AFailedMetadataWriteIsAFailedSave) {
    if (!HaveTool("exiftool")) {
        GTEST_SKIP() << "exiftool not installed";
    }
    const QString source = Path("turned.jpg");
    WriteJpegFile(source, 300, 200, 3, 90);
    int code = 0;
    RunTool(
        "exiftool -q -q -overwrite_original -Orientation#=6 -XMP-tiff:Orientation#=6 "
        "-XMP-dc:Title=T " +
            Quote(source),
        &code);
    ASSERT_EQ(code, 0);
    ImageIO io;
    io.Load(source);
    ASSERT_EQ(io.image->bounds, PixelRect(0, 0, 200, 300));
    const QString scratch = Path("scratch.jpg");
    // Save gives the size of the file at the point where the pixels are in it, and
    // SaveOverOriginal the size with the metadata. The two numbers become the limits below.
    io.Save(*io.image, source, scratch, 0.9f);
    const qint64 encoded = QFileInfo(scratch).size();
    io.SaveOverOriginal(source, scratch, io.image, 0.9f);
    const qint64 complete = QFileInfo(scratch).size();
    EXPECT_EQ(Tag(ExifTags(scratch), "IFD0:Orientation"), "1");
    // The scratch file has to be gone, because the loop takes its absence as the sign that a
    // failed save left nothing.
    QFile::remove(scratch);

    // The disk fills up once the pixels are written, and one byte before the file is complete:
    // either the save fails and the original stays, or what it wrote agrees with the pixels.
    const QByteArray sourceBytes = ReadAll(source);
    // With the first limit the encoded picture fits and the metadata has to find room. With the
    // second, one byte is lacking at the end.
    for (const qint64 limit : {encoded, complete - 1}) {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = static_cast<rlim_t>(limit);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            io.SaveOverOriginal(source, scratch, io.image, 0.9f);
        } catch (const ImageIOException& e) {
            failed = true;
            EXPECT_TRUE(e.Message().startsWith("Unable to write image."))
                << e.Message().toStdString();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(ReadAll(source), sourceBytes);
        if (failed) {
            EXPECT_FALSE(QFile::exists(scratch)) << limit;
        } else {
            // The complete file needs one byte more than this limit allows, so a save that reports
            // success here would have lost something.
            EXPECT_NE(limit, complete - 1);
            const auto tags = ExifTags(scratch);
            EXPECT_EQ(Tag(tags, "IFD0:Orientation"), "1") << limit;
            EXPECT_EQ(Tag(tags, "XMP-tiff:Orientation"), "1") << limit;
            QFile::remove(scratch);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "a temporary stayed";
    }

    // A packet that cannot be read said nothing the pixels were turned for: it is carried over
    // as it is.
    const QByteArray broken = "<x:xmpmeta><rdf:RDF><tiff:Orientation>6</tiff:Orientation>";
    const QString junk = Path("junk-xmp.jpg");
    WriteJpegFile(junk, 8, 8, 3, 90, QByteArray(),
                  {{0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + broken}});
    ImageIO other;
    other.Load(junk);
    // The 6 inside the broken packet is not acted upon, so the picture is not turned. Carrying the
    // packet over unchanged is therefore consistent with the pixels.
    EXPECT_EQ(other.orientation, 1);
    // Source and target are one path, so the packet has to be read before the file is replaced.
    other.SaveOverOriginal(junk, junk, other.image, 0.9f);
    EXPECT_TRUE(ReadAll(junk).contains(QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + broken));
}

// XMP packets as cameras and programs write them: in UTF-16, an empty x:xmpmeta, padded to the
// limit of their segment, RDF without a prefix. Each is read, updated and written, or kept as it
// is where the update does not fit and the orientation needs no change; their properties stay,
// and turned pixels always get orientation 1.
TEST_F(ImageIOSave, EveryFormOfXmpPacketIsUpdatedOrKept) {
    if (!HaveTool("exiftool")) {
        GTEST_SKIP() << "exiftool not installed";
    }
    // This is the signature of an XMP segment: 28 characters and the terminating zero, hence the
    // explicit length.
    const QByteArray header("http://ns.adobe.com/xap/1.0/\0", 29);
    // The title contains a character outside Latin-1, so a packet converted with the wrong
    // encoding shows up as a changed title.
    const auto description = [](const char* orientation) {
        return QStringLiteral(
                   "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                   "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
                   " xmlns:tiff='http://ns.adobe.com/tiff/1.0/'><dc:title><rdf:Alt>"
                   "<rdf:li xml:lang='x-default'>Harbour \u6E2F</rdf:li></rdf:Alt></dc:title>"
                   "<tiff:Orientation>%1</tiff:Orientation></rdf:Description></rdf:RDF>")
            .arg(orientation);
    };
    // The spaces before the closing instruction are the packet's padding, which an editor may use
    // up so that the packet can grow without changing its size.
    const auto wrapped = [](const QString& body, int padding) {
        return QStringLiteral(
                   "<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                   "<x:xmpmeta xmlns:x='adobe:ns:meta/'>") +
               body + "</x:xmpmeta>" + QString(padding, ' ') + "<?xpacket end='w'?>";
    };
    // The high byte comes first, so the packet is big-endian UTF-16: "H" becomes 00 48.
    const auto utf16 = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() >> 8));
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
        }
        return bytes;
    };
    // A packet padded so that its segment holds 60 bytes less than 65533, with room for 20 more.
    const auto filling = [&](const char* orientation) {
        const QByteArray bare = wrapped(description(orientation), 20).toUtf8();
        // 29 is the signature and 23 the two dc:source tags, 11 + 12 characters. Signature and
        // packet together then take 65533 - 60 = 65473 bytes, which leaves too little room for a
        // creator entry.
        const QString filler = QString(65533 - 29 - bare.size() - 23 - 60, 'x');
        return wrapped(
                   description(orientation)
                       .replace("<dc:title>", "<dc:source>" + filler + "</dc:source><dc:title>"),
                   20)
            .toUtf8();
    };
    struct Case {
        const char* name;
        QByteArray packet;
        int turnedOrientation;  // the orientation loaded, 1 for none
        const char* title;
        // False where the packet is too full to take the entry. The orientation can still be
        // corrected there, since replacing one digit by another needs no room.
        bool creatorTool;
    };
    const Case cases[] = {
        {"UTF-16", utf16(wrapped(description("1"), 100)), 1, "Harbour \u6E2F", true},
        {"UTF-16, turned", utf16(wrapped(description("6"), 100)), 6, "Harbour \u6E2F", true},
        {"empty x:xmpmeta",
         "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>",
         1, "<none>", true},
        {"padded to the segment's limit", filling("1"), 1, "Harbour \u6E2F", false},
        {"padded to the segment's limit, turned", filling("6"), 6, "Harbour \u6E2F", false},
        {"RDF without a prefix",
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><RDF "
         "xmlns='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><Description "
         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' rdf:about='' "
         "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='3'/></RDF></x:xmpmeta>",
         1, "<none>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The segment's length field counts to 65535 and includes its own two bytes, which leaves
        // 65533.
        ASSERT_LE(header.size() + c.packet.size(), 65533);
        const QString path = Path("packet.jpg");
        std::vector<std::pair<int, QByteArray>> markers;
        // Turned cases also get an EXIF block with the same orientation, ahead of the XMP segment.
        if (c.turnedOrientation != 1) {
            markers.emplace_back(0xE1, CameraExifBlock(c.turnedOrientation));
        }
        markers.emplace_back(0xE1, header + c.packet);
        WriteJpegFile(path, 40, 30, 3, 90, QByteArray(), markers);
        ImageIO io;
        io.Load(path);
        // The stored picture is 40 x 30, so a quarter turn makes it 30 wide. This confirms that
        // the orientation was used before the save is judged.
        ASSERT_EQ(io.image->bounds.Width(), c.turnedOrientation == 6 ? 30 : 40);
        try {
            io.SaveOverOriginal(path, path, io.image, 0.9f);
        } catch (const ImageIOException& e) {
            ADD_FAILURE() << e.Message().toStdString();
            // Without a saved file the tag checks would only repeat the failure, so the loop goes
            // on with the next packet.
            continue;
        }
        if (std::string(c.name) == "RDF without a prefix") {
            // exiftool reads no RDF without a prefix: the packet itself is looked at.
            const QByteArray saved = ReadAll(path);
            EXPECT_TRUE(saved.contains("xmp:Rating='3'"));
            EXPECT_TRUE(saved.contains("<xmp:CreatorTool>Velmora Emulsor 5</xmp:CreatorTool>"));
            continue;
        }
        const auto tags = ExifTags(path);
        EXPECT_EQ(Tag(tags, "XMP-dc:Title"), c.title);
        EXPECT_EQ(Tag(tags, "XMP-xmp:CreatorTool"), c.creatorTool ? "Velmora Emulsor 5" : "<none>");
        // A packet without an orientation need not gain one. If the tag is there, or the pixels
        // were turned, it has to be 1.
        if (c.turnedOrientation != 1 || Tag(tags, "XMP-tiff:Orientation") != "<none>") {
            EXPECT_EQ(Tag(tags, "XMP-tiff:Orientation"), "1");
        }
    }
}

TEST(XmpPacket, OnlyCreatorToolAndOrientationChange) {
    const std::string head =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
    // Forty spaces of padding, so that small changes can be absorbed and large ones cannot.
    const std::string tail =
        "</rdf:RDF></x:xmpmeta>" + std::string(40, ' ') + "<?xpacket end='w'?>";
    // The prefix T is unusual on purpose: the property has to be found by its namespace address
    // and not by the customary prefix.
    const std::string tiffNs = " xmlns:T='http://ns.adobe.com/tiff/1.0/'";
    const std::string xapNs = " xmlns:xmp='http://ns.adobe.com/xap/1.0/'";
    struct Case {
        const char* name;
        std::string body;
        // Whether the orientation is to become 1. In the third case it is false and the value 2
        // stays.
        bool reset;
        std::string expected;
    } cases[] = {
        {"attributes",
         "<rdf:Description rdf:about=''" + tiffNs + xapNs +
             " T:Orientation='6' xmp:CreatorTool=\"Old\"/>",
         true,
         "<rdf:Description rdf:about=''" + tiffNs + xapNs +
             " T:Orientation='1' xmp:CreatorTool=\"A &amp; &lt;B&gt;\"/>"},
        {"elements",
         "<rdf:Description rdf:about=''" + tiffNs + xapNs +
             "><T:Orientation>8</T:Orientation><xmp:CreatorTool>Old"
             "</xmp:CreatorTool><T:Make>M</T:Make></rdf:Description>",
         true,
         "<rdf:Description rdf:about=''" + tiffNs + xapNs +
             "><T:Orientation>1</T:Orientation><xmp:CreatorTool>A &amp; &lt;B&gt;"
             "</xmp:CreatorTool><T:Make>M</T:Make></rdf:Description>"},
        {"not turned", "<rdf:Description rdf:about='u'" + tiffNs + " T:Orientation='2'/>", false,
         "<rdf:Description rdf:about='u'" + tiffNs +
             " T:Orientation='2'/><rdf:Description rdf:about=\"u\" "
             "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:CreatorTool>A &amp; &lt;B&gt;"
             "</xmp:CreatorTool></rdf:Description>"},
    };
    for (const Case& c : cases) {
        std::string packet = head + c.body + tail;
        // The name contains characters that XML reserves, so the edit has to write it as "A &amp;
        // &lt;B&gt;", 17 characters for 7.
        ASSERT_TRUE(EditXmpPacket(&packet, "A & <B>", c.reset)) << c.name;
        const std::string expected = head + c.expected + "</rdf:RDF></x:xmpmeta>";
        // The comparison ends before the padding, whose length depends on how much the packet
        // grew.
        EXPECT_EQ(packet.substr(0, expected.size()), expected) << c.name;
        // Growth comes out of the padding while there is some.
        const size_t original = (head + c.body + tail).size();
        const size_t grown = (head + c.expected + tail).size();
        // Of the 40 spaces 39 may be used up. Replacing "Old" by the escaped name adds 14, so the
        // size stays the same. An added description needs more than 39, and the packet grows by
        // what is left over.
        EXPECT_EQ(packet.size(), grown > original + 39 ? grown - 39 : original) << c.name;
        EXPECT_NE(packet.find("<?xpacket end='w'?>"), std::string::npos) << c.name;
    }
    std::string junk = "<x:xmpmeta><T:Orientation>6</T:Orientation>";
    // A packet that cannot be parsed is reported by false and must come back exactly as it was, so
    // a caller can still write it.
    EXPECT_FALSE(EditXmpPacket(&junk, "A", true));
    EXPECT_EQ(junk, "<x:xmpmeta><T:Orientation>6</T:Orientation>");
}

TEST_F(ImageIOSave, ReplacingKeepsPermissionsAndLinks) {
    WriteJpegFile(Path("input.jpg"), 32, 32);
    ImageIO io;
    io.Load(Path("input.jpg"));
    const QString target = Path("target.jpg");
    WriteJpegFile(target, 8, 8);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // This makes a symbolic link, not a second name for the same data, so link and target can be
    // told apart after the save.
    ASSERT_TRUE(QFile::link(target, Path("link.jpg")));

    // The save has to replace the file behind the link. Renaming onto the link's own path would
    // turn the link into an ordinary file and leave the target with its old picture.
    io.SaveOverOriginal(Path("input.jpg"), Path("link.jpg"), io.image, 0.9f);
    EXPECT_TRUE(QFileInfo(Path("link.jpg")).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The new file takes the place of the old by a rename, so the old permissions have to be
    // carried over to it. The mask removes the file type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ImageIO again;
    again.Load(target);
    EXPECT_EQ(again.image->bounds, PixelRect(0, 0, 32, 32));

    // Without a buffer the output image is saved.
    io.ReadPixels(PixelRect());
    // The buffer is filled with one value, so a saved file showing about 200 can only come from
    // outputImage and not from the loaded picture.
    std::memset(io.outputImage->data, 200, static_cast<size_t>(io.outputImage->rowBytes) * 32);
    io.SaveOverOriginal(Path("input.jpg"), target, nullptr, 1.0f);
    again.Load(target);
    // A tolerance of 2 covers the rounding of JPEG even at full quality.
    EXPECT_NEAR(again.image->PixelAddress(5, 5)[0], 200, 2);
}

TEST_F(ImageIOSave, TargetsTheUserMayNotWriteAreRefusedAndKept) {
    WriteJpegFile(Path("input.jpg"), 32, 32);
    ImageIO io;
    io.Load(Path("input.jpg"));
    const std::string refused =
        "Unable to write image: the file cannot be written (permission denied).";
    // No write bit for anyone: refused also when the tests run as root.
    for (const mode_t mode : {0444, 0400, 0555, 0000}) {
        // The mode is written in octal, so each one gets a file of its own, such as
        // locked_444.jpg.
        const QString target = Path(QString("locked_%1.jpg").arg(mode, 0, 8));
        WriteJpegFile(target, 8, 8);
        // The link is made in order to check that a save through it looks at the permissions of
        // the file behind it.
        ASSERT_TRUE(QFile::link(target, target + ".link.jpg"));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        const QByteArray bytes = ReadAll(target);
        // The three ways run the same loop, so a refusal has to give the same message and leave
        // the same state however the save was started.
        struct Way {
            const char* name;
            std::function<void()> save;
        } ways[] = {
            {"over the original",
             [&] { io.SaveOverOriginal(Path("input.jpg"), target, io.image, 0.9f); }},
            {"through a link",
             [&] { io.SaveOverOriginal(Path("input.jpg"), target + ".link.jpg", io.image, 0.9f); }},
            {"directly", [&] { io.Save(*io.image, Path("input.jpg"), target, 0.9f); }},
        };
        for (const Way& way : ways) {
            try {
                way.save();
                ADD_FAILURE() << std::oct << mode << " " << way.name << ": saved";
            } catch (const ImageIOException& e) {
                EXPECT_EQ(e.Message().toStdString(), refused) << std::oct << mode << way.name;
            }
            ::chmod(QFile::encodeName(target).constData(), 0600);
            // The mode is opened to 0600 just for this read and put back afterwards, because the
            // next way has to meet the same locked file.
            EXPECT_EQ(ReadAll(target), bytes) << std::oct << mode << " " << way.name;
            ::chmod(QFile::encodeName(target).constData(), mode);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode) << way.name;
            EXPECT_TRUE(Temporaries(dir.path()).isEmpty()) << way.name;
        }
        ::chmod(QFile::encodeName(target).constData(), 0600);
    }
}

// A folder this user may not write: the refusal says so (run as an unprivileged user, for whom the
// permission bits count).
TEST_F(ImageIOSave, AFolderTheUserMayNotWriteIsNamedAsTheCause) {
    // Only root can switch to another user for the call. The permission bits of a folder do not
    // stop root itself, so the switch is needed to get the refusal.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the case as another user";
    }
    // The folder's mode decides, so the case runs in this process with the effective user
    // changed for the call.
    const QString folder = Path("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteJpegFile(Path("input.jpg"), 16, 16);
    ImageIO io;
    // The picture is loaded while still root, so the call made as the other user is about the
    // target folder.
    io.Load(Path("input.jpg"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // A temporary folder is private to its owner at first. The other user has to be able to pass
    // through it; otherwise the refusal could be caused by this folder instead of the locked one.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // Only the effective user changes. The real one stays root, which is what allows the switch
    // back below.
    ASSERT_EQ(::seteuid(65534), 0);
    // The text is kept and compared later, so that no check runs before root is restored and the
    // folder can be cleaned up.
    std::string message;
    try {
        io.SaveOverOriginal(Path("input.jpg"), folder + "/out.jpg", io.image, 0.9f);
    } catch (const ImageIOException& e) {
        message = e.Message().toStdString();
    }
    ASSERT_EQ(::seteuid(0), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(message, "Unable to write image: the file cannot be written (permission denied).");
    EXPECT_FALSE(QFileInfo::exists(folder + "/out.jpg"));
}

// A save writes one page: a TIFF of several is refused as a target, whichever way it is saved,
// and stays byte for byte as it was; written elsewhere, its first page is rendered.
TEST_F(ImageIOSave, AMultiPageTiffIsNeverReplacedByOnePage) {
    if (!HaveTool("tiffinfo")) {
        GTEST_SKIP() << "tiffinfo not installed";
    }
    const QString many = Path("many.tif");
    QString error;
    ASSERT_TRUE(WriteMultiPageTiff(many, 10, 24, 16, &error)) << error.toStdString();
    // tiffinfo prints one such heading for each directory, so counting the headings counts the
    // pages. The search resumes one character further on to avoid finding the same heading again.
    const auto directories = [](const QString& path) {
        const std::string info = RunTool("tiffinfo " + Quote(path) + " 2>&1");
        int count = 0;
        for (size_t at = info.find("TIFF Directory at offset"); at != std::string::npos;
             at = info.find("TIFF Directory at offset", at + 1)) {
            ++count;
        }
        return count;
    };
    ASSERT_EQ(directories(many), 10);
    const QByteArray bytes = ReadAll(many);
    ImageIO io;
    io.Load(many);
    struct Way {
        const char* name;
        std::function<void()> save;
    } ways[] = {
        {"over the original", [&] { io.SaveOverOriginal(many, many, io.image, 0.9f); }},
        {"in parts",
         [&] {
             // The three steps belong in this order: BeginSave returns the pending save,
             // EncodeSave puts the pixels into it and CommitSave finishes it. The test accepts a
             // refusal from any of them, as long as the file stays as it was.
             ImageIO::PendingSavePtr save = io.BeginSave(many, many);
             io.EncodeSave(*save, *io.image, 0.9f, nullptr);
             io.CommitSave(*save);
         }},
        {"directly", [&] { io.Save(*io.image, many, many, 0.9f); }},
    };
    for (const Way& way : ways) {
        std::string message;
        try {
            way.save();
        } catch (const ImageIOException& e) {
            message = e.Message().toStdString();
        }
        // The message has to state the number of pages, so that the user learns why this file is
        // refused. An empty message, meaning no exception, fails here too.
        EXPECT_NE(message.find("holds 10 pages"), std::string::npos) << way.name << ": " << message;
        EXPECT_EQ(ReadAll(many), bytes) << way.name;
        EXPECT_EQ(directories(many), 10) << way.name;
        EXPECT_TRUE(Temporaries(dir.path()).isEmpty()) << way.name;
    }
    // Into a new file, or over a one-page TIFF, the render of the first page is saved.
    io.SaveOverOriginal(many, Path("first.tif"), io.image, 0.9f);
    EXPECT_EQ(directories(Path("first.tif")), 1);
    // The target now exists and has one page, so this time it may be replaced; the refusal depends
    // on the page count and not on the target being a TIFF.
    io.SaveOverOriginal(many, Path("first.tif"), io.image, 0.9f);
    EXPECT_EQ(directories(Path("first.tif")), 1);
}

// The application segments of a JPEG and the private directories of a TIFF that a render does
// not change are copied as they are; those that describe the old encoding or a thumbnail are not.
TEST_F(ImageIOSave, MakersSegmentsAndPrivateDirectoriesAreKept) {
    if (!HaveTool("exiftool")) {
        GTEST_SKIP() << "exiftool not installed";
    }
    // A little-endian TIFF structure of (tag, SHORT value) entries, as a maker's segment holds.
    const auto shortDirectory = [](const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
        // The header is "II", the number 42 and the offset 8, which places the directory right
        // after these eight bytes.
        QByteArray out("II*\0\x08\0\0\0", 8);
        const auto put16 = [&out](uint16_t v) {
            out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
        };
        put16(static_cast<uint16_t>(entries.size()));
        for (const auto& [tag, value] : entries) {
            put16(tag);
            // Type 3 is SHORT and the count is 1, stored as two halves. The value is followed by
            // two zero bytes that fill its four-byte field, giving 12 bytes for each entry.
            put16(3);
            put16(1);
            put16(0);
            put16(value);
            put16(0);
        }
        // Four zero bytes where the offset of a next directory would be: there is none.
        out.append(QByteArray(4, '\0'));
        return out;
    };
    // Lengths are given for these payloads because they contain zero bytes, at which a plain C
    // string would end.
    const QByteArray avi("AVI1\0\x01\x02\x03\x04\x05\x06\x07", 12);
    const QByteArray meta =
        QByteArray("Meta\0\0", 6) + shortDirectory({{0xc350, 1234}, {0xc359, 12}, {0xc35a, 3}});
    const QByteArray privateApp15("Private\0payload", 15);
    const QByteArray thumbnail("JFXX\0\x13\x01\x01\x10", 9);
    const QByteArray adobe("Adobe\0\x64\0\0\0\0\x01", 12);
    const QString source = Path("segments.jpg");
    WriteJpegFile(
        source, 32, 24, 3, 95, QByteArray(),
        {{0xE0, avi}, {0xE0, thumbnail}, {0xE3, meta}, {0xEE, adobe}, {0xEF, privateApp15}});
    const auto segments = [](const QByteArray& jpeg) {
        std::vector<std::pair<int, QByteArray>> found;
        // The walk starts after the two-byte start marker and stops at the scan (DA), at the end
        // marker (D9) or at anything that is not a marker. Compressed data is therefore never
        // taken for segments.
        for (qsizetype at = 2; at + 4 <= jpeg.size();) {
            const int code = static_cast<unsigned char>(jpeg[at + 1]);
            if (static_cast<unsigned char>(jpeg[at]) != 0xFF || code == 0xDA || code == 0xD9) {
                break;
            }
            // The length is big-endian and counts its own two bytes. A payload of 12 bytes has
            // length 14: it starts at at + 4, and the next marker is 16 bytes further.
            const int length = static_cast<unsigned char>(jpeg[at + 2]) << 8 |
                               static_cast<unsigned char>(jpeg[at + 3]);
            found.emplace_back(code, jpeg.mid(at + 4, length - 2));
            at += 2 + length;
        }
        return found;
    };
    const auto has = [](const std::vector<std::pair<int, QByteArray>>& all, int code,
                        const QByteArray& payload) {
        return std::find(all.begin(), all.end(), std::make_pair(code, payload)) != all.end();
    };
    // The source is checked with the same helpers first, which also shows that they find a segment
    // that is there.
    ASSERT_TRUE(has(segments(ReadAll(source)), 0xE3, meta));
    const auto before = ExifTags(source);
    ASSERT_EQ(Tag(before, "MetaIFD:FilmProductCode"), "1234");

    ImageIO io;
    io.Load(source);
    const QString target = Path("segments-out.jpg");
    io.SaveOverOriginal(source, target, io.image, 0.9f);
    const auto saved = segments(ReadAll(target));
    EXPECT_TRUE(has(saved, 0xE0, avi));
    EXPECT_TRUE(has(saved, 0xE3, meta));
    EXPECT_TRUE(has(saved, 0xEF, privateApp15));
    EXPECT_FALSE(has(saved, 0xE0, thumbnail));
    EXPECT_FALSE(has(saved, 0xEE, adobe));
    // The extra APP0 follows the new file's own JFIF header.
    ASSERT_GE(saved.size(), 2u);
    EXPECT_TRUE(saved[0].second.startsWith(QByteArray("JFIF\0", 5)));
    // A reader expects the JFIF header directly after the start marker, so the copied APP0 may
    // only come second.
    EXPECT_EQ(saved[1], std::make_pair(0xE0, avi));
    const auto after = ExifTags(target);
    for (const char* tag :
         {"MetaIFD:FilmProductCode", "MetaIFD:FrameNumber", "MetaIFD:FilmCategory"}) {
        EXPECT_EQ(Tag(after, tag), Tag(before, tag)) << tag;
    }

    // A TIFF whose first directory points at a maker's private directory (tag 0x8290, an
    // offset): the directory is copied, with its out-of-line text.
    const QString tiff = Path("private.tif");
    TiffSpec spec;
    spec.width = 20;
    spec.height = 10;
    WriteTiffFile(tiff, spec);
    {
        QFile file(tiff);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        qint64 end = file.size();
        // TIFF directories have to begin at an even offset, so a file of odd length gets one
        // filler byte first.
        if (end & 1) {
            file.seek(end);
            file.write("\0", 1);
            ++end;
        }
        const QByteArray name("frame-0042.raw", 15);  // with its terminating zero
        QByteArray directory;
        const auto put16 = [&directory](uint16_t v) {
            directory.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
        };
        const auto put32 = [&put16](uint32_t v) {
            put16(static_cast<uint16_t>(v & 0xFFFF));
            put16(static_cast<uint16_t>(v >> 16));
        };
        put16(2);
        put16(0x03e9);  // a text, out of line
        put16(2);
        put32(static_cast<uint32_t>(name.size()));
        // The directory takes 2 bytes for the count, 24 for two entries and 4 for the closing
        // offset, so the text starts 30 bytes after end. Offsets count from the start of the file.
        put32(static_cast<uint32_t>(end + 2 + 24 + 4));
        put16(0x03eb);  // a SHORT
        put16(3);
        put32(1);
        // The value fits into the entry itself. As 32 little-endian bits, 17 has its meaningful
        // two bytes first, where a SHORT is read from.
        put32(17);
        put32(0);
        directory.append(name);
        file.seek(end);
        file.write(directory);
        file.close();
        TIFF* t = TIFFOpen(QFile::encodeName(tiff).constData(), "r+");
        ASSERT_NE(t, nullptr);
        // TIFFFieldInfo takes the name as a pointer to non-const characters, so a string literal
        // cannot be used directly.
        static char fieldName[] = "PrivatePointer";
        TIFFFieldInfo field = {0x8290, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, fieldName};
        // libtiff refuses to set a tag it has no description of, so the private tag is registered
        // on this handle before TIFFSetField.
        ASSERT_EQ(TIFFMergeFieldInfo(t, &field, 1), 0);
        // The tag holds just the offset of the directory appended above. A save that copied this
        // number without the directory behind it would leave it pointing at unrelated bytes.
        ASSERT_TRUE(TIFFSetField(t, 0x8290, static_cast<uint32_t>(end)));
        ASSERT_TRUE(TIFFRewriteDirectory(t));
        TIFFClose(t);
    }
    const auto tiffBefore = ExifTags(tiff);
    // exiftool follows the pointer in the source, so the hand-built directory is known to be
    // readable before the save is tested.
    ASSERT_EQ(Tag(tiffBefore, "KodakIFD:OriginalFileName"), "frame-0042.raw");
    ASSERT_EQ(Tag(tiffBefore, "KodakIFD:SensorLeftBorder"), "17");
    ImageIO tiffIo;
    tiffIo.Load(tiff);
    const QString tiffTarget = Path("private-out.tif");
    tiffIo.SaveOverOriginal(tiff, tiffTarget, tiffIo.image, 0.9f);
    const auto tiffAfter = ExifTags(tiffTarget);
    EXPECT_EQ(Tag(tiffAfter, "ExifTool:Warning"), "<none>");
    EXPECT_EQ(Tag(tiffAfter, "KodakIFD:OriginalFileName"), "frame-0042.raw");
    EXPECT_EQ(Tag(tiffAfter, "KodakIFD:SensorLeftBorder"), "17");
}

TEST(ImageIOTargets, WriteBitsByOwnerGroupAndOthers) {
    const uid_t user = 1000;
    const uid_t someoneElse = 1001;
    const gid_t group = 100;
    const gid_t otherGroup = 200;
    struct Case {
        mode_t mode;
        uid_t owner;
        gid_t fileGroup;
        uid_t caller;
        bool writable;
    } cases[] = {
        {0644, user, otherGroup, user, true},          // owner with its bit
        {0464, user, group, user, false},              // the group's bit does not help the owner
        {0464, someoneElse, group, user, true},        // member of the file's group
        {0646, someoneElse, group, user, false},       // a member gets the group's bit only
        {0442, someoneElse, otherGroup, user, true},   // others
        {0664, someoneElse, otherGroup, user, false},  // others without their bit
        {0444, user, group, 0, false},                 // root needs some write bit
        {0020, user, group, 0, true},
        {0002, user, group, 0, true},
    };
    for (const Case& c : cases) {
        // The first class that applies decides alone: owner, then group, then others. Mode 0464
        // refuses the owner, whose digit is 4, but lets a member of the group write through the 6.
        // For user 0 one write bit anywhere is enough.
        EXPECT_EQ(ModeGrantsWrite(c.mode, c.owner, c.fileGroup, c.caller, {group}), c.writable)
            << std::oct << c.mode << " owner " << std::dec << c.owner << " caller " << c.caller;
    }
}

TEST_F(ImageIOSave, TemporariesAreHiddenAndMatchNoImagePattern) {
    ExclusiveTemporary temporary = CreateExclusiveTemporary(dir.path(), "jpg");
    const QString name = QFileInfo(temporary.path).fileName();
    EXPECT_TRUE(name.startsWith(".velmora_tmp_image_final_")) << name.toStdString();
    EXPECT_TRUE(name.endsWith(".jpg.tmp")) << name.toStdString();
    EXPECT_TRUE(IsSaveTemporaryName(name));
    EXPECT_TRUE(temporary.registration.IsRegistered());
    // The real extension is followed by ".tmp", so a folder scan that goes by suffix does not take
    // a half-written picture for an image.
    EXPECT_EQ(ImageIO::FileKind(temporary.path), ImageIO::kUnsupported);
    // Hidden files are included in this listing, so it is the ending of the name and not its
    // leading dot that keeps the temporary out.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList({"*.jpg", "*.jpeg", "*.tif", "*.tiff"}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    EXPECT_FALSE(IsSaveTemporaryName("photo.jpg"));
    // Forgetting ends the registration without needing the file to be gone; the fixture's folder
    // removes it later.
    temporary.registration.Forget();
    EXPECT_FALSE(temporary.registration.IsRegistered());
}

TEST_F(ImageIOSave, ASignalRemovesLiveTemporaries) {
    // Forked without re-running the test, so the child writes into this test's folder.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString folder = dir.path();
    const auto dieWhileSaving = [&folder] {
        // The handlers are installed inside the lambda, which runs in the forked child, so the
        // test process keeps its own.
        RemoveLiveTemporariesOnSignals();
        ExclusiveTemporary temporary = CreateExclusiveTemporary(folder, "jpg");
        if (!QFileInfo::exists(temporary.path)) {
            // If the temporary was never created, an empty folder would prove nothing. Leaving
            // with a code instead of a signal makes the expectation below fail.
            std::_Exit(3);
        }
        // The handler has to remove the file and still let the process die of the same signal,
        // which is what the parent checks.
        std::raise(SIGTERM);
        // Reached only if the signal did not end the process. _Exit runs no destructors, so no
        // ordinary clean-up could remove the file and hide a handler that does not.
        std::_Exit(4);
    };
    EXPECT_EXIT(dieWhileSaving(), ::testing::KilledBySignal(SIGTERM), "");
    // The names are joined into one text, so a failure prints what was left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
