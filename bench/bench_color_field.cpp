// The colour dialog's field image: 260 x 260 pixels computed through the toolkit's colour setters,
// rebuilt whenever the dominant value changes (every step of a drag on the strip).
#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "controls/VLColorPicker.h"

namespace {

void BM_ColorField(benchmark::State& state) {
    VLColorPicker field;
    field.setDominantColorComponent(static_cast<int>(state.range(0)));
    int dominant = 0;
    for (auto _ : state) {
        // A new dominant value each time, as a drag on the strip gives.
        field.setDominantValue(dominant);
        dominant = (dominant + 7) % 256;
        QImage image = field.BuildImage(260, 260);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 260 * 260);
}
// 0 hue, 2 brightness (the default), 3 red.
BENCHMARK(BM_ColorField)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
