// Every factory preset rendered through the film pipeline's final render on a small copy of the
// sample photograph: each render succeeds, and no two presets render alike.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "ContentTestSupport.h"
#include "imaging/ThreadCount.h"
#include "model/Filter.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"

namespace {

// Two renders are alike when nobody could tell them apart: the mean absolute difference of
// their 8-bit samples is below kAlikeMeanDifference, and no local change shows either (a dust
// speck or a scratch moves few samples by many levels: at most kAlikeLocalFraction of the
// samples may differ by more than kAlikeLocalLevels).
constexpr double kAlikeMeanDifference = 0.2;
constexpr double kAlikeLocalFraction = 0.001;
constexpr int kAlikeLocalLevels = 8;

// The small photograph. Grain size and the sharpening radius, which the effects set relative
// to the picture, are at their smallest here, so presets must also differ in their amounts.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

std::shared_ptr<VLImageBuffer> SmallPhotograph() {
    static const std::shared_ptr<VLImageBuffer> photograph = [] {
        return BufferFromImage(
            QImage(ContentFolder() + QStringLiteral("/sample/dune_grass.jpg"))
                .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }();
    return photograph;
}

QByteArray Bytes(const VLImageBuffer& buffer) {
    QByteArray bytes;
    for (int y = buffer.bounds.top; y < buffer.bounds.bottom; ++y) {
        bytes.append(reinterpret_cast<const char*>(buffer.PixelAddress(buffer.bounds.left, y)),
                     buffer.bounds.Width() * 3);
    }
    return bytes;
}

QByteArray Render(const ParameterSet& parameters, const QString& what) {
    return Bytes(*RenderWhole(parameters, SmallPhotograph(), what));
}

// Whether the mean absolute difference of two renders stays below kAlikeMeanDifference; stops
// reading as soon as it cannot, so that the many clearly different pairs cost little.
bool Alike(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size() || a.isEmpty()) {
        return false;
    }
    const auto meanLimit =
        static_cast<long long>(kAlikeMeanDifference * static_cast<double>(a.size()));
    const auto localLimit =
        static_cast<long long>(kAlikeLocalFraction * static_cast<double>(a.size()));
    long long sum = 0;
    long long local = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const int d = std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) -
                               static_cast<int>(static_cast<unsigned char>(b[i])));
        sum += d;
        local += d > kAlikeLocalLevels ? 1 : 0;
        if (sum >= meanLimit || local > localLimit) {
            return false;
        }
    }
    return true;
}

struct Rendered {
    QString what;
    QByteArray pixels;
};

// Every main preset, loaded from its staged file as the program loads it.
const QList<Rendered>& MainRenders() {
    static const QList<Rendered> renders = [] {
        QList<Rendered> list;
        for (const MainPreset& preset : Tables().mainPresets) {
            const ParameterSet parameters = LoadMainPreset(preset);
            const QString what = preset.category + QLatin1Char('/') + preset.name;
            list.append({what, Render(parameters, what)});
        }
        return list;
    }();
    return renders;
}

// Every section preset applied to the neutral setting, in the mode where its section matters.
QMap<QString, QList<Rendered>> SectionRenders() {
    QMap<QString, QList<Rendered>> renders;
    for (const SectionPreset& preset : Tables().sectionPresets) {
        ParameterSet parameters = Defaults();
        const SectionInfo* section = FindSection(preset.folder);
        const bool grayPrint =
            section->mode == Code::m7bw || preset.folder == QLatin1String("SplitToning");
        parameters.insert(Key::FiMO, grayPrint ? Code::m7bw : Code::m7cf);
        const QString path = FactoryRoot() + QLatin1Char('/') + preset.folder + QLatin1Char('/') +
                             SectionPresetFileName(preset.name);
        EXPECT_TRUE(ReadSettingFile(path, parameters)) << path.toStdString();
        const QString what = preset.folder + QLatin1Char('/') + preset.name;
        renders[preset.folder].append({what, Render(parameters, what)});
    }
    return renders;
}

