// Golden renders: factory presets rendered on a small copy of the sample photograph, in colour
// and black and white, 8 and 16 bits, against the images stored in tests/data/golden/ (their
// README says where they come from). With EMULSOR_UPDATE_GOLDEN=1 the test writes its renders
// there instead. A failed comparison leaves actual, expected and an amplified difference in
// <build>/golden-failures/.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "ContentTestSupport.h"

namespace {

// How far a render may stray from its golden image, in samples of its own depth (8-bit levels,
// or 16-bit units of 1/32768): samples beyond perSample count, at most allowedFraction of them
// may, and none may differ by more than hardLimit.
struct GoldenTolerance {
    int perSample;
    double allowedFraction;
    int hardLimit;
};

// Grain, dust and leaks are functions of the seed and the pixel position, and the tiles of a
// render meet without seams, so a render with a fixed seed repeats sample for sample.
constexpr GoldenTolerance kExact{0, 0.0, 0};

struct GoldenCase {
    const char* file;  // name under tests/data/golden/, without ".png"
    const char* category;
    const char* preset;
    int bytesPerSample;
    GoldenTolerance tolerance;
};

// Test names and failure messages show the file name.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.file;
}

// Both modes and depths, and between them every effect: curves, filters, halation, sharpening,
// vignettes, split toning, infrared, light leaks, dust, borders and a reduced output intensity.
const GoldenCase kCases[] = {
    {"colour-tungsten500-subtle-8", "Color Negative", "Tungsten 500 Subtle", 1, kExact},
    {"colour-peel-apart-leak-8", "Instant", "Peel Apart Light Leak", 1, kExact},
    {"colour-faded-album-framed-16", "Vintage & Faded", "Faded Album Framed", 2, kExact},
    {"colour-prism50-sharp-16", "Color Slide", "Prism 50 Sharp", 2, kExact},
    {"bw-glass-plate-dusty-8", "Black & White Classic", "Glass Plate Dusty", 1, kExact},
    {"bw-noir-glow-8", "Black & White High Contrast", "Noir Glow", 1, kExact},
    {"bw-infrared-mono-8", "Infrared", "Infrared Mono", 1, kExact},
    {"bw-instant-sepia-16", "Instant", "Instant Monochrome Sepia", 2, kExact},
};

// The small input, about a tenth of the sample photograph in each direction.
constexpr int kInputWidth = 160;
constexpr int kInputHeight = 100;
constexpr int kPngSmallest = 0;     // QImage's PNG quality 0: the strongest compression
constexpr int kDiffGain = 32;       // difference image: levels of 8-bit difference times this
constexpr int kSixteenOne = 32768;  // 16-bit samples run from 0 to this

bool UpdateMode() {
    return qEnvironmentVariableIntValue("EMULSOR_UPDATE_GOLDEN") == 1;
}

QString GoldenFolder() {
    return QStringLiteral(EMULSOR_TEST_DATA "/golden");
}

QString FailureFolder() {
    return QStringLiteral(EMULSOR_BINARY_DIR "/golden-failures");
}

// The input photograph, 8 bits. In update mode it is made again from the sample photograph.
QImage InputImage() {
    const QString path = GoldenFolder() + QStringLiteral("/input.png");
    if (UpdateMode()) {
        const QImage made =
            QImage(ContentFolder() + QStringLiteral("/sample/dune_grass.jpg"))
                .scaled(kInputWidth, kInputHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB888);
        EXPECT_TRUE(QDir().mkpath(GoldenFolder()));
        EXPECT_TRUE(made.save(path, "PNG", kPngSmallest)) << path.toStdString();
        return made;
    }
    return QImage(path).convertToFormat(QImage::Format_RGB888);
}

// The input at the depth of the render: 16-bit samples are the 8-bit ones spread over 0..32768.
std::shared_ptr<VLImageBuffer> InputBuffer(int bytesPerSample) {
    const auto narrow = BufferFromImage(InputImage());
    if (bytesPerSample == 1) {
        return narrow;
    }
    auto wide = std::make_shared<VLImageBuffer>(narrow->bounds, 2, 3);
    for (int y = 0; y < narrow->bounds.bottom; ++y) {
        const unsigned char* from = narrow->PixelAddress(0, y);
        auto* to = reinterpret_cast<unsigned short*>(wide->PixelAddress(0, y));
        for (int i = 0; i < narrow->bounds.right * 3; ++i) {
            to[i] = static_cast<unsigned short>((from[i] * kSixteenOne + 127) / 255);
        }
    }
    return wide;
}

// Samples of a render in its own depth, row by row.
struct Samples {
    int width = 0;
    int height = 0;
    int bytesPerSample = 1;
    std::vector<int> values;
};

