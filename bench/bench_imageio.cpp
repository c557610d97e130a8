// Whole-file decode and encode through ImageIO of a 24-megapixel picture (6000 x 4000): JPEG at
// quality 90 and 16-bit TIFF, uncompressed and LZW. Files are generated into the temporary
// folder on first use; figures are megapixels per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "imaging/io/ImageIO.h"

namespace {

// Picture and Report both use these dimensions, so a change alters the work and the reported rate
// together. At three samples a pixel the picture holds 72,000,000 bytes at 8 bits and twice that
// at 16.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photograph-like picture: smooth gradients with a little per-pixel texture.
std::shared_ptr<VLImageBuffer> Picture(int bytesPerSample) {
    auto b = std::make_shared<VLImageBuffer>(PixelRect(0, 0, kWidth, kHeight), bytesPerSample, 3);
    // The fixed seed gives the same texture on each call, and unsigned arithmetic lets the
    // sequence wrap without undefined behaviour.
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        unsigned char* row = b->PixelAddress(0, y);
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain is -8 to 7. All three channels share
            // it, and the clamp below stops a base of 0 from going negative.
            const int grain = static_cast<int>(noise >> 28) - 8;
            const int base[3] = {x * 255 / kWidth, y * 255 / kHeight,
                                 (x + y) * 255 / (kWidth + kHeight)};
            for (int c = 0; c < 3; ++c) {
                const int v = std::clamp(base[c] + grain, 0, 255);
                if (bytesPerSample == 1) {
                    row[3 * x + c] = static_cast<unsigned char>(v);
                } else {
                    // 16-bit samples span 0 to 32768, not 65535: 128 becomes 16448 and 255 becomes
                    // 32768, which needs the unsigned type.
                    const auto s = static_cast<unsigned short>(v * 32768 / 255);
                    std::memcpy(row + 6 * x + 2 * c, &s, 2);
                }
            }
        }
    }
    return b;
}

// The process id keeps simultaneous runs apart, and main can rebuild the same path for its
// clean-up.
QString TempPath(const char* name) {
    return QDir::temp().filePath(QStringLiteral("bench_imageio_%1_%2").arg(::getpid()).arg(name));
}

// The file a decode benchmark reads, written once.
const QString& SourceFile(const char* name, int bytesPerSample, int compression) {
    // The name alone is the key, so each name must stand for one depth and compression; a later
    // call with others would get the first file. Map entries stay put, so returned references
    // remain valid.
    static std::map<std::string, QString> files;
    auto it = files.find(name);
    if (it == files.end()) {
        ImageIO io;
        io.tiffCompression = compression;
        const QString path = TempPath(name);
        io.Save(*Picture(bytesPerSample), QString(), path, 0.9f);
        it = files.emplace(name, path).first;
    }
    return it->second;
}

void Report(benchmark::State& state) {
    // Call this after the loop, when the iteration count is complete: 10 passes in 2 seconds give
    // 240 / 2 = 120 MP/s.
    state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_JpegDecode(benchmark::State& state) {
    // Fetched before the loop, so generating the file is not timed.
    const QString& path = SourceFile("q90.jpg", 1, 0);
    for (auto _ : state) {
        ImageIO io;
        io.Load(path);
        benchmark::DoNotOptimize(io.image->data);
    }
    Report(state);
}

void BM_JpegEncode(benchmark::State& state) {
    const auto picture = Picture(1);
    const QString path = TempPath("out.jpg");
    for (auto _ : state) {
        ImageIO io;
        io.Save(*picture, QString(), path, 0.9f);
    }
    QFile::remove(path);
    Report(state);
}

void BM_Tiff16Decode(benchmark::State& state) {
    const int compression = static_cast<int>(state.range(0));
    // Each compression needs its own name, or SourceFile would return the other's file.
    const QString& path = SourceFile(compression == 5 ? "lzw16.tif" : "none16.tif", 2, compression);
    for (auto _ : state) {
        ImageIO io;
        io.Load(path);
        benchmark::DoNotOptimize(io.image->data);
    }
    Report(state);
}

void BM_Tiff16Encode(benchmark::State& state) {
    const auto picture = Picture(2);
    const QString path = TempPath("out16.tif");
    for (auto _ : state) {
        ImageIO io;
        io.tiffCompression = static_cast<int>(state.range(0));
        io.Save(*picture, QString(), path, 0.9f);
    }
    // The clean-up in main does not list the encoders' output, so it is removed here, even with
    // --keep-files.
    QFile::remove(path);
    Report(state);
}

BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff16Decode)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff16Encode)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// --keep-files leaves the generated files in the temporary folder (for timing other tools on
// the same files).
int main(int argc, char** argv) {
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-files") == 0) {
            keep = true;
            // The last argument fills the gap and the index steps back, so the moved one is tested
            // too.
            argv[i] = argv[--argc];
            --i;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // These must match the names passed to SourceFile.
    for (const char* name : {"q90.jpg", "lzw16.tif", "none16.tif"}) {
        if (keep) {
            std::printf("kept %s\n", qPrintable(TempPath(name)));
        } else {
            QFile::remove(TempPath(name));
        }
    }
    return 0;
}
