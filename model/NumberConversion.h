#pragma once
// Conversions of numbers read from setting texts. A text that is no number,
// or no finite one, reads as 0: infinities and NaN have no meaning for any
// parameter and would turn into undefined integer conversions further on.

#include <QString>
#include <climits>
#include <cmath>

// Truncates toward zero, clamped into the int range so that a huge text cannot
// overflow the conversion; NaN gives 0.
inline int TruncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (truncated <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(truncated);
}

// The text as a single-precision number; 0 when it is none or not finite
// (also when it overflows the float range).
inline float FiniteFloatOrZero(const QString& text) {
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

// Positions and sizes derived from settings, computed in floating point,
// become ints only within this bound: far beyond any image, yet safe to add
// image coordinates to.
constexpr double kMaxDerivedPixels = 16777216.0;

// floor(value) limited to ±kMaxDerivedPixels; NaN gives 0.
inline int FloorToPixel(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(
        std::floor(std::fmin(std::fmax(value, -kMaxDerivedPixels), kMaxDerivedPixels)));
}