Samples FromBuffer(const VLImageBuffer& buffer) {
    Samples s{buffer.bounds.Width(), buffer.bounds.Height(), buffer.bytesPerSample, {}};
    for (int y = buffer.bounds.top; y < buffer.bounds.bottom; ++y) {
        const unsigned char* row = buffer.PixelAddress(buffer.bounds.left, y);
        for (int i = 0; i < s.width * 3; ++i) {
            s.values.push_back(buffer.bytesPerSample == 1
                                   ? row[i]
                                   : reinterpret_cast<const unsigned short*>(row)[i]);
        }
    }
    return s;
}

// 16-bit renders are stored over the PNG's full 0..65535 range, rounded, so that they look
// right in any viewer; the rounding is undone exactly on reading.
int StoredFromSixteen(int v) {
    return (v * 65535 + kSixteenOne / 2) / kSixteenOne;
}
int SixteenFromStored(int w) {
    return (w * kSixteenOne + 65535 / 2) / 65535;
}

QImage ToImage(const Samples& s) {
    QImage image(s.width, s.height,
                 s.bytesPerSample == 1 ? QImage::Format_RGB888 : QImage::Format_RGBX64);
    for (int y = 0; y < s.height; ++y) {
        const int* row = s.values.data() + static_cast<size_t>(y) * s.width * 3;
        if (s.bytesPerSample == 1) {
            uchar* line = image.scanLine(y);
            for (int i = 0; i < s.width * 3; ++i) {
                line[i] = static_cast<uchar>(row[i]);
            }
        } else {
            auto* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
            for (int x = 0; x < s.width; ++x) {
                line[x] = QRgba64::fromRgba64(
                    static_cast<quint16>(StoredFromSixteen(row[3 * x])),
                    static_cast<quint16>(StoredFromSixteen(row[3 * x + 1])),
                    static_cast<quint16>(StoredFromSixteen(row[3 * x + 2])), 65535);
            }
        }
    }
    return image;
}

bool FromImage(const QImage& stored, int bytesPerSample, Samples& s) {
    if (stored.isNull()) {
        return false;
    }
    s = Samples{stored.width(), stored.height(), bytesPerSample, {}};
    if (bytesPerSample == 1) {
        const QImage rgb = stored.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < s.height; ++y) {
            s.values.insert(s.values.end(), rgb.constScanLine(y),
                            rgb.constScanLine(y) + s.width * 3);
        }
        return true;
    }
    if (stored.depth() != 64) {
        return false;  // an 8-bit file cannot hold a 16-bit render
    }
    const QImage wide = stored.convertToFormat(QImage::Format_RGBX64);
    for (int y = 0; y < s.height; ++y) {
        const auto* line = reinterpret_cast<const QRgba64*>(wide.constScanLine(y));
        for (int x = 0; x < s.width; ++x) {
            s.values.push_back(SixteenFromStored(line[x].red()));
            s.values.push_back(SixteenFromStored(line[x].green()));
            s.values.push_back(SixteenFromStored(line[x].blue()));
        }
    }
    return true;
}

QImage DiffImage(const Samples& actual, const Samples& expected) {
    QImage diff(actual.width, actual.height, QImage::Format_RGB888);
    const int unit = actual.bytesPerSample == 1 ? 1 : 128;  // 16-bit units per 8-bit level
    for (int y = 0; y < actual.height; ++y) {
        uchar* line = diff.scanLine(y);
        for (int i = 0; i < actual.width * 3; ++i) {
            const size_t k = static_cast<size_t>(y) * actual.width * 3 + i;
            const int d = std::abs(actual.values[k] - expected.values[k]);
            line[i] = static_cast<uchar>(std::min(255, (d * kDiffGain + unit - 1) / unit));
        }
    }
    return diff;
}

