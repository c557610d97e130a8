/*
 * Supplies what a whole-render test needs from start to end: a filter with a fixed seed, a
 * parameter set, a source picture, the render itself and a sample-by-sample comparison of the
 * results. Render sets the ideal thread count and a stored preference before it runs the job and
 * resets both afterwards, so two calls must not overlap. Samples run to 255 at one byte and to
 * 32768 at two, and the pipeline is picked by that depth. EveryEffect names texture files that
 * WriteTextures makes, and WriteTextures has to run before the filter is created.
 */
#pragma once
// Fixtures of the chain and stage tests: filters with their pipelines, a generated photograph,
// whole renders through the final render, parameter sets from neutral to every effect on, and
// texture files written into the textures folder of the test's data folder.

#include <gtest/gtest.h>
#include <optional>

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "film/EmulsorRenderPipeline.h"
#include "imaging/ThreadCount.h"
#include "model/EmulsorFilter.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/TextureLayerList.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"
#include "system/PreferenceKeys.h"
#include "system/ProductInfo.h"
#include "system/SystemServices.h"

namespace chaintest {

// Both pipelines get the seed because the depth of the source decides later which one renders. The
// casts are unchecked and rely on CreateFilter(0) giving an EmulsorFilter.
inline std::shared_ptr<EmulsorFilter> NewFilter(int32_t seed = 321) {
    auto filter = std::static_pointer_cast<EmulsorFilter>(CreateFilter(0));
    static_cast<EmulsorRenderPipeline<unsigned char>&>(*filter->Pipeline8()).seed = seed;
    static_cast<EmulsorRenderPipeline<unsigned short>&>(*filter->Pipeline16()).seed = seed;
    return filter;
}

template <typename T>
EmulsorRenderPipeline<T>& PipelineOf(Filter& filter) {
    // With a plain if, both casts would have to compile for either T; if constexpr drops the
    // branch that does not fit the sample size.
    if constexpr (sizeof(T) == 1) {
        return static_cast<EmulsorRenderPipeline<T>&>(*filter.Pipeline8());
    } else {
        return static_cast<EmulsorRenderPipeline<T>&>(*filter.Pipeline16());
    }
}

// An invalid QVariant removes the key, so a later read finds nothing stored and falls back on its
// own default. An empty group writes at the root of the settings.
inline void SetPreference(const char* key, const QVariant& value, const QString& group = {}) {
    QSettings settings(CompanyName(), ProductNameWithVersion());
    if (!group.isEmpty()) {
        settings.beginGroup(group);
    }
    if (value.isValid()) {
        settings.setValue(QLatin1String(key), value);
    } else {
        settings.remove(QLatin1String(key));
    }
    // Writes the change out now instead of leaving it to the destructor or the event loop.
    settings.sync();
}

// The slash nests one settings group in another; the result fits the `group` argument of
// SetPreference.
inline QString FilterDialogSubgroup() {
    return QLatin1String(Pref::kFilterDialogGroup) + QStringLiteral("/Emulsor");
}

// A photograph-like picture: smooth gradients, a sky-blue band, saturated patches of every hue,
// near-white highlights (for halation) and deep shadows; every value occurs at 16 bits too.
inline std::shared_ptr<VLImageBuffer> MakePhoto(int width, int height, int bytesPerSample) {
    auto buffer =
        std::make_shared<VLImageBuffer>(PixelRect(0, 0, width, height), bytesPerSample, 3);
    // Full scale at two bytes is 32768, not 65535, so white is 32768 and still fits a uint16_t.
    const double full = bytesPerSample == 1 ? 255.0 : 32768.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The divisor is at least 1, so a picture one pixel wide or high gets 0 here instead
            // of a division by zero.
            const double u = static_cast<double>(x) / std::max(1, width - 1);
            const double v = static_cast<double>(y) / std::max(1, height - 1);
            double rgb[3] = {0.15 + 0.7 * u, 0.2 + 0.6 * v, 0.9 - 0.6 * u * v};
            if (v < 0.25) {  // sky
                rgb[0] = 0.35 + 0.2 * u;
                rgb[1] = 0.55 + 0.1 * u;
                rgb[2] = 0.95;
            }
            // Tiles of 23 by 19 pixels are numbered 0 to 20, seven across and three down, which
            // keeps hue below 6 and the sector within the table. Tile column 3 and row 7 give cell
            // 3 + 7 * 1 = 10, hue 2.857, sector 2 and f 0.857, so the patch is about (0.1, 0.95,
            // 0.83).
            const int cell = (x / 23) % 7 + 7 * ((y / 19) % 3);
            if ((x / 23 + y / 19) % 5 == 0) {  // saturated patches of every hue
                const double hue = cell / 21.0 * 6.0;
                const int sector = static_cast<int>(hue) % 6;
                const double f = hue - std::floor(hue);
                const double table[6][3] = {{1, f, 0},     {1 - f, 1, 0}, {0, 1, f},
                                            {0, 1 - f, 1}, {f, 0, 1},     {1, 0, 1 - f}};
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = 0.1 + 0.85 * table[sector][c];
                }
            }
            // A disc of radius width / 12 that covers sky and patches, since it is written after
            // them. The division is an integer one and the comparison strict, so a width below 12
            // has no highlight.
            if ((x - width / 2) * (x - width / 2) + (y - height / 3) * (y - height / 3) <
                (width / 12) * (width / 12)) {  // a highlight
                rgb[0] = rgb[1] = rgb[2] = 0.985;
            }
            // Comes last so that the lines cross the highlight too: 0.985 becomes 0.0985, which is
            // 25 at 8 bits.
            if (x % 97 < 4) {  // thin dark lines
                rgb[0] *= 0.1;
                rgb[1] *= 0.1;
                rgb[2] *= 0.1;
            }
            for (int c = 0; c < 3; ++c) {
                const double value = std::clamp(rgb[c], 0.0, 1.0) * full;
                if (bytesPerSample == 1) {
                    buffer->PixelAddress(x, y)[c] = static_cast<uint8_t>(value);
                } else {
                    // PixelAddress is indexed in bytes at the lower depth, so the cast has to come
                    // before [c] for c to count 16-bit samples.
                    reinterpret_cast<uint16_t*>(buffer->PixelAddress(x, y))[c] =
                        static_cast<uint16_t>(value);
                }
            }
        }
    }
    return buffer;
}

