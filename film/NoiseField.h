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

#include <cstdint>
#include <memory>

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

    int32_t permutation[kLatticeSize];
    int32_t valueIndex[kLatticeSize];  // 0..255, shuffled together with permutation
    float amplitude = 0.0f;
    float cellSize[2] = {1.0f, 1.0f};
    float frequency[2] = {1.0f, 1.0f};
    int32_t valueCount = kTableSize + 2;
    bool quintic = false;
    std::unique_ptr<float[]> values;  // valueCount entries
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
    int32_t permutation[kLatticeSize];
    int32_t gradientIndex[kLatticeSize];  // 0..511, shuffled together with permutation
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
