// The controls' two hot spots: scanning the factory texture folder (three times when the texture
// page is built, once per kind) and redrawing the curve canvas while a point is dragged.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "controls/CurveCanvas.h"
#include "controls/TextureCatalog.h"
#include "model/FilterFactory.h"
#include "model/ToneCurve.h"

namespace {

void BM_ScanFactoryTextures(benchmark::State& state) {
    const QString folder = QStringLiteral(EMULSOR_FACTORY_TEXTURES);
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const char* kind : {"Border", "LightLeak", "DustScratch"})
            found += ScanTextures(folder, QString::fromLatin1(kind)).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["textures"] = double(found);
}
BENCHMARK(BM_ScanFactoryTextures)->Unit(benchmark::kMillisecond);

// One drag step: the point moves, the canvas paints the grid, the channel's curve, the dotted
// curve with levels and the points.
void BM_CurveDragRedraw(benchmark::State& state) {
    ToneCurve curve;
    curve.Reset(-1);
    for (int i = 1; i < int(state.range(0)) - 1; ++i)
        curve.SetPoint(0, float(i) / float(state.range(0) - 1), 0.5f);
    curve.SetLevel(0, LevelMidtones, 0.4f);
    CurveCanvas canvas(230, false);
    canvas.SetCurve(&curve);
    canvas.resize(234, 234);
    QImage target(234, 234, QImage::Format_ARGB32_Premultiplied);
    float y = 0.2f;
    for (auto _ : state) {
        curve.SetPoint(0, 0.5f, y);
        y = y > 0.8f ? 0.2f : y + 0.01f;
        canvas.render(&target);
    }
}
BENCHMARK(BM_CurveDragRedraw)->Arg(3)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto filter = CreateFilter(0);  // registers the parameters the setting files hold
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
