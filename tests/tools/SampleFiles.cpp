/*
 * Makes repeatable inputs for tests and tools: a drawn RGB scene, a colour profile, image and
 * setting files, and a TIFF of several pages. The buffer from MakeSampleScene can go to
 * WriteSampleImage, together with the bytes from MakeTestProfile, to become a file, or to
 * RawImageBytes to be flattened with a small header. WriteFactorySetting starts from a filter's
 * own defaults and saves them as a preset under a data folder. No state is kept between calls, and
 * the scene's noise restarts from a fixed seed. Failures come back as false, an empty value or
 * zero.
 */
#include "tools/SampleFiles.h"

#include <lcms2.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/io/ImageIO.h"
#include "imaging/io/ImageIOException.h"
#include "model/Filter.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/ParameterSet.h"
#include "model/PresetNaming.h"
#include "model/SettingFile.h"

namespace {

// Eases from 0 to 1 with a flat slope at both ends; the clamp makes inputs outside 0 to 1 give
// exactly 0 or 1. For t = 0.25 the result is 0.0625 * 2.5 = 0.156.
double SmoothStep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Mix(double a, double b, double t) {
    return a + (b - a) * t;
}

}  // namespace

std::shared_ptr<VLImageBuffer> MakeSampleScene(int width, int height, int bytesPerSample,
                                               double noise) {
    // The seed must not be zero, because xorshift would then yield zero for ever. Being local, it
    // restarts on each call.
    std::uint32_t state = 2463534242u;
    auto buffer =
        std::make_shared<VLImageBuffer>(PixelRect(0, 0, width, height), bytesPerSample, 3);
    // Two-byte samples use 0 to 32768 as their full range, not 0 to 65535, so white is stored as
    // 32768.
    const double full = bytesPerSample == 2 ? 32768.0 : 255.0;
    const double sunX = 0.68;
    const double sunY = 0.30;
    for (int y = 0; y < height; ++y) {
        // Coordinates are taken at pixel centres as fractions of the image, so the same scene
        // appears at any size.
        const double v = (y + 0.5) / height;
        unsigned char* row = buffer->PixelAddress(0, y);
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            // Horizon of rolling hills; water below 0.78.
            const double horizon =
                0.55 + 0.06 * std::sin(u * 7.0) + 0.03 * std::sin(u * 17.0 + 1.0);
            double r;
            double g;
            double b;
            if (v < horizon) {
                const double t = v / horizon;
                r = Mix(0.25, 0.85, t);
                g = Mix(0.45, 0.80, t);
                b = Mix(0.85, 0.75, t);
            } else if (v < 0.78) {
                // The horizon reaches at most 0.55 + 0.06 + 0.03 = 0.64, which leaves a span of at
                // least 0.14. The 0.01 floor matters only if those constants change.
                const double t = (v - horizon) / std::max(0.01, 0.78 - horizon);
                r = Mix(0.30, 0.40, t) + 0.05 * std::sin(u * 40.0 + v * 25.0);
                g = Mix(0.45, 0.30, t);
                b = Mix(0.20, 0.15, t);
            } else {
                const double t = (v - 0.78) / 0.22;
                r = Mix(0.35, 0.10, t);
                g = Mix(0.50, 0.20, t);
                b = Mix(0.70, 0.35, t) + 0.03 * std::sin(u * 90.0);
            }
            // Sun glow over everything above the water.
            const double d = std::hypot((u - sunX) * width / height, v - sunY);
            // Distance is measured in image heights, which keeps the sun round at any aspect
            // ratio. The glow ends 0.25 from the centre, at v = 0.55 at the lowest, so it needs no
            // test for the water at 0.78.
            const double glow = 1.0 - SmoothStep(d / 0.25);
            // Solid up to a distance of 0.04 and gone at 0.05, which leaves a thin soft edge.
            const double disc = 1.0 - SmoothStep((d - 0.04) / 0.01);
            r = Mix(r, 1.0, std::max(0.6 * glow, disc));
            g = Mix(g, 0.95, std::max(0.5 * glow, disc));
            b = Mix(b, 0.80, std::max(0.3 * glow, disc));
            if (noise > 0.0) {
                // xorshift32: the same detail on every run.
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Maps the state to between -noise and +noise. One value is added to all three
                // channels, so the grain changes brightness rather than tint.
                const double n = (static_cast<double>(state) / 4294967295.0 - 0.5) * 2.0 * noise;
                r += n;
                g += n;
                b += n;
            }
            const double values[3] = {r, g, b};
            for (int c = 0; c < 3; ++c) {
                // Noise and the sine ripples can push a value outside 0 to 1, and converting an
                // out-of-range double to an unsigned type is undefined, so the clamp must come
                // before the casts. A value of 0.5 becomes 128 or 16384.
                const double sample = std::round(std::clamp(values[c], 0.0, 1.0) * full);
                if (bytesPerSample == 2) {
                    reinterpret_cast<unsigned short*>(row)[x * 3 + c] =
                        static_cast<unsigned short>(sample);
                } else {
                    row[x * 3 + c] = static_cast<unsigned char>(sample);
                }
            }
        }
    }
    return buffer;
}

