/*
 * Generates two kinds of repeatable lattice noise. Both build shuffled lookup tables from a seed,
 * hash the four lattice corners around a point into those tables, evaluate a small linear function
 * at each corner and blend the four with smooth weights. NoiseField samples one octave at one
 * point; GrainNoise sums up to five octaves for a whole row, for one or three channels at once.
 * Set-up has to come before sampling, and because the tables are filled from a sequence of random
 * draws, adding, dropping or reordering a draw changes the pattern.
 */
#include "film/NoiseField.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "imaging/core/RandomGenerator.h"

// ---------------------------------------------------------------------------------------------
// NoiseField<float>

NoiseField<float>::NoiseField(int32_t seed) {
    RandomGenerator generator(seed);
    for (int i = 0; i < kLatticeSize; ++i) {
        permutation[i] = i;
        // Each value index occurs 16 times (4096 / 256). Both arrays take the same swaps, so
        // valueIndex[k] remains permutation[k] % 256 after the shuffle.
        valueIndex[i] = i % kTableSize;
    }
    for (int k = 0; k < kLatticeSize; ++k) {
        // The partner is drawn from the whole lattice at every step; narrowing the range to the
        // entries left would give another table for the same seed.
        const int j = generator.NextInt(kLatticeSize);
        std::swap(permutation[k], permutation[j]);
        std::swap(valueIndex[k], valueIndex[j]);
    }
    // Two entries beyond the table size, because a corner reads v[g], v[g + 1] and v[g + 2] with g
    // up to 255.
    valueCount = kTableSize + 2;
    values = std::make_unique<float[]>(static_cast<size_t>(valueCount));
}

void NoiseField<float>::Initialize(float cellSizeX, float cellSizeY, float amplitude_, int32_t seed,
                                   float scaleFactor, bool quintic_) {
    quintic = quintic_;
    RandomGenerator generator(seed);
    amplitude = amplitude_;
    const float twice = 2.0f * amplitude;
    const double last = static_cast<double>(valueCount - 1);
    for (int i = 0; i < valueCount; ++i) {
        // An even ramp from -1.2 to 1.2 times the amplitude: with amplitude 1, entry 0 is -1.2,
        // and entry 257 is (-1 + 2) * 1.2 = 1.2. The shuffle below only reorders it.
        const auto step =
            static_cast<float>(static_cast<double>(twice) * (static_cast<double>(i) / last));
        values[static_cast<size_t>(i)] = (-amplitude + step) * 1.2f;
    }
    for (int i = 0; i < valueCount; ++i) {
        const int j = generator.NextInt(valueCount);
        std::swap(values[static_cast<size_t>(i)], values[static_cast<size_t>(j)]);
    }
    // A cell of 40 at scale factor 2 becomes 20, so the frequency is 0.05 and x = 30 lands at
    // lattice position 1.5. Neither the cell sizes nor the scale factor may be zero.
    cellSize[0] = cellSizeX / scaleFactor;
    cellSize[1] = cellSizeY / scaleFactor;
    frequency[0] = 1.0f / cellSize[0];
    frequency[1] = 1.0f / cellSize[1];
}

