/*
 * Checks the builder that turns curve points into cubic segments, one for each pair of
 * neighbouring points. Build starts from an empty list, and the tests then compare coefficients or
 * evaluate the polynomials at the joints. Slope and Curvature differentiate a segment by hand, so
 * smoothness is judged without help from the code under test.
 */
#include "model/CurveInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<CurveSegment> Build(const std::vector<CurvePoint>& points) {
    std::vector<CurveSegment> segments;
    BuildCurveSegments(points, segments);
    return segments;
}

// First derivative of c0 + c1 x + c2 x² + c3 x³. The x is the curve's own input, not a distance
// from the segment's start, so two neighbours can be compared at the same x.
float Slope(const CurveSegment& s, float x) {
    return s.c1 + 2 * s.c2 * x + 3 * s.c3 * x * x;
}
float Curvature(const CurveSegment& s, float x) {
    return 2 * s.c2 + 6 * s.c3 * x;
}

struct SegmentCase {
    std::vector<CurvePoint> points;
    std::vector<CurveSegment> expected;
};

TEST(CurveInterpolation, WorkedCoefficients) {
    // Two points give a straight line: slope 0.8 / 0.6, and at x = 0 the value 0.1 - 0.2 * 0.8 /
    // 0.6 = -0.1 / 0.6. This shows that c0 belongs to x = 0 and not to the segment's start.
    const SegmentCase cases[] = {
        {{{0, 0}, {1, 1}}, {{0, 1, 0, 1, 0, 0}}},
        {{{0.2f, 0.1f}, {0.8f, 0.9f}}, {{0.2f, 0.8f, -0.1f / 0.6f, 0.8f / 0.6f, 0, 0}}},
        {{{0, 0}, {0.5f, 0.7f}, {1, 1}},
         {{0, 0.5f, 0, 1.6f, 0, -0.8f}, {0.5f, 1, -0.2f, 2.8f, -2.4f, 0.8f}}},
    };
    for (const auto& c : cases) {
        const auto segments = Build(c.points);
        ASSERT_EQ(segments.size(), c.expected.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const CurveSegment& got = segments[i];
            const CurveSegment& want = c.expected[i];
            EXPECT_EQ(got.x0, want.x0);
            EXPECT_EQ(got.x1, want.x1);
            EXPECT_NEAR(got.c0, want.c0, 2e-6f) << "segment " << i;
            EXPECT_NEAR(got.c1, want.c1, 2e-6f) << "segment " << i;
            EXPECT_NEAR(got.c2, want.c2, 2e-6f) << "segment " << i;
            EXPECT_NEAR(got.c3, want.c3, 2e-6f) << "segment " << i;
        }
    }
}

TEST(CurveInterpolation, ThreePointsJoinSmoothlyAndEndStraight) {
    const auto s = Build({{0, 0}, {0.5f, 0.7f}, {1, 1}});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].Evaluate(0.5f), 0.7f, 1e-6f);
    EXPECT_NEAR(s[1].Evaluate(0.5f), 0.7f, 1e-6f);
    EXPECT_NEAR(Slope(s[0], 0.5f), Slope(s[1], 0.5f), 1e-5f);
    EXPECT_NEAR(Curvature(s[0], 0.5f), Curvature(s[1], 0.5f), 1e-5f);
    EXPECT_NEAR(Curvature(s[0], 0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(Curvature(s[1], 1.0f), 0.0f, 1e-5f);
    // 1.6 * 0.25 - 0.8 * 0.25³ = 0.4 - 0.0125 = 0.3875, from the first segment's worked
    // coefficients.
    EXPECT_NEAR(s[0].Evaluate(0.25f), 0.3875f, 1e-6f);
    EXPECT_NEAR(s[1].Evaluate(0.75f), 0.8875f, 1e-6f);
}

TEST(CurveInterpolation, SegmentsUseTheAbsoluteInput) {
    const CurveSegment flat{0.5f, 1.0f, 1.0f, 0, 0, 0};
    for (float x : {0.5f, 0.75f, 1.0f})
        EXPECT_EQ(flat.Evaluate(x), 1.0f);
}

TEST(CurveInterpolation, TwentyFivePointsFormANaturalSpline) {
    std::vector<CurvePoint> points;
    for (int i = 0; i < 25; ++i) {
        const float x = float(i) / 24.0f;
        points.push_back({x, 0.5f + 0.4f * std::sin(6.0f * x) * x});
    }
    const auto s = Build(points);
    ASSERT_EQ(s.size(), 24u);
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i].x0, points[i].x);
        EXPECT_EQ(s[i].x1, points[i + 1].x);
        // Checking both ends of a segment also proves that neighbours meet. The tolerances widen
        // from value to slope to curvature, as float rounding grows with each derivative.
        EXPECT_NEAR(s[i].Evaluate(points[i].x), points[i].y, 2e-4f) << i;
        EXPECT_NEAR(s[i].Evaluate(points[i + 1].x), points[i + 1].y, 2e-4f) << i;
        if (i > 0) {
            const float x = points[i].x;
            EXPECT_NEAR(Slope(s[i - 1], x), Slope(s[i], x), 5e-3f) << i;
            EXPECT_NEAR(Curvature(s[i - 1], x), Curvature(s[i], x), 5e-2f) << i;
        }
    }
    EXPECT_NEAR(Curvature(s.front(), 0.0f), 0.0f, 5e-2f);
    EXPECT_NEAR(Curvature(s.back(), 1.0f), 0.0f, 5e-2f);
}

TEST(CurveInterpolation, DegeneratePointsStillGiveEverySegment) {
    // Equal inputs make the system singular: elimination stops at the tiny pivot.
    const auto s = Build({{0, 0}, {0, 1}, {1, 1}});
    EXPECT_EQ(s.size(), 2u);
    // The first two inputs are one float step apart and the last two are equal. What counts is
    // that the segment list stays complete; the coefficients are not checked.
    const auto t = Build({{0.5f, 0.2f}, {std::nextafter(0.5f, 1.0f), 0.8f}, {1, 1}, {1, 0}});
    EXPECT_EQ(t.size(), 3u);
}

TEST(CurveInterpolation, FewerThanTwoPointsAppendNothing) {
    // Starts with one segment to show that the builder appends and doesn't clear: callers that
    // reuse a list must empty it themselves.
    std::vector<CurveSegment> segments{{0, 1, 0, 1, 0, 0}};
    BuildCurveSegments({{0.5f, 0.5f}}, segments);
    BuildCurveSegments({}, segments);
    EXPECT_EQ(segments.size(), 1u);
}

}  // namespace