// Left at its defaults this asks for a final-output render without a mask, and Render then removes
// the stored speed factor.
struct RenderOptions {
    int threads = 0;                      // 0: the machine's count
    QVariant speedFactor;                 // "Favor Speed Factor"; invalid: the default
    std::shared_ptr<VLImageBuffer> mask;  // one channel of the source's depth, or none
    int32_t purpose = kRenderFinalOutput;
    std::optional<RenderWorld> world;  // replaces the job's own
};

inline RenderOptions Threads(int threads, const QVariant& speedFactor = QVariant()) {
    RenderOptions options;
    options.threads = threads;
    options.speedFactor = speedFactor;
    return options;
}

// Renders the whole source through the filter's pipeline of its depth into a new buffer;
// the result code goes to `result`.
inline std::shared_ptr<VLImageBuffer> Render(const std::shared_ptr<Filter>& filter,
                                             const ParameterSet& parameters,
                                             const std::shared_ptr<VLImageBuffer>& source,
                                             const RenderOptions& options = {},
                                             VLResult* result = nullptr) {
    const PixelRect bounds = source->bounds;
    auto output = std::make_shared<VLImageBuffer>(bounds, source->bytesPerSample, 3);
    // Both settings have to be in place before RenderFinalImage runs.
    SetIdealThreadCount(options.threads);
    SetPreference(Pref::kFavorSpeedFactor, options.speedFactor);
    RenderJob job(nullptr, nullptr, filter, 1.0, true, parameters, false, false,
                  PixelLayout(PixelLayout::kModeRGB, 3, false), bounds, bounds, bounds, 5,
                  options.purpose, source, output, options.mask, options.mask);
    if (options.world) {
        job.world = *options.world;
    }
    const VLResult code = RenderFinalImage(job);
    // Resets to the defaults, not to what was there before: a speed factor that a test stored
    // itself is gone after a render.
    SetIdealThreadCount(0);
    SetPreference(Pref::kFavorSpeedFactor, QVariant());
    // Passing `result` turns the success check off, so a test that expects a failure can look at
    // the code itself. The output buffer is returned in either case.
    if (result != nullptr) {
        *result = code;
    } else {
        EXPECT_EQ(code, VLResult::kSuccess);
    }
    return output;
}