float NoiseField<float>::Sample(float x, float y) const {
    const float fx = x * frequency[0];
    const float fy = y * frequency[1];
    // Floor, not a bare cast, because coordinates may be negative here: -0.25 gives cell -1 and a
    // fraction of 0.75, where truncation would give cell 0 and a negative fraction.
    const float floorX = std::floor(fx);
    const float floorY = std::floor(fy);
    const auto ix = static_cast<int32_t>(floorX);
    const auto iy = static_cast<int32_t>(floorY);
    const float tx = fx - floorX;
    const float ty = fy - floorY;
    float sx;
    float sy;
    // Both curves run from 0 to 1 with zero slope at the ends, so neighbouring cells join
    // smoothly; the quintic has zero curvature there as well.
    if (quintic) {
        sx = tx * tx * tx * (tx * (tx * 6.0f - 15.0f) + 10.0f);
        sy = ty * ty * ty * (ty * (ty * 6.0f - 15.0f) + 10.0f);
    } else {
        sx = tx * tx * (3.0f - 2.0f * tx);
        sy = ty * ty * (3.0f - 2.0f * ty);
    }
    // The low 12 bits of the two's-complement lattice coordinates.
    const int32_t x0 = ix & kLatticeMask;
    const int32_t x1 = (ix + 1) & kLatticeMask;
    const int32_t y0 = iy & kLatticeMask;
    const int32_t y1 = (iy + 1) & kLatticeMask;
    const float* v = values.get();
    auto corner = [&](int32_t xa, int32_t yb, float dx, float dy) {
        // Both operands lie in 0..4095, and XOR keeps the result there because the lattice size is
        // a power of two.
        const int32_t g = valueIndex[permutation[xa] ^ yb];
        return v[g] * 0.5f + v[g + 1] * dx + v[g + 2] * dy;
    };
    const float c00 = corner(x0, y0, tx, ty);
    // Distances are measured from the corner itself, so they are negative at x1 and y1: tx = 0.25
    // becomes -0.75 here.
    const float c10 = corner(x1, y0, tx - 1.0f, ty);
    const float c01 = corner(x0, y1, tx, ty - 1.0f);
    const float c11 = corner(x1, y1, tx - 1.0f, ty - 1.0f);
    return (1.0f - sx) * (1.0f - sy) * c00 + sx * (1.0f - sy) * c10 + (1.0f - sx) * sy * c01 +
           sx * sy * c11;
}

float NoiseField<float>::SampleClamped(float x, float y) const {
    const float v = Sample(x, y);
    if (v < -amplitude) {
        return -amplitude;
    }
    return std::min(amplitude, v);
}

// ---------------------------------------------------------------------------------------------
// GrainNoise

void FillGrainNoiseTables(GrainNoise& noise, int32_t seed) {
    noise.tableLength = GrainNoise::kTableLength;
    RandomGenerator generator(seed);
    for (int i = 0; i < GrainNoise::kLatticeSize; ++i) {
        noise.permutation[i] = i;
        noise.gradientIndex[i] = i % GrainNoise::kGradientCount;
    }
    for (int i = 0; i < GrainNoise::kLatticeSize; ++i) {
        const int j = generator.NextInt(GrainNoise::kLatticeSize);
        std::swap(noise.permutation[i], noise.permutation[j]);
        std::swap(noise.gradientIndex[i], noise.gradientIndex[j]);
    }
}

