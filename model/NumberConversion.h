#pragma once
// Conversions of numbers read from setting texts.

#include <climits>
#include <cmath>

// Truncates toward zero, clamped into the int range so that a huge text cannot
// overflow the conversion.
inline int TruncateToInt(double value) {
    const double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (truncated <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(truncated);
}
