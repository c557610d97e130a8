#pragma once

// Natural cubic spline through a tone-curve channel's control points.
//
// Conventions: points come sorted by ascending x, at least two of them. The curve is one cubic
// per interval between neighbouring points, in the absolute input x (not a local parameter),
// passing through every point, with equal slope and curvature at inner points and zero
// curvature at both ends. All conditions are written as one dense linear system and solved by
// Gaussian elimination with partial pivoting, in single precision; with at most 25 points the
// system has at most 96 unknowns, and it is solved only when the points change.
// No Qt here: the render kernels evaluate segments.

#include <cstddef>
#include <vector>

struct CurvePoint {
    float x;
    float y;
};

// y = c0 + c1 x + c2 x^2 + c3 x^3 for x in [x0, x1].
struct CurveSegment {
    float x0, x1;
    float c0, c1, c2, c3;

    float Evaluate(float x) const { return ((c3 * x + c2) * x + c1) * x + c0; }
};

// One linear equation: coefficients . unknowns = constant.
template <typename T>
class DynamicEquation {
public:
    explicit DynamicEquation(std::size_t length) : coefficients_(length, T(0)) {}

    std::size_t Length() const { return coefficients_.size(); }
    T& operator[](std::size_t i) { return coefficients_[i]; }
    const T& operator[](std::size_t i) const { return coefficients_[i]; }
    T& Constant() { return constant_; }
    const T& Constant() const { return constant_; }

private:
    std::vector<T> coefficients_;
    T constant_ = T(0);
};

// Appends the points.size() - 1 segments to `segments` (the caller empties it first). Points so
// close together that a pivot falls below 1e-10 still give all segments: their coefficients are
// the partly eliminated constants. Fewer than two points append nothing.
void BuildCurveSegments(const std::vector<CurvePoint>& points, std::vector<CurveSegment>& segments);
