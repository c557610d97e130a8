// Tone-curve evaluation runs once per sample in the render stages; these print ns per sample.
#include "model/ToneCurve.h"

#include <benchmark/benchmark.h>

namespace {

// Sets channel 0 to a smoothstep at the inner abscissas; the ends stay as Reset left them. With 5
// points, x is 0.25, 0.5 and 0.75, and the first y is 0.15625; with 2 points the loop sets
// nothing.
ToneCurve CurveWith(int points, bool levels) {
    ToneCurve curve;
    curve.Reset(-1);
    for (int i = 1; i + 1 < points; ++i) {
        const float x = float(i) / float(points - 1);
        curve.SetPoint(0, x, x * x * (3.0f - 2.0f * x));
    }
    if (levels) {
        ToneCurveRecord record;
        curve.ExportPoints(record);
        for (int level = 0; level < 4; ++level)
            record.levels[level][0] = 0.3f;
        curve.ImportPoints(record, -1);
    }
    return curve;
}

void BM_Evaluate(benchmark::State& state) {
    ToneCurve curve = CurveWith(int(state.range(0)), state.range(1) != 0);
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.Evaluate(0, x));
        // 1/4096 is exact in a float, so the sweep reaches 1.0 without drift before it starts
        // again at 0.
        x += 1.0f / 4096.0f;
        if (x > 1.0f)
            x = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Evaluate)->Args({2, 0})->Args({5, 1})->Args({25, 1});

void BM_RebuildSegments(benchmark::State& state) {
    ToneCurve curve = CurveWith(int(state.range(0)), false);
    for (auto _ : state) {
        curve.SetPoint(1, 0.5f, 0.5f);  // marks every channel stale
        // Evaluating inside the loop brings the rebuild that SetPoint made due into the timing.
        benchmark::DoNotOptimize(curve.Evaluate(0, 0.3f));
    }
}
BENCHMARK(BM_RebuildSegments)->Arg(3)->Arg(25);

}  // namespace

BENCHMARK_MAIN();