void SetUpGrainNoise(GrainNoise& noise, float cellSizeX, float cellSizeY, float amplitude,
                     int32_t seed, float persistence, float scaleFactor, int requestedOctaves) {
    RandomGenerator generator(seed);
    noise.amplitude = amplitude;
    // Not the exact 2 pi: the stored patterns were drawn with this constant.
    auto angle = [&generator] {
        const auto unit = static_cast<float>(RandomDouble(generator.state, 1.0));
        return static_cast<float>(static_cast<double>(unit) * 6.283185308);
    };
    // Three draws per pair in a fixed order: x slope, y slope, base. Angles and shuffles share one
    // generator, so the number of angles drawn also decides how the tables are shuffled.
    const int pairs = noise.tableLength / 2;
    for (int i = 0; i < pairs; ++i) {
        float a = angle();
        noise.slopeX[2 * i] = std::cos(a) * amplitude;
        noise.slopeX[2 * i + 1] = std::sin(a) * amplitude;
        a = angle();
        noise.slopeY[2 * i] = std::cos(a) * amplitude;
        noise.slopeY[2 * i + 1] = std::sin(a) * amplitude;
        a = angle();
        noise.base[2 * i] = std::cos(a) * 0.5f * amplitude;
        noise.base[2 * i + 1] = std::sin(a) * 0.5f * amplitude;
    }
    // Each table is shuffled on its own, so the cosine and sine halves of an angle part company.
    // The modulus is one less than the length: the last entry moves only when its turn comes.
    const int modulus = noise.tableLength - 1;
    for (int i = 0; i < noise.tableLength; ++i) {
        int j = generator.NextInt(modulus);
        std::swap(noise.slopeX[i], noise.slopeX[j]);
        j = generator.NextInt(modulus);
        std::swap(noise.slopeY[i], noise.slopeY[j]);
        j = generator.NextInt(modulus);
        std::swap(noise.base[i], noise.base[j]);
    }

    noise.cellSize[0] = cellSizeX / scaleFactor;
    noise.cellSize[1] = cellSizeY / scaleFactor;
    noise.frequency[0] = 1.0f / noise.cellSize[0];
    noise.frequency[1] = 1.0f / noise.cellSize[1];

    const float p = persistence;
    noise.persistence = p;
    noise.weight[0] = 1.0f;
    noise.weight[1] = p;
    noise.weight[2] = p * p;
    noise.weight[3] = p * p * p;
    noise.weight[4] = p * p * p * p;
    // For persistence 0.4 the sum is 1.6496 and the shares are about 0.606, 0.242, 0.097, 0.039
    // and 0.016; the last is below 0.03, so count becomes 4.
    const float sum = (p + 1.0f) + noise.weight[2] + noise.weight[3] + noise.weight[4];
    int count = GrainNoise::kMaxOctaves;
    for (int k = 0; k < GrainNoise::kMaxOctaves; ++k) {
        noise.weight[k] = noise.weight[k] / sum;
        if (noise.weight[k] < 0.03f) {
            count = k;
            break;
        }
    }
    noise.octaveCount =
        std::min(requestedOctaves > 0 ? requestedOctaves : count, GrainNoise::kMaxOctaves);
    // Rescales the octaves in use so that their weights sum to 1: with persistence 0.4 and four
    // octaves the first rises to about 0.616.
    float used = 0.0f;
    for (int k = 0; k < noise.octaveCount; ++k) {
        used = used + noise.weight[k];
    }
    for (int k = 0; k < noise.octaveCount; ++k) {
        noise.weight[k] = noise.weight[k] / used;
    }
    // Without offsets every octave would have a lattice corner at the origin. They are not
    // negative, which the truncation in RowTerms relies on.
    static constexpr float kOffsets[GrainNoise::kMaxOctaves][2] = {
        {0.0f, 0.0f}, {23.1f, 32.3f}, {57.5f, 69.2f}, {117.4f, 138.6f}, {202.2f, 277.7f}};
    for (int k = 0; k < GrainNoise::kMaxOctaves; ++k) {
        noise.octaveOffset[k][0] = kOffsets[k][0];
        noise.octaveOffset[k][1] = kOffsets[k][1];
    }
    for (int k = 0; k < noise.octaveCount; ++k) {
        // The weights now sum to 1.33, which strengthens the noise; AccumulateRow clamps the total
        // back to the amplitude.
        noise.weight[k] = noise.weight[k] * 1.33f;
    }
}

