#pragma once
// The two seeded gradient-noise generators of the film effects.
//
// NoiseField<float>: single-octave lattice noise with a clamped variant; the vignette displaces
// its edge with two of them. GrainNoise: a plain record of multi-octave lattice noise whose rows
// the grain passes evaluate, with three decorrelated channels (offsets 0, 1, 2).
//
// Both are pure functions of the seed and of absolute render coordinates, so every task builds
// its own instance from the same seed and tiles join without seams. All draws come from the
// Park-Miller RandomGenerator, and the order of the draws is part of the format: a stored
// setting's Random Seed must give the same vignette edge when it is loaded again. Each instance
// belongs to one thread; set-up writes it, sampling only reads it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Base of two-dimensional scalar fields.
class NewField {
public:
    virtual ~NewField() = default;
};

template <typename T>
class NoiseField;

template <>
class NoiseField<float> final : public NewField {
public:
    static constexpr int kLatticeSize = 4096;
    static constexpr int kLatticeMask = kLatticeSize - 1;
    static constexpr int kTableSize = 256;

    // Shuffles the lattice tables from the seed; use only after Initialize.
    explicit NoiseField(int32_t seed);
    ~NoiseField() override = default;
    NoiseField(const NoiseField&) = delete;
    NoiseField& operator=(const NoiseField&) = delete;

    // Fills and shuffles the value table (a fresh generator from the same seed), stores the
    // amplitude, the curve and the cell size divided by scaleFactor.
    void Initialize(float cellSizeX, float cellSizeY, float amplitude_, int32_t seed,
                    float scaleFactor, bool quintic_);

    // Interpolated lattice value; can reach 3 x amplitude in magnitude.
    virtual float Sample(float x, float y) const;
    virtual float Sample(int x, int y) const {
        return Sample(static_cast<float>(x), static_cast<float>(y));
    }
    // The sample limited to [-amplitude, amplitude].
    virtual float SampleClamped(float x, float y) const;
    virtual float SampleClamped(int x, int y) const {
        return SampleClamped(static_cast<float>(x), static_cast<float>(y));
    }

    // The bodies of Sample and SampleClamped, for per-pixel loops that hold the concrete field.
    float Value(float x, float y) const;
    float ClampedValue(float x, float y) const {
        const float v = Value(x, y);
        return v < -amplitude ? -amplitude : std::min(amplitude, v);
    }

    int32_t permutation[kLatticeSize];
    int32_t valueIndex[kLatticeSize];  // 0..255, shuffled together with permutation
    float amplitude = 0.0f;
    float cellSize[2] = {1.0f, 1.0f};
    float frequency[2] = {1.0f, 1.0f};
    int32_t valueCount = kTableSize + 2;
    bool quintic = false;
    std::unique_ptr<float[]> values;  // valueCount entries
};

inline float NoiseField<float>::Value(float x, float y) const {
    const float fx = x * frequency[0];
    const float fy = y * frequency[1];
    const float floorX = std::floor(fx);
    const float floorY = std::floor(fy);
    const auto ix = static_cast<int32_t>(floorX);
    const auto iy = static_cast<int32_t>(floorY);
    const float tx = fx - floorX;
    const float ty = fy - floorY;
    float sx;
    float sy;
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
        const int32_t g = valueIndex[permutation[xa] ^ yb];
        return v[g] * 0.5f + v[g + 1] * dx + v[g + 2] * dy;
    };
    const float c00 = corner(x0, y0, tx, ty);
    const float c10 = corner(x1, y0, tx - 1.0f, ty);
    const float c01 = corner(x0, y1, tx, ty - 1.0f);
    const float c11 = corner(x1, y1, tx - 1.0f, ty - 1.0f);
    return (1.0f - sx) * (1.0f - sy) * c00 + sx * (1.0f - sy) * c10 + (1.0f - sx) * sy * c01 +
           sx * sy * c11;
}

// ClampedValue of one field at the integer points of a span of columns, row by row: the column
// terms (lattice columns, fraction, curve weight) are formed once and the row terms once per row,
// so a pass pays per pixel only for the lattice lookups and the blend. Gives exactly what
// ClampedValue gives. Keeps a pointer to the field, which must outlive it.
class NoiseFieldRowSampler {
public:
    NoiseFieldRowSampler(const NoiseField<float>& field, int left, int count);

    // out[i] = field.ClampedValue(left + i, y) for i < count.
    void SampleClamped(int y, float* out) const;

private:
    struct Column {
        int32_t p0;  // permutation of the lattice column and of the next one
        int32_t p1;
        float tx;
        float sx;
    };

    const NoiseField<float>* field_;
    std::vector<Column> columns_;
};

struct GrainNoise {
    static constexpr int kMaxOctaves = 5;
    static constexpr int kLatticeSize = 8192;
    static constexpr int kLatticeMask = kLatticeSize - 1;
    static constexpr int kGradientCount = 512;
    static constexpr int kTableLength = 516;

    int32_t octaveCount = 0;
    float weight[kMaxOctaves] = {};
    float octaveOffset[kMaxOctaves][2] = {};
    float amplitude = 0.0f;
    float cellSize[2] = {1.0f, 1.0f};
    float frequency[2] = {1.0f, 1.0f};
    // 16-bit entries keep both lattice tables (0..8191 and 0..511) inside the first-level cache.
    uint16_t permutation[kLatticeSize];
    uint16_t gradientIndex[kLatticeSize];  // 0..511, shuffled together with permutation
    float persistence = 0.0f;
    int32_t tableLength = kTableLength;
    float slopeX[kTableLength];
    float slopeY[kTableLength];
    float base[kTableLength];
};

// The lattice tables of a GrainNoise from the seed (done before SetUpGrainNoise).
void FillGrainNoiseTables(GrainNoise& noise, int32_t seed);

// Gradient tables, scales, octave weights and offsets. requestedOctaves 0 picks the count from
// the persistence (every octave whose normalised weight is at least 0.03, at most 5).
void SetUpGrainNoise(GrainNoise& noise, float cellSizeX, float cellSizeY, float amplitude,
                     int32_t seed, float persistence, float scaleFactor, int requestedOctaves);

// The summed, clamped noise of row y for x = left .. left + count - 1 (coordinates >= 0), for the
// channel offset 0, or for the offsets 0, 1 and 2 into three arrays.
void SampleGrainNoiseRow(const GrainNoise& noise, int left, int y, int count, float* out);
void SampleGrainNoiseRow(const GrainNoise& noise, int left, int y, int count, float* out0,
                         float* out1, float* out2);

// The rows of one column span: the column terms of every octave (lattice column, fraction and
// smooth weight) are formed once, so a pass over many rows pays only for the row terms. Gives
// exactly what SampleGrainNoiseRow gives. Keeps a pointer to the noise, which must outlive it.
class GrainRowSampler {
public:
    GrainRowSampler(const GrainNoise& noise, int left, int count);

    void Sample(int y, float* out) const;
    void Sample(int y, float* out0, float* out1, float* out2) const;

private:
    struct Column {
        uint16_t p0;  // permutation of the lattice column and of the next one
        uint16_t p1;
        float tx;
        float sx;
    };

    template <int kChannels>
    void Accumulate(int y, float* const* out) const;

    const GrainNoise* noise_;
    int count_;
    int octaves_;
    std::vector<Column> columns_;  // column by column, octave by octave
};
