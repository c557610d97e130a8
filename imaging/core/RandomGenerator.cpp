#include "imaging/core/RandomGenerator.h"

#include <ctime>

namespace {

int32_t TimeSeed() {
    // The low 32 bits of the seconds count, taken as a signed value.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr))));
}

}  // namespace

RandomGenerator::RandomGenerator() : state(Seed(TimeSeed())) {}

RandomGenerator::RandomGenerator(int32_t seed) : state(Seed(seed)) {}

int32_t RandomGenerator::NextInt(int32_t n) {
    state = Step(state);
    return state % n;
}

void SeedFromTime(int32_t& state) {
    state = RandomGenerator::Seed(TimeSeed());
}

int32_t RandomInRange(int32_t& state, int32_t lo, int32_t hi) {
    state = RandomGenerator::Step(state);
    // The span in 64 bits: hi - lo may pass 2^31 for ranges across zero.
    const int64_t span = int64_t{hi} - lo;
    return static_cast<int32_t>(lo + state % span);
}

double RandomDouble(int32_t& state, double scale) {
    state = RandomGenerator::Step(state);
    return state / 2147483647.0 * scale;
}

float RandomFloat(int32_t& state) {
    state = RandomGenerator::Step(state);
    return static_cast<float>(state) * (1.0f / 2147483648.0f);
}
