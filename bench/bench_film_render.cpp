// Whole film renders of a generated 6000 x 4000 picture through the final render, as a batch
// render of a 24-megapixel photograph does them, at 8 and 16 bits, with one thread and with all:
//   0  black and white with grain, vignette and an S-curve;
//   1  colour film with grain, vignette, curves, saturation and halation;
//   2  everything at once (textures, focus, infrared, dye strips, split toning, ...);
//   3  the heaviest margins: blur, sharpening and halation at their largest radii.
// Items are pixels (items_per_second reads as pixels per second; MP/s is also a counter).
// Memory: peak_MiB is the resident high-water mark of this benchmark alone (reset before it
// through /proc/self/clear_refs), maxrss_MiB getrusage's ru_maxrss for the whole process so far
// (run one benchmark per process, --benchmark_filter, for a clean figure).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "film/EmulsorRenderPipeline.h"
#include "imaging/ParallelChunks.h"
#include "imaging/ThreadCount.h"
#include "model/EmulsorFilter.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/TextureLayerList.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"
#include "system/ProductInfo.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

double ResidentPeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

void ResetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double MaxRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Gradients, saturated patches, highlights and dark lines, like a photograph's mix of smooth
// and busy areas.
std::shared_ptr<VLImageBuffer> MakePicture(int bytesPerSample) {
    auto buffer =
        std::make_shared<VLImageBuffer>(PixelRect(0, 0, kWidth, kHeight), bytesPerSample, 3);
    const float full = bytesPerSample == 1 ? 255.0f : 32768.0f;
    for (int y = 0; y < kHeight; ++y) {
        const float v = static_cast<float>(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const float u = static_cast<float>(x) / kWidth;
            float rgb[3] = {0.15f + 0.7f * u, 0.2f + 0.6f * v, 0.9f - 0.6f * u * v};
            if ((x / 61 + y / 47) % 5 == 0) {
                const int k = (x / 61 + 3 * (y / 47)) % 6;
                rgb[0] = k < 2 || k == 5 ? 0.9f : 0.1f;
                rgb[1] = k >= 1 && k <= 3 ? 0.9f : 0.1f;
                rgb[2] = k >= 3 ? 0.9f : 0.1f;
            }
            if ((x - 3000) * (x - 3000) + (y - 1300) * (y - 1300) < 400 * 400) {
                rgb[0] = rgb[1] = rgb[2] = 0.98f;
            }
            if (x % 211 < 5) {
                rgb[0] *= 0.1f;
                rgb[1] *= 0.1f;
                rgb[2] *= 0.1f;
            }
            for (int c = 0; c < 3; ++c) {
                const float s = std::clamp(rgb[c], 0.0f, 1.0f) * full;
                if (bytesPerSample == 1) {
                    buffer->PixelAddress(x, y)[c] = static_cast<uint8_t>(s);
                } else {
                    reinterpret_cast<uint16_t*>(buffer->PixelAddress(x, y))[c] =
                        static_cast<uint16_t>(s);
                }
            }
        }
    }
    return buffer;
}

// Into the factory settings root of the benchmark's own data folder, made first (a missing root
// would leave no textures folder).
void WriteTextures(const QString& data) {
    QDir().mkpath(data + QLatin1Char('/') + CompanyName() + QLatin1Char('/') +
                  ProductNameWithVersion());
    const QString folder = TexturesFolder();
    if (!folder.startsWith(data)) {
        return;
    }
    QDir().mkpath(folder);
    QImage leak(640, 400, QImage::Format_ARGB32);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            leak.setPixel(x, y, qRgba(255, 150, 40, std::clamp(255 - (x + y) * 255 / 600, 0, 255)));
        }
    }
    QImage dust(300, 220, QImage::Format_Grayscale8);
    for (int y = 0; y < 220; ++y) {
        for (int x = 0; x < 300; ++x) {
            dust.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13) % 41 == 0 ? 0 : 255);
        }
    }
    QImage border(900, 600, QImage::Format_ARGB32);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 900; ++x) {
            const bool edge = x < 30 || y < 24 || x >= 870 || y >= 576;
            border.setPixel(x, y, edge ? qRgba(20, 18, 15, 255) : qRgba(0, 0, 0, 0));
        }
    }
    leak.save(folder + QStringLiteral("bench_leak.png"));
    dust.save(folder + QStringLiteral("bench_dust.png"));
    border.save(folder + QStringLiteral("bench_border.png"));
}

