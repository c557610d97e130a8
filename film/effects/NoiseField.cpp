/*
 * Produces repeatable random patterns from a seed as smooth noise over a lattice: a pixel blends
 * the linear ramps of the four lattice points around it. The single-layer field and the grain
 * noise, which sums octaves, are both set up in two steps, first the shuffled index tables, then
 * the value tables and cell sizes. The row samplers work out what depends on x once, so a row then
 * needs only its y terms and the blending. The order of random draws and float operations fixes
 * the pattern, so rearranging them can change the output.
 */
#include "film/effects/NoiseField.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "imaging/core/RandomGenerator.h"

// ---------------------------------------------------------------------------------------------
// NoiseField<float>

NoiseField<float>::NoiseField(int32_t seed) {
    // Both tables go through the same swaps, so valueIndex[k] stays equal to permutation[k] %
    // kTableSize.
    RandomGenerator generator(seed);
    for (int i = 0; i < kLatticeSize; ++i) {
        permutation[i] = i;
        valueIndex[i] = i % kTableSize;
    }
    for (int k = 0; k < kLatticeSize; ++k) {
        const int j = generator.NextInt(kLatticeSize);
        std::swap(permutation[k], permutation[j]);
        std::swap(valueIndex[k], valueIndex[j]);
    }
    // A lookup reads three neighbouring values starting at an index of at most kTableSize - 1, so
    // the highest read is kTableSize + 1, the last entry. The values are zero until Initialize
    // fills them.
    valueCount = kTableSize + 2;
    values = std::make_unique<float[]>(static_cast<size_t>(valueCount));
}

// The seed here orders the values, while the constructor's seed orders the lattice. A repeated
// call writes the ramp afresh before shuffling, so nothing of the earlier values remains.
void NoiseField<float>::Initialize(float cellSizeX, float cellSizeY, float amplitude_, int32_t seed,
                                   float scaleFactor, bool quintic_) {
    quintic = quintic_;
    RandomGenerator generator(seed);
    amplitude = amplitude_;
    const float twice = 2.0f * amplitude;
    const double last = static_cast<double>(valueCount - 1);
    for (int i = 0; i < valueCount; ++i) {
        // An even ramp from -1.2 to 1.2 times the amplitude: at amplitude 1 the first entry is
        // -1.2 and the last 1.2. The shuffle below only reorders it.
        const auto step =
            static_cast<float>(static_cast<double>(twice) * (static_cast<double>(i) / last));
        values[static_cast<size_t>(i)] = (-amplitude + step) * 1.2f;
    }
    for (int i = 0; i < valueCount; ++i) {
        const int j = generator.NextInt(valueCount);
        std::swap(values[static_cast<size_t>(i)], values[static_cast<size_t>(j)]);
    }
    // A cell of 8 at scale factor 2 becomes 4 pixels and a frequency of 0.25, so the pattern
    // shrinks along with a reduced rendering. Neither the cell sizes nor the factor may be zero.
    cellSize[0] = cellSizeX / scaleFactor;
    cellSize[1] = cellSizeY / scaleFactor;
    frequency[0] = 1.0f / cellSize[0];
    frequency[1] = 1.0f / cellSize[1];
}

float NoiseField<float>::Sample(float x, float y) const {
    return Value(x, y);
}

float NoiseField<float>::SampleClamped(float x, float y) const {
    return ClampedValue(x, y);
}

// Keeps a pointer to the field, so the field must outlive the sampler and must not be initialized
// again before sampling, as the columns would no longer match it. A negative count gives no
// columns.
NoiseFieldRowSampler::NoiseFieldRowSampler(const NoiseField<float>& field, int left, int count)
    : field_(&field), columns_(static_cast<size_t>(std::max(count, 0))) {
    for (int i = 0; i < count; ++i) {
        // The column half of NoiseField<float>::Value, operation for operation.
        const float fx = static_cast<float>(left + i) * field.frequency[0];
        // A floor and not a cast: at fx = -0.25 the cell is -1 and tx is 0.75, so tx stays within
        // 0..1 left of zero too.
        const float floorX = std::floor(fx);
        const auto ix = static_cast<int32_t>(floorX);
        const float tx = fx - floorX;
        // Both curves run from 0 to 1 and are flat at the ends, which hides the cell borders. At
        // tx = 0.25 the cubic gives 0.15625 and the quintic about 0.1035.
        const float sx = field.quintic ? tx * tx * tx * (tx * (tx * 6.0f - 15.0f) + 10.0f)
                                       : tx * tx * (3.0f - 2.0f * tx);
        Column& c = columns_[static_cast<size_t>(i)];
        c.p0 = field.permutation[ix & NoiseField<float>::kLatticeMask];
        c.p1 = field.permutation[(ix + 1) & NoiseField<float>::kLatticeMask];
        c.tx = tx;
        c.sx = sx;
    }
}

