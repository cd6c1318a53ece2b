#include "game/movement/SplineSystem.h"

#include <cmath>

#include "tests/game/movement/SplineFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class SplineSystemTest : public SplineFixture {};

// The closed form of the uniform cubic B-spline inside a segment, to check de Boor against.
Vector3 segmentPoint(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float u) {
    const float v = 1.0f - u;
    return (v * v * v * a + (3 * u * u * u - 6 * u * u + 4) * b + (-3 * u * u * u + 3 * u * u + 3 * u + 1) * c +
            u * u * u * d) /
           6.0f;
}

TEST_F(SplineSystemTest, FourPointsGiveOneSegmentOnUniformKnots) {
    const SplineHandle spline = handleOf<SplineHandle>(path({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0),
                                                             Vector3(3, 0, 0)}));
    ASSERT_EQ(spline.Knots().size(), 6u);
    for (size_t j = 0; j < 6; ++j) {
        EXPECT_FLOAT_EQ(spline.Knots()[j], float(j) - 2.0f);
    }
    const struct {
        float t;
        float x;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 1.5f}, {1.0f, 2.0f}, {-3.0f, 1.0f}, {7.0f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_VEC3(SplineSystem::PointAt(c.t, spline), Vector3(c.x, 0, 0));
    }
}

TEST_F(SplineSystemTest, SevenPointsSplitTheRangeIntoFourEqualSegments) {
    std::vector<std::optional<Vector3>> points;
    std::vector<Vector3> p;
    for (int i = 0; i < 7; ++i) {
        p.push_back(Vector3(float(i), float(i * i) * 0.5f, float(i % 2)));
        points.push_back(p.back());
    }
    const SplineHandle spline = handleOf<SplineHandle>(path(points));
    const struct {
        float t;
        int segment;
        float u;
    } cases[] = {{0.25f, 0, 1.0f}, {0.375f, 1, 0.5f}, {0.8f, 3, 0.2f}, {1.0f, 3, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const int s = c.segment;
        EXPECT_VEC3(SplineSystem::PointAt(c.t, spline), segmentPoint(p[s], p[s + 1], p[s + 2], p[s + 3], c.u));
    }
}

TEST_F(SplineSystemTest, ShortAndGappedChildListsStayFinite) {
    EXPECT_VEC3(SplineSystem::PointAt(0.5f, handleOf<SplineHandle>(path({}))), Vector3(0, 0, 0));
    EXPECT_VEC3(SplineSystem::PointAt(0.5f, handleOf<SplineHandle>(path({Vector3(4, 0, 1), Vector3(5, 0, 1),
                                                                         Vector3(6, 0, 1)}))),
                Vector3(4, 0, 1));
    // A child without a transform adds no point, but the later knots keep their child index.
    const SplineHandle gapped = handleOf<SplineHandle>(
        path({Vector3(0, 0, 0), Vector3(1, 0, 0), std::nullopt, Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0)}));
    ASSERT_EQ(gapped.Points().size(), 5u);
    const float knots[] = {-2.0f / 3, -1.0f / 3, 0, 1.0f / 3, 3.0f / 3, 4.0f / 3, 5.0f / 3};
    ASSERT_EQ(gapped.Knots().size(), 7u);
    for (size_t j = 0; j < 7; ++j) {
        EXPECT_NEAR(gapped.Knots()[j], knots[j], 1e-6f);
    }
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
        const Vector3 at = SplineSystem::PointAt(t, gapped);
        EXPECT_TRUE(std::isfinite(at.x) && at.x >= 0.0f && at.x <= 4.0f) << t;
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