ParameterSet Setting(const Filter& filter, int which) {
    ParameterSet set;
    filter.FillDefaultParameters(set);
    const auto put = [&set](int key, const QVariant& value) { set.insert(key, value); };
    const QString sCurve = QStringLiteral("RGBCurve: 4 0 0 0 0 0 0 0.25 0.18 0.75 0.82 1 1");
    put(Key::CGst, 60.0);
    put(Key::VGva, 50);
    put(Key::VGda, 30);
    put(Key::CErg, sCurve);
    if (which == 0) {
        put(Key::FiMO, Code::m7bw);
        return set;
    }
    put(Key::FiMO, Code::m7cf);
    put(Key::CEre, QStringLiteral("RedCurve: 3 0 0 0 0 0 0.02 0.5 0.53 1 1"));
    put(Key::CFsb, 20);
    put(Key::CSbb, -15);
    put(Key::CShi, 10);
    put(Key::IRho, 40);
    if (which == 1) {
        return set;
    }
    put(Key::OvIn, 85);
    put(Key::CFfd, 30);
    put(Key::CFwa, 15);
    put(Key::IRco, 30);
    put(Key::BWpu, 0.6);
    put(Key::CFbo, 20);
    put(Key::CFbr, 5.0);
    put(Key::CFlb, 40);
    put(Key::CFsa, 40.0);
    put(Key::CFsr, 25.0);
    put(Key::CFs1, true);
    put(Key::CFs2, true);
    put(Key::CFs3, true);
    put(Key::BW1s, 30);
    put(Key::BW2s, 20);
    put(Key::TLLy,
        QStringLiteral("bench_leak.png*^*2*^*0*^*0.7*^*1*^*0*^*0*^*0*^*0*^*0*^*1*^*0*^*1.2"));
    put(Key::TDLy,
        QStringLiteral("bench_dust.png*^*1*^*0*^*0.8*^*1*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*1"));
    put(Key::TBLy,
        QStringLiteral("bench_border.png*^*0*^*0*^*1*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1"));
    if (which == 3) {
        put(Key::CFbo, 100);
        put(Key::CFbr, 100.0);
        put(Key::CFsa, 100.0);
        put(Key::CFsr, 100.0);
        put(Key::IRho, 100);
        put(Key::IRhg, 100.0);
    }
    return set;
}

// Arguments: setting (0..3), bytes per sample, threads (0: all).
void BM_FilmRender(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const int bytes = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    ResetResidentPeak();
    auto source = MakePicture(bytes);
    auto output = std::make_shared<VLImageBuffer>(source->bounds, bytes, 3);
    auto filter = std::static_pointer_cast<EmulsorFilter>(CreateFilter(0));
    const ParameterSet set = Setting(*filter, which);
    SetIdealThreadCount(threads);
    // One thread means one: no helpers for the tasks' large steps either.
    ParallelChunksUseHelpers(threads != 1);
    const PixelRect bounds = source->bounds;
    for (auto _ : state) {
        RenderJob job(nullptr, nullptr, filter, 1.0, true, set, false, false,
                      PixelLayout(PixelLayout::kModeRGB, 3, false), bounds, bounds, bounds, 0, 0,
                      source, output, nullptr, nullptr);
        if (RenderFinalImage(job) != 0) {
            state.SkipWithError("render failed");
            break;
        }
    }
    SetIdealThreadCount(0);
    ParallelChunksUseHelpers(true);
    const int64_t pixels = int64_t{kWidth} * kHeight;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(pixels) * 1e-6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["threads"] = threads > 0 ? threads : IdealThreadCount();
    state.counters["peak_MiB"] = ResidentPeakMiB();
    state.counters["maxrss_MiB"] = MaxRssMiB();
}

void Configure(benchmark::internal::Benchmark* b) {
    b->ArgNames({"setting", "bytes", "threads"});
    for (const int which : {0, 1, 2, 3}) {
        for (const int bytes : {1, 2}) {
            for (const int threads : {0, 1}) {
                if (which == 3 && threads == 1) {
                    continue;  // minutes with one thread; the figure that matters is memory
                }
                b->Args({which, bytes, threads});
            }
        }
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}
BENCHMARK(BM_FilmRender)->Apply(Configure);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir data;
    qputenv("EMULSOR_DATA_DIR", data.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, data.path());
    QCoreApplication app(argc, argv);
    InstallEmulsorPipelines();
    WriteTextures(data.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
