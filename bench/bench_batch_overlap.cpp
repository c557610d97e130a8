// Renders to disk of 24-megapixel photographs through the file renderer and its disk delegate,
// in process: a 6000 x 4000 JPEG (8 bits) and the same scene as a 16-bit uncompressed TIFF, with
// the black-and-white grain look and with a colour film preset, each with decode, render and
// encode overlapped and with the whole-image path (each phase after the other). Each iteration
// times one file from its load to its renamed output (the copy of the input before it is not
// timed); a batch of 20 JPEG files runs once per path. After its runs an overlapped benchmark
// renders the same file once more on the whole-image path and compares the files byte for byte
// (counter identical = 1; a difference fails the benchmark). The grain seed is fixed so that
// both paths draw the same grain.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "QtBenchmarkMain.h"
#include "app/StandaloneHostAdapter.h"
#include "content/FactoryTables.h"
#include "film/EmulsorRenderPipeline.h"
#include "model/EmulsorFilter.h"
#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "model/SettingFile.h"
#include "render/Renderer.h"
#include "tools/FixedSeedPipelines.h"
#include "tools/SampleFiles.h"

namespace {

struct Fixture {
    QTemporaryDir folder;
    QString jpeg;
    QString tiff;
    StandaloneHostAdapter source;
    IGeneralFilter* context = nullptr;
};
Fixture* g_fixture = nullptr;

ParameterSet Preset(bool blackAndWhite) {
    ParameterSet set;
    CreateFilter(0)->FillDefaultParameters(set);
    const QString file = blackAndWhite
                             ? MainPresetFileName("Black & White Classic", "Silver 400 Vignette")
                             : MainPresetFileName("Color Negative", "Harbor 400");
    ReadSettingFile(QStringLiteral(EMULSOR_BINARY_DIR "/share/Velmora/Emulsor 5/Emulsor/") + file,
                    set);
    return set;
}

// Copies the input `count` times into the work folder and opens the copies.
QStringList Prepare(const QString& input, int count, const ParameterSet& set) {
    Fixture& f = *g_fixture;
    f.source.RemoveFiles(f.source.FileIds());
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path =
            f.folder.filePath(QStringLiteral("work/%1.%2").arg(i).arg(QFileInfo(input).suffix()));
        QFile::remove(path);
        QFile::copy(input, path);
        paths.append(path);
    }
    f.source.AddFiles(paths);
    for (const int id : f.source.FileIds()) {
        f.source.SetFileParameters(id, set);
    }
    return paths;
}

VLResult RenderOpenFiles(bool overlap) {
    RenderAndSaveToDiskDelegate delegate(nullptr, QString(), QString());
    delegate.SetOverlapAllowed(overlap);
    Renderer renderer;
    return renderer.RenderFiles(&delegate, g_fixture->source.FileIds());
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// args: 0 JPEG / 1 TIFF, 0 colour / 1 black and white, 0 whole / 1 overlapped, file count.
void BM_RenderToDisk(benchmark::State& state) {
    SetFilterPipelineFactory(&FixedSeedPipelines);
    const QString input = state.range(0) == 0 ? g_fixture->jpeg : g_fixture->tiff;
    const ParameterSet set = Preset(state.range(1) != 0);
    const bool overlap = state.range(2) != 0;
    const int count = static_cast<int>(state.range(3));
    QStringList paths;
    for (auto _ : state) {
        paths = Prepare(input, count, set);
        QElapsedTimer clock;
        clock.start();
        if (RenderOpenFiles(overlap) != VLResult::kSuccess) {
            state.SkipWithError("the render failed");
            return;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    }
    state.counters["files_per_s"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    if (overlap) {
        QList<QByteArray> overlapped;
        for (const QString& path : paths) {
            overlapped.append(Contents(path));
        }
        Prepare(input, count, set);
        RenderOpenFiles(false);
        bool identical = true;
        for (int i = 0; i < paths.size(); ++i) {
            identical = identical && Contents(paths.at(i)) == overlapped.at(i);
        }
        state.counters["identical"] = identical ? 1 : 0;
        if (!identical) {
            state.SkipWithError("the two paths wrote different files");
        }
    }
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1}) {
        for (int look : {1, 0}) {
            for (int overlap : {1, 0}) {
                b->Args({kind, look, overlap, 1});
            }
        }
    }
    b->ArgNames({"tiff", "bw", "overlap", "files"});
}

BENCHMARK(BM_RenderToDisk)
    ->Apply(Arguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_RenderToDisk)
    ->Args({0, 1, 1, 20})
    ->Args({0, 1, 0, 20})
    ->ArgNames({"tiff", "bw", "overlap", "files"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(
        argc, argv,
        [] {
            g_fixture = new Fixture;
            QDir(g_fixture->folder.path()).mkpath("work");
            g_fixture->jpeg = g_fixture->folder.filePath("source.jpg");
            g_fixture->tiff = g_fixture->folder.filePath("source.tif");
            QString error;
            WriteSampleImage(g_fixture->jpeg, *MakeSampleScene(6000, 4000, 1, 0.04), QByteArray(),
                             300.0, &error);
            WriteSampleImage(g_fixture->tiff, *MakeSampleScene(6000, 4000, 2, 0.04), QByteArray(),
                             300.0, &error);
            g_fixture->context = CreateGeneralFilter(&g_fixture->source, 0);
        },
        [] {
            DestroyGeneralFilter(g_fixture->context);
            delete g_fixture;
            g_fixture = nullptr;
        });
}