namespace {

// What one octave needs of a row: the lattice rows and the smooth y weights.
struct OctaveRow {
    int32_t y0;
    int32_t y1;
    float ty;
    float sy;
};

OctaveRow RowTerms(float gy) {
    const auto iy = static_cast<int32_t>(gy);  // toward zero; coordinates are not negative
    const float ty = gy - static_cast<float>(iy);
    return {iy & GrainNoise::kLatticeMask, (iy + 1) & GrainNoise::kLatticeMask, ty,
            ty * ty * (3.0f - 2.0f * ty)};
}

// Adds weight x octave value of channel offsets 0 .. kChannels - 1 into out[c][0 .. count).
// Octave by octave over the row: each sum still adds its octaves in order.
template <int kChannels>
void AccumulateRow(const GrainNoise& noise, int left, int y, int count, float* const* out) {
    for (int c = 0; c < kChannels; ++c) {
        std::fill(out[c], out[c] + count, 0.0f);
    }
    float scaledY = static_cast<float>(y) * noise.frequency[1];
    for (int k = 0; k < noise.octaveCount; ++k) {
        const OctaveRow row = RowTerms(noise.octaveOffset[k][1] + scaledY);
        // Doubles the frequency for the next octave: y = 10 at frequency 0.05 gives 0.5, 1, 2, 4
        // and 8 before the offsets.
        scaledY = scaledY * 2.0f;
        const float w = noise.weight[k];
        const float offsetX = noise.octaveOffset[k][0];
        const float octaveScale = static_cast<float>(1 << k);  // exact: doubling k times
        const float ty = row.ty;
        const float ty1 = ty - 1.0f;
        const float sy = row.sy;
        const float oneMinusSy = 1.0f - sy;
        for (int i = 0; i < count; ++i) {
            // Computed from the absolute x instead of being stepped along, so a pixel's value does
            // not depend on where its row starts.
            const float scaledX = static_cast<float>(left + i) * noise.frequency[0] * octaveScale;
            const float gx = offsetX + scaledX;
            const auto ix = static_cast<int32_t>(gx);
            const float tx = gx - static_cast<float>(ix);
            const float sx = tx * tx * (3.0f - 2.0f * tx);
            const float tx1 = tx - 1.0f;
            const int32_t p0 = noise.permutation[ix & GrainNoise::kLatticeMask];
            const int32_t p1 = noise.permutation[(ix + 1) & GrainNoise::kLatticeMask];
            const int32_t g00 = noise.gradientIndex[p0 ^ row.y0];
            const int32_t g10 = noise.gradientIndex[p1 ^ row.y0];
            const int32_t g01 = noise.gradientIndex[p0 ^ row.y1];
            const int32_t g11 = noise.gradientIndex[p1 ^ row.y1];
            const float w00 = (1.0f - sx) * oneMinusSy;
            const float w10 = sx * oneMinusSy;
            const float w01 = (1.0f - sx) * sy;
            const float w11 = sx * sy;
            for (int c = 0; c < kChannels; ++c) {
                // Channel c reads c entries further on, at most 511 + 2 = 513, so the channels
                // share the lattice lookups but take different slopes and bases.
                const float* sxT = noise.slopeX + c;
                const float* syT = noise.slopeY + c;
                const float* bT = noise.base + c;
                const float c00 = sxT[g00] * tx + bT[g00] + syT[g00] * ty;
                const float c10 = sxT[g10] * tx1 + bT[g10] + syT[g10] * ty;
                const float c01 = sxT[g01] * tx + bT[g01] + syT[g01] * ty1;
                const float c11 = sxT[g11] * tx1 + bT[g11] + syT[g11] * ty1;
                const float value = w00 * c00 + w10 * c10 + w01 * c01 + w11 * c11;
                out[c][i] = out[c][i] + w * value;
            }
        }
    }
    // Clamped once after the last octave; limiting partial sums would cut peaks that later octaves
    // may bring back into range.
    const float a = noise.amplitude;
    for (int c = 0; c < kChannels; ++c) {
        float* o = out[c];
        for (int i = 0; i < count; ++i) {
            o[i] = o[i] < -a ? -a : std::min(a, o[i]);
        }
    }
}

}  // namespace

void SampleGrainNoiseRow(const GrainNoise& noise, int left, int y, int count, float* out) {
    float* const outputs[1] = {out};
    AccumulateRow<1>(noise, left, y, count, outputs);
}

// out0 receives the same noise as the single-channel version. The arrays must not overlap, and
// each needs room for count values.
void SampleGrainNoiseRow(const GrainNoise& noise, int left, int y, int count, float* out0,
                         float* out1, float* out2) {
    float* const outputs[3] = {out0, out1, out2};
    AccumulateRow<3>(noise, left, y, count, outputs);
}
