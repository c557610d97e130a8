#pragma once
// Modulo helpers for wrapping texture, noise and random positions: the result never takes the
// sign of a negative dividend. Both rely on the truncating remainder of % and fmodf; a divisor of
// 0 is the caller's fault.

#include <cmath>
#include <cstdint>

// For b > 0 the result lies in 0 .. b - 1.
constexpr int32_t PositiveMod(int32_t a, int32_t b) {
    const int32_t r = a % b;
    return r < 0 ? r + b : r;
}

// Single precision throughout. The second fmodf turns a sum that rounds up to exactly b into 0,
// so for b > 0 the result lies in [0, b).
inline float PositiveFmod(float a, float b) {
    float r = std::fmod(a, b);
    if (r < 0.0f) {
        r = r + b;
    }
    return std::fmod(r, b);
}