TEST(FactoryRenders, EveryPresetRendersOnASmallPhotograph) {
    const QByteArray source = Bytes(*SmallPhotograph());
    EXPECT_EQ(MainRenders().size(), Tables().mainPresets.size());
    for (const Rendered& render : MainRenders()) {
        EXPECT_EQ(render.pixels.size(), source.size()) << render.what.toStdString();
    }
    int sectionPresets = 0;
    const auto sections = SectionRenders();
    for (const QList<Rendered>& list : sections) {
        for (const Rendered& render : list) {
            EXPECT_EQ(render.pixels.size(), source.size()) << render.what.toStdString();
            ++sectionPresets;
        }
    }
    EXPECT_EQ(sectionPresets, Tables().sectionPresets.size());
}

TEST(FactoryRenders, NoTwoPresetsRenderAlike) {
    const QByteArray source = Bytes(*SmallPhotograph());
    int unchanged = 0;
    for (const Rendered& render : MainRenders()) {
        if (render.what == QLatin1String("Neutral/Neutral")) {
            // The neutral colour setting is the one that leaves the photograph as it was.
            EXPECT_EQ(render.pixels, source);
            continue;
        }
        unchanged += render.pixels == source ? 1 : 0;
    }
    // The film looks must reach the pixels: a preset that leaves the photograph as it was cannot
    // be told from the photograph itself.
    EXPECT_EQ(unchanged, 0);
    const auto alikePairs = [](const QList<Rendered>& renders) {
        for (qsizetype i = 0; i < renders.size(); ++i) {
            for (qsizetype j = i + 1; j < renders.size(); ++j) {
                EXPECT_FALSE(Alike(renders[i].pixels, renders[j].pixels))
                    << renders[i].what.toStdString() << " and " << renders[j].what.toStdString()
                    << " render alike";
            }
        }
    };
    alikePairs(MainRenders());
    // Within a section every preset shows, the neutral one included.
    const auto sections = SectionRenders();
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        alikePairs(it.value());
    }
}

// The looks whose effects read around a pixel (halation, infrared glow, blur, push softening,
// sharpening), the first of each in both modes, give the same bytes on any number of threads:
// what a file becomes must not depend on the machine it is rendered on.
TEST(FactoryRenders, LooksThatReadAroundAPixelGiveTheSameBytesOnAnyThreadCount) {
    using Uses = bool (*)(const ParameterSet&);
    const Uses effects[] = {
        [](const ParameterSet& p) { return p.value(Key::IRho).toInt() > 0; },
        [](const ParameterSet& p) { return p.value(Key::IRco).toInt() > 0; },
        [](const ParameterSet& p) { return p.value(Key::CFbo).toInt() > 0; },
        [](const ParameterSet& p) { return p.value(Key::BWpu).toDouble() > 0.0; },
        [](const ParameterSet& p) { return p.value(Key::CFsa).toDouble() > 0.0; },
    };
    QList<const MainPreset*> looks;
    for (const int mode : {Code::m7cf, Code::m7bw}) {
        for (const Uses uses : effects) {
            for (const MainPreset& preset : Tables().mainPresets) {
                if (preset.mode == mode && !looks.contains(&preset) &&
                    uses(LoadMainPreset(preset))) {
                    looks.append(&preset);
                    break;
                }
            }
        }
    }
    ASSERT_GE(looks.size(), 6);
    for (const MainPreset* look : looks) {
        const ParameterSet parameters = LoadMainPreset(*look);
        const QString what = look->category + QLatin1Char('/') + look->name;
        SetIdealThreadCount(1);
        const QByteArray one = Render(parameters, what);
        for (const int threads : {2, 3, 7, 16}) {
            SetIdealThreadCount(threads);
            EXPECT_EQ(Render(parameters, what), one)
                << what.toStdString() << " on " << threads << " threads";
        }
    }
    SetIdealThreadCount(0);
}

}  // namespace
