#pragma once
// The Park-Miller minimal standard generator (multiplier 16807, modulus 2^31 - 1, Schrage's
// method), as a small object and as free functions over a bare int32 state so that callers can
// keep the state inside their own records.
//
// A valid state lies in 1 .. 2147483646. Every draw advances the state first and then maps the
// new state. Seeding runs one step past the seed, so a fresh generator never returns its seed.
// Not shared between threads: every user keeps its own generator or state.

#include <cstdint>

#include "imaging/core/PositiveMod.h"

class RandomGenerator {
public:
    int32_t state;

    // Seeded from the calendar time in seconds.
    RandomGenerator();
    explicit RandomGenerator(int32_t seed);

    // n > 0; returns 0 .. n - 1.
    int32_t NextInt(int32_t n);

    // 16807 * x mod (2^31 - 1) for x in 1 .. 2147483646.
    static constexpr int32_t Step(int32_t x) {
        const int32_t t = 16807 * (x % 127773) - 2836 * (x / 127773);
        return t <= 0 ? t + 2147483647 : t;
    }

    // The state a seed gives: Step(PositiveMod(s, 2147483646) + 1). Seeds that differ by
    // 2147483646 give the same sequence.
    static constexpr int32_t Seed(int32_t s) { return Step(PositiveMod(s, 2147483646) + 1); }
};

// state = Seed(low 32 bits of the calendar time in seconds).
void SeedFromTime(int32_t& state);

// hi > lo; returns lo .. hi - 1.
int32_t RandomInRange(int32_t& state, int32_t lo, int32_t hi);

// Strictly between 0 and scale.
double RandomDouble(int32_t& state, double scale);

// In (0, 1], single precision: exactly 1 for states of 2147483584 and above.
float RandomFloat(int32_t& state);
