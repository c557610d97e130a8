// The seeded noise generators: table set-up in the binding draw order (checked against a
// step-by-step reference), sampling properties and the row sampler against a per-pixel
// reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "film/effects/NoiseField.h"
#include "imaging/core/RandomGenerator.h"

namespace {

// Uses the same cell size in both directions and hands one seed to the constructor and to
// Initialize, so a field is fully determined by these arguments.
std::unique_ptr<NoiseField<float>> MakeField(int seed, float cell, float amplitude, float scale,
                                             bool quintic = true) {
    auto field = std::make_unique<NoiseField<float>>(seed);
    field->Initialize(cell, cell, amplitude, seed, scale, quintic);
    return field;
}

TEST(NoiseField, TablesFollowTheDrawOrder) {
    const int seed = 1234;
    const float amplitude = 2.5f;
    auto field = MakeField(seed, 10.0f, amplitude, 2.0f);

    // Reference, step by step: shuffle both lattice tables in step with one generator...
    std::vector<int> perm(4096), index(4096);
    RandomGenerator g1(seed);
    for (int i = 0; i < 4096; ++i) {
        perm[i] = i;
        index[i] = i % 256;
    }
    for (int k = 0; k < 4096; ++k) {
        // The partner is drawn from the whole table at every step, not just from the entries still
        // to come. Narrowing the range would give a different table for the same seed.
        const int j = g1.NextInt(4096);
        std::swap(perm[k], perm[j]);
        // Making the same swap in both tables keeps index[k] equal to perm[k] % 256, which is
        // checked further down.
        std::swap(index[k], index[j]);
    }
    // ...then fill the value ramp and shuffle it with a fresh generator of the same seed.
    std::vector<float> values(258);
    // Starting again from the seed makes the value table independent of how many numbers the
    // lattice shuffle has used up.
    RandomGenerator g2(seed);
    for (int i = 0; i < 258; ++i) {
        // The product is formed in double and narrowed before the offset and the factor 1.2 are
        // applied. The values are compared exactly, so this order of rounding matters. With
        // amplitude 2.5 the ramp runs from -3 at i = 0 to 3 at i = 257.
        values[i] =
            (-amplitude + static_cast<float>(double(2.0f * amplitude) * (i / 257.0))) * 1.2f;
    }
    for (int i = 0; i < 258; ++i) {
        std::swap(values[i], values[g2.NextInt(258)]);
    }
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(field->permutation[i], perm[i]) << i;
        ASSERT_EQ(field->valueIndex[i], index[i]) << i;
        ASSERT_EQ(field->valueIndex[i], field->permutation[i] % 256);
    }
    ASSERT_EQ(field->valueCount, 258);
    for (int i = 0; i < 258; ++i) {
        ASSERT_EQ(field->values[i], values[i]) << i;
    }
    // The scale divides the cell: 10 / 2 = 5, and the frequency is its reciprocal, 0.2.
    EXPECT_FLOAT_EQ(field->cellSize[0], 5.0f);
    EXPECT_FLOAT_EQ(field->frequency[1], 0.2f);
    // The ramp runs from -1.2 A to +1.2 A.
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    EXPECT_FLOAT_EQ(*lo, -1.2f * amplitude);
    EXPECT_NEAR(*hi, 1.2f * amplitude, 1e-5f);
}

TEST(NoiseField, SamplesAreReproducibleAndSeedsDiffer) {
    auto a = MakeField(7, 13.0f, 1.0f, 1.0f);
    auto b = MakeField(7, 13.0f, 1.0f, 1.0f);
    auto c = MakeField(8, 13.0f, 1.0f, 1.0f);
    int differing = 0;
    for (int y = -40; y < 40; y += 3) {
        for (int x = -40; x < 40; x += 3) {
            const float va = a->SampleClamped(x, y);
            EXPECT_EQ(std::bit_cast<uint32_t>(va), std::bit_cast<uint32_t>(b->SampleClamped(x, y)));
            // Counts the points where the two seeds differ. The grid has 27 x 27 = 729 points, and
            // more than 600 must differ, which leaves room for chance matches and for samples
            // clamped to the same limit.
            differing += va != c->SampleClamped(x, y);
            EXPECT_TRUE(std::isfinite(a->Sample(x * 0.7f, y * 1.3f)));
        }
    }
    EXPECT_GT(differing, 600);
}