// Whether actual lies within the tolerance of expected; on failure the three images are written
// into the failure folder and the message names them.
testing::AssertionResult WithinTolerance(const std::string& name, const Samples& actual,
                                         const Samples& expected,
                                         const GoldenTolerance& tolerance) {
    if (actual.width != expected.width || actual.height != expected.height) {
        return testing::AssertionFailure()
               << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
               << "x" << expected.height;
    }
    size_t beyond = 0;
    int largest = 0;
    for (size_t k = 0; k < actual.values.size(); ++k) {
        const int d = std::abs(actual.values[k] - expected.values[k]);
        largest = std::max(largest, d);
        beyond += d > tolerance.perSample ? 1 : 0;
    }
    const double fraction = static_cast<double>(beyond) /
                            static_cast<double>(std::max<size_t>(1, actual.values.size()));
    if (largest <= tolerance.hardLimit && fraction <= tolerance.allowedFraction) {
        return testing::AssertionSuccess();
    }
    QDir().mkpath(FailureFolder());
    const QString stem = FailureFolder() + QLatin1Char('/') + QString::fromStdString(name);
    ToImage(actual).save(stem + QStringLiteral("-actual.png"));
    ToImage(expected).save(stem + QStringLiteral("-expected.png"));
    DiffImage(actual, expected).save(stem + QStringLiteral("-diff.png"));
    return testing::AssertionFailure()
           << beyond << " samples (" << fraction * 100.0 << " %) differ by more than "
           << tolerance.perSample << ", the largest by " << largest
           << " (allowed: " << tolerance.allowedFraction * 100.0 << " %, at most "
           << tolerance.hardLimit << "); see " << stem.toStdString()
           << "-{actual,expected,diff}.png";
}

const MainPreset* FindPreset(const QString& category, const QString& name) {
    for (const MainPreset& preset : Tables().mainPresets) {
        if (preset.category == category && preset.name == name) {
            return &preset;
        }
    }
    return nullptr;
}

class GoldenRender : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenRender, MatchesTheStoredImage) {
    const GoldenCase& c = GetParam();
    const MainPreset* preset =
        FindPreset(QString::fromUtf8(c.category), QString::fromUtf8(c.preset));
    ASSERT_NE(preset, nullptr) << c.category << "/" << c.preset << " is not in the catalogue";
    const auto source = InputBuffer(c.bytesPerSample);
    ASSERT_EQ(source->bounds, PixelRect(0, 0, kInputWidth, kInputHeight));
    const ParameterSet parameters = LoadMainPreset(*preset);
    const Samples actual = FromBuffer(*RenderWhole(parameters, source, QString::fromUtf8(c.file)));

    const QString path =
        GoldenFolder() + QLatin1Char('/') + QString::fromUtf8(c.file) + QStringLiteral(".png");
    if (UpdateMode()) {
        ASSERT_TRUE(ToImage(actual).save(path, "PNG", kPngSmallest)) << path.toStdString();
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    Samples expected;
    ASSERT_TRUE(FromImage(QImage(path), c.bytesPerSample, expected))
        << path.toStdString() << " is missing or unreadable; EMULSOR_UPDATE_GOLDEN=1 makes it";
    EXPECT_TRUE(WithinTolerance(c.file, actual, expected, c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(FactoryPresets, GoldenRender, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GoldenCase>& param) {
                             std::string name = param.param.file;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The comparison itself: an unchanged render passes, a single changed sample fails kExact and
// leaves the three images behind, and a looser tolerance takes what it allows.
TEST(GoldenComparison, CountsSamplesBeyondTheThresholdAndHoldsTheHardLimit) {
    Samples a{4, 2, 1, std::vector<int>(24, 100)};
    Samples b = a;
    EXPECT_TRUE(WithinTolerance("self-check", a, b, kExact));
    b.values[5] = 103;
    const testing::AssertionResult changed = WithinTolerance("self-check", a, b, kExact);
    EXPECT_FALSE(changed);
    EXPECT_NE(std::string(changed.message()).find("self-check-{actual,expected,diff}.png"),
              std::string::npos);
    EXPECT_FALSE(QImage(FailureFolder() + QStringLiteral("/self-check-diff.png")).isNull());
    EXPECT_TRUE(WithinTolerance("self-check", a, b, GoldenTolerance{3, 0.0, 3}));
    EXPECT_TRUE(WithinTolerance("self-check", a, b, GoldenTolerance{1, 1.0 / 24.0, 3}));
    EXPECT_FALSE(WithinTolerance("self-check", a, b, GoldenTolerance{1, 1.0 / 24.0, 2}));
    b.values[6] = 102;
    EXPECT_FALSE(WithinTolerance("self-check", a, b, GoldenTolerance{1, 1.0 / 24.0, 3}));
    for (const char* kind : {"actual", "expected", "diff"}) {
        QFile::remove(FailureFolder() +
                      QStringLiteral("/self-check-%1.png").arg(QLatin1String(kind)));
    }
}

// 16-bit samples survive the trip through the stored file's 0..65535 range.
TEST(GoldenComparison, SixteenBitSamplesRoundTripThroughTheStoredRange) {
    for (int v = 0; v <= kSixteenOne; ++v) {
        ASSERT_EQ(SixteenFromStored(StoredFromSixteen(v)), v) << v;
    }
    EXPECT_EQ(StoredFromSixteen(kSixteenOne), 65535);
}

}  // namespace