// Writes one value per prepared column, so out must hold that many floats. The y terms follow the
// same formulas as the x terms in the constructor.
void NoiseFieldRowSampler::SampleClamped(int y, float* out) const {
    const NoiseField<float>& f = *field_;
    const float fy = static_cast<float>(y) * f.frequency[1];
    const float floorY = std::floor(fy);
    const auto iy = static_cast<int32_t>(floorY);
    const float ty = fy - floorY;
    const float sy = f.quintic ? ty * ty * ty * (ty * (ty * 6.0f - 15.0f) + 10.0f)
                               : ty * ty * (3.0f - 2.0f * ty);
    const int32_t y0 = iy & NoiseField<float>::kLatticeMask;
    const int32_t y1 = (iy + 1) & NoiseField<float>::kLatticeMask;
    const float ty1 = ty - 1.0f;
    const float rowLow = 1.0f - sy;
    const float* v = f.values.get();
    const int32_t* index = f.valueIndex;
    const float amplitude = f.amplitude;
    const size_t count = columns_.size();
    for (size_t i = 0; i < count; ++i) {
        const Column& c = columns_[i];
        const float tx1 = c.tx - 1.0f;
        // XOR mixes the permuted column with the lattice row. Both operands lie within the mask,
        // so the result cannot leave the index table.
        const int32_t g00 = index[c.p0 ^ y0];
        const int32_t g10 = index[c.p1 ^ y0];
        const int32_t g01 = index[c.p0 ^ y1];
        const int32_t g11 = index[c.p1 ^ y1];
        // A corner is a ramp: half of the first value as its level, the next two values as slopes
        // over the distance from that corner. Distances from the far corners are negative, hence
        // tx1 and ty1.
        const float c00 = v[g00] * 0.5f + v[g00 + 1] * c.tx + v[g00 + 2] * ty;
        const float c10 = v[g10] * 0.5f + v[g10 + 1] * tx1 + v[g10 + 2] * ty;
        const float c01 = v[g01] * 0.5f + v[g01 + 1] * c.tx + v[g01 + 2] * ty1;
        const float c11 = v[g11] * 0.5f + v[g11 + 1] * tx1 + v[g11 + 2] * ty1;
        const float columnLow = 1.0f - c.sx;
        // The four weights add up to 1: sx = 0.25 and sy = 0.5 give 0.375, 0.125, 0.375 and 0.125.
        const float value =
            columnLow * rowLow * c00 + c.sx * rowLow * c10 + columnLow * sy * c01 + c.sx * sy * c11;
        // Ramps made from values up to 1.2 times the amplitude can overshoot it. NaN fails both
        // comparisons and comes out as the amplitude.
        out[i] = value < -amplitude ? -amplitude : std::min(amplitude, value);
    }
}

// ---------------------------------------------------------------------------------------------
// GrainNoise

