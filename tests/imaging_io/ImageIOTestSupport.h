#pragma once
// Fixtures for the image file tests: files written at test time with libjpeg and libtiff, outside
// tools (exiftool, tiffinfo) run on them, and an sRGB profile made with Little CMS.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/VLImageBuffer.h"

namespace imageio_test {

// Sample value of channel c at (x, y) in the generated pictures: distinct per position and
// channel, covering the whole range.
unsigned char Sample8(int x, int y, int c);
unsigned short Sample16(int x, int y, int c);
// Channel c of the 16-bit pixel (x, y) of a loaded image.
unsigned short At16(const VLImageBuffer& b, int x, int y, int c);

// An RGB JPEG (or a grey/CMYK one for components 1 and 4) of the generated picture.
// extraMarkers are written after the profile, each as (marker code, payload).
void WriteJpegFile(const QString& path, int width, int height, int components = 3, int quality = 95,
                   const QByteArray& icc = QByteArray(),
                   const std::vector<std::pair<int, QByteArray>>& extraMarkers = {},
                   bool arithmetic = false);

// An APP13 payload: "Photoshop 3.0", an IPTC record with the keyword, and a resolution record.
QByteArray ImageResourcesWithKeyword(const QByteArray& keyword);

// An APP1 EXIF payload of a camera file, little-endian: IFD0 with make "Canon", model and
// orientation, an EXIF directory with an exposure time and a maker note whose entries point at
// values by offsets from the TIFF header (as that maker's notes do), no thumbnail.
QByteArray CameraExifBlock(int orientation);

// Tags of a file as exiftool reports them ("-G1 -s -n"): "Group:Name" -> value.
std::map<std::string, std::string> ExifTags(const QString& path);

struct TiffSpec {
    int width = 16;
    int height = 8;
    int samplesPerPixel = 3;
    int bitsPerSample = 8;
    int photometric = 2;  // RGB
    int compression = 1;
    int planar = 1;
    int sampleFormat = 1;
    bool tiled = false;
    int rowsPerStrip = 3;
    bool hasExtraAlpha = false;
    QByteArray icc;
    // Sample source (plane order RGB...); defaults to Sample8/Sample16.
    std::function<uint32_t(int x, int y, int c)> sample;
};
void WriteTiffFile(const QString& path, const TiffSpec& spec);

// Reads a file completely.
QByteArray ReadAll(const QString& path);

// True when the program can be found on PATH.
bool HaveTool(const char* name);
// Runs a command line through the shell and answers its standard output (and its exit code).
std::string RunTool(const std::string& command, int* exitCode = nullptr);
// Shell-quoted path.
std::string Quote(const QString& path);

// A valid sRGB ICC profile with a recognisable description.
QByteArray SrgbProfile();

// A buffer holding the generated picture (bytesPerSample 1: Sample8; 2: Sample16 scaled to
// 0..32768).
VLImageBuffer MakePicture(int width, int height, int bytesPerSample);

}  // namespace imageio_test