// Widening both depths to int lets callers subtract two samples without wrapping around.
inline int Sample(const VLImageBuffer& buffer, int x, int y, int c) {
    if (buffer.bytesPerSample == 1) {
        return buffer.PixelAddress(x, y)[c];
    }
    return reinterpret_cast<const uint16_t*>(buffer.PixelAddress(x, y))[c];
}

struct Difference {
    int max = 0;
    int64_t samples = 0;  // samples that differ
    int64_t beyond = 0;   // samples that differ by more than `small`
};

// Walks the bounds of `a` and three channels, so `b` must cover the same area. Differences of 0, 1
// and 3 with `small` 1 give max 3, samples 2 and beyond 1.
inline Difference Compare(const VLImageBuffer& a, const VLImageBuffer& b, int small = 0) {
    Difference d;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y) {
        for (int x = a.bounds.left; x < a.bounds.right; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int delta = std::abs(Sample(a, x, y, c) - Sample(b, x, y, c));
                d.max = std::max(d.max, delta);
                d.samples += delta != 0 ? 1 : 0;
                d.beyond += delta > small ? 1 : 0;
            }
        }
    }
    return d;
}

inline ::testing::AssertionResult Identical(const VLImageBuffer& a, const VLImageBuffer& b) {
    const Difference d = Compare(a, b);
    if (d.samples == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << d.samples << " samples differ, by up to " << d.max << " levels";
}

// The registered defaults with the filter mode.
inline ParameterSet NeutralSet(const Filter& filter, int mode) {
    ParameterSet set;
    filter.FillDefaultParameters(set);
    // Inserted after the defaults so that it replaces the mode they may carry.
    set.insert(Key::FiMO, mode);
    return set;
}

// A texture layer text: file, mode, orientation rule, opacity, enabled, tile, reserved x3,
// invert, flips, zoom.
inline QString LayerText(const QString& file, int mode, double opacity, bool tile = false,
                         bool flipHorizontal = false, double zoom = 1.0) {
    // The thirteen fields are positional. The dust layer of EveryEffect, mode 1 at 0.8 and tiled,
    // becomes test_dust.png, 1, 0, 0.8, 1, 1, 0, 0, 0, 0, 0, 0, 1 between the separators.
    return QStringLiteral("%1*^*%2*^*0*^*%3*^*1*^*%4*^*0*^*0*^*0*^*0*^*%5*^*0*^*%6")
        .arg(file)
        .arg(mode)
        .arg(opacity)
        .arg(tile ? 1 : 0)
        .arg(flipHorizontal ? 1 : 0)
        .arg(zoom);
}

// Three textures in the textures folder of the test's data folder: a light leak (RGBA), dust
// (gray) and a border (RGBA with a transparent middle). The factory settings root is made first,
// so that filters created afterwards find the folder.
inline void WriteTextures() {
    // A failed ASSERT leaves just this function; the calling test goes on unless it checks for a
    // fatal failure.
    const QString data = CommonAppDataPath();
    ASSERT_FALSE(data.isEmpty());
    ASSERT_TRUE(QDir().mkpath(data + QLatin1Char('/') + CompanyName() + QLatin1Char('/') +
                              ProductNameWithVersion()));
    const QString folder = TexturesFolder();
    // Stops before anything is written if the textures folder lies outside the test's data folder.
    ASSERT_TRUE(folder.startsWith(data)) << folder.toStdString();
    ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    QImage leak(320, 200, QImage::Format_ARGB32);
    QImage dust(150, 110, QImage::Format_Grayscale8);
    QImage border(300, 200, QImage::Format_ARGB32);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Opacity falls along the diagonal: 255 in the top left corner, 128 where x + y is
            // 150, and 0 from 300 on.
            const int a = std::clamp(255 - (x + y) * 255 / 300, 0, 255);
            leak.setPixel(x, y, qRgba(255, 140 + x % 60, 40, a));
        }
    }
    for (int y = 0; y < 110; ++y) {
        for (int x = 0; x < 150; ++x) {
            // One byte per pixel at Grayscale8, so the row can be written directly. Black specks
            // are 29 pixels apart in a row, at x = 0, 29, 58 in the first, and shift from row to
            // row.
            dust.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13) % 29 == 0 ? 0 : 255);
        }
    }
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            // The frame is 12 pixels wide at the sides and 10 at top and bottom, hence 288 = 300 -
            // 12 and 190 = 200 - 10.
            const bool edge = x < 12 || y < 10 || x >= 288 || y >= 190;
            border.setPixel(x, y, edge ? qRgba(20, 18, 15, 255) : qRgba(0, 0, 0, 0));
        }
    }
    ASSERT_TRUE(leak.save(folder + QStringLiteral("test_leak.png")));
    ASSERT_TRUE(dust.save(folder + QStringLiteral("test_dust.png")));
    ASSERT_TRUE(border.save(folder + QStringLiteral("test_border.png")));
}

