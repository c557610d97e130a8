#pragma once
// The hue-sector split and the strip response on eight pixels at once, for the dye strips and
// the infrared pass. Internal to the kernels' .cpp files (see FloatVectors.h); the
// arithmetic is the scalar split's, lane by lane.

#include "film/effects/FloatVectors.h"

namespace filmsimd {

struct SectorSplitV {
    v8f max;
    v8f first;     // the amount of the sector's first slot
    v8f second;    // the amount of its second slot
    v8i below[5];  // hue below 1/6, 1/3, 1/2, 2/3, 5/6: the sector is the first that holds
};

// The smallest float whose double exceeds 1e-7: chroma above 1e-7 (double) is chroma >= this.
float HueChromaThreshold();

__attribute__((always_inline)) inline v8f PickBySector(const SectorSplitV& s, const v8f* v) {
    return Select(
        s.below[0], v[0],
        Select(s.below[1], v[1],
               Select(s.below[2], v[2], Select(s.below[3], v[3], Select(s.below[4], v[4], v[5])))));
}

__attribute__((always_inline)) inline void SplitHueSectorsV(const v8f& r, const v8f& g,
                                                            const v8f& b, float chromaThreshold,
                                                            SectorSplitV& out) {
    const v8f zero = Splat(0.0f);
    const v8f rg = Select(r > g, r, g);
    const v8f max = Select(rg > b, rg, b);
    const v8f rgMin = Select(r < g, r, g);
    const v8f min = Select(rgMin < b, rgMin, b);
    const v8f chroma = max - min;
    v8f h = Select(r == max, (g - b) / chroma,
                   Select(g == max, (b - r) / chroma + 2.0f, (r - g) / chroma + 4.0f));
    h = h / 6.0f;
    // 1 + h formed in double and rounded to single equals the single-precision sum here.
    h = Select(h < zero, 1.0f + h, h);
    h = Select(chroma >= Splat(chromaThreshold), h, zero);
    out.max = max;
    out.below[0] = h < Splat(1.0f / 6.0f);
    out.below[1] = h < Splat(1.0f / 3.0f);
    out.below[2] = h < Splat(0.5f);
    out.below[3] = h < Splat(2.0f / 3.0f);
    out.below[4] = h < Splat(5.0f / 6.0f);
    const v8f firsts[6] = {r - g, r - b, g - b, g - r, b - r, r - b};
    const v8f seconds[6] = {g - b, g - r, b - r, b - g, r - g, b - g};
    out.first = PickBySector(out, firsts);
    out.second = PickBySector(out, seconds);
}

// clamp(max - c[first slot] x first - c[second slot] x second, 0, 1).
__attribute__((always_inline)) inline v8f StripResponseV(const float* c, const SectorSplitV& s) {
    const v8f firstSlot[6] = {Splat(c[0]), Splat(c[1]), Splat(c[2]),
                              Splat(c[3]), Splat(c[4]), Splat(c[0])};
    const v8f secondSlot[6] = {Splat(c[1]), Splat(c[2]), Splat(c[3]),
                               Splat(c[4]), Splat(c[5]), Splat(c[5])};
    const v8f v =
        s.max - PickBySector(s, firstSlot) * s.first - PickBySector(s, secondSlot) * s.second;
    const v8f zero = Splat(0.0f), one = Splat(1.0f);
    return Select(v < zero, zero, Select(v < one, v, one));
}

}  // namespace filmsimd