void FillGrainNoiseTables(GrainNoise& noise, int32_t seed) {
    // SetUpGrainNoise reads this length, so the tables have to be filled before it is called.
    noise.tableLength = GrainNoise::kTableLength;
    RandomGenerator generator(seed);
    for (int i = 0; i < GrainNoise::kLatticeSize; ++i) {
        noise.permutation[i] = static_cast<uint16_t>(i);
        // Indices stay below kGradientCount, which leaves room at the table ends for reads just
        // past the index.
        noise.gradientIndex[i] = static_cast<uint16_t>(i % GrainNoise::kGradientCount);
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
    const int pairs = noise.tableLength / 2;
    // Three angles are drawn per pair, for slopeX, slopeY and base in that order, and an angle
    // supplies a cosine and a sine entry. Slopes reach up to the amplitude, base levels up to half
    // of it.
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

    // Octave k starts with the persistence to the power k. At 0.4 the five shares are about 0.606,
    // 0.242, 0.097, 0.039 and 0.016; the last is below 0.03, so count becomes 4. At 0.5 the
    // smallest is about 0.032 and all five stay.
    const float p = persistence;
    noise.persistence = p;
    noise.weight[0] = 1.0f;
    noise.weight[1] = p;
    noise.weight[2] = p * p;
    noise.weight[3] = p * p * p;
    noise.weight[4] = p * p * p * p;
    const float sum = (p + 1.0f) + noise.weight[2] + noise.weight[3] + noise.weight[4];
    int count = GrainNoise::kMaxOctaves;
    for (int k = 0; k < GrainNoise::kMaxOctaves; ++k) {
        noise.weight[k] = noise.weight[k] / sum;
        if (noise.weight[k] < 0.03f) {
            count = k;
            break;
        }
    }
    // A positive request overrides the count found above, up to kMaxOctaves.
    noise.octaveCount =
        std::min(requestedOctaves > 0 ? requestedOctaves : count, GrainNoise::kMaxOctaves);
    float used = 0.0f;
    for (int k = 0; k < noise.octaveCount; ++k) {
        used = used + noise.weight[k];
    }
    // Leaving octaves out lowers the total, so the used weights are scaled back to a sum of 1.
    // Persistence 0.4 with four octaves gives about 0.616, 0.246, 0.099 and 0.039.
    for (int k = 0; k < noise.octaveCount; ++k) {
        noise.weight[k] = noise.weight[k] / used;
    }
    static constexpr float kOffsets[GrainNoise::kMaxOctaves][2] = {
        {0.0f, 0.0f}, {23.1f, 32.3f}, {57.5f, 69.2f}, {117.4f, 138.6f}, {202.2f, 277.7f}};
    // Without the offsets all octaves would meet in the same lattice point at the origin and read
    // the same table entries there.
    for (int k = 0; k < GrainNoise::kMaxOctaves; ++k) {
        noise.octaveOffset[k][0] = kOffsets[k][0];
        noise.octaveOffset[k][1] = kOffsets[k][1];
    }
    // The weights now add up to 1.33, which strengthens the pattern but lets sums pass the
    // amplitude; the samplers clamp them.
    for (int k = 0; k < noise.octaveCount; ++k) {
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

// For gy = 57.75 the lattice row comes from 57, ty is 0.75 and sy is 0.5625 x 1.5 = 0.84375.
OctaveRow RowTerms(float gy) {
    const auto iy = static_cast<int32_t>(gy);  // toward zero; coordinates are not negative
    const float ty = gy - static_cast<float>(iy);
    return {iy & GrainNoise::kLatticeMask, (iy + 1) & GrainNoise::kLatticeMask, ty,
            ty * ty * (3.0f - 2.0f * ty)};
}

}  // namespace

// Columns are stored with all octaves of a pixel together, the order in which the sampling loops
// step through them with one running pointer. left and count must not be negative. Weights and
// amplitude are read only when sampling, so the noise must stay alive and unchanged until then.
GrainRowSampler::GrainRowSampler(const GrainNoise& noise, int left, int count)
    : noise_(&noise), count_(count), octaves_(noise.octaveCount) {
    columns_.resize(static_cast<size_t>(count) * static_cast<size_t>(octaves_));
    float scales[GrainNoise::kMaxOctaves];
    for (int k = 0; k < octaves_; ++k) {
        scales[k] = static_cast<float>(1 << k);  // exact: the coordinate doubled k times
    }
    Column* column = columns_.data();
    for (int i = 0; i < count; ++i) {
        const float scaledX = static_cast<float>(left + i) * noise.frequency[0];
        for (int k = 0; k < octaves_; ++k, ++column) {
            // At x = 10 and a frequency of 0.25, scaledX is 2.5: octave 1 samples at 23.1 + 5 =
            // 28.1 and octave 2 at 57.5 + 10 = 67.5.
            const float gx = noise.octaveOffset[k][0] + scaledX * scales[k];
            const auto ix = static_cast<int32_t>(gx);  // toward zero; never negative
            const float tx = gx - static_cast<float>(ix);
            column->p0 = noise.permutation[ix & GrainNoise::kLatticeMask];
            column->p1 = noise.permutation[(ix + 1) & GrainNoise::kLatticeMask];
            column->tx = tx;
            column->sx = tx * tx * (3.0f - 2.0f * tx);
        }
    }
}

template <int kChannels>
void GrainRowSampler::Accumulate(int y, float* const* out) const {
    const GrainNoise& noise = *noise_;
    OctaveRow rows[GrainNoise::kMaxOctaves];
    float weights[GrainNoise::kMaxOctaves];
    // Doubling once per octave gives the same factors as the scales used for x, so both axes
    // refine together.
    float scaledY = static_cast<float>(y) * noise.frequency[1];
    for (int k = 0; k < octaves_; ++k) {
        rows[k] = RowTerms(noise.octaveOffset[k][1] + scaledY);
        scaledY = scaledY * 2.0f;
        weights[k] = noise.weight[k];
    }
    const float a = noise.amplitude;
    const uint16_t* const gradientIndex = noise.gradientIndex;
    const Column* column = columns_.data();
    for (int i = 0; i < count_; ++i) {
        // Each pixel sums its octaves in order, in registers.
        float sum[kChannels] = {};
        for (int k = 0; k < octaves_; ++k, ++column) {
            const OctaveRow& row = rows[k];
            const float tx = column->tx;
            const float sx = column->sx;
            const float tx1 = tx - 1.0f;
            const float ty = row.ty;
            const float ty1 = ty - 1.0f;
            const int32_t g00 = gradientIndex[column->p0 ^ row.y0];
            const int32_t g10 = gradientIndex[column->p1 ^ row.y0];
            const int32_t g01 = gradientIndex[column->p0 ^ row.y1];
            const int32_t g11 = gradientIndex[column->p1 ^ row.y1];
            const float w00 = (1.0f - sx) * (1.0f - row.sy);
            const float w10 = sx * (1.0f - row.sy);
            const float w01 = (1.0f - sx) * row.sy;
            const float w11 = sx * row.sy;
            // Channels share the lattice points and blend weights and differ only in the table
            // offset c: channel 2 reads entry g + 2.
            for (int c = 0; c < kChannels; ++c) {
                const float* sxT = noise.slopeX + c;
                const float* syT = noise.slopeY + c;
                const float* bT = noise.base + c;
                const float c00 = sxT[g00] * tx + bT[g00] + syT[g00] * ty;
                const float c10 = sxT[g10] * tx1 + bT[g10] + syT[g10] * ty;
                const float c01 = sxT[g01] * tx + bT[g01] + syT[g01] * ty1;
                const float c11 = sxT[g11] * tx1 + bT[g11] + syT[g11] * ty1;
                sum[c] = sum[c] + weights[k] * (w00 * c00 + w10 * c10 + w01 * c01 + w11 * c11);
            }
        }
        for (int c = 0; c < kChannels; ++c) {
            out[c][i] = sum[c] < -a ? -a : std::min(a, sum[c]);
        }
    }
}

void GrainRowSampler::Sample(int y, float* out) const {
    float* const outputs[1] = {out};
    Accumulate<1>(y, outputs);
}

void GrainRowSampler::Sample(int y, float* out0, float* out1, float* out2) const {
    // The three channels read the tables at g, g + 1 and g + 2: one four-lane load covers them
    // (the tables have room for the fourth lane), and every lane repeats the scalar arithmetic
    // operation for operation, so the sums are the same as Accumulate<3> gives.
    const GrainNoise& noise = *noise_;
    OctaveRow rows[GrainNoise::kMaxOctaves];
    float weights[GrainNoise::kMaxOctaves];
    float scaledY = static_cast<float>(y) * noise.frequency[1];
    for (int k = 0; k < octaves_; ++k) {
        rows[k] = RowTerms(noise.octaveOffset[k][1] + scaledY);
        scaledY = scaledY * 2.0f;
        weights[k] = noise.weight[k];
    }
    // The highest g is kGradientCount - 1, and a four-lane load there reaches entry kGradientCount
    // + 2, so the tables must extend past the gradients.
    static_assert(GrainNoise::kTableLength >= GrainNoise::kGradientCount + 4);
    const __m128 high = _mm_set1_ps(noise.amplitude);
    const __m128 low = _mm_set1_ps(-noise.amplitude);
    const uint16_t* const gradientIndex = noise.gradientIndex;
    const Column* column = columns_.data();
    alignas(16) float lanes[4];
    for (int i = 0; i < count_; ++i) {
        __m128 sum = _mm_setzero_ps();
        for (int k = 0; k < octaves_; ++k, ++column) {
            const OctaveRow& row = rows[k];
            const float tx = column->tx;
            const float sx = column->sx;
            const __m128 tx0 = _mm_set1_ps(tx);
            const __m128 tx1 = _mm_set1_ps(tx - 1.0f);
            const __m128 ty0 = _mm_set1_ps(row.ty);
            const __m128 ty1 = _mm_set1_ps(row.ty - 1.0f);
            const int32_t g00 = gradientIndex[column->p0 ^ row.y0];
            const int32_t g10 = gradientIndex[column->p1 ^ row.y0];
            const int32_t g01 = gradientIndex[column->p0 ^ row.y1];
            const int32_t g11 = gradientIndex[column->p1 ^ row.y1];
            const __m128 w00 = _mm_set1_ps((1.0f - sx) * (1.0f - row.sy));
            const __m128 w10 = _mm_set1_ps(sx * (1.0f - row.sy));
            const __m128 w01 = _mm_set1_ps((1.0f - sx) * row.sy);
            const __m128 w11 = _mm_set1_ps(sx * row.sy);
            // The terms are added in the order of the scalar loop, as another order could round
            // differently. g can be any index, hence the unaligned loads.
            const auto corner = [&noise](int32_t g, __m128 dx, __m128 dy) {
                const __m128 slopeX = _mm_loadu_ps(noise.slopeX + g);
                const __m128 base = _mm_loadu_ps(noise.base + g);
                const __m128 slopeY = _mm_loadu_ps(noise.slopeY + g);
                return _mm_add_ps(_mm_add_ps(_mm_mul_ps(slopeX, dx), base), _mm_mul_ps(slopeY, dy));
            };
            const __m128 c00 = corner(g00, tx0, ty0);
            const __m128 c10 = corner(g10, tx1, ty0);
            const __m128 c01 = corner(g01, tx0, ty1);
            const __m128 c11 = corner(g11, tx1, ty1);
            const __m128 blend =
                _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w00, c00), _mm_mul_ps(w10, c10)),
                                      _mm_mul_ps(w01, c01)),
                           _mm_mul_ps(w11, c11));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[k]), blend));
        }
        // sum < -a ? -a : min(a, sum), with min(a, sum) = sum < a ? sum : a.
        const __m128 upper = _mm_min_ps(sum, high);
        // For NaN _mm_min_ps returns its second operand and this comparison is false, so the
        // result is the amplitude, as in the scalar clamp.
        const __m128 below = _mm_cmplt_ps(sum, low);
        _mm_store_ps(lanes, _mm_or_ps(_mm_and_ps(below, low), _mm_andnot_ps(below, upper)));
        out0[i] = lanes[0];
        out1[i] = lanes[1];
        out2[i] = lanes[2];
    }
}

// Builds the column table for this one row and discards it; for several rows over the same span,
// keeping one GrainRowSampler avoids the repeated work.
void SampleGrainNoiseRow(const GrainNoise& noise, int left, int y, int count, float* out) {
    GrainRowSampler(noise, left, count).Sample(y, out);
}

void SampleGrainNoiseRow(const GrainNoise& noise, int left, int y, int count, float* out0,
                         float* out1, float* out2) {
    GrainRowSampler(noise, left, count).Sample(y, out0, out1, out2);
}