TEST(NoiseField, LatticePointsClampingPeriodAndZeroAmplitude) {
    auto field = MakeField(99, 4.0f, 1.0f, 1.0f, false);
    // At a lattice point both weights vanish: half the value of that point's slot.
    for (const auto& [x, y] : {std::pair{8, 12}, {-4, 0}, {400, -16}}) {
        // The mask wraps negative cells to the far end of the table: x = -4 is cell -1 and becomes
        // 4095, y = -16 is cell -4 and becomes 4092.
        const int lx = static_cast<int>(std::floor(x / 4.0f)) & 4095;
        const int ly = static_cast<int>(std::floor(y / 4.0f)) & 4095;
        // Both operands are below 4096, so their exclusive or is too and stays a valid index.
        const int g = field->valueIndex[field->permutation[lx] ^ ly];
        EXPECT_EQ(field->Sample(x, y), field->values[g] * 0.5f) << x << "," << y;
    }
    // The pattern repeats every 4096 cells, also across negative coordinates.
    for (int x = -37; x < 40; x += 7) {
        // With a cell of 4 the period is 4096 x 4 = 16384 units. Dividing by 4 is exact in float,
        // so the repeated sample can be compared without a tolerance.
        EXPECT_EQ(field->Sample(x, 5), field->Sample(x + 4096 * 4, 5));
        EXPECT_EQ(field->Sample(x, 5), field->Sample(x, 5 - 4096 * 4));
    }
    float largest = 0.0f;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The odd step sizes land between lattice points, where the blended slopes can exceed
            // the amplitude.
            const float clamped = field->SampleClamped(x * 0.37f, y * 0.41f);
            EXPECT_LE(std::fabs(clamped), 1.0f);
            largest = std::max(largest, std::fabs(field->Sample(x * 0.37f, y * 0.41f)));
        }
    }
    EXPECT_GT(largest, 1.0f);  // the unclamped sample passes the amplitude
    EXPECT_LE(largest, 3.0f * 1.2f);

    // With amplitude 0 the whole value ramp is zero, so samples at any position must be exactly 0.
    auto flat = MakeField(5, 9.0f, 0.0f, 1.0f);
    for (int i = -20; i < 20; ++i) {
        EXPECT_EQ(flat->Sample(i * 1.7f, i * 0.3f), 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<GrainNoise> MakeGrain(int seed, float cell, float persistence = 0.5f,
                                      int octaves = 0) {
    auto noise = std::make_unique<GrainNoise>();
    FillGrainNoiseTables(*noise, seed);
    // An octave count of 0 leaves the number of octaves to the persistence, while a positive count
    // fixes it.
    SetUpGrainNoise(*noise, cell, cell, 1.0f, seed, persistence, 1.0f, octaves);
    return noise;
}

// Each octave weighs persistence times the one before, and the weights are then scaled to add up
// to 1.33. Persistence 0.2 gives 1, 0.2 and 0.04, or 25 : 5 : 1, so the first weight is 1.33 x 25
// / 31. The next raw weight, 0.008, is below 0.03 and is dropped.
TEST(GrainNoise, OctaveWeights) {
    struct Case {
        float persistence;
        int requested;
        int count;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {0.5f, 0, 5, {0.6865f, 0.3432f, 0.1716f, 0.0858f, 0.0429f}},
        {0.01f, 0, 1, {1.33f}},  // the second weight falls below 0.03 at once
        {0.2f, 0, 3, {1.33f * 25 / 31, 1.33f * 5 / 31, 1.33f * 1 / 31}},
        {0.5f, 2, 2, {1.33f * 2 / 3, 1.33f / 3}},
    };
    for (const Case& c : cases) {
        auto noise = MakeGrain(3, 2.0f, c.persistence, c.requested);
        ASSERT_EQ(noise->octaveCount, c.count) << c.persistence;
        float sum = 0.0f;
        for (int k = 0; k < c.count; ++k) {
            EXPECT_NEAR(noise->weight[k], c.weights[k], 1e-4f) << c.persistence << " octave " << k;
            sum += noise->weight[k];
        }
        EXPECT_NEAR(sum, 1.33f, 1e-5f);
    }
}

TEST(GrainNoise, TablesFollowTheDrawOrder) {
    const int seed = 4321;
    auto noise = MakeGrain(seed, 3.0f);
    std::vector<int> perm(8192), index(8192);
    RandomGenerator g1(seed);
    for (int i = 0; i < 8192; ++i) {
        perm[i] = i;
        index[i] = i % 512;
    }
    for (int i = 0; i < 8192; ++i) {
        const int j = g1.NextInt(8192);
        std::swap(perm[i], perm[j]);
        std::swap(index[i], index[j]);
    }
    // Each table holds 258 pairs of cosine and sine, which makes 516 floats.
    std::vector<float> sx(516), sy(516), base(516);
    RandomGenerator g2(seed);
    // The draw is narrowed to float, multiplied in double by a full turn, and narrowed again. The
    // tables are compared exactly, so both roundings must be kept.
    auto angle = [&] {
        return static_cast<float>(double(static_cast<float>(RandomDouble(g2.state, 1.0))) *
                                  6.283185308);
    };
    for (int i = 0; i < 258; ++i) {
        // One generator feeds all three tables, so the order of draws is binding: x slope, y
        // slope, then base for each entry. The base vectors have half the length of the slopes.
        float a = angle();
        sx[2 * i] = std::cos(a);
        sx[2 * i + 1] = std::sin(a);
        a = angle();
        sy[2 * i] = std::cos(a);
        sy[2 * i + 1] = std::sin(a);
        a = angle();
        base[2 * i] = std::cos(a) * 0.5f;
        base[2 * i + 1] = std::sin(a) * 0.5f;
    }
    for (int i = 0; i < 516; ++i) {
        // The three tables take turns within each step, so shuffling them one after another would
        // give other results. Partners come from 0 to 514, and the last float moves only when i
        // reaches it. Single floats are swapped, not pairs.
        std::swap(sx[i], sx[g2.NextInt(515)]);
        std::swap(sy[i], sy[g2.NextInt(515)]);
        std::swap(base[i], base[g2.NextInt(515)]);
    }
    EXPECT_EQ(noise->tableLength, 516);
    for (int i = 0; i < 8192; ++i) {
        ASSERT_EQ(noise->permutation[i], perm[i]);
        ASSERT_EQ(noise->gradientIndex[i], index[i]);
    }
    for (int i = 0; i < 516; ++i) {
        ASSERT_EQ(noise->slopeX[i], sx[i]) << i;
        ASSERT_EQ(noise->slopeY[i], sy[i]) << i;
        ASSERT_EQ(noise->base[i], base[i]) << i;
    }
}

// The row sampler, written the obvious way: every pixel, every channel, every octave.
float ReferenceGrain(const GrainNoise& n, int x, int y, int o) {
    float sum = 0.0f;
    float scaledX = static_cast<float>(x) * n.frequency[0];
    float scaledY = static_cast<float>(y) * n.frequency[1];
    for (int k = 0; k < n.octaveCount; ++k) {
        // The offset is added after scaling and is not doubled with the position, so it stays a
        // fixed shift for each octave.
        const float gx = n.octaveOffset[k][0] + scaledX;
        const float gy = n.octaveOffset[k][1] + scaledY;
        scaledX *= 2.0f;
        scaledY *= 2.0f;
        // The cast truncates towards zero, which gives the cell to the left only while the
        // coordinate is not negative.
        const int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
        const float tx = gx - ix, ty = gy - iy;
        // Smoothstep weights with a flat slope at both cell edges: a fraction of 0.25 becomes
        // 0.0625 x 2.5 = 0.15625.
        const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        auto corner = [&](int xa, int yb, float dx, float dy) {
            // The index is at most 511 and the channel offset o at most 2 in the test below, so
            // the largest position read is 513, inside the 516 entries.
            const int g = n.gradientIndex[n.permutation[xa & 8191] ^ (yb & 8191)];
            return n.slopeX[g + o] * dx + n.base[g + o] + n.slopeY[g + o] * dy;
        };
        // Every corner gets the distance measured from itself, hence tx - 1 and ty - 1 on the far
        // sides.
        const float c00 = corner(ix, iy, tx, ty);
        const float c10 = corner(ix + 1, iy, tx - 1, ty);
        const float c01 = corner(ix, iy + 1, tx, ty - 1);
        const float c11 = corner(ix + 1, iy + 1, tx - 1, ty - 1);
        const float v =
            (1 - sx) * (1 - sy) * c00 + sx * (1 - sy) * c10 + (1 - sx) * sy * c01 + sx * sy * c11;
        sum += n.weight[k] * v;
    }
    // The weights add up to 1.33, so the sum can pass the amplitude and has to be clamped.
    return sum < -n.amplitude ? -n.amplitude : std::min(n.amplitude, sum);
}

TEST(NoiseField, RowSamplerMatchesSampleClamped) {
    for (const bool quintic : {true, false}) {
        for (const float cell : {1.0f, 7.3f, 180.0f}) {
            auto field = MakeField(23, cell, 4.0f, 1.5f, quintic);
            for (const int left : {-37, 0, 4090}) {  // negative columns and the lattice wrap
                const int count = 211;
                // The sampler is built once for a range of columns and then used for several rows,
                // so no row may leave anything behind that changes the next. Starting at -37, the
                // 211 columns also cross zero.
                const NoiseFieldRowSampler sampler(*field, left, count);
                std::vector<float> row(count);
                for (const int y : {-5, 0, 1, 333, 8191}) {
                    sampler.SampleClamped(y, row.data());
                    for (int i = 0; i < count; ++i) {
                        ASSERT_EQ(std::bit_cast<uint32_t>(row[i]),
                                  std::bit_cast<uint32_t>(field->SampleClamped(left + i, y)))
                            << quintic << " " << cell << " " << left + i << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(GrainNoise, RowSamplerMatchesThePerPixelReference) {
    for (float cell : {1.0f, 1.667f, 4.5f}) {
        auto noise = MakeGrain(77, cell);
        const int left = 1000, count = 300;
        std::vector<float> one(count), h(count), s(count), v(count);
        for (int y : {0, 1, 517, 2999}) {
            SampleGrainNoiseRow(*noise, left, y, count, one.data());
            // The form with three outputs must give the same first channel as the form with one.
            // The other two read the same tables shifted by one and two entries.
            SampleGrainNoiseRow(*noise, left, y, count, h.data(), s.data(), v.data());
            for (int i = 0; i < count; ++i) {
                const float ref = ReferenceGrain(*noise, left + i, y, 0);
                ASSERT_EQ(one[i], ref) << cell << " " << i << " " << y;
                ASSERT_EQ(h[i], ref);
                ASSERT_EQ(s[i], ReferenceGrain(*noise, left + i, y, 1));
                ASSERT_EQ(v[i], ReferenceGrain(*noise, left + i, y, 2));
                ASSERT_LE(std::fabs(v[i]), 1.0f);
            }
            EXPECT_NE(h, s);  // the three channels are decorrelated
        }
    }
}

TEST(GrainNoise, RowsDoNotDependOnWhereTheyStartAndRepeatEvery8192Cells) {
    auto noise = MakeGrain(11, 2.0f);
    std::vector<float> whole(200), part(50);
    SampleGrainNoiseRow(*noise, 100, 37, 200, whole.data());
    SampleGrainNoiseRow(*noise, 173, 37, 50, part.data());
    for (int i = 0; i < 50; ++i) {
        // Column 173 is entry 73 of the row that starts at 100. Exact equality means a pixel
        // depends on its absolute position alone, so tiles join without seams.
        EXPECT_EQ(part[i], whole[73 + i]);
    }
    auto single = MakeGrain(11, 1.0f, 0.5f, 1);  // one octave, no offset
    std::vector<float> a(20), b(20);
    SampleGrainNoiseRow(*single, 5, 9, 20, a.data());
    // With a cell of 1 a shift of 8192 pixels is exactly one period of the lattice, in both
    // directions.
    SampleGrainNoiseRow(*single, 5 + 8192, 9 + 8192, 20, b.data());
    EXPECT_EQ(a, b);
}

}  // namespace
