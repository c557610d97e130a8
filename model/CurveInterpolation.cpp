/*
 * Turns control points into cubic coefficients by filling a square system and reducing it in
 * place. Columns 4i to 4i + 3 stand for c0 to c3 of segment i, and the row builders, the solver
 * and the final copy all rely on that numbering. After Solve has run to its end, the constant of
 * row k is the value of unknown k, whatever rows were swapped on the way.
 */
#include "model/CurveInterpolation.h"

#include <cmath>
#include <utility>

namespace {

using Equation = DynamicEquation<float>;

// Row: the cubic of `segment` at x equals y.
void SetPassesThrough(Equation& row, std::size_t segment, float x, float y) {
    const std::size_t c = 4 * segment;
    row[c] = 1.0f;
    row[c + 1] = x;
    row[c + 2] = x * x;
    row[c + 3] = x * x * x;
    row.Constant() = y;
}

// Row: the second derivative of `segment` at x is zero.
void SetFlatCurvature(Equation& row, std::size_t segment, float x) {
    const std::size_t c = 4 * segment;
    // The second derivative is 2 c2 + 6 c3 x; the constant keeps the zero it was constructed with.
    row[c + 2] = 2.0f;
    row[c + 3] = 6.0f * x;
}

// Forward elimination with partial pivoting and back substitution. A pivot below 1e-10 stops at
// once; the constants as they stand are then the answer.
void Solve(std::vector<Equation>& rows) {
    const std::size_t m = rows.size();
    for (std::size_t h = 0; h < m; ++h) {
        // The swap is needed even for well spaced points: with three points, row 3 describes
        // segment 1 and holds 0 in column 3, so it cannot serve as that column's pivot.
        std::size_t pivotRow = h;
        float largest = std::fabs(rows[h][h]);
        for (std::size_t r = h + 1; r < m; ++r) {
            const float magnitude = std::fabs(rows[r][h]);
            if (magnitude > largest) {
                largest = magnitude;
                pivotRow = r;
            }
        }
        if (largest < 1e-10f)
            return;
        if (pivotRow != h)
            std::swap(rows[pivotRow], rows[h]);

        Equation& pivot = rows[h];
        const float divisor = pivot[h];
        // Columns left of h are already zero in this row, so the work starts right of the pivot.
        for (std::size_t j = h + 1; j < m; ++j)
            pivot[j] = pivot[j] / divisor;
        pivot.Constant() = pivot.Constant() / divisor;
        pivot[h] = 1.0f;

        for (std::size_t r = h + 1; r < m; ++r) {
            Equation& row = rows[r];
            const float factor = row[h];
            for (std::size_t j = h + 1; j < m; ++j)
                row[j] = row[j] - factor * pivot[j];
            row.Constant() = row.Constant() - factor * pivot.Constant();
            row[h] = 0.0f;
        }
    }
    // Row 0 has nothing above it, so the loop ends at 1. The caller passes at least four rows, so
    // m - 1 cannot wrap.
    for (std::size_t r = m - 1; r >= 1; --r) {
        for (std::size_t k = 0; k < r; ++k) {
            rows[k].Constant() = rows[k].Constant() - rows[k][r] * rows[r].Constant();
            rows[k][r] = 0.0f;
        }
    }
}

}  // namespace

void BuildCurveSegments(const std::vector<CurvePoint>& points,
                        std::vector<CurveSegment>& segments) {
    const std::size_t n = points.size();
    if (n < 2)
        return;
    // The equations match the unknowns: three for the first segment, four per inner point and one
    // at the end. Three points give 3 + 4 + 1 = 8 = 4 * 2.
    const std::size_t m = 4 * (n - 1);
    std::vector<Equation> rows(m, Equation(m));

    std::size_t row = 0;
    SetPassesThrough(rows[row++], 0, points[0].x, points[0].y);
    SetPassesThrough(rows[row++], 0, points[1].x, points[1].y);
    SetFlatCurvature(rows[row++], 0, points[0].x);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const float x = points[i].x;
        SetPassesThrough(rows[row++], i, x, points[i].y);
        SetPassesThrough(rows[row++], i, points[i + 1].x, points[i + 1].y);

        const std::size_t prev = 4 * (i - 1), cur = 4 * i;
        // The slope of the current cubic minus that of the previous one is zero at the shared
        // point.
        Equation& slope = rows[row++];
        slope[prev + 1] = -1.0f;
        slope[prev + 2] = -2.0f * x;
        slope[prev + 3] = -3.0f * x * x;
        slope[cur + 1] = 1.0f;
        slope[cur + 2] = 2.0f * x;
        slope[cur + 3] = 3.0f * x * x;

        Equation& curvature = rows[row++];
        curvature[prev + 2] = -2.0f;
        curvature[prev + 3] = -6.0f * x;
        curvature[cur + 2] = 2.0f;
        curvature[cur + 3] = 6.0f * x;
    }
    SetFlatCurvature(rows[row++], n - 2, points[n - 1].x);

    Solve(rows);

    segments.reserve(segments.size() + n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        segments.push_back({points[i].x, points[i + 1].x, rows[4 * i].Constant(),
                            rows[4 * i + 1].Constant(), rows[4 * i + 2].Constant(),
                            rows[4 * i + 3].Constant()});
    }
}