QByteArray MakeTestProfile() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {
        {0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    // Red is linear while green and blue use 2.2, so equal numbers do not give a neutral grey: 0.5
    // stays 0.5 in red but means about 0.218 in the others.
    cmsToneCurve* curves[3] = {linear, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The profile holds its own copies of the curves. The gamma curve fills two slots but is one
    // object, so it is freed once.
    cmsFreeToneCurve(linear);
    cmsFreeToneCurve(gamma);
    QByteArray bytes;
    if (profile == nullptr) {
        return bytes;
    }
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Emulsor Test RGB");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size; the second fills the resized array.
    // If sizing fails, the result stays empty.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(static_cast<qsizetype>(size));
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    cmsCloseProfile(profile);
    return bytes;
}

// Turns save exceptions into false plus a message. The error pointer may be null, and it is left
// untouched on success.
bool WriteSampleImage(const QString& path, const VLImageBuffer& buffer, const QByteArray& profile,
                      double dpi, QString* error) {
    try {
        ImageIO io;
        io.profile = profile;
        io.profileSize = static_cast<int32_t>(profile.size());
        io.dpiX = dpi;
        io.dpiY = dpi;
        io.pixelFormat =
            buffer.bytesPerSample == 2 ? ImagePixelFormat::kRgb48 : ImagePixelFormat::kRgb24;
        io.Save(buffer, QString(), path, 0.92f);
        return true;
    } catch (const ImageIOException& e) {
        if (error != nullptr) {
            *error = e.Message();
        }
    } catch (const std::exception& e) {
        if (error != nullptr) {
            *error = QString::fromUtf8(e.what());
        }
    }
    return false;
}

QString WriteFactorySetting(const QString& dataFolder, const QString& category, const QString& name,
                            int densityPercent, const ParameterSet& overrides) {
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    if (!filter) {
        return QString();
    }
    // Later inserts replace earlier ones, so the order is defaults, then this preset's values,
    // then the overrides. An override can even replace the stored name or category, but the file
    // name still comes from the arguments.
    ParameterSet set = EmptySettingsRecord();
    filter->FillDefaultParameters(set);
    set.insert(Key::SEls, QVariantMap{{QStringLiteral("en-us"), name}});
    set.insert(Key::SElc, QVariantMap{{QStringLiteral("en-us"), category}});
    set.insert(Key::SEld, QVariantMap{{QStringLiteral("en-us"),
                                       QStringLiteral("A warm filter over the scene.")}});
    set.insert(Key::FiMO, Code::m7cf);
    set.insert(Key::CFfd, densityPercent);
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        set.insert(it.key(), it.value());
    }
    // Category "Warm" and name "Sun" give "Warm__Sun.f1s"; without a category it is "Sun.f1s".
    const QString file = EscapeFileName(category.isEmpty() ? name + QStringLiteral(".f1s")
                                                           : category + QStringLiteral("__") +
                                                                 name + QStringLiteral(".f1s"));
    const QString path = QDir(dataFolder)
                             .absoluteFilePath(QStringLiteral("Velmora/Emulsor 5/") +
                                               filter->FilterName() + QLatin1Char('/') + file);
    if (!SaveSettingFile(path, set, filter->FilterName())) {
        return QString();
    }
    return path;
}

// The layout is four 32-bit integers in the machine's byte order, then the rows from top to bottom
// without padding. A 2 by 2 image with 3-byte pixels takes 16 + 12 = 28 bytes.
QByteArray RawImageBytes(const VLImageBuffer& image) {
    QByteArray raw;
    const std::int32_t header[4] = {image.bounds.Width(), image.bounds.Height(),
                                    image.bytesPerSample, image.channels};
    raw.reserve(static_cast<qsizetype>(sizeof header) +
                static_cast<qsizetype>(image.bounds.Width()) * image.bounds.Height() *
                    image.pixelBytes);
    raw.append(reinterpret_cast<const char*>(header), sizeof header);
    // Starts at the bounds' own corner, which need not be 0, 0, and looks up each row's address
    // separately.
    for (int y = image.bounds.top; y < image.bounds.bottom; ++y) {
        raw.append(reinterpret_cast<const char*>(image.PixelAddress(image.bounds.left, y)),
                   static_cast<qsizetype>(image.bounds.Width()) * image.pixelBytes);
    }
    return raw;
}

// Unlike in WriteSampleImage, the error pointer must not be null.
bool WriteMultiPageTiff(const QString& path, int pages, int width, int height, QString* error) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    bool ok = true;
    for (int page = 0; page < pages && ok; ++page) {
        // The tags are set again for each page because TIFFWriteDirectory starts a fresh
        // directory. Rows per strip equals the height, so a page is a single strip.
        ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
             TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
             TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t{8}) &&
             TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t{3}) &&
             TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t{PHOTOMETRIC_RGB}) &&
             TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t{PLANARCONFIG_CONTIG}) &&
             TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height)) &&
             TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, uint32_t{FILETYPE_PAGE}) &&
             TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page),
                          static_cast<uint16_t>(pages));
        for (int x = 0; x < width; ++x) {
            // Each page gets its own colour, so pages can be told apart: page 2 has red 40 to 89,
            // green 170 and blue 100. Red fits in a byte up to page 10, where it peaks at 249.
            row[3 * x] = static_cast<unsigned char>(20 * page + x % 50);
            row[3 * x + 1] = static_cast<unsigned char>(200 - 15 * page);
            row[3 * x + 2] = static_cast<unsigned char>(90 + 5 * page);
        }
        for (int y = 0; y < height && ok; ++y) {
            ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
        }
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    if (!ok) {
        *error = QStringLiteral("cannot write the pages of %1").arg(path);
    }
    return ok;
}

// Counts by walking the file's chain of directories, one for each page; a file that cannot be
// opened counts as 0.
int CountTiffPages(const QString& path) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (tiff == nullptr) {
        return 0;
    }
    const int pages = static_cast<int>(TIFFNumberOfDirectories(tiff));
    TIFFClose(tiff);
    return pages;
}