// Every effect of the mode on, with moderate values.
inline ParameterSet EveryEffect(const Filter& filter, int mode) {
    ParameterSet set = NeutralSet(filter, mode);
    const auto put = [&set](int key, const QVariant& value) { set.insert(key, value); };
    // Below 100, so the blend with the unprocessed picture takes part as well.
    put(Key::OvIn, 85);
    put(Key::CFfc, QStringLiteral("RGB: 255 132 0 "));
    put(Key::CFfd, 35);
    put(Key::CFwa, 20);
    put(Key::CFpb, true);
    put(Key::IRco, 40);
    put(Key::VGva, 45);
    put(Key::VGvs, 10);
    put(Key::VGda, 40);
    put(Key::VGds, 30);
    put(Key::RndS, 17);
    put(Key::CErg, QStringLiteral("RGBCurve: 4 0 0 0 0 0 0 0.25 0.18 0.75 0.82 1 1"));
    put(Key::CEre, QStringLiteral("RedCurve: 3 0 0 0 0 0 0.02 0.5 0.53 1 1"));
    put(Key::BWpu, 0.6);
    put(Key::CFbo, 25);
    put(Key::CFbr, 8.0);
    put(Key::CFlb, 40);
    put(Key::CFsa, 40.0);
    put(Key::CFsr, 30.0);
    put(Key::CFst, 5.0);
    put(Key::IRho, 40);
    put(Key::IRhg, 30.0);
    put(Key::CGst, 70.0);
    put(Key::CGsh, 30.0);
    put(Key::CGmi, 45.0);
    put(Key::CGhi, 15.0);
    put(Key::CGgo, 60);
    put(Key::CGgc, 60);
    put(Key::BW1s, 35);
    put(Key::BW2s, 25);
    put(Key::TLop, 80);
    put(Key::TLpr, 30);
    put(Key::TLcp, QStringLiteral("0.4 0.45"));
    // The file names must match those WriteTextures saves. The three layers differ on purpose in
    // their options: one flipped and zoomed, one tiled, one plain.
    put(Key::TLLy, LayerText(QStringLiteral("test_leak.png"), 2, 0.7, false, true, 1.3));
    put(Key::TDLy, LayerText(QStringLiteral("test_dust.png"), 1, 0.8, true));
    put(Key::TBLy, LayerText(QStringLiteral("test_border.png"), 0, 1.0));
    // Colour film gets its own keys here; a set for another mode gets the BWcc weights instead.
    if (mode == Code::m7cf) {
        put(Key::CFsb, 20);
        put(Key::CSbr, 15);
        put(Key::CSbb, -20);
        put(Key::CSsh, -10);
        put(Key::CShi, 10);
        put(Key::CFs1, true);
        put(Key::CFs2, true);
        put(Key::CFs3, true);
        put(Key::CFr1, 10);
        put(Key::CFg2, 15);
        put(Key::CFb3, 5);
        put(Key::CFsl, true);
    } else {
        put(Key::BWcc, QStringLiteral("10 30 -20 0 -30 15"));
    }
    return set;
}

}  // namespace chaintest
